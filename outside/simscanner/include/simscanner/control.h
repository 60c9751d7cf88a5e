// The text control interface of a simulated PW5150, shared by the daemon's command
// line and its control socket. One command per line; the reply is one line that
// starts with "ok" or "error".
//
//   load [N] [length=L] [jam=P] [multifeed=P] [skew=P] [unplug=P] [oddend=B] [misfeed]
//                                 N sheets onto the feeder (positions in 1/300 inch;
//                                 unplug: the cable comes out when a read reaches P)
//   flatbed [length=L] | flatbed none
//   clear feeder | clear jam
//   press simplex|duplex|2|3 [long]
//   cover open|close
//   fault <kind> [opcode=X] [type=X] [count=N] [bytes=K] [ms=D] [key=K] [asc=X] [reads=N]
//       kinds: jam multifeed skew cover nopaper lamperror sense short slow hold lamp
//   release                       a command held by `fault hold` goes on at once
//   unplug | replug
//   idle <minutes>
//   status
//   quit
#pragma once

#include <filesystem>
#include <string>

namespace pw::simscanner {

class SimServer;

struct ControlReply {
  bool ok = false;
  std::string text;   // the reply line, without its line end
  bool quit = false;  // the command asked the daemon to end
};

ControlReply RunControlCommand(SimServer& server, const std::string& line);

// <objects area>/simscanner/<encoded serial>.control; empty when the serial cannot
// name a file.
std::filesystem::path ControlSocketPath(const std::string& serial);

// Sends one command to a running daemon and returns its reply line; throws
// std::runtime_error when the daemon cannot be reached, runs under an account
// other than root and this one, or is reached only through a link or under
// another socket's name (it serves another serial then).
std::string SendControlCommand(const std::filesystem::path& socket, const std::string& line);

}  // namespace pw::simscanner
