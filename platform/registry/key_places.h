// Where a key's data lives and how its places (one, or two for the classes root) are read and changed together.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "hive.h"
#include "key_state.h"
#include "platform/registry/text_arg.h"

namespace pw::platform::registry::detail {

inline constexpr std::uint32_t kViewFlags = KEY_WOW64_32KEY | KEY_WOW64_64KEY;
inline constexpr std::uint32_t kWriteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | DELETE;

bool Has(const KeyState& key, std::uint32_t rights);

// Builds the state of parent\subkey after checking the arguments
// (ERROR_INVALID_HANDLE for a closed parent).
std::uint32_t MakeChild(const KeyState* parent, const TextArg& subkey, std::uint32_t access, KeyState& child);

// A hive file this process may not change refuses write rights at open, as
// Windows refuses them on a key whose security does not grant them.
std::uint32_t CheckWritable(const KeyState& key);

// Whether the key exists in each of its places.
std::uint32_t Presence(const std::vector<Target>& targets, std::vector<bool>& exists);
bool Any(const std::vector<bool>& flags);

// The place a change of an existing key goes to: the first place it exists in
// (ERROR_KEY_DELETED when none).
std::uint32_t WriteTarget(const KeyState& key, Target& target);

// The first place where the key is stored; `missing_error` when none.
std::uint32_t ExistingTarget(const KeyState& key, Target& target, std::uint32_t missing_error);

// Where a new key goes: its one place, or for the classes root beside the
// deepest key of its path that exists, in the user's tree when that key is a
// user's key below the root.
Target CreationTarget(const KeyState& child, std::uint32_t& error);

// The key's node in `root`, made when the key counts as present before it is
// stored; null when it was deleted.
Node* LiveNode(Node& root, const Target& target);

// Deletes the stored key; with `refuse_with_subkeys`, ERROR_ACCESS_DENIED while
// it has subkeys.
std::uint32_t RemoveKey(const Target& target, bool refuse_with_subkeys);

// Subkey names merged over the key's places, by folded name; the first place's
// spelling wins. ERROR_KEY_DELETED when the key is nowhere.
std::uint32_t SubkeyNames(const KeyState& key, std::map<std::u16string, std::u16string>& names);

// Values merged over the key's places: the first place's values in their
// order, then those of later places that the first does not have.
std::uint32_t MergedValues(const KeyState& key, std::vector<Value>& values);

}  // namespace pw::platform::registry::detail
