// Writes the scan's pages as their strips arrive: PNG files, JPEG pages as the scanner sent them.
#include "page_writer.h"

#include "page_folder.h"

namespace pw::scan {

PageWriter::PageWriter(std::filesystem::path folder, Written on_written)
    : folder_(std::move(folder)), on_written_(std::move(on_written)) {}

std::string PageWriter::Begin(const PageStart& start) {
  start_ = start;
  name_ = PageFileName(start.sheet, start.side, start.jpeg ? "jpg" : "png");
  file_ = std::make_unique<PageFile>(folder_ / name_, start);
  return file_->failure();
}

std::string PageWriter::Add(const std::uint8_t* bytes, std::size_t size) {
  return file_ ? file_->Add(bytes, size) : "a page's bytes came before the page began";
}

std::string PageWriter::End() {
  if (!file_) return "a page ended that never began";
  std::string failed = file_->Publish();
  if (failed.empty() && on_written_) on_written_(start_, name_, file_->lines(), file_->file_bytes());
  file_.reset();
  return failed;
}

}  // namespace pw::scan
