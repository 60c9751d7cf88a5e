// ReadClassKeyValues: the friendly name, or the data-source path of this width and the two class ids, from a device's class key.
#include "qp4kelhal.h"
#include <cstring>

#include "platform/registry/key.h"

namespace pw::qppw5150 {

namespace {

// A string or expandable string of at most 260 characters with its zero, cut
// at its first zero; `out` stays as it was when the value does not read.
bool ReadString(const registry::Key& key, const char16_t* name, std::u16string& out) {
  std::uint32_t type = 0;
  std::vector<std::uint8_t> data;
  if (key.QueryValue(name, type, data) != 0) return false;
  if (type != registry::REG_SZ && type != registry::REG_EXPAND_SZ) return false;
  if (data.size() > 260 * sizeof(char16_t)) return false;
  std::u16string text(data.size() / sizeof(char16_t), u'\0');
  if (!text.empty()) std::memcpy(text.data(), data.data(), text.size() * sizeof(char16_t));
  out = text.substr(0, text.find(u'\0'));
  return true;
}

// One device entry serves both widths: each module loads a data source of its
// own width, the 64-bit one from TWAIN_64_PATH, the 32-bit one from TWAIN_DS_PATH.
constexpr const char16_t* kOwnWidthDataSource = sizeof(void*) == 8 ? u"TWAIN_64_PATH" : u"TWAIN_DS_PATH";

}  // namespace

bool CQP4KELHAL::ReadClassKeyValues(const std::string& class_key_path, std::u16string& friendly_name,
                                    std::u16string& twain_ds_path, std::u16string& inproc_clsid,
                                    std::u16string& hal_clsid, ClassKeyMode mode) {
  registry::Key key;
  if (key.Open(registry::Key(registry::HKEY_LOCAL_MACHINE), class_key_path, registry::KEY_READ) != 0) return false;
  if (mode == ClassKeyMode::FriendlyName) return ReadString(key, u"FriendlyName", friendly_name);
  bool all = ReadString(key, kOwnWidthDataSource, twain_ds_path);
  all = ReadString(key, u"INPROC_CLSID", inproc_clsid) && all;
  all = ReadString(key, u"HAL_CLSID", hal_clsid) && all;
  return all;
}

}  // namespace pw::qppw5150
