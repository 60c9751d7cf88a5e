// The registry key handle: reading, writing, listing and deleting values.
#include "platform/registry/key.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "key_places.h"
#include "platform/win_error.h"

namespace pw::platform::registry {

using detail::AlwaysPresent;
using detail::Node;
using detail::Target;

std::uint32_t Key::QueryValue(const TextArg& name, std::uint32_t& type, std::vector<std::uint8_t>& data) const {
  if (!state_) return win::ERROR_INVALID_HANDLE;
  if (!detail::Has(*state_, KEY_QUERY_VALUE)) return win::ERROR_ACCESS_DENIED;
  if (!name.valid() || detail::CheckValueName(name.view()) != win::ERROR_SUCCESS) return win::ERROR_INVALID_PARAMETER;
  bool key_found = false;
  bool value_found = false;
  // The places are tried in precedence order, so for the classes root the user's value hides the
  // machine's value of the same name.
  for (const Target& t : detail::TargetsOf(*state_)) {
    const auto error = t.hive->Read([&](const Node& root) {
      const Node* node = root.Find(t.path);
      // This records whether the key exists in any place. That decides between a missing value
      // (ERROR_FILE_NOT_FOUND) and a missing key (ERROR_KEY_DELETED) once every place has been
      // tried.
      key_found = key_found || node != nullptr || AlwaysPresent(t);
      const detail::Value* v = node ? node->FindValue(name.view()) : nullptr;
      if (v != nullptr) {
        type = v->type;
        data = v->data;
        value_found = true;
      }
    });
    // A failed read of one hive ends the lookup at once; later places are not consulted.
    if (error != win::ERROR_SUCCESS) return error;
    if (value_found) return win::ERROR_SUCCESS;
  }
  return key_found ? win::ERROR_FILE_NOT_FOUND : win::ERROR_KEY_DELETED;
}

std::uint32_t Key::QueryValue(const TextArg& name, std::uint32_t* type, void* data, std::uint32_t* size) const {
  // With size null, only the type is reported. With data null, *size receives the needed length.
  if (data != nullptr && size == nullptr) return win::ERROR_INVALID_PARAMETER;
  std::uint32_t found_type = 0;
  std::vector<std::uint8_t> bytes;
  if (auto error = QueryValue(name, found_type, bytes); error != win::ERROR_SUCCESS) return error;
  if (type != nullptr) *type = found_type;
  if (size == nullptr) return win::ERROR_SUCCESS;
  const auto needed = static_cast<std::uint32_t>(bytes.size());
  // For a 6-byte value and *size of 4, this returns ERROR_MORE_DATA with *size set to 6, and the
  // buffer is left untouched.
  if (data != nullptr && *size < needed) {
    *size = needed;
    return win::ERROR_MORE_DATA;
  }
  if (data != nullptr && needed != 0) std::memcpy(data, bytes.data(), needed);
  *size = needed;
  return win::ERROR_SUCCESS;
}

std::uint32_t Key::SetValue(const TextArg& name, std::uint32_t type, const void* data, std::uint32_t size) {
  if (!state_) return win::ERROR_INVALID_HANDLE;
  if (!detail::Has(*state_, KEY_SET_VALUE)) return win::ERROR_ACCESS_DENIED;
  if (!name.valid() || detail::CheckValueName(name.view()) != win::ERROR_SUCCESS) return win::ERROR_INVALID_PARAMETER;
  // A null pointer with size 0 stores an empty value.
  if (data == nullptr && size != 0) return win::ERROR_INVALID_PARAMETER;
  Target target;
  // The write goes to the first place the key exists in. For the classes root that is the user's
  // copy whenever there is one, even if the machine also has the key.
  if (auto error = detail::WriteTarget(*state_, target); error != win::ERROR_SUCCESS) return error;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  std::vector<std::uint8_t> value(bytes, bytes + size);
  return target.hive->Modify([&](Node& root, bool& changed) {
    // LiveNode creates the node for keys that count as present before they are stored, such as
    // Software\Classes.
    Node* node = detail::LiveNode(root, target);
    if (node == nullptr) return win::ERROR_KEY_DELETED;
    const detail::Value* old = node->FindValue(name.view());
    // Writing an identical type and data leaves changed false, so nothing is recorded as altered.
    if (old != nullptr && old->type == type && old->data == value) return win::ERROR_SUCCESS;
    node->SetValue(name.view(), type, std::move(value));
    changed = true;
    return win::ERROR_SUCCESS;
  });
}

std::uint32_t Key::DeleteValue(const TextArg& name) {
  if (!state_) return win::ERROR_INVALID_HANDLE;
  if (!detail::Has(*state_, KEY_SET_VALUE)) return win::ERROR_ACCESS_DENIED;
  if (!name.valid() || detail::CheckValueName(name.view()) != win::ERROR_SUCCESS) return win::ERROR_INVALID_PARAMETER;
  Target target;
  if (auto error = detail::WriteTarget(*state_, target); error != win::ERROR_SUCCESS) return error;
  return target.hive->Modify([&](Node& root, bool& changed) {
    Node* node = root.Find(target.path);
    // Only the write target is searched. If a classes-root key exists in the user's copy without
    // this value, the result is ERROR_FILE_NOT_FOUND even when the machine's copy still shows the
    // value.
    if (node == nullptr) return AlwaysPresent(target) ? win::ERROR_FILE_NOT_FOUND : win::ERROR_KEY_DELETED;
    if (!node->RemoveValue(name.view())) return win::ERROR_FILE_NOT_FOUND;
    changed = true;
    return win::ERROR_SUCCESS;
  });
}

std::uint32_t Key::EnumValue(std::uint32_t index, std::u16string& name, std::uint32_t* type,
                             std::vector<std::uint8_t>* data) const {
  if (!state_) return win::ERROR_INVALID_HANDLE;
  if (!detail::Has(*state_, KEY_QUERY_VALUE)) return win::ERROR_ACCESS_DENIED;
  std::vector<detail::Value> values;
  // The merged list is rebuilt on every call: the first place's values in their stored order, then
  // values from later places whose names are not yet present.
  if (auto error = detail::MergedValues(*state_, values); error != win::ERROR_SUCCESS) return error;
  if (index >= values.size()) return win::ERROR_NO_MORE_ITEMS;
  detail::Value& v = values[index];
  name = v.name;
  if (type != nullptr) *type = v.type;
  // Moving the data is possible because values is a local copy made for this call.
  if (data != nullptr) *data = std::move(v.data);
  return win::ERROR_SUCCESS;
}

std::uint32_t Key::QueryInfo(KeyInfo& info) const {
  if (!state_) return win::ERROR_INVALID_HANDLE;
  if (!detail::Has(*state_, KEY_QUERY_VALUE)) return win::ERROR_ACCESS_DENIED;
  std::map<std::u16string, std::u16string> names;
  std::vector<detail::Value> values;
  if (auto error = detail::SubkeyNames(*state_, names); error != win::ERROR_SUCCESS) return error;
  if (auto error = detail::MergedValues(*state_, values); error != win::ERROR_SUCCESS) return error;
  KeyInfo out;
  out.subkeys = static_cast<std::uint32_t>(names.size());
  // The spelling that won the merge sets the length, in UTF-16 units without a NUL.
  for (const auto& [folded, spelled] : names) {
    out.max_subkey_chars = std::max(out.max_subkey_chars, static_cast<std::uint32_t>(spelled.size()));
  }
  out.values = static_cast<std::uint32_t>(values.size());
  for (const auto& v : values) {
    out.max_value_name_chars = std::max(out.max_value_name_chars, static_cast<std::uint32_t>(v.name.size()));
    out.max_value_bytes = std::max(out.max_value_bytes, static_cast<std::uint32_t>(v.data.size()));
  }
  info = out;
  return win::ERROR_SUCCESS;
}

}  // namespace pw::platform::registry
