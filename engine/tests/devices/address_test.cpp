// Device addresses: parsing, matching, formatting and display texts, as tables.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "devices/device_address.h"
#include "devices/model_table.h"
#include "model/scanner.h"

namespace pw::engine {
namespace {

using pw5150::DeviceListEntry;

// ids holds the expected vendor, product, second vendor and second product ids, in the order the
// loop compares them.
struct ParseCase {
  const char* address;
  std::uint32_t kind;
  std::uint16_t ids[4];
  const char* first;
  const char* second;
  const char* serial;
};

TEST(AddressTest, Parse) {
  // The table shows that the word is read without regard to case, that numbers are read as
  // hexadecimal with 0x, octal with a leading 0, or decimal, and that any bad number leaves kind 0
  // with every field empty.
  const ParseCase cases[] = {
      {"usb:0x123:0x4a5:AB12", 1, {0x123, 0x4A5, 0, 0}, "", "", "AB12"},
      {"usb:0x0123:0x04A5", 1, {0x123, 0x4A5, 0, 0}, "", "", ""},
      {"USB:0X123:0X4A5", 1, {0x123, 0x4A5, 0, 0}, "", "", ""},
      {"Usb:0xf0e5:0x5150:SIM0001", 1, {0xF0E5, 0x5150, 0, 0}, "", "", "SIM0001"},
      {"usb:291:017:S", 1, {291, 15, 0, 0}, "", "", "S"},  // decimal and octal
      {"usb", 1, {0, 0, 0, 0}, "", "", ""},                // missing ids read as 0
      {"tcpip:10.0.0.5:X:Y", 0x201, {}, "Y", "", ""},
      {"tcpip:10.0.0.5:9100:V:Model:SN9", 0x201, {}, "V", "Model", "SN9"},
      {"scsi:ACME:SCAN:S1", 2, {}, "ACME", "SCAN", "S1"},
      {"dualusb:1:2:0x3:04:SN", 0x101, {1, 2, 3, 4}, "", "", "SN"},
      {"virtual:A:B:ignored:S", 0xF01, {}, "A", "B", "S"},
      {"scsi:ABCDEFGHIJ:X", 2, {}, "ABCDEFG", "X", ""},    // cut to its 8-byte field
      {"printer:x:y", 0, {}, "", "", "printer"},           // unknown word: the serial
      {"usb:0x10000:1:S", 0, {}, "", "", ""},              // not a 16-bit number
      {"usb:zz:1:S", 0, {}, "", "", ""},
      {"usb:0x:1", 0, {}, "", "", ""},
      {"usb:09:1", 0, {}, "", "", ""},                     // 9 is no octal digit
  };
  // Parsing alone never names a model: every result has the name "?" and no factory.
  for (const ParseCase& c : cases) {
    const DeviceDescriptor d = ParseDeviceAddress(c.address);
    EXPECT_EQ(d.kind, c.kind) << c.address;
    EXPECT_EQ(d.vendor_id, c.ids[0]) << c.address;
    EXPECT_EQ(d.product_id, c.ids[1]) << c.address;
    EXPECT_EQ(d.vendor_id2, c.ids[2]) << c.address;
    EXPECT_EQ(d.product_id2, c.ids[3]) << c.address;
    EXPECT_EQ(d.first_text, c.first) << c.address;
    EXPECT_EQ(d.second_text, c.second) << c.address;
    EXPECT_EQ(d.serial, c.serial) << c.address;
    EXPECT_EQ(d.name, "?") << c.address;
    EXPECT_EQ(d.factory, nullptr) << c.address;
  }
}

TEST(AddressTest, ReadsOnlyTheFirst256CharactersAndBoundsEveryText) {
  // 6 + 248 + 2 = 256 characters end with the port; the texts are never read.
  const DeviceDescriptor cut = ParseDeviceAddress("tcpip:" + std::string(248, 'x') + ":p:A:B:SN");
  // The first 256 characters end inside the port, so parsing stops before any text: the kind is
  // set while the texts and the serial stay empty.
  EXPECT_EQ(cut.kind, pw5150::kDeviceKindTcpIp);
  EXPECT_EQ(cut.first_text, "");
  EXPECT_EQ(cut.serial, "");
  // A long serial is cut to 127 characters, and an embedded NUL ends the serial, so the
  // 15-character string gives ABC.
  EXPECT_EQ(ParseDeviceAddress("usb:1:2:" + std::string(200, 'S')).serial, std::string(127, 'S'));
  EXPECT_EQ(ParseDeviceAddress(std::string("usb:1:2:ABC\0DEF", 15)).serial, "ABC");
}

// strncpy copies at most one byte fewer than the field holds, so the zeroed last byte stays its
// terminator.
DeviceListEntry UsbEntry(std::uint16_t vendor, std::uint16_t product, const char* serial) {
  DeviceListEntry e{};
  e.kind = pw5150::kDeviceKindUsb;
  e.id.usb.vendor_id = vendor;
  e.id.usb.product_id = product;
  std::strncpy(e.serial, serial, sizeof e.serial - 1);
  return e;
}

TEST(AddressTest, FormatAndReadBack) {
  DeviceListEntry tcp{};
  tcp.kind = pw5150::kDeviceKindTcpIp;
  // 0x0A000005 is formatted as the dotted address 10.0.0.5.
  tcp.id.tcpip.address = 0x0A000005;
  tcp.id.tcpip.port = 9100;
  std::strcpy(tcp.vendor, "V");
  std::strcpy(tcp.model, "M");
  DeviceListEntry dual{};
  dual.kind = pw5150::kDeviceKindDualUsb;
  dual.id.usb = {1, 0xAB, 0x1234, 0xFFFF};
  DeviceListEntry scsi{};
  scsi.kind = pw5150::kDeviceKindScsi;
  std::strcpy(scsi.id.first_text, "ACME");
  std::strcpy(scsi.second_text, "SCAN");
  std::strcpy(scsi.serial, "S1");
  // virt copies scsi and empties the serial, so only the kind and the serial differ between them.
  DeviceListEntry virt = scsi;
  virt.kind = pw5150::kDeviceKindVirtual;
  virt.serial[0] = 0;
  DeviceListEntry unknown = UsbEntry(1, 2, "SN");
  unknown.kind = 7;
  DeviceListEntry full_serial = UsbEntry(1, 2, "");
  std::memset(full_serial.serial, 'Z', sizeof full_serial.serial);  // no NUL in the field

  struct Case {
    DeviceListEntry entry;
    const char* address;
    bool reads_back;  // parsing the address finds the entry again
  } cases[] = {
      {UsbEntry(0x123, 0x4A5, "AB12"), "usb:0x0123:0x04A5:AB12", true},
      {UsbEntry(0xF0E5, 0x5150, ""), "usb:0xF0E5:0x5150", true},
      {tcp, "tcpip:10.0.0.5:9100:V:M", true},
      {dual, "dualusb:0x0001:0x00AB:0x1234:0xFFFF", true},
      {scsi, "scsi:ACME:SCAN:S1", true},
      {virt, "virtual::ACME:SCAN", false},  // the first component after the word is the first text
      {unknown, "???", false},
  };
  for (Case& c : cases) {
    FormatDeviceAddress(c.entry);
    EXPECT_STREQ(c.entry.address, c.address);
    EXPECT_EQ(MatchDevice(ParseDeviceAddress(c.entry.address), c.entry), c.reads_back) << c.address;
  }
  // A field without its NUL is read to its end only.
  EXPECT_EQ(FormattedAddress(full_serial), "usb:0x0001:0x0002:" + std::string(sizeof full_serial.serial, 'Z'));
}

TEST(AddressTest, Match) {
  struct Case {
    const char* address;
    DeviceListEntry device;
    bool matches;
  } cases[] = {
      {"usb:0xF0E5:0x5150:SIM1", UsbEntry(0xF0E5, 0x5150, "SIM1"), true},
      {"usb:0xF0E5:0x5150:SIM1", UsbEntry(0xF0E5, 0x5150, "SIM2"), false},
      {"usb:0xF0E5:0x5150:SIM1", UsbEntry(0xF0E5, 0x5150, "SiM1"), true},  // the drivers above upper-case serials
      {"usb:0xF0E5:0x5150:SIM1", UsbEntry(0xF0E5, 0x5150, ""), false},  // unknown serial is not SIM1
      {"usb:0xF0E5:0x5150", UsbEntry(0xF0E5, 0x5150, "SIM1"), true},
      {"usb:0xF0E5:0x5150", UsbEntry(0xF0E5, 0x5150, ""), true},
      {"usb:0xF0E5:0x5151", UsbEntry(0xF0E5, 0x5150, ""), false},
      {"dualusb:0xF0E5:0x5150:0:0", UsbEntry(0xF0E5, 0x5150, ""), false},
      {"printer", UsbEntry(0xF0E5, 0x5150, ""), false},
      {"usb:0x10000:0x5150", UsbEntry(0, 0x5150, ""), false},
  };
  // Serials compare without regard to case; an address without a serial matches any serial,
  // including none, while a named serial never matches an empty one; a dualusb address or an
  // unparsed one does not match these USB devices.
  for (const Case& c : cases) {
    EXPECT_EQ(MatchDevice(ParseDeviceAddress(c.address), c.device), c.matches)
        << c.address << " vs serial '" << c.device.serial << "'";
  }

  // For a TCP/IP device, the address's text is matched against the vendor without regard to case,
  // and an address with no texts matches it.
  DeviceListEntry net{};
  net.kind = pw5150::kDeviceKindTcpIp;
  std::strcpy(net.vendor, "Office");
  EXPECT_TRUE(MatchDevice(ParseDeviceAddress("tcpip:1.2.3.4:1:office"), net));
  EXPECT_TRUE(MatchDevice(ParseDeviceAddress("tcpip"), net));
  EXPECT_TRUE(MatchDevice(ParseDeviceAddress("virtual:office"), net));  // kind 3841 reaches a TCP/IP device
  EXPECT_FALSE(MatchDevice(ParseDeviceAddress("tcpip:1.2.3.4:1:lab"), net));
}

TEST(AddressTest, DescribeDevice) {
  struct Case {
    const char* address;
    const char* text;
  } cases[] = {
      {"usb:0xf0e5:0x5150", "USB F0E5:5150"},     {"scsi:A:B", "SCSI A B"},
      {"dualusb:1:2:3:0xabcd", "Dual USB 0001:0002+0003:ABCD"},
      {"tcpip:h:p:A:B", "TCPIP A B"},             {"virtual:A:B", "Virtual A"},
      {"nothing", "None"},
  };
  // Each kind has its own text: dual ids as four upper-case hex digits each, virtual with only its
  // first text, and an unrecognized word as None.
  for (const Case& c : cases) EXPECT_EQ(DescribeDevice(ParseDeviceAddress(c.address)), c.text) << c.address;
  DeviceDescriptor firewire;
  firewire.kind = pw5150::kDeviceKindFireWire;
  firewire.first_text = "F";
  firewire.second_text = "W";
  EXPECT_EQ(DescribeDevice(firewire), "Firewire F W");
  firewire.kind = 99;
  EXPECT_EQ(DescribeDevice(firewire), "???");
}

TEST(AddressTest, ModelTableHoldsThePW5150) {
  // The table holds one model, with no serial, whose factory makes a model with capability 40.
  ASSERT_EQ(SupportedModels().size(), 1u);
  const DeviceDescriptor& model = SupportedModels()[0];
  EXPECT_EQ(model.name, "CPW5150");
  EXPECT_EQ(model.kind, pw5150::kDeviceKindUsb);
  EXPECT_EQ(model.vendor_id, 0xF0E5);
  EXPECT_EQ(model.product_id, 0x5150);
  EXPECT_TRUE(model.serial.empty());
  ASSERT_NE(model.factory, nullptr);
  EXPECT_TRUE(model.factory()->HasCapability(40));

  // IsSupportedDevice accepts any serial but needs the USB kind and the exact vendor and product
  // ids.
  DeviceRecord record{};
  record.kind = kTransportKindUsb;
  record.vendor_id = 0xF0E5;
  record.product_id = 0x5150;
  CopyField(record.serial, sizeof record.serial, "ANY");
  EXPECT_TRUE(IsSupportedDevice(record));
  record.product_id = 0x5151;
  EXPECT_FALSE(IsSupportedDevice(record));
  record.product_id = 0x5150;
  record.kind = 2;
  EXPECT_FALSE(IsSupportedDevice(record));
}

}  // namespace
}  // namespace pw::engine
