// Writes the scan's pages as PNG files on a thread of its own, so that encoding never holds up the scan.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "scanned_page.h"

namespace pw::scan {

class PageWriter {
 public:
  // Told on the writer's thread after each page is on disk: its file name and size in bytes.
  using Written = std::function<void(const ScannedPage& page, const std::string& name, std::uintmax_t bytes)>;

  // At most `max_waiting` pages wait for the encoder besides the one it
  // encodes; Add blocks beyond that, which bounds the memory a fast scan takes.
  PageWriter(std::filesystem::path folder, Written on_written, std::size_t max_waiting = 1);
  // Writes what is queued, then stops.
  ~PageWriter();
  PageWriter(const PageWriter&) = delete;
  PageWriter& operator=(const PageWriter&) = delete;

  // Queues the page for `folder`. Returns the failure of an earlier page when
  // one failed (this page is then dropped and the scan should stop), else empty.
  std::string Add(ScannedPage&& page);
  // Waits until every queued page is written; the first failure, or empty.
  std::string Finish();

 private:
  void Run();

  const std::filesystem::path folder_;
  const Written on_written_;
  const std::size_t max_waiting_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<ScannedPage> waiting_;
  bool busy_ = false;      // the writer holds a page
  bool stopping_ = false;
  std::string failure_;    // the first page that could not be written
  std::thread thread_;     // last: starts once the members above exist
};

}  // namespace pw::scan
