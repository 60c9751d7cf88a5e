// The driver's registry values.
#include "settings/twain_values.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/registry/registry.h"
#include "platform/text.h"
#include "platform/win_error.h"
#include "state/driver_state.h"

namespace pw::isis {
namespace {

constexpr const char16_t* kBaseKey = u"Software\\TavroData\\TWAIN";
constexpr const char16_t* kUserKey = u"Software\\TavroData\\ISIS";

// The REGPATH subkey is cached for the process. It stays empty until WriteTwainValue reads it or
// after ForgetRegPath, and while it is empty, reads and writes use the base key alone.
std::string& RegPath() {
  static std::string path;
  return path;
}

// With a subkey, the UTF-8 REGPATH is converted and appended after a backslash.
std::u16string KeyPath(bool with_subkey) {
  std::u16string path = kBaseKey;
  if (with_subkey && !RegPath().empty()) {
    path += u"\\" + platform::Utf8ToUtf16(RegPath()).value_or(u"");
  }
  return path;
}

// Creates the key for reading and writing; a key the user may not create or
// write is opened for reading.
registry::Key OpenForReading(registry::RootKey root, const std::u16string& path) {
  // Create is tried first so that the key exists for later writes. If it fails, a read-only open
  // still lets the installer's values be read.
  registry::Key key;
  if (key.Create(root, path) != win::ERROR_SUCCESS) key.Open(root, path, registry::KEY_READ);
  return key;
}

std::int32_t ReadValue(registry::RootKey root, const std::u16string& path, const char* name, void* buffer,
                       std::uint32_t kind, std::uint32_t size) {
  // The buffer is cleared before anything can fail, so a missing key or value leaves zeros, or an
  // empty string for text.
  if (buffer == nullptr || size == 0) return 0;
  std::memset(buffer, 0, size);
  registry::Key key = OpenForReading(root, path);
  if (!key.is_open()) return 0;
  if (kind == kValueNumber) {
    std::uint32_t value = 0;
    // A number needs at least 4 bytes of buffer. A smaller size reads nothing and returns 0.
    if (size < sizeof value || key.GetDword(name, value) != win::ERROR_SUCCESS) return 0;
    std::memcpy(buffer, &value, sizeof value);
    return 1;
  }
  std::string text;
  if (key.GetString(name, text) != win::ERROR_SUCCESS) return 0;
  // At most size - 1 bytes are copied, so the cleared last byte stays as the terminator. For
  // example, size 24 and 30 characters of text keep 23 characters.
  std::memcpy(buffer, text.data(), std::min<std::size_t>(text.size(), size - 1));
  return 1;
}

}  // namespace

void ForgetRegPath() { RegPath().clear(); }

void RefreshTraceLevel() { State().TraceLevel = ReadTwainNumber("DEBUGLEVEL"); }

std::int32_t WriteTwainValue(const char* name, const void* data, std::uint32_t type, std::uint32_t size) {
  // REGPATH names the subkey itself, so it is written at the base key. Every other name goes below
  // the subkey.
  const bool own_name = std::strcmp(name, "REGPATH") == 0;
  registry::Key key;
  if (key.Create(registry::HKEY_LOCAL_MACHINE, KeyPath(!own_name)) == win::ERROR_SUCCESS) {
    // Kind 0 becomes REG_DWORD and kind 1 becomes REG_EXPAND_SZ. Any other number is passed
    // through as a registry type.
    const std::uint32_t reg_type =
        type == kValueNumber ? registry::REG_DWORD : type == kValueText ? registry::REG_EXPAND_SZ : type;
    if (reg_type == registry::REG_EXPAND_SZ) {
      // Stored as UTF-16 with its terminator, as the registry keeps text.
      const char* text = static_cast<const char*>(data);
      // strnlen stops at `size`, so text without a terminator is cut to `size` bytes instead of
      // being read past the buffer.
      const std::string narrow(text, strnlen(text, size));
      key.SetString(name, narrow, registry::REG_EXPAND_SZ);
    } else {
      key.SetValue(name, reg_type, data, size);
    }
  }
  // This runs whether or not the write succeeded. Until REGPATH is known, each write tries to
  // learn it from the base key, up to 23 characters.
  if (RegPath().empty()) RegPath() = ReadTwainText("REGPATH", 24);
  // Re-reading DEBUGLEVEL after every write means a changed level takes effect on the next trace
  // line.
  RefreshTraceLevel();
  return 1;
}

std::int32_t ReadTwainValue(const char* name, void* buffer, std::uint32_t kind, std::uint32_t size) {
  return ReadValue(registry::HKEY_LOCAL_MACHINE, KeyPath(true), name, buffer, kind, size);
}

std::uint32_t ReadTwainNumber(const char* name) {
  std::uint32_t value = 0;
  // A missing value, or an unreadable key, reads as 0.
  ReadTwainValue(name, &value, kValueNumber, sizeof value);
  return value;
}

std::string ReadTwainText(const char* name, std::uint32_t size) {
  // The extra zero byte beyond `size` guarantees a terminator. The string is taken up to the first
  // zero.
  std::vector<char> buffer(size + 1, '\0');
  ReadTwainValue(name, buffer.data(), kValueText, size);
  return buffer.data();
}

void WriteSimulateName(const char* text, std::uint32_t size) {
  registry::Key key;
  // A user key that cannot be created drops the value without any report.
  if (key.Create(registry::HKEY_CURRENT_USER, kUserKey) != win::ERROR_SUCCESS) return;
  key.SetString(u"Simulate", std::string(text, strnlen(text, size)), registry::REG_EXPAND_SZ);
}

void ReadSimulateName(char* buffer, std::uint32_t size) {
  // This goes through the same clearing read as the machine values, so a missing Simulate value
  // leaves an empty string.
  ReadValue(registry::HKEY_CURRENT_USER, kUserKey, "Simulate", buffer, kValueText, size);
}

}  // namespace pw::isis
