// StageDumps: one raw dump file per image-process stage of a page (debug level 3 and above).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pw::engine {

class ImageProcessChain;

class StageDumps {
 public:
  // `pattern` takes the stage index and the page number ("IPRaw%02d-%03d.raw").
  explicit StageDumps(const char* pattern) : pattern_(pattern) {}

  // New files for every stage of `chain` for this page; none below level 3.
  void Start(const ImageProcessChain& chain, int page);
  // Appends each stage's last output to its file.
  void Append(const ImageProcessChain& chain);

 private:
  const char* pattern_;
  std::vector<std::string> names_;
};

}  // namespace pw::engine
