// Where a key's data lives and how its places are read and changed together.
#include "key_places.h"

#include <map>

#include "name_fold.h"
#include "platform/win_error.h"

namespace pw::platform::registry::detail {

bool Has(const KeyState& key, std::uint32_t rights) { return (key.access & rights) == rights; }

// Whether the key exists in at least one of its places; `exists` gets one flag
// per target.
std::uint32_t Presence(const std::vector<Target>& targets, std::vector<bool>& exists) {
  exists.assign(targets.size(), false);
  for (std::size_t i = 0; i < targets.size(); ++i) {
    const Target& t = targets[i];
    const std::uint32_t error =
        t.hive->Read([&](const Node& root) { exists[i] = root.Find(t.path) != nullptr || AlwaysPresent(t); });
    if (error != win::ERROR_SUCCESS) return error;
  }
  return win::ERROR_SUCCESS;
}

bool Any(const std::vector<bool>& flags) {
  for (bool f : flags) {
    if (f) return true;
  }
  return false;
}

// The place a change of an existing key goes to: the first place it exists in.
std::uint32_t WriteTarget(const KeyState& key, Target& target) {
  const auto targets = TargetsOf(key);
  // The classes root itself is the machine's, though the user's always exists.
  if (key.root == RootKey::ClassesRoot && key.path.empty()) {
    target = targets.back();
    return win::ERROR_SUCCESS;
  }
  std::vector<bool> exists;
  if (const auto error = Presence(targets, exists); error != win::ERROR_SUCCESS) return error;
  for (std::size_t i = 0; i < targets.size(); ++i) {
    if (exists[i]) {
      target = targets[i];
      return win::ERROR_SUCCESS;
    }
  }
  return win::ERROR_KEY_DELETED;
}

// Where a new key of the classes root goes: beside the deepest key of its path
// that exists, in the user's tree when that key is a user's key below the root.
Target CreationTarget(const KeyState& child, std::uint32_t& error) {
  auto targets = TargetsOf(child);
  if (targets.size() == 1) return targets[0];
  std::size_t deepest[2] = {0, 0};
  for (std::size_t i = 0; i < 2; ++i) {
    const Target& t = targets[i];
    error = t.hive->Read([&](const Node& root) {
      const Node* node = root.Find(KeyPath(t.path.begin(), t.path.end() - static_cast<long>(child.path.size())));
      for (std::size_t k = 0; node != nullptr && k < child.path.size(); ++k) {
        node = node->Child(child.path[k]);
        if (node != nullptr) deepest[i] = k + 1;
      }
    });
    if (error != win::ERROR_SUCCESS) return {};
  }
  return (deepest[0] > 0 && deepest[0] >= deepest[1]) ? targets[0] : targets[1];
}

// Builds the state of parent\subkey after checking the arguments.
std::uint32_t MakeChild(const KeyState* parent, const TextArg& subkey, std::uint32_t access, KeyState& child) {
  if (parent == nullptr) return win::ERROR_INVALID_HANDLE;
  if (!subkey.valid() || (access & kViewFlags) == kViewFlags) return win::ERROR_INVALID_PARAMETER;
  KeyPath tail;
  if (const auto error = SplitKeyPath(subkey.view(), tail); error != win::ERROR_SUCCESS) return error;
  if (parent->path.size() + tail.size() > kMaxKeyDepth) return win::ERROR_INVALID_PARAMETER;
  const int view = (access & KEY_WOW64_32KEY) ? 32 : (access & KEY_WOW64_64KEY) ? 64 : parent->view_bits;
  child.root = parent->root;
  child.path = ChildPath(*parent, tail, view);
  child.view_bits = view;
  child.access = access & ~kViewFlags;
  child.predefined = tail.empty() && parent->predefined;
  return win::ERROR_SUCCESS;
}

// A hive file this process may not change refuses write rights at open, as
// Windows refuses them on a key whose security does not grant them.
std::uint32_t CheckWritable(const KeyState& key) {
  if ((key.access & kWriteRights) == 0 || key.root == RootKey::ClassesRoot) return win::ERROR_SUCCESS;
  return TargetsOf(key)[0].hive->Writable() ? win::ERROR_SUCCESS : win::ERROR_ACCESS_DENIED;
}

// Ensures the key exists in `target` (for keys that count as present before
// they are stored) and hands it out; null when it was deleted.
Node* LiveNode(Node& root, const Target& target) {
  if (Node* node = root.Find(target.path)) return node;
  if (!AlwaysPresent(target)) return nullptr;
  Node* node = &root;
  for (const auto& part : target.path) node = &node->ChildOrAdd(part);
  return node;
}

std::uint32_t RemoveKey(const Target& target, bool refuse_with_subkeys) {
  if (target.path.empty()) return win::ERROR_ACCESS_DENIED;
  return target.hive->Modify([&](Node& root, bool& changed) {
    Node* parent = root.Find(KeyPath(target.path.begin(), target.path.end() - 1));
    Node* node = parent ? parent->Child(target.path.back()) : nullptr;
    if (node == nullptr) return win::ERROR_FILE_NOT_FOUND;
    if (refuse_with_subkeys && !node->children().empty()) return win::ERROR_ACCESS_DENIED;
    parent->RemoveChild(target.path.back());
    changed = true;
    return win::ERROR_SUCCESS;
  });
}

// The target where parent\subkey exists first (user before machine).
std::uint32_t ExistingTarget(const KeyState& key, Target& target, std::uint32_t missing_error) {
  const auto targets = TargetsOf(key);
  std::vector<bool> found(targets.size(), false);
  for (std::size_t i = 0; i < targets.size(); ++i) {
    const Target& t = targets[i];
    const auto error = t.hive->Read([&](const Node& root) { found[i] = root.Find(t.path) != nullptr; });
    if (error != win::ERROR_SUCCESS) return error;
    if (found[i]) {
      target = t;
      return win::ERROR_SUCCESS;
    }
  }
  return missing_error;
}

// Subkey names of the key, merged over its places in enumeration order; the
// first place's spelling wins.
std::uint32_t SubkeyNames(const KeyState& key, std::map<std::u16string, std::u16string>& names) {
  const auto targets = TargetsOf(key);
  bool any = false;
  for (const Target& t : targets) {
    const auto error = t.hive->Read([&](const Node& root) {
      const Node* node = root.Find(t.path);
      if (node == nullptr) {
        any = any || AlwaysPresent(t);
        return;
      }
      any = true;
      for (const auto& [folded, child] : node->children()) names.try_emplace(folded, child->name());
    });
    if (error != win::ERROR_SUCCESS) return error;
  }
  return any ? win::ERROR_SUCCESS : win::ERROR_KEY_DELETED;
}

// The key's values, merged over its places: the first place's values in their
// order, then those of later places that the first does not have.
std::uint32_t MergedValues(const KeyState& key, std::vector<Value>& values) {
  const auto targets = TargetsOf(key);
  bool any = false;
  for (const Target& t : targets) {
    const auto error = t.hive->Read([&](const Node& root) {
      const Node* node = root.Find(t.path);
      if (node == nullptr) {
        any = any || AlwaysPresent(t);
        return;
      }
      any = true;
      const std::size_t earlier = values.size();
      for (const auto& v : node->values()) {
        bool shadowed = false;
        for (std::size_t i = 0; i < earlier && !shadowed; ++i) shadowed = NamesEqual(values[i].name, v.name);
        if (!shadowed) values.push_back(v);
      }
    });
    if (error != win::ERROR_SUCCESS) return error;
  }
  return any ? win::ERROR_SUCCESS : win::ERROR_KEY_DELETED;
}

}  // namespace pw::platform::registry::detail
