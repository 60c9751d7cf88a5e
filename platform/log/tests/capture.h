// Runs a body in a forked child and captures what it writes to stdout and stderr.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "testing/child_process.h"

namespace pw::platform::test {

struct Captured {
  std::optional<int> exit_code;
  std::string out;
  std::string err;
};

inline Captured RunCaptured(const std::function<void()>& body) {
  int out[2];
  int err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return {};
  auto child = pw::testing::ChildProcess::Fork([&] {
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    close(out[0]);
    close(err[0]);
    body();
    return 0;
  });
  close(out[1]);
  close(err[1]);

  // Read both pipes until the child closes them; the time-out is reached only on failure.
  Captured captured;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&captured.out, &captured.err};
  int open_pipes = 2;
  while (open_pipes > 0 && poll(fds, 2, 60000) > 0) {
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof(buffer));
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_pipes;
      }
    }
  }
  for (const pollfd& fd : fds) {
    if (fd.fd >= 0) close(fd.fd);
  }
  captured.exit_code = child.Wait(std::chrono::seconds(60));
  return captured;
}

}  // namespace pw::platform::test
