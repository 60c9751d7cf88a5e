// Writes the scan's pages as PNG files (JPEG pages as the scanner sent them) on a thread of its own, so that encoding never holds up the scan.
#include "page_writer.h"

#include <fstream>
#include <system_error>

#include "page_folder.h"
#include "png_writer.h"

namespace pw::scan {

namespace {

// A compressed page goes to disk byte for byte as the scanner sent it.
std::string WriteJpeg(const ScannedPage& page, const std::filesystem::path& file) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(page.pixels.get()), static_cast<std::streamsize>(page.jpeg_bytes));
  out.close();
  return out ? std::string() : "cannot write " + file.string();
}

}  // namespace

PageWriter::PageWriter(std::filesystem::path folder, Written on_written, std::size_t max_waiting)
    : folder_(std::move(folder)), on_written_(std::move(on_written)), max_waiting_(max_waiting == 0 ? 1 : max_waiting),
      thread_([this] { Run(); }) {}

PageWriter::~PageWriter() {
  Finish();
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

std::string PageWriter::Add(ScannedPage&& page) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return waiting_.size() < max_waiting_ || !failure_.empty(); });
  if (!failure_.empty()) return failure_;
  waiting_.push_back(std::move(page));
  changed_.notify_all();
  return {};
}

std::string PageWriter::Finish() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return (waiting_.empty() && !busy_) || !failure_.empty(); });
  return failure_;
}

void PageWriter::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return !waiting_.empty() || stopping_; });
    if (waiting_.empty()) return;
    ScannedPage page = std::move(waiting_.front());
    waiting_.pop_front();
    busy_ = true;
    changed_.notify_all();  // room for the next page
    lock.unlock();

    const bool jpeg = page.jpeg_bytes != 0;
    const std::string name = PageFileName(page.sheet, page.side, jpeg ? "jpg" : "png");
    std::string failed = jpeg ? WriteJpeg(page, folder_ / name) : WritePng(page, folder_ / name);
    if (failed.empty() && on_written_) {
      std::error_code ignored;
      const std::uintmax_t bytes = std::filesystem::file_size(folder_ / name, ignored);
      on_written_(page, name, bytes == static_cast<std::uintmax_t>(-1) ? 0 : bytes);
    }
    page.pixels.reset();  // the memory goes back before the next page is waited for

    lock.lock();
    busy_ = false;
    if (!failed.empty() && failure_.empty()) {
      failure_ = std::move(failed);
      waiting_.clear();  // the scan stops; later pages are not written out of order
    }
    changed_.notify_all();
  }
}

}  // namespace pw::scan
