// Another local account on the private bus: a real one (nobody's uid), in a process of its own, for tests that run as root.
#pragma once

#include <grp.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "bus_name.h"
#include "testing/child_process.h"

namespace pw::hal::testing {

inline constexpr uid_t kOtherAccount = 65534;

// Lets every account reach the private bus of $PW5150_ROOT, as the system bus
// lets them: the folders on the way to its socket, and a policy beside the
// stack's. Before the bus starts.
inline void OpenPrivateBusToEveryAccount() {
  namespace fs = std::filesystem;
  // Up to the first folder others pass already: the roots lie where every
  // folder above them does, so no folder of the user's own (a private
  // temporary folder, a home) is opened to others.
  for (fs::path folder = std::getenv("PW5150_ROOT"); folder != folder.root_path(); folder = folder.parent_path()) {
    std::error_code error;
    const fs::perms now = fs::status(folder, error).permissions();
    if (error || (now & fs::perms::others_exec) != fs::perms::none) break;
    fs::permissions(folder, fs::perms::others_exec | fs::perms::group_exec, fs::perm_options::add, error);
  }
  fs::create_directories(bus::PolicyFolder());
  std::ofstream(bus::PolicyFolder() / "every-account.conf")
      << "<busconfig><policy context=\"default\"><allow user=\"*\"/></policy></busconfig>\n";
}

// Runs `body` in a process of `account` (any uid: the bus knows accounts by
// number, as it knows a container's or a subordinate uid); its exit code is
// body's (100: the account could not be taken).
inline pw::testing::ChildProcess AsAccount(uid_t account, std::function<int()> body) {
  return pw::testing::ChildProcess::Fork([account, body = std::move(body)] {
    if (::setgroups(0, nullptr) != 0 || ::setresgid(account, account, account) != 0 ||
        ::setresuid(account, account, account) != 0) {
      return 100;
    }
    return body();
  });
}

// Runs `body` in a process of the other account, as AsAccount.
inline pw::testing::ChildProcess AsOtherAccount(std::function<int()> body) {
  return AsAccount(kOtherAccount, std::move(body));
}

// A process of the other account forked before this process starts the threads
// that serve it (the in-process service's): a child forked while such a thread
// allocates can wait for ever on the sanitizers' allocator lock. Its body runs
// once Start lets it.
class OtherAccountProcess {
 public:
  explicit OtherAccountProcess(std::function<int()> body, uid_t account = kOtherAccount)
      : gate_(std::make_unique<pw::testing::StartGate>()),
        process_(AsAccount(account, [gate = gate_.get(), body = std::move(body)] { return gate->Wait() ? body() : 101; })) {}

  pw::testing::ChildProcess& Start() {
    gate_->Open(1);
    return process_;
  }

 private:
  std::unique_ptr<pw::testing::StartGate> gate_;
  pw::testing::ChildProcess process_;
};

}  // namespace pw::hal::testing
