// The registry key handle: listing and deleting subkeys.
#include "platform/registry/key.h"

#include <cstring>
#include <map>

#include "key_places.h"
#include "platform/win_error.h"

namespace pw::platform::registry {

using detail::AlwaysPresent;
using detail::KeyState;
using detail::Node;
using detail::Target;

// Builds the full merged list on each call and indexes into it, so each call costs a pass over
// every place the key lives in. The map is keyed by folded name, so index 0 is the name that sorts
// first in upper-case form, whatever case it is spelled in. Keys created or deleted between calls
// can shift which name an index returns.
std::uint32_t Key::EnumKey(std::uint32_t index, std::u16string& name) const {
  if (!state_) return win::ERROR_INVALID_HANDLE;
  if (!detail::Has(*state_, KEY_ENUMERATE_SUB_KEYS)) return win::ERROR_ACCESS_DENIED;
  std::map<std::u16string, std::u16string> names;
  if (auto error = detail::SubkeyNames(*state_, names); error != win::ERROR_SUCCESS) return error;
  if (index >= names.size()) return win::ERROR_NO_MORE_ITEMS;
  auto it = names.begin();
  std::advance(it, index);
  name = it->second;
  return win::ERROR_SUCCESS;
}

std::uint32_t Key::EnumKey(std::uint32_t index, char16_t* name, std::uint32_t* chars) const {
  if (name == nullptr || chars == nullptr) return win::ERROR_INVALID_PARAMETER;
  std::u16string found;
  if (auto error = EnumKey(index, found); error != win::ERROR_SUCCESS) return error;
  // The buffer must also hold the terminating NUL. For "ProgID" (6 units) with *chars of 6, the
  // call fails and *chars reports 6, the length without the NUL.
  if (found.size() + 1 > *chars) {
    *chars = static_cast<std::uint32_t>(found.size());
    return win::ERROR_MORE_DATA;
  }
  std::memcpy(name, found.c_str(), (found.size() + 1) * sizeof(char16_t));
  *chars = static_cast<std::uint32_t>(found.size());
  return win::ERROR_SUCCESS;
}

std::uint32_t Key::DeleteSubKey(const TextArg& subkey, std::uint32_t view_access) {
  // Only the 32-bit and 64-bit view flags are accepted here; any other right is rejected before
  // the child is built.
  if ((view_access & ~detail::kViewFlags) != 0) return win::ERROR_INVALID_PARAMETER;
  KeyState child;
  // MakeChild reports a closed handle, so this method needs no state_ check of its own.
  if (auto error = detail::MakeChild(state_.get(), subkey, view_access, child); error != win::ERROR_SUCCESS) return error;
  if (child.predefined) return win::ERROR_ACCESS_DENIED;
  Target target;
  // ExistingTarget takes the first place the key is stored in. For the classes root, the user's
  // copy is removed before the machine's, one copy per call.
  if (auto error = detail::ExistingTarget(child, target, win::ERROR_FILE_NOT_FOUND); error != win::ERROR_SUCCESS) {
    return error;
  }
  return detail::RemoveKey(target, true);
}

// An empty subkey names the key itself, and ChildPath then returns the parent's path unchanged,
// which the comparison below relies on.
std::uint32_t Key::DeleteTree(const TextArg& subkey) {
  if (!state_) return win::ERROR_INVALID_HANDLE;
  if (!detail::Has(*state_, DELETE | KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE)) return win::ERROR_ACCESS_DENIED;
  KeyState child;
  if (auto error = detail::MakeChild(state_.get(), subkey, 0, child); error != win::ERROR_SUCCESS) return error;
  if (child.path == state_->path) {
    // The key stays; everything in it goes.
    Target target;
    if (auto error = detail::WriteTarget(*state_, target); error != win::ERROR_SUCCESS) return error;
    return target.hive->Modify([&](Node& root, bool& changed) {
      Node* node = root.Find(target.path);
      // A key that always counts as present but was never stored has nothing to clear.
      if (node == nullptr) return AlwaysPresent(target) ? win::ERROR_SUCCESS : win::ERROR_KEY_DELETED;
      // changed stays false for a key that is already empty, so Modify sees nothing altered.
      changed = !node->children().empty() || !node->values().empty();
      node->ClearAll();
      return win::ERROR_SUCCESS;
    });
  }
  Target target;
  if (auto error = detail::ExistingTarget(child, target, win::ERROR_FILE_NOT_FOUND); error != win::ERROR_SUCCESS) {
    return error;
  }
  // Unlike DeleteSubKey, the key goes even when it has subkeys.
  return detail::RemoveKey(target, false);
}

}  // namespace pw::platform::registry
