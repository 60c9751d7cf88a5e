// Registry roots, access rights, value types and records, under their Windows names.
#pragma once

#include <cstdint>
#include "platform/layer_namespaces.h"

namespace pw::platform::registry {

// The predefined keys. HKEY_CLASSES_ROOT is the merged view of
// HKEY_LOCAL_MACHINE\Software\Classes and HKEY_CURRENT_USER\Software\Classes:
// - a key exists there when it exists in either;
// - a value is read from the user's key when it holds it, else from the machine's;
// - subkeys and values enumerate as the union (the user's entry wins a name clash);
// - writes (values, deletions) go to the user's key when that key exists, else
//   to the machine's; a new key goes under the user's tree when the deepest key
//   of its path that exists already is a user's key below the root, else under
//   HKEY_LOCAL_MACHINE (so keys made directly below HKEY_CLASSES_ROOT land there).
// Callers that register per user write under HKEY_CURRENT_USER\Software\Classes
// directly.
enum class RootKey : std::uint8_t {
  ClassesRoot,
  CurrentUser,
  LocalMachine,
};
inline constexpr RootKey HKEY_CLASSES_ROOT = RootKey::ClassesRoot;
inline constexpr RootKey HKEY_CURRENT_USER = RootKey::CurrentUser;
inline constexpr RootKey HKEY_LOCAL_MACHINE = RootKey::LocalMachine;

// Access rights (REGSAM). A handle refuses an operation its rights do not cover
// with ERROR_ACCESS_DENIED, as on Windows.
inline constexpr std::uint32_t KEY_QUERY_VALUE = 0x0001;
inline constexpr std::uint32_t KEY_SET_VALUE = 0x0002;
inline constexpr std::uint32_t KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr std::uint32_t KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr std::uint32_t KEY_NOTIFY = 0x0010;
inline constexpr std::uint32_t KEY_CREATE_LINK = 0x0020;
inline constexpr std::uint32_t KEY_WOW64_64KEY = 0x0100;
inline constexpr std::uint32_t KEY_WOW64_32KEY = 0x0200;
inline constexpr std::uint32_t DELETE = 0x00010000;
inline constexpr std::uint32_t READ_CONTROL = 0x00020000;
inline constexpr std::uint32_t KEY_READ = READ_CONTROL | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY;
inline constexpr std::uint32_t KEY_WRITE = READ_CONTROL | KEY_SET_VALUE | KEY_CREATE_SUB_KEY;
inline constexpr std::uint32_t KEY_EXECUTE = KEY_READ;
inline constexpr std::uint32_t KEY_ALL_ACCESS = 0x000F003F;

// Value types. Any other number is kept and handed back unchanged.
inline constexpr std::uint32_t REG_NONE = 0;
inline constexpr std::uint32_t REG_SZ = 1;
inline constexpr std::uint32_t REG_EXPAND_SZ = 2;
inline constexpr std::uint32_t REG_BINARY = 3;
inline constexpr std::uint32_t REG_DWORD = 4;
inline constexpr std::uint32_t REG_MULTI_SZ = 7;
inline constexpr std::uint32_t REG_QWORD = 11;

// Dispositions of Key::Create.
inline constexpr std::uint32_t REG_CREATED_NEW_KEY = 1;
inline constexpr std::uint32_t REG_OPENED_EXISTING_KEY = 2;

// Windows' answer when a typed read finds a value of another type (RegGetValue).
inline constexpr std::uint32_t ERROR_UNSUPPORTED_TYPE = 1630;

// Limits that Windows sets and this registry keeps: characters of one key-name
// component, of a value name, and components of a key path.
inline constexpr std::uint32_t kMaxKeyNameChars = 255;
inline constexpr std::uint32_t kMaxValueNameChars = 16383;
inline constexpr std::uint32_t kMaxKeyDepth = 512;

// What Key::QueryInfo reports (RegQueryInfoKey); lengths in UTF-16 units
// without the terminator, data in bytes.
struct KeyInfo {
  std::uint32_t subkeys = 0;
  std::uint32_t max_subkey_chars = 0;
  std::uint32_t values = 0;
  std::uint32_t max_value_name_chars = 0;
  std::uint32_t max_value_bytes = 0;
};

}  // namespace pw::platform::registry
