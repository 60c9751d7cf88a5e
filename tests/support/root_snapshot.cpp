// A test root as text.
#include "testing/root_snapshot.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace pw::testing {

// Renders the tree under $PW5150_ROOT as sorted text, one entry per line, with each path taken
// relative to the root. A symlink shows " -> " and its target, a directory ends in "/", and a
// ".reg" file is followed by ":" and its contents on the following lines. Any other file shows its
// path alone. Sorting the finished lines makes the text independent of the order in which the
// directory walk meets entries.
std::string RootSnapshot() {
  namespace fs = std::filesystem;
  const fs::path root = std::getenv("PW5150_ROOT");
  std::vector<std::string> lines;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    std::string line = entry.path().lexically_relative(root).string();
    if (entry.is_symlink()) {
      line += " -> " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_directory()) {
      line += "/";
    } else if (entry.path().extension() == ".reg") {
      std::ifstream in(entry.path());
      line += ":\n" + std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    lines.push_back(std::move(line));
  }
  std::sort(lines.begin(), lines.end());
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

}  // namespace pw::testing
