// Remembering keys and files before a registration writes, and putting them back when it fails.
#include "saved_state.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include "platform/atomic_file.h"
#include "platform/win_error.h"

namespace pw::hal::service {

namespace fs = std::filesystem;

// A snapshot of one key: each value with its raw type and bytes, and each subkey by name,
// recursively.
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

// Values, then subkeys, are read by index until ERROR_NO_MORE_ITEMS; any other error answers
// false, and the caller then drops the partial tree.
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

// Creates or opens the key and keeps writing after a failed value or subkey, answering false if
// any failed; values not in the tree are kept, which is why Restore deletes the key first.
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

// Key names compare without regard to case; the parents of what a
// registration writes have plain ASCII names.
bool SameName(std::u16string_view a, std::u16string_view b) {
  // Folds ASCII letters only: "Classes" matches "CLASSES", other characters must match exactly.
  const auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; };
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [&](char16_t x, char16_t y) { return fold(x) == fold(y); });
}

// Whether root\path is among its parent's subkeys.
bool ListedInParent(registry::RootKey root, const std::u16string& path) {
  // "Software\Classes\CLSID" splits into the parent "Software\Classes" and the name "CLSID"; a
  // path without a backslash is looked up in the root itself.
  const std::size_t end = path.rfind(u'\\');
  registry::Key parent;
  if (parent.Open(root, end == std::u16string::npos ? std::u16string() : path.substr(0, end), registry::KEY_READ) !=
      win::ERROR_SUCCESS) {
    return false;
  }
  const std::u16string_view name = end == std::u16string::npos ? std::u16string_view(path)
                                                               : std::u16string_view(path).substr(end + 1);
  std::u16string listed;
  for (std::uint32_t index = 0; parent.EnumKey(index, listed) == win::ERROR_SUCCESS; ++index) {
    if (SameName(listed, name)) return true;
  }
  return false;
}

// Whether root\path opens and holds neither values nor subkeys.
bool IsEmptyKey(registry::RootKey root, const std::u16string& path) {
  registry::Key key;
  registry::KeyInfo info;
  // A key that does not open counts as not empty, so it is never deleted.
  return key.Open(root, path, registry::KEY_READ) == win::ERROR_SUCCESS && key.QueryInfo(info) == win::ERROR_SUCCESS &&
         info.subkeys == 0 && info.values == 0;
}

std::optional<std::string> ReadBytes(const fs::path& file, mode_t& mode) {
  struct stat info {};
  // lstat does not follow links: a link or any non-regular file is saved as absent.
  if (::lstat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  // Keeps the permission, setuid, setgid and sticky bits and drops the type: 0100644 becomes 0644.
  mode = info.st_mode & 07777;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// Defined here, after Tree is complete.
SavedState::SavedState() = default;
SavedState::~SavedState() = default;
SavedState::SavedState(SavedState&&) noexcept = default;
SavedState& SavedState::operator=(SavedState&&) noexcept = default;

// A key that opens is saved with its tree; one not found is saved with no tree, so Restore deletes
// it, and its missing parents are recorded; a tree that cannot be read fully is not saved at all
// and Restore leaves it alone.
void SavedState::SaveKey(registry::RootKey root, const std::u16string& path) {
  SavedKey saved{root, path, nullptr};
  registry::Key key;
  const std::uint32_t opened = key.Open(root, path, registry::KEY_READ);
  if (opened == win::ERROR_SUCCESS) {
    auto tree = std::make_shared<Tree>();
    // A tree read only in part would be put back in part: keep it as found
    // then, by not touching it at all.
    if (!ReadTree(key, *tree)) return;
    saved.tree = std::move(tree);
  } else if (opened == win::ERROR_FILE_NOT_FOUND) {
    SaveMissingParents(root, path);
  }
  keys_.push_back(std::move(saved));
}

void SavedState::SaveFile(const fs::path& file) {
  SavedFile saved{file, std::nullopt};
  // A missing file is saved without bytes so Restore removes it, and the folders missing above it
  // are recorded for removal.
  saved.bytes = ReadBytes(file, saved.mode);
  if (!saved.bytes) SaveMissingFolders(file.parent_path());
  files_.push_back(std::move(saved));
}

void SavedState::SaveFolder(const fs::path& folder) { SaveMissingFolders(folder); }

void SavedState::SaveMissingParents(registry::RootKey root, const std::u16string& path) {
  // Walks up from the nearest parent: for "Software\Classes\CLSID\{x}" it checks
  // "Software\Classes\CLSID", then "Software\Classes", then "Software".
  for (std::size_t end = path.rfind(u'\\'); end != std::u16string::npos && end > 0; end = path.rfind(u'\\', end - 1)) {
    const std::u16string parent = path.substr(0, end);
    registry::Key key;
    const std::uint32_t opened = key.Open(root, parent, registry::KEY_READ);
    // Software and Software\Classes open before anything is stored in them,
    // as on Windows; once a key below them is written they are listed too.
    if (opened != win::ERROR_FILE_NOT_FOUND && (opened != win::ERROR_SUCCESS || ListedInParent(root, parent))) return;
    // Several saved paths share parents, so each is recorded once.
    const bool known = std::any_of(missing_keys_.begin(), missing_keys_.end(), [&](const MissingKey& missing) {
      return missing.root == root && missing.path == parent;
    });
    if (!known) missing_keys_.push_back({root, parent});
  }
}

void SavedState::SaveMissingFolders(const fs::path& folder) {
  // For /a/b/c/f with only /a present, /a/b/c and /a/b are recorded; the walk stops at the first
  // path that exists, a link included, or that fails with anything but "not found".
  for (fs::path missing = folder; !missing.empty() && missing != missing.root_path(); missing = missing.parent_path()) {
    std::error_code error;
    if (fs::exists(fs::symlink_status(missing, error)) || (error && error != std::errc::no_such_file_or_directory)) {
      return;
    }
    if (std::find(missing_folders_.begin(), missing_folders_.end(), missing) == missing_folders_.end()) {
      missing_folders_.push_back(missing);
    }
  }
}

// Deepest first, so that a parent is empty once its made children are gone.
bool SavedState::RemoveMadeParents() const {
  bool removed = true;
  // Sorted by backslash count, most first; copies are sorted because the method is const.
  std::vector<MissingKey> keys = missing_keys_;
  std::sort(keys.begin(), keys.end(), [](const MissingKey& a, const MissingKey& b) {
    return std::count(a.path.begin(), a.path.end(), u'\\') > std::count(b.path.begin(), b.path.end(), u'\\');
  });
  for (const MissingKey& missing : keys) {
    // A key that now holds something, written meanwhile by another writer, is kept.
    if (!IsEmptyKey(missing.root, missing.path)) continue;
    // Refused, and kept, when a subkey came meanwhile; not found when nothing
    // was stored of a key that opens before anything is written in it.
    const std::uint32_t deleted = registry::Key(missing.root).DeleteSubKey(missing.path);
    // Counts as a failure only when the key is still there, empty and listed, so it really was
    // left behind.
    if (deleted != win::ERROR_SUCCESS && deleted != win::ERROR_FILE_NOT_FOUND && IsEmptyKey(missing.root, missing.path) &&
        ListedInParent(missing.root, missing.path)) {
      removed = false;
    }
  }
  std::vector<fs::path> folders = missing_folders_;
  // A child's path is always longer than its parent's, so longest first removes children before
  // parents.
  std::sort(folders.begin(), folders.end(),
            [](const fs::path& a, const fs::path& b) { return a.native().size() > b.native().size(); });
  for (const fs::path& folder : folders) {
    // rmdir takes only an empty folder: whatever another writer put there keeps it.
    if (::rmdir(folder.c_str()) != 0 && errno != ENOENT && errno != ENOTEMPTY && errno != EEXIST && errno != ENOTDIR) {
      removed = false;
    }
  }
  return removed;
}

// Each saved key is deleted whole and rewritten from its snapshot, so subkeys added by the
// registration vanish; keys that were absent are only deleted. Made parents go last, once the keys
// and files that filled them are gone.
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
    // A file whose bytes and mode already match is left untouched; the optionals compare equal
    // only when both reads succeeded with the same bytes.
    if (ReadBytes(saved.path, mode) == saved.bytes && mode == saved.mode) continue;
    restored &= platform::WriteFileAtomically(saved.path, *saved.bytes);
    fs::permissions(saved.path, static_cast<fs::perms>(saved.mode), error);
    restored &= !error;
  }
  // RemoveMadeParents runs first in the expression, so it runs even when an earlier step failed.
  return RemoveMadeParents() && restored;
}

}  // namespace pw::hal::service
