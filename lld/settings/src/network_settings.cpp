// The network block in the settings document and back: ApplyNetworkData and SetNetworkData.
#include <cstdio>
#include <string>

#include "lld/settings/network_block.h"
#include "lld/settings/scanner_settings_cv_oem.h"
#include "platform/text.h"

namespace pw::lld {
namespace {

using namespace network;

// The block's texts are narrow; this system's narrow code page is UTF-8, and a
// byte sequence that is not UTF-8 is taken byte by byte.
std::u16string Wide(const std::string& text) {
  // When the text is not UTF-8, each byte becomes one char16_t of the same value, read as unsigned
  // so bytes above 0x7F stay positive.
  if (auto wide = platform::Utf8ToUtf16(text)) return *wide;
  std::u16string out;
  for (const char c : text) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
  return out;
}

// Formats the six bytes from the offset as lowercase hex pairs joined by colons. The 17 characters
// and the NUL fill the 18-byte buffer exactly.
std::u16string Mac(const NetworkBlock& block, std::size_t offset) {
  char text[18];
  std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", block[offset], block[offset + 1],
                block[offset + 2], block[offset + 3], block[offset + 4], block[offset + 5]);
  return Wide(text);
}

// Only 1 and 2 have their own names; every other stored number, 0 included, is shown as "Auto".
const char16_t* AuthenticationName(std::uint32_t number) {
  if (number == 1) return u"OPEN";
  if (number == 2) return u"SHARED";
  return u"Auto";
}

// Any name not listed, such as "OPEN" or "Auto", is stored as 0.
std::uint32_t AuthenticationNumber(std::u16string_view name) {
  if (name == u"SHARED") return 1;
  if (name == u"WEPAUTO") return 2;
  if (name == u"WPAPSK") return 3;
  if (name == u"WPA2PSK") return 4;
  if (name == u"WPANONE") return 5;
  return 0;
}

const char16_t* EncryptionName(std::uint32_t number) {
  if (number == 1) return u"WEP";
  if (number == 2) return u"TKIP";
  if (number == 3) return u"AES";
  return u"NONE";
}

// Unlisted names such as "NONE" store 0, which EncryptionName turns back into "NONE".
std::uint32_t EncryptionNumber(std::u16string_view name) {
  if (name == u"WEP") return 1;
  if (name == u"TKIP") return 2;
  if (name == u"AES") return 3;
  return 0;
}

// Selects an element anywhere below NetworkSettings, from the root.
bool Select(SettingsStore& doc, std::u16string_view path) {
  // The search starts from the root each time, so the result does not depend on where an earlier
  // call left the context.
  doc.SeekRootNode();
  const std::u16string xpath = u"/.//NetworkSettings/" + std::u16string(path);
  return doc.SetContext(xpath.c_str());
}

// Does nothing when the path is missing. The name passes through XPathLiteral so that quotes
// inside it cannot break the expression. Only the matching Value is marked current.
void MarkCurrent(SettingsStore& doc, std::u16string_view path, std::u16string_view name) {
  if (!Select(doc, path)) return;
  const std::u16string value = u".//Value[.=" + XPathLiteral(name) + u"]";
  if (doc.SetContext(value.c_str())) doc.SetAttribute(u"IsCurrent", u"true");
}

// The encryption a listed network offers, from its capability text: the first
// candidate whose token it holds.
const char16_t* ListedEncryption(const std::string& capability) {
  // The order matters: "TKIPAES" is tested before "TKIP", so "WPA2PSK/TKIPAES" yields TKIPAES
  // rather than TKIP. Text with none of the tokens yields NONE.
  const struct {
    const char* token;
    const char16_t* name;
  } candidates[] = {{"/NONE", u"NONE"}, {"WEP", u"WEP"}, {"TKIPAES", u"TKIPAES"}, {"TKIP", u"TKIP"}, {"/AES", u"AES"}};
  for (const auto& candidate : candidates) {
    if (capability.find(candidate.token) != std::string::npos) return candidate.name;
  }
  return u"NONE";
}

// Builds element/Enum with one Value per entry under the current context, marking current the
// entry equal to current (none when it is null). Each Value is created from the saved Enum context
// so the values become siblings, not nested. Restoring item at the end leaves the caller's context
// where it was, so its next CreateNode goes under the same parent.
void AppendEnum(SettingsStore& doc, const char16_t* element, std::initializer_list<const char16_t*> values,
                const char16_t* current) {
  auto item = doc.SaveContext();
  doc.CreateNode(element);
  doc.CreateNode(u"Enum");
  auto enumeration = doc.SaveContext();
  for (const char16_t* value : values) {
    doc.RestoreContext(enumeration.get());
    doc.CreateNode(u"Value");
    doc.SetContextText(value);
    if (current != nullptr && std::u16string_view(value) == current) doc.SetAttribute(u"IsCurrent", u"true");
  }
  doc.FreeSavedContext(std::move(enumeration));
  doc.RestoreContext(item.get());
  doc.FreeSavedContext(std::move(item));
}

void AppendListEntry(SettingsStore& doc, const NetworkBlock& block, std::size_t index) {
  // For example, index 2 starts at kListEntries + 2 * kListEntrySize. The SSID spans from
  // kEntrySsid to kEntryCapability, and the capability runs to the end of the entry.
  const std::size_t entry = kListEntries + index * kListEntrySize;
  const std::string ssid = NetworkText(block, {entry + kEntrySsid, kEntryCapability - kEntrySsid});
  const std::string capability = NetworkText(block, {entry + kEntryCapability, kListEntrySize - kEntryCapability});
  doc.SeekRootNode();
  // Without a WiFis/List element the entry is dropped.
  if (!doc.SetContext(u".//WiFis/List")) return;
  doc.CreateNode(u"Item");
  // ID and Type both become "WiFi" plus the index, e.g. "WiFi0", while Name is "WiFi" for every
  // entry.
  const std::u16string id = u"WiFi" + Wide(std::to_string(index));
  doc.SetAttribute(u"Name", u"WiFi");
  doc.SetAttribute(u"ID", id.c_str());
  doc.SetAttribute(u"Type", id.c_str());
  auto item = doc.SaveContext();
  doc.CreateNode(u"SSID");
  doc.SetContextText(Wide(ssid).c_str());
  doc.RestoreContext(item.get());
  // The mode is the name the capability starts with, followed by "/". For example, "WPA2PSK/AES"
  // matches only WPA2PSK, because "WPAPSK/" is not a prefix of it. No name followed by "/" is a
  // prefix of another, so at most one matches. With no match, mode stays null and no Value is
  // marked current.
  const char16_t* modes[] = {u"OPEN", u"SHARED", u"WPAPSK", u"WPANONE", u"WPA1PSKWPA2PSK", u"WPA2PSK"};
  const char16_t* mode = nullptr;
  for (const char16_t* name : modes) {
    if (capability.rfind(platform::Utf16ToUtf8(name).value_or("") + "/", 0) == 0) mode = name;
  }
  AppendEnum(doc, u"AuthenticationMode",
             {u"OPEN", u"SHARED", u"WPAPSK", u"WPANONE", u"WPA1PSKWPA2PSK", u"WPA2PSK"}, mode);
  AppendEnum(doc, u"EncryptionType", {u"NONE", u"WEP", u"TKIPAES", u"TKIP", u"AES"}, ListedEncryption(capability));
  // Each CreateNode nests into the node just made, giving KeyIndex/Range/Value with value 1 and a
  // range from 1 to 4 in steps of 1. Restoring item afterwards returns to the Item.
  doc.CreateNode(u"KeyIndex");
  doc.CreateNode(u"Range");
  doc.CreateNode(u"Value");
  doc.SetContextText(u"1");
  for (const char16_t* attribute : {u"Minimum", u"Step", u"Default"}) doc.SetAttribute(attribute, u"1");
  doc.SetAttribute(u"Maximum", u"4");
  doc.RestoreContext(item.get());
  doc.FreeSavedContext(std::move(item));
}

}  // namespace

// The caller's context is saved here and restored at the end, because every step below reseeks the
// root.
void CScannerSettings_CV_OEM::ApplyNetworkData() {
  SettingsStore& doc = m_xmlSettings;
  auto outer = doc.SaveContext();
  const NetworkBlock block = DeviceData::Instance().Network();
  doc.SeekRootNode();
  // CurrentConnectionType is set to NET only when NetworkSettings is found under the root and the
  // connection flag byte is non-zero. A failure to set it is only logged and does not stop the
  // rest.
  if (doc.SetContext(u"NetworkSettings") && block[kConnectionFlag] != 0 &&
      !doc.SetString(u"CurrentConnectionType", u"NET")) {
    LogError("ApplyNvData failed to set CurrentConnectionType = %s", "NET");
  }
  const struct {
    const char16_t* path;
    std::u16string value;
  } texts[] = {
      {u"DeviceName", Wide(NetworkText(block, kDeviceName))},
      {u"LAN/IPAddress", Wide(NetworkText(block, kLanIp))},
      {u"LAN/SubnetMask", Wide(NetworkText(block, kLanMask))},
      {u"LAN/Gateway", Wide(NetworkText(block, kLanGateway))},
      {u"LAN/MACAddress", Mac(block, kLanMac)},
      {u"CurrentWifi/SSID", Wide(NetworkText(block, kWifiSsid))},
      {u"CurrentWifi/IPAddress", Wide(NetworkText(block, kWifiIp))},
      {u"CurrentWifi/SubnetMask", Wide(NetworkText(block, kWifiMask))},
      {u"CurrentWifi/Gateway", Wide(NetworkText(block, kWifiGateway))},
      {u"CurrentWifi/MACAddress", Mac(block, kWifiMac)},
  };
  // Elements missing from the document are skipped without error.
  for (const auto& text : texts) {
    if (Select(doc, text.path)) doc.SetContextText(text.value.c_str());
  }
  if (Select(doc, u"CurrentWifi/KeyIndex")) {
    doc.SetContextInt(static_cast<std::int32_t>(NetworkNumber(block, kWifiKeyIndex)));
  }
  MarkCurrent(doc, u"CurrentWifi/AuthenticationMode", AuthenticationName(NetworkNumber(block, kWifiAuthentication)));
  MarkCurrent(doc, u"CurrentWifi/EncryptionType", EncryptionName(NetworkNumber(block, kWifiEncryption)));
  // List entries are appended after the fixed fields, one Item per whole entry that
  // WholeListEntries accepts.
  const std::size_t entries = WholeListEntries(block);
  for (std::size_t i = 0; i < entries; ++i) AppendListEntry(doc, block, i);
  doc.RestoreContext(outer.get());
  doc.FreeSavedContext(std::move(outer));
}

// The block starts from the stored one, so any element missing from n leaves its field as it was.
// Once ok turns false, every later helper returns at once, so the fields after a failing text are
// not read.
bool CScannerSettings_CV_OEM::SetNetworkData(SettingsStore& n) {
  NetworkBlock block = DeviceData::Instance().Network();
  bool ok = true;
  // The text of an element (or of its current Enum value); nullopt when missing.
  const auto read = [&n](std::u16string_view path, bool current) -> std::optional<std::u16string> {
    n.SeekRootNode();
    std::u16string xpath = u"/.//NetworkSettings/" + std::u16string(path);
    if (current) xpath += u"/Enum/Value[@IsCurrent=\"true\"]";
    if (!n.SetContext(xpath.c_str())) return std::nullopt;
    com::Bstr text;
    if (!n.GetContextText(text)) return std::nullopt;
    return text.ToU16String();
  };
  // The limit counts UTF-16 units. The UTF-8 form must be shorter than the field's width, so at
  // least one NUL always follows it. The field is zeroed before the copy, so a shorter new value
  // leaves no tail of the old one. Text that cannot convert to UTF-8 also sets ok to false.
  const auto text = [&](std::u16string_view path, NetworkTextField field, std::size_t limit) {
    if (!ok) return;
    const auto value = read(path, false);
    if (!value) return;
    const auto narrow = platform::Utf16ToUtf8(*value);
    if (value->size() > limit || !narrow || narrow->size() >= field.width) {
      ok = false;
      return;
    }
    std::fill_n(block.begin() + static_cast<std::ptrdiff_t>(field.offset), field.width, 0);
    std::copy(narrow->begin(), narrow->end(), block.begin() + static_cast<std::ptrdiff_t>(field.offset));
  };
  const auto flag = [&](std::u16string_view path, std::size_t offset) {
    if (!ok) return;
    // "ON" stores 1 and any other current value stores 0. With no current value the byte is left
    // unchanged.
    if (const auto value = read(path, true)) block[offset] = *value == u"ON" ? 1 : 0;
  };
  const auto number = [&](std::u16string_view path, std::size_t offset, std::uint32_t (*convert)(std::u16string_view)) {
    if (!ok) return;
    if (const auto value = read(path, true)) SetNetworkNumber(block, offset, convert(*value));
  };
  // Accepts only plain decimal digits. Because the check of index > 1000 comes before each
  // multiply, the largest value accepted is 10009 ("1000" followed by "9"), and a longer number
  // leaves the stored index unchanged.
  const auto key_index = [&](std::u16string_view path, std::size_t offset) {
    if (!ok) return;
    const auto value = read(path, false);
    if (!value || value->empty()) return;
    std::uint32_t index = 0;
    for (const char16_t c : *value) {
      if (c < u'0' || c > u'9' || index > 1000) return;  // not a plain number: the stored index stays
      index = index * 10 + static_cast<std::uint32_t>(c - u'0');
    }
    SetNetworkNumber(block, offset, index);
  };

  // These calls run in this order, so a too-long DeviceName (for example 14 characters against a
  // limit of 13) stops every field after it, the admin password included.
  text(u"DeviceName", kDeviceName, 13);
  text(u"AdminPass", kAdminPass, 31);
  flag(u"LAN/DHCP", kLanDhcp);
  text(u"LAN/IPAddress", kLanIp, 15);
  text(u"LAN/SubnetMask", kLanMask, 15);
  text(u"LAN/Gateway", kLanGateway, 15);
  text(u"CurrentWifi/SubnetMask", kWifiMask, 15);
  text(u"CurrentWifi/Gateway", kWifiGateway, 15);
  text(u"CurrentWifi/IPAddress", kWifiIp, 15);
  text(u"CurrentWifi/SSID", kWifiSsid, 32);
  flag(u"CurrentWifi/DHCP", kWifiDhcp);
  number(u"CurrentWifi/AuthenticationMode", kWifiAuthentication, &AuthenticationNumber);
  number(u"CurrentWifi/EncryptionType", kWifiEncryption, &EncryptionNumber);
  text(u"CurrentWifi/SecurityKey", kWifiKey, 63);
  key_index(u"CurrentWifi/KeyIndex", kWifiKeyIndex);
  text(u"HotSpot/SSID", kHotSpotSsid, 32);
  number(u"HotSpot/AuthenticationMode", kHotSpotAuthentication, &AuthenticationNumber);
  number(u"HotSpot/EncryptionType", kHotSpotEncryption, &EncryptionNumber);
  text(u"HotSpot/SecurityKey", kHotSpotKey, 63);
  key_index(u"HotSpot/KeyIndex", kHotSpotKeyIndex);
  // The fields stored before a value that did not fit keep their new values.
  DeviceData::Instance().SetNetwork(block);
  return ok;
}

}  // namespace pw::lld
