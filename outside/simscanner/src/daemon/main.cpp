// pw5150-simd: serves one simulated PW5150 to every process on this machine.
//
//   pw5150-simd [--serial S] [--vendor ID] [--product ID] [--warmup N] [--exec CMD]...
//       serves the device until SIGINT, SIGTERM or the control command "quit";
//       every --exec line runs as a control command before serving starts. Prints
//       "ready <device socket>" once clients may connect.
//   pw5150-simd [--serial S] --send CMD
//       sends one control command to the running daemon and prints its reply.
#include <poll.h>
#include <unistd.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "control/control_socket.h"
#include "folders/sim_folder.h"
#include "platform/root.h"
#include "platform/stillimage/device_path.h"
#include "platform/unique_fd.h"
#include "simscanner/control.h"
#include "simscanner/sim_server.h"

namespace {

using namespace pw::simscanner;
using pw::platform::UniqueFd;

// More polls than any host makes while it waits for the lamp.
constexpr std::int64_t kMaxWarmupReads = 1000;

constexpr const char* kUsage =
    "usage: pw5150-simd [--serial S] [--vendor ID] [--product ID] [--warmup N] [--exec CMD]...\n"
    "       pw5150-simd [--serial S] --send CMD\n"
    "  Serves one simulated PW5150 over a socket under $PW5150_ROOT/objects/simscanner\n"
    "  (/run/pw5150/simscanner without PW5150_ROOT) until SIGINT, SIGTERM or the control\n"
    "  command \"quit\"; --exec runs control commands at start, --send sends one to the\n"
    "  running daemon of that serial (SIMULATOR.md lists them).\n"
    "  --serial S     the USB serial number (default SIM0001)\n"
    "  --vendor ID    USB vendor id, decimal or 0x hexadecimal\n"
    "  --product ID   USB product id, decimal or 0x hexadecimal\n"
    "  --warmup N     lamp polls before the lamp is ready (0 to 1000)\n";

std::string ReadId(const std::string& text, std::uint16_t& out) {
  char* end = nullptr;
  const unsigned long v = std::strtoul(text.c_str(), &end, 0);
  if (text.empty() || text[0] == '-' || *end != '\0' || v > 0xFFFF) {
    return "takes a USB id from 0 to 0xFFFF, not '" + text + "'";
  }
  out = static_cast<std::uint16_t>(v);
  return {};
}

// The simulator's folders are shared by every account, as /tmp is: each
// account's daemons put their sockets and NVRAM there, and the sticky bit keeps
// one account from removing another's. Empty, or what keeps this account out;
// throws FolderRefused for a folder another account made.
std::string ShareFolder(pw::platform::Area area) {
  const UniqueFd folder = OpenSimulatorFolder(area);
  return WhyNotWritable(folder.get(), pw::platform::AreaFolder(area) / "simscanner");
}

int Serve(const DeviceOptions& options, const std::vector<std::string>& commands) {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  // Blocked before any thread starts, so only the signalfd below sees them.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  UniqueFd signal_fd(::signalfd(-1, &signals, SFD_CLOEXEC));
  UniqueFd quit_fd(::eventfd(0, EFD_CLOEXEC));

  SimServer server(options);
  ControlSocket control(server, [&] { eventfd_write(quit_fd.get(), 1); });
  for (const std::string& command : commands) {
    const ControlReply reply = RunControlCommand(server, command);
    std::printf("%s: %s\n", command.c_str(), reply.text.c_str());
    if (!reply.ok) return 1;
  }
  if (!server.Status().nvram_kept) {
    std::fprintf(stderr, "pw5150-simd: warning: the NVRAM cannot be kept on disk; it lives in memory only\n");
  }
  std::printf("ready %s\n", server.socket_path().c_str());
  std::fflush(stdout);
  pollfd fds[2] = {{signal_fd.get(), POLLIN, 0}, {quit_fd.get(), POLLIN, 0}};
  while (::poll(fds, 2, -1) < 0 && errno == EINTR) {
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  DeviceOptions options;
  std::vector<std::string> commands;
  std::optional<std::string> send;
  pw::cli::CommandLine line;
  line.Option("--serial", [&](const std::string& v) { return pw::cli::ReadText(v, options.serial); })
      .Option("--vendor", [&](const std::string& v) { return ReadId(v, options.vendor_id); })
      .Option("--product", [&](const std::string& v) { return ReadId(v, options.product_id); })
      .Option("--warmup", [&](const std::string& v) { return pw::cli::ReadNumber(v, 0, kMaxWarmupReads, options.warmup_reads); })
      .Option("--exec", [&](const std::string& v) { return pw::cli::ReadText(v, commands.emplace_back()); })
      .Option("--send", [&](const std::string& v) { return pw::cli::ReadText(v, send.emplace()); });
  if (const auto done = pw::cli::Finish(line.Parse(argc, argv), "pw5150-simd", kUsage, std::cout, std::cerr)) {
    return *done;
  }
  if (send && !commands.empty()) {
    std::fprintf(stderr, "pw5150-simd: --send talks to a running daemon; --exec belongs to starting one\n");
    return 2;
  }
  // The serials an installed scanner may have: the device path and the
  // control socket's name are built from it.
  if (!pw::stillimage::IsValidSerial(options.serial)) {
    std::fprintf(stderr,
                 "pw5150-simd: the serial must have 1 to 63 printable ASCII characters without blanks or any of "
                 "# \\ / , ? *\n");
    return 2;
  }
  try {
    if (send) {
      // A daemon started a moment ago may not listen yet: wait for it, briefly.
      const std::filesystem::path control = ControlSocketPath(options.serial);
      for (int tries = 0; tries < 20 && !std::filesystem::exists(control); ++tries) ::usleep(100'000);
      const std::string reply = SendControlCommand(control, *send);
      std::printf("%s\n", reply.c_str());
      return reply.rfind("ok", 0) == 0 ? 0 : 1;
    }
    // Both folders are checked before either is used.
    for (const pw::platform::Area area : {pw::platform::Area::Objects, pw::platform::Area::Data}) {
      if (const std::string problem = ShareFolder(area); !problem.empty()) {
        std::fprintf(stderr, "pw5150-simd: %s\n", problem.c_str());
        return 1;
      }
    }
    return Serve(options, commands);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "pw5150-simd: %s\n", e.what());
    return 1;
  }
}
