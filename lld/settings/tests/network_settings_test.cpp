// The network block and the NetworkSettings element: both directions on synthetic blocks, bounds and secrets.
#include <gtest/gtest.h>

#include <cstring>

#include "lld/settings/network_block.h"
#include "lld/settings/settings_xml.h"
#include "settings_fixture.h"
#include "support/log/secret_redactor.h"

namespace pw::lld::testing {
namespace {

using namespace network;

// A network-capable model whose settings document is a test document.
class NetworkModel : public CScannerSettings_CV_OEM {
 public:
  // The model is marked network-capable; Load parses the given text into the model's own settings
  // store.
  NetworkModel() { m_bNetworkCapable = true; }
  bool Load(std::u16string_view xml) {
    const std::u16string text(xml);
    return m_xmlSettings.ParseXML(text.c_str());
  }
  SettingsStore& Doc() { return m_xmlSettings; }
};

// Every network leaf starts empty and the WiFis list has no items, so anything the tests find
// there came from the block. DHCP starts with ON current.
constexpr char16_t kDocument[] =
    u"<Scanner><NetworkSettings><CurrentConnectionType>USB</CurrentConnectionType><DeviceName/><AdminPass/>"
    u"<LAN><DHCP><Enum><Value IsCurrent=\"true\">ON</Value><Value>OFF</Value></Enum></DHCP><IPAddress/>"
    u"<SubnetMask/><Gateway/><MACAddress/></LAN>"
    u"<CurrentWifi><SSID/><IPAddress/><SubnetMask/><Gateway/><MACAddress/><KeyIndex/><SecurityKey/>"
    u"<AuthenticationMode><Enum><Value>OPEN</Value><Value>SHARED</Value><Value>Auto</Value></Enum>"
    u"</AuthenticationMode><EncryptionType><Enum><Value>NONE</Value><Value>WEP</Value><Value>TKIP</Value>"
    u"<Value>AES</Value></Enum></EncryptionType></CurrentWifi>"
    u"<WiFis><List/></WiFis></NetworkSettings></Scanner>";

// Copies raw bytes with no terminator. Blocks start zeroed, so a shorter text ends at the next
// zero byte.
void PutText(NetworkBlock& block, std::size_t offset, const char* text, std::size_t length) {
  std::memcpy(block.data() + offset, text, length);
}

// The sample expects a connection flag of 1 to read as "NET". The MAC's six raw bytes should
// appear as lower-case, colon-separated hex. Authentication 3 should select "Auto", and encryption
// 4 should select "NONE".
NetworkBlock SampleBlock() {
  NetworkBlock block{};
  block[kConnectionFlag] = 1;
  PutText(block, kDeviceName.offset, "SCANNER-1", 9);
  const std::uint8_t mac[] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
  std::memcpy(block.data() + kLanMac, mac, sizeof mac);
  PutText(block, kLanIp.offset, "10.0.0.5", 8);
  // An SSID that fills its field with no NUL: read within the field.
  PutText(block, kWifiSsid.offset, "SSIDSSIDSSIDSSIDSSIDSSIDSSIDSSIDX", 33);
  PutText(block, kWifiIp.offset, "10.0.1.7", 8);
  SetNetworkNumber(block, kWifiAuthentication, 3);
  SetNetworkNumber(block, kWifiEncryption, 4);
  SetNetworkNumber(block, kWifiKeyIndex, 2);
  return block;
}

// All 35 entries are always written whatever the count, so only the count decides how many are
// read back.
void AddEntries(NetworkBlock& block, std::uint32_t count) {
  SetNetworkNumber(block, kListCount, count);
  for (std::size_t i = 0; i < 35; ++i) {
    const std::size_t entry = kListEntries + i * kListEntrySize;
    const std::string ssid = "net" + std::to_string(i);
    PutText(block, entry + kEntrySsid, ssid.c_str(), ssid.size());
    PutText(block, entry + kEntryCapability, "WPA2PSK/AES", 11);
  }
}

class NetworkSettingsTest : public ::testing::Test {
 protected:
  // DeviceData is one process-wide instance, so it is cleared on both sides to keep blocks from
  // passing between tests.
  void SetUp() override { DeviceData::Instance().Clear(); }
  void TearDown() override { DeviceData::Instance().Clear(); }
};

// ApplyNetworkData takes its block from DeviceData, so SetNetwork must come first. A count of 2
// yields WiFi0 and WiFi1 only. "WPA2PSK/AES" is split into the entry's authentication and
// encryption values.
TEST_F(NetworkSettingsTest, BlockIntoTheDocument) {
  NetworkBlock block = SampleBlock();
  AddEntries(block, 2);
  DeviceData::Instance().SetNetwork(block);
  NetworkModel model;
  ASSERT_TRUE(model.Load(kDocument));
  model.ApplyNetworkData();
  SettingsStore& doc = model.Doc();
  EXPECT_EQ(TextAt(doc, "//CurrentConnectionType"), "NET");
  EXPECT_EQ(TextAt(doc, "//DeviceName"), "SCANNER-1");
  EXPECT_EQ(TextAt(doc, "//LAN/MACAddress"), "00:1a:2b:3c:4d:5e");
  EXPECT_EQ(TextAt(doc, "//LAN/IPAddress"), "10.0.0.5");
  EXPECT_EQ(TextAt(doc, "//CurrentWifi/IPAddress"), "10.0.1.7");
  EXPECT_EQ(TextAt(doc, "//CurrentWifi/SSID"), "SSIDSSIDSSIDSSIDSSIDSSIDSSIDSSIDX");
  EXPECT_EQ(TextAt(doc, "//CurrentWifi/KeyIndex"), "2");
  EXPECT_EQ(TextAt(doc, "//AuthenticationMode//Value[@IsCurrent='true']"), "Auto");
  EXPECT_EQ(TextAt(doc, "//CurrentWifi/EncryptionType//Value[@IsCurrent='true']"), "NONE");
  EXPECT_EQ(TextAt(doc, "//WiFis/List/Item[@ID='WiFi1']/SSID"), "net1");
  EXPECT_EQ(TextAt(doc, "//Item[@ID='WiFi0']/AuthenticationMode//Value[@IsCurrent='true']"), "WPA2PSK");
  EXPECT_EQ(TextAt(doc, "//Item[@ID='WiFi0']/EncryptionType//Value[@IsCurrent='true']"), "AES");
  EXPECT_FALSE(Exists(doc, "//Item[@ID='WiFi2']"));
}

// Entries are read only while they lie whole inside the block.
TEST_F(NetworkSettingsTest, ListBounds) {
  // Counts up to 35 are read as given, and 36 still yields 35 whole entries. A count of 37 yields
  // none, and WiFi35 never appears.
  const struct {
    std::uint32_t count;
    std::size_t items;
  } cases[] = {{0, 0}, {35, 35}, {36, 35}, {37, 0}};
  for (const auto& c : cases) {
    NetworkBlock block = SampleBlock();
    AddEntries(block, c.count);
    EXPECT_EQ(WholeListEntries(block), c.items) << c.count;
    DeviceData::Instance().SetNetwork(block);
    NetworkModel model;
    ASSERT_TRUE(model.Load(kDocument));
    model.ApplyNetworkData();
    EXPECT_EQ(Exists(model.Doc(), "//Item[@ID='WiFi34']"), c.items == 35) << c.count;
    EXPECT_FALSE(Exists(model.Doc(), "//Item[@ID='WiFi35']")) << c.count;
  }
}

TEST_F(NetworkSettingsTest, DocumentIntoTheBlock) {
  DeviceData::Instance().SetNetwork(SampleBlock());
  NetworkModel model;
  // Edits with a null second field set the element's text. The others set the IsCurrent attribute
  // of the matched value.
  auto doc = Parse(Edited(kDocument, {{"//DeviceName", nullptr, u"NEWNAME"},
                                      {"//AdminPass", nullptr, u"s3cret-admin"},
                                      {"//LAN/IPAddress", nullptr, u"10.0.0.8"},
                                      {"//CurrentWifi/IPAddress", nullptr, u"192.168.1.9"},
                                      {"//CurrentWifi/SecurityKey", nullptr, u"wifi-key-123"},
                                      {"//CurrentWifi/KeyIndex", nullptr, u"3"},
                                      {"//AuthenticationMode//Value[.='SHARED']", u"IsCurrent", u"true"},
                                      {"//EncryptionType//Value[.='AES']", u"IsCurrent", u"true"}}));
  // The edited document is written into DeviceData's block. SHARED is expected to store 1 and AES
  // to store 3.
  EXPECT_TRUE(model.SetNetworkData(*doc));
  const NetworkBlock block = DeviceData::Instance().Network();
  EXPECT_EQ(NetworkText(block, kDeviceName), "NEWNAME");
  EXPECT_EQ(NetworkText(block, kWifiIp), "192.168.1.9");
  EXPECT_EQ(NetworkText(block, kLanIp), "10.0.0.8");
  EXPECT_EQ(NetworkNumber(block, kWifiAuthentication), 1u);
  EXPECT_EQ(NetworkNumber(block, kWifiEncryption), 3u);
  EXPECT_EQ(NetworkNumber(block, kWifiKeyIndex), 3u);

  // The held secrets never reach a log line.
  std::string line = "password s3cret-admin, key wifi-key-123";
  // The line holds both secrets verbatim; after redaction neither substring may remain anywhere in
  // it.
  support::RedactSecrets(line);
  EXPECT_EQ(line.find("s3cret-admin"), std::string::npos);
  EXPECT_EQ(line.find("wifi-key-123"), std::string::npos);
}

TEST_F(NetworkSettingsTest, ATooLongValueStopsTheConversion) {
  DeviceData::Instance().SetNetwork(SampleBlock());
  NetworkModel model;
  // The 14-character name is expected to be refused, and the test then expects the block's name
  // unchanged.
  auto name = Parse(Edited(kDocument, {{"//DeviceName", nullptr, u"FOURTEEN-CHARS"}}));
  EXPECT_FALSE(model.SetNetworkData(*name));
  EXPECT_EQ(NetworkText(DeviceData::Instance().Network(), kDeviceName), "SCANNER-1");
  auto pass = Parse(Edited(kDocument, {{"//DeviceName", nullptr, u"OK"},
                                       {"//AdminPass", nullptr, u"0123456789012345678901234567890X"}}));
  // Conversion stops at the too-long password, but the name written before it is kept, and
  // AdminPass stays empty.
  EXPECT_FALSE(model.SetNetworkData(*pass));
  EXPECT_EQ(NetworkText(DeviceData::Instance().Network(), kDeviceName), "OK");
  EXPECT_EQ(NetworkText(DeviceData::Instance().Network(), kAdminPass), "");
}

// A document logged whole (one the driver could not take) shows no password or key.
TEST(DocumentLogText, MasksPasswordsAndKeys) {
  // Only the content of AdminPass and SecurityKey is masked, CDATA included, as eight asterisks;
  // attributes and empty elements stay as they are. A cut inside the start tag leaves the text
  // unchanged.
  const struct {
    const char16_t* document;
    const char* logged;
  } cases[] = {
      {u"<N><AdminPass>s3cret</AdminPass><DeviceName>SCAN</DeviceName></N>",
       "<N><AdminPass>********</AdminPass><DeviceName>SCAN</DeviceName></N>"},
      {u"<W><SecurityKey Kind=\"psk\"><![CDATA[k<e>y]]></SecurityKey><SecurityKeyIndex>2</SecurityKeyIndex></W>",
       "<W><SecurityKey Kind=\"psk\">********</SecurityKey><SecurityKeyIndex>2</SecurityKeyIndex></W>"},
      {u"<N><AdminPass/><SecurityKey></SecurityKey><SecurityKey>a</SecurityKey></N>",
       "<N><AdminPass/><SecurityKey></SecurityKey><SecurityKey>********</SecurityKey></N>"},
      // Cut short: everything after the start tag is masked.
      {u"<N><AdminPass>s3cret<Dev", "<N><AdminPass>********"},
      {u"<N><AdminPass", "<N><AdminPass"},
  };
  for (const auto& c : cases) EXPECT_EQ(DocumentLogText(c.document), c.logged);
}

}  // namespace
}  // namespace pw::lld::testing
