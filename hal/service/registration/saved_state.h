// Keys and files as a registration found them, put back whole when it fails.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/registry/registry.h"

namespace pw::hal::service {

// What a registration may replace, remembered before it writes: a registration
// that fails then leaves what an earlier one made working, and a first one
// leaves nothing, whichever of its steps failed: not even the empty parent keys
// and folders its writes made on the way.
class SavedState {
 public:
  SavedState();
  ~SavedState();
  SavedState(SavedState&&) noexcept;
  SavedState& operator=(SavedState&&) noexcept;
  SavedState(const SavedState&) = delete;
  SavedState& operator=(const SavedState&) = delete;

  // The key root\path with everything under it, or that there is none.
  void SaveKey(registry::RootKey root, const std::u16string& path);
  // The file's bytes and mode, or that there is none.
  void SaveFile(const std::filesystem::path& file);
  // That the folder is there, or which of it and its parents are not: a
  // registration may make them for what it writes in them.
  void SaveFolder(const std::filesystem::path& folder);

  // Makes each key and file again as it was saved: a key tree whole with its
  // values, a file with its bytes and mode; one there was none of goes, and so
  // do the parent keys and folders there were none of once they are empty
  // (what another writer put in them meanwhile keeps them). False when any of
  // them could not be put back.
  bool Restore() const;

  // A key's values and subkeys, read whole.
  struct Tree;

 private:
  struct SavedKey {
    registry::RootKey root;
    std::u16string path;
    std::shared_ptr<const Tree> tree;  // null: there was no key
  };
  struct SavedFile {
    std::filesystem::path path;
    std::optional<std::string> bytes;  // nullopt: there was no file
    mode_t mode = 0644;
  };
  // A parent key there was none of.
  struct MissingKey {
    registry::RootKey root;
    std::u16string path;
  };
  void SaveMissingParents(registry::RootKey root, const std::u16string& path);
  void SaveMissingFolders(const std::filesystem::path& folder);
  bool RemoveMadeParents() const;

  std::vector<SavedKey> keys_;
  std::vector<SavedFile> files_;
  std::vector<MissingKey> missing_keys_;
  std::vector<std::filesystem::path> missing_folders_;
};

}  // namespace pw::hal::service
