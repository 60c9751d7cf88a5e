// Remembering keys and files before a registration writes, and putting them back when it fails.
#include "saved_state.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include "platform/atomic_file.h"
#include "platform/win_error.h"

namespace pw::hal::service {

namespace fs = std::filesystem;

struct SavedState::Tree {
  struct Value {
    std::u16string name;
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
  };
  std::vector<Value> values;
  std::vector<std::pair<std::u16string, Tree>> subkeys;
};

namespace {

using Tree = SavedState::Tree;

bool ReadTree(const registry::Key& key, Tree& tree) {
  for (std::uint32_t index = 0;; ++index) {
    Tree::Value value;
    const std::uint32_t error = key.EnumValue(index, value.name, &value.type, &value.data);
    if (error == win::ERROR_NO_MORE_ITEMS) break;
    if (error != win::ERROR_SUCCESS) return false;
    tree.values.push_back(std::move(value));
  }
  for (std::uint32_t index = 0;; ++index) {
    std::u16string name;
    const std::uint32_t error = key.EnumKey(index, name);
    if (error == win::ERROR_NO_MORE_ITEMS) break;
    registry::Key child;
    if (error != win::ERROR_SUCCESS || child.Open(key, name, registry::KEY_READ) != win::ERROR_SUCCESS) return false;
    Tree sub;
    if (!ReadTree(child, sub)) return false;
    tree.subkeys.emplace_back(std::move(name), std::move(sub));
  }
  return true;
}

bool WriteTree(const registry::Key& parent, const std::u16string& path, const Tree& tree) {
  registry::Key key;
  if (key.Create(parent, path, registry::KEY_ALL_ACCESS) != win::ERROR_SUCCESS) return false;
  bool written = true;
  for (const Tree::Value& value : tree.values) {
    written &= key.SetValue(value.name, value.type, value.data.data(), static_cast<std::uint32_t>(value.data.size())) ==
               win::ERROR_SUCCESS;
  }
  for (const auto& [name, sub] : tree.subkeys) written &= WriteTree(key, name, sub);
  return written;
}

std::optional<std::string> ReadBytes(const fs::path& file, mode_t& mode) {
  struct stat info {};
  if (::lstat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  mode = info.st_mode & 07777;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

SavedState::SavedState() = default;
SavedState::~SavedState() = default;
SavedState::SavedState(SavedState&&) noexcept = default;
SavedState& SavedState::operator=(SavedState&&) noexcept = default;

void SavedState::SaveKey(registry::RootKey root, const std::u16string& path) {
  SavedKey saved{root, path, nullptr};
  registry::Key key;
  if (key.Open(root, path, registry::KEY_READ) == win::ERROR_SUCCESS) {
    auto tree = std::make_shared<Tree>();
    // A tree read only in part would be put back in part: keep it as found
    // then, by not touching it at all.
    if (!ReadTree(key, *tree)) return;
    saved.tree = std::move(tree);
  }
  keys_.push_back(std::move(saved));
}

void SavedState::SaveFile(const fs::path& file) {
  SavedFile saved{file, std::nullopt};
  saved.bytes = ReadBytes(file, saved.mode);
  files_.push_back(std::move(saved));
}

bool SavedState::Restore() const {
  bool restored = true;
  for (const SavedKey& saved : keys_) {
    registry::Key root(saved.root);
    const std::uint32_t deleted = root.DeleteTree(saved.path);
    if (deleted != win::ERROR_SUCCESS && deleted != win::ERROR_FILE_NOT_FOUND) restored = false;
    if (saved.tree) restored &= WriteTree(root, saved.path, *saved.tree);
  }
  for (const SavedFile& saved : files_) {
    std::error_code error;
    if (!saved.bytes) {
      fs::remove(saved.path, error);
      restored &= !error;
      continue;
    }
    mode_t mode = 0;
    if (ReadBytes(saved.path, mode) == saved.bytes && mode == saved.mode) continue;
    restored &= platform::WriteFileAtomically(saved.path, *saved.bytes);
    fs::permissions(saved.path, static_cast<fs::perms>(saved.mode), error);
    restored &= !error;
  }
  return restored;
}

}  // namespace pw::hal::service
