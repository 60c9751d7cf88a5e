// pw5150-simd: serves one simulated PW5150 to every process on this machine.
//
//   pw5150-simd [--serial S] [--vendor ID] [--product ID] [--warmup N] [--exec CMD]...
//       serves the device until SIGINT, SIGTERM or the control command "quit";
//       every --exec line runs as a control command before serving starts. Prints
//       "ready <device socket>" once clients may connect.
//   pw5150-simd [--serial S] --send CMD
//       sends one control command to the running daemon and prints its reply.
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "control/control_socket.h"
#include "platform/stillimage/device_path.h"
#include "platform/unique_fd.h"
#include "simscanner/control.h"
#include "simscanner/sim_server.h"

namespace {

using namespace pw::simscanner;
using pw::platform::UniqueFd;

// More polls than any host makes while it waits for the lamp.
constexpr unsigned long kMaxWarmupReads = 1000;

// Asked for (--help): on stdout with success; after a wrong command line: on stderr.
int Usage(bool asked = false) {
  std::fprintf(asked ? stdout : stderr,
               "usage: pw5150-simd [--serial S] [--vendor ID] [--product ID] [--warmup N] [--exec CMD]...\n"
               "       pw5150-simd [--serial S] --send CMD\n"
               "  Serves one simulated PW5150 over a socket under $PW5150_ROOT/objects/simscanner\n"
               "  (/run/pw5150/simscanner without PW5150_ROOT); --exec runs control commands at\n"
               "  start, --send sends one to the running daemon (SIMULATOR.md lists them).\n");
  return asked ? 0 : 2;
}

// A count of polls in decimal digits only (no sign: "-1" is not a count).
bool ParseCount(const char* text, std::uint32_t& out) {
  if (*text < '0' || *text > '9') return false;
  char* end = nullptr;
  const unsigned long v = std::strtoul(text, &end, 10);
  if (*end != '\0' || v > kMaxWarmupReads) return false;
  out = static_cast<std::uint32_t>(v);
  return true;
}

bool ParseId(const char* text, std::uint16_t& out) {
  char* end = nullptr;
  const unsigned long v = std::strtoul(text, &end, 0);
  if (end == text || *end != '\0' || v > 0xFFFF) return false;
  out = static_cast<std::uint16_t>(v);
  return true;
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
  ControlSocket control(server, ControlSocketPath(options.serial), [&] { eventfd_write(quit_fd.get(), 1); });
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
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") return Usage(true);
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (value == nullptr) return Usage();
    ++i;
    if (arg == "--serial") options.serial = value;
    else if (arg == "--vendor" && ParseId(value, options.vendor_id)) continue;
    else if (arg == "--product" && ParseId(value, options.product_id)) continue;
    else if (arg == "--warmup" && ParseCount(value, options.warmup_reads)) continue;
    else if (arg == "--exec") commands.emplace_back(value);
    else if (arg == "--send") send = value;
    else return Usage();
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
      if (send->empty()) return Usage();
      const std::string reply = SendControlCommand(ControlSocketPath(options.serial), *send);
      std::printf("%s\n", reply.c_str());
      return reply.rfind("ok", 0) == 0 ? 0 : 1;
    }
    return Serve(options, commands);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "pw5150-simd: %s\n", e.what());
    return 1;
  }
}
