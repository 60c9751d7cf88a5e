// What the user sees while pages come in: each page with its size and the running rate, as one updating line on a terminal or plain lines when piped.
#include "scan_progress.h"

namespace pw::scan {

ScanProgress::ScanProgress(std::FILE* out, bool terminal)
    : out_(out), terminal_(terminal), started_(std::chrono::steady_clock::now()) {}

std::string ScanProgress::Size(std::uintmax_t bytes) {
  char text[32];
  if (bytes < 1024 * 1024) {
    std::snprintf(text, sizeof text, "%ju KB", (bytes + 1023) / 1024);
  } else {
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
  }
  return text;
}

double ScanProgress::PagesPerMinute(std::uint32_t pages, std::chrono::steady_clock::duration elapsed) {
  const double seconds = std::chrono::duration<double>(elapsed).count();
  return seconds > 0 ? pages * 60.0 / seconds : 0.0;
}

void ScanProgress::PageWritten(const std::string& name, std::uint32_t width, std::uint32_t height,
                               std::uintmax_t bytes) {
  const std::lock_guard lock(mutex_);
  ++pages_;
  const double rate = PagesPerMinute(pages_, std::chrono::steady_clock::now() - started_);
  if (terminal_) {
    // \r and clear to the end of the line: the display stays one line.
    std::fprintf(out_, "\r\033[K  %u page(s)  %.1f pages/min  last: %s  %u x %u pixels  %s", pages_, rate,
                 name.c_str(), width, height, Size(bytes).c_str());
    line_open_ = true;
  } else {
    std::fprintf(out_, "  %s  %u x %u pixels  %s  %.1f pages/min\n", name.c_str(), width, height, Size(bytes).c_str(),
                 rate);
  }
  std::fflush(out_);
}

void ScanProgress::Done() {
  const std::lock_guard lock(mutex_);
  if (line_open_) std::fputc('\n', out_);
  line_open_ = false;
  std::fflush(out_);
}

}  // namespace pw::scan
