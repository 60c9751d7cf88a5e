// The registry key handle: construction, opening and creating keys.
#include "platform/registry/key.h"

#include <vector>

#include "key_places.h"
#include "platform/win_error.h"

namespace pw::platform::registry {

using detail::KeyState;
using detail::Node;
using detail::Target;

// Key keeps its state in a heap KeyState, which is null for a closed or default-made handle. The
// RootKey constructor makes a predefined root with all rights and the process's view. Open and
// Create build the child's state with MakeChild, then check it against the hives, and replace
// state_ only on success, so a failed call leaves the handle as it was. Create writes only when
// the key is in none of its places, adding each missing component in one Modify under the hive's
// lock.
Key::Key(RootKey root) : state_(std::make_unique<KeyState>()) {
  state_->root = root;
  state_->view_bits = detail::ProcessViewBits();
  state_->access = KEY_ALL_ACCESS;
  state_->predefined = true;
}

Key::Key() = default;
Key::Key(Key&& other) noexcept = default;
Key& Key::operator=(Key&& other) noexcept = default;
Key::~Key() = default;

void Key::Close() { state_.reset(); }

int Key::view_bits() const { return state_ ? state_->view_bits : detail::ProcessViewBits(); }

std::uint32_t Key::Open(const Key& parent, const TextArg& subkey, std::uint32_t access) {
  KeyState child;
  if (auto error = detail::MakeChild(parent.state_.get(), subkey, access, child); error != win::ERROR_SUCCESS) return error;
  if (child.predefined) child.access = KEY_ALL_ACCESS;
  std::vector<bool> exists;
  if (auto error = detail::Presence(detail::TargetsOf(child), exists); error != win::ERROR_SUCCESS) return error;
  if (!detail::Any(exists)) return win::ERROR_FILE_NOT_FOUND;
  // Checked after presence, so a missing key reports not found rather than access denied.
  if (auto error = detail::CheckWritable(child); error != win::ERROR_SUCCESS) return error;
  state_ = std::make_unique<KeyState>(std::move(child));
  return win::ERROR_SUCCESS;
}

std::uint32_t Key::Create(const Key& parent, const TextArg& subkey, std::uint32_t access, std::uint32_t* disposition) {
  KeyState child;
  if (auto error = detail::MakeChild(parent.state_.get(), subkey, access, child); error != win::ERROR_SUCCESS) return error;
  if (child.predefined) child.access = KEY_ALL_ACCESS;
  // Checked before presence, so a read-only hive refuses write rights whether or not the key
  // exists.
  if (auto error = detail::CheckWritable(child); error != win::ERROR_SUCCESS) return error;
  std::vector<bool> exists;
  if (auto error = detail::Presence(detail::TargetsOf(child), exists); error != win::ERROR_SUCCESS) return error;
  bool created = false;
  if (!detail::Any(exists)) {
    const KeyState& p = *parent.state_;
    if (!detail::Has(p, KEY_CREATE_SUB_KEY)) return win::ERROR_ACCESS_DENIED;
    if (!p.predefined) {
      std::vector<bool> parent_exists;
      if (auto error = detail::Presence(detail::TargetsOf(p), parent_exists); error != win::ERROR_SUCCESS) return error;
      // The parent's key may have been deleted since it was opened; predefined roots skip this
      // check.
      if (!detail::Any(parent_exists)) return win::ERROR_KEY_DELETED;
    }
    std::uint32_t error = win::ERROR_SUCCESS;
    const Target target = detail::CreationTarget(child, error);
    if (error != win::ERROR_SUCCESS) return error;
    error = target.hive->Modify([&](Node& root, bool& changed) {
      Node* node = &root;
      for (const auto& part : target.path) {
        bool added = false;
        node = &node->ChildOrAdd(part, &added);
        created = created || added;
      }
      // False when every component already existed, for example one made by another process since
      // Presence, so Modify stores nothing.
      changed = created;
      return win::ERROR_SUCCESS;
    });
    if (error != win::ERROR_SUCCESS) return error;
  }
  if (disposition != nullptr) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  state_ = std::make_unique<KeyState>(std::move(child));
  return win::ERROR_SUCCESS;
}

}  // namespace pw::platform::registry
