// What the user sees while pages come in: each page with its size and the running rate, as one updating line on a terminal or plain lines when piped.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

namespace pw::scan {

class ScanProgress {
 public:
  // `out` is a terminal: one line, rewritten per page; else a line per page.
  ScanProgress(std::FILE* out, bool terminal);

  // A page is on disk (called from the page writer's thread).
  void PageWritten(const std::string& name, std::uint32_t width, std::uint32_t height, std::uintmax_t bytes);
  // Ends the updating line, so that what follows starts on a line of its own.
  void Done();

  // "812 KB", "1.4 MB".
  static std::string Size(std::uintmax_t bytes);
  // Pages per minute after `pages` pages in `elapsed`.
  static double PagesPerMinute(std::uint32_t pages, std::chrono::steady_clock::duration elapsed);

 private:
  std::FILE* const out_;
  const bool terminal_;
  const std::chrono::steady_clock::time_point started_;
  std::mutex mutex_;
  std::uint32_t pages_ = 0;
  bool line_open_ = false;
};

}  // namespace pw::scan
