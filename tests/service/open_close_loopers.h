// Clients of the running copy that loop opening and closing its scanner, each through connections of its own.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

namespace pw::testing {

// Clients that each loop, as fast as they are answered, through a connection
// of their own with a new object, an open, a poll of the buttons when the open
// went through, and a close, until they go.
class OpenCloseLoopers {
 public:
  explicit OpenCloseLoopers(std::size_t count);
  ~OpenCloseLoopers();
  OpenCloseLoopers(const OpenCloseLoopers&) = delete;
  OpenCloseLoopers& operator=(const OpenCloseLoopers&) = delete;

  // Whether every looper has sent its open and waits for the answer.
  bool AllOpening() const;
  // Opens answered (and the buttons polled after those that went through) so
  // far, and answers other than S_OK and busy.
  std::uint64_t opens() const { return opens_; }
  std::uint64_t odd_answers() const { return odd_answers_; }

 private:
  struct Looper {
    std::atomic<bool> opening = false;
    std::thread thread;
  };
  void Loop(Looper& looper);
  void Once(Looper& looper);

  std::atomic<bool> stop_ = false;
  std::atomic<std::uint64_t> opens_ = 0;
  std::atomic<std::uint64_t> odd_answers_ = 0;
  std::vector<Looper> loopers_;
};

}  // namespace pw::testing
