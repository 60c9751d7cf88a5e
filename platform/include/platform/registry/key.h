// An open registry key (RAII handle) with the Windows registry operations and typed helpers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/layer_namespaces.h"
#include "platform/registry/text_arg.h"
#include "platform/registry/types.h"

namespace pw::platform::registry {

namespace detail {
struct KeyState;  // what an open key refers to
}  // namespace detail

// Where the data lives: one file per hive under AreaFolder(Area::Registry)
// ("machine.reg" for HKEY_LOCAL_MACHINE, "user-<uid>.reg" for each user's
// HKEY_CURRENT_USER; with the system folders an account other than root keeps
// its own in ~/.config/pw5150/registry), a text format a person can read and edit. Every change is
// a locked read-modify-write and an atomic replace of the file, so processes of
// either width see each other's values at their next call, and nothing is torn
// or lost. A hive file that cannot be parsed makes every call on that hive fail
// with ERROR_BADDB; it is never replaced by an empty one. Only the owner of the
// machine's file (mode 0644) may change it: other accounts asking for write
// rights on its keys get ERROR_ACCESS_DENIED. The user's file is 0600. The keys
// Software, Software\Classes and (machine) Software\WOW6432Node exist from the
// start, as on Windows.
//
// Names: key and value names compare without regard to letter case and keep the
// case they were created with. The empty value name is the default value. Key
// paths are components separated by '\'; one trailing '\' is allowed. Refused:
// a leading '\', an empty component or one holding a control character, and
// more than kMaxKeyDepth components (ERROR_INVALID_PARAMETER); a component
// longer than kMaxKeyNameChars (ERROR_BADKEY); a value name longer than
// kMaxValueNameChars (ERROR_INVALID_PARAMETER); names and paths that are not
// valid UTF-16 or UTF-8 (ERROR_INVALID_PARAMETER).
//
// Views: HKEY_LOCAL_MACHINE\Software (with its Classes, and so HKEY_CLASSES_ROOT)
// has a separate 32-bit view stored under Software\WOW6432Node. A 32-bit process
// (the -m32 build) sees the 32-bit view by default, a 64-bit process the 64-bit
// one; KEY_WOW64_32KEY or KEY_WOW64_64KEY in the access picks a view explicitly.
// A key opened relative to another stays in that key's view unless its own
// access names one. All other keys are shared by both views.
//
// Results are Windows error codes (platform/win_error.h): ERROR_SUCCESS,
// ERROR_FILE_NOT_FOUND (no such key or value), ERROR_MORE_DATA (buffer too
// small; the size needed is handed back), ERROR_NO_MORE_ITEMS (end of an
// enumeration), ERROR_ACCESS_DENIED (rights of the handle or of the hive file),
// ERROR_KEY_DELETED (the key was deleted since it was opened),
// ERROR_INVALID_HANDLE (a closed Key), ERROR_BADDB (unreadable hive file),
// ERROR_CANTWRITE / ERROR_DISK_FULL (the change could not be stored; nothing of
// it is kept).
class Key {
 public:
  // A closed key.
  Key();
  // One of the predefined keys (always open, all rights, the process's view),
  // so HKEY_LOCAL_MACHINE can stand wherever a parent key is asked for.
  Key(RootKey root);

  Key(Key&& other) noexcept;
  Key& operator=(Key&& other) noexcept;
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  ~Key();

  // RegOpenKeyEx: opens parent\subkey with the given rights (an empty subkey
  // opens the parent again). ERROR_FILE_NOT_FOUND when it does not exist. On
  // success this key is the opened one (a key held before is closed); on
  // failure this key is left unchanged.
  std::uint32_t Open(const Key& parent, const TextArg& subkey, std::uint32_t access = KEY_READ);

  // RegCreateKeyEx: opens parent\subkey, creating it and every missing key on
  // the way. `disposition`, when given, receives REG_CREATED_NEW_KEY or
  // REG_OPENED_EXISTING_KEY. Needs KEY_CREATE_SUB_KEY on the parent when a key
  // has to be created.
  std::uint32_t Create(const Key& parent, const TextArg& subkey, std::uint32_t access = KEY_READ | KEY_WRITE,
                       std::uint32_t* disposition = nullptr);

  void Close();
  bool is_open() const { return state_ != nullptr; }
  // The view this key was opened in: 32 or 64 (meaningful for every key).
  int view_bits() const;

  // RegQueryValueEx. `type`, `data` and `size` may each be null. With `data`
  // null, *size receives the bytes the value holds. With `data` given, *size
  // is the buffer's size in bytes on entry and the bytes written (or, with
  // ERROR_MORE_DATA, the bytes needed) on return. Strings are UTF-16LE with the
  // terminator they were stored with. Needs KEY_QUERY_VALUE.
  std::uint32_t QueryValue(const TextArg& name, std::uint32_t* type, void* data, std::uint32_t* size) const;
  // The whole value at once.
  std::uint32_t QueryValue(const TextArg& name, std::uint32_t& type, std::vector<std::uint8_t>& data) const;

  // RegSetValueEx: stores the bytes as they are under the type. Needs KEY_SET_VALUE.
  std::uint32_t SetValue(const TextArg& name, std::uint32_t type, const void* data, std::uint32_t size);

  // RegDeleteValue. Needs KEY_SET_VALUE.
  std::uint32_t DeleteValue(const TextArg& name);

  // RegEnumKeyEx: the name of subkey `index`; subkeys enumerate in the order of
  // their names compared without regard to case. ERROR_NO_MORE_ITEMS past the
  // last. Needs KEY_ENUMERATE_SUB_KEYS.
  std::uint32_t EnumKey(std::uint32_t index, std::u16string& name) const;
  // The same into a buffer: *chars is its size in UTF-16 units on entry and the
  // name's length without the terminator on return; ERROR_MORE_DATA when the
  // name and its terminator do not fit.
  std::uint32_t EnumKey(std::uint32_t index, char16_t* name, std::uint32_t* chars) const;

  // RegEnumValue: value `index` in the order the values were first set;
  // `type` and `data` may be null. Needs KEY_QUERY_VALUE.
  std::uint32_t EnumValue(std::uint32_t index, std::u16string& name, std::uint32_t* type = nullptr,
                          std::vector<std::uint8_t>* data = nullptr) const;

  // RegQueryInfoKey: counts and longest names and data. Needs KEY_QUERY_VALUE.
  std::uint32_t QueryInfo(KeyInfo& info) const;

  // RegDeleteKeyEx: deletes this key's subkey (empty: this key itself, which
  // must not be a predefined key); refused with ERROR_ACCESS_DENIED while the
  // key has subkeys. `view_access` may hold KEY_WOW64_32KEY or KEY_WOW64_64KEY.
  std::uint32_t DeleteSubKey(const TextArg& subkey, std::uint32_t view_access = 0);

  // RegDeleteTree: deletes the subkey with everything under it; an empty
  // subkey deletes this key's subkeys and values and keeps the key. Needs
  // DELETE, KEY_ENUMERATE_SUB_KEYS and KEY_QUERY_VALUE.
  std::uint32_t DeleteTree(const TextArg& subkey);

  // Typed helpers. Reads answer ERROR_FILE_NOT_FOUND for a missing value and
  // ERROR_UNSUPPORTED_TYPE for a value of another type or size (a DWORD must
  // hold 4 bytes, a QWORD 8); outputs change only on success.
  //
  // REG_SZ or REG_EXPAND_SZ (not expanded), cut at the first NUL.
  std::uint32_t GetString(const TextArg& name, std::u16string& value) const;
  std::uint32_t GetString(const TextArg& name, std::string& utf8_value) const;
  // Stores the text with its terminating NUL; `type` REG_SZ or REG_EXPAND_SZ.
  std::uint32_t SetString(const TextArg& name, const TextArg& value, std::uint32_t type = REG_SZ);
  std::uint32_t GetDword(const TextArg& name, std::uint32_t& value) const;
  std::uint32_t SetDword(const TextArg& name, std::uint32_t value);
  std::uint32_t GetQword(const TextArg& name, std::uint64_t& value) const;
  std::uint32_t SetQword(const TextArg& name, std::uint64_t value);
  // REG_MULTI_SZ: each string NUL-terminated, one more NUL at the end. Empty
  // strings cannot be stored inside the list (ERROR_INVALID_PARAMETER).
  std::uint32_t GetMultiString(const TextArg& name, std::vector<std::u16string>& value) const;
  std::uint32_t SetMultiString(const TextArg& name, const std::vector<std::u16string>& value);
  // REG_BINARY.
  std::uint32_t GetBinary(const TextArg& name, std::vector<std::uint8_t>& value) const;
  std::uint32_t SetBinary(const TextArg& name, const std::vector<std::uint8_t>& value);

 private:
  std::unique_ptr<detail::KeyState> state_;
};

}  // namespace pw::platform::registry
