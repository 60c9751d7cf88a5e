// Program-copy naming and the command line of the HAL service program.
#include <gtest/gtest.h>

#include "command_line.h"
#include "program_copy.h"

namespace pw::hal::service {
namespace {

struct NamingCase {
  const char16_t* path;
  int digit;  // -1: the program ends with -1
  const char16_t* instance;
  const char16_t* clsid;
};

// The copy is named by the last two underscore-separated fields of the file name, and .exe is
// dropped. The digit comes from the first character of the last field ("12" gives 1). The instance
// is at most four characters of the field before it ("12345" gives "1234", "000" gives none). The
// two digit-4 rows share a CLSID even though their instances differ.
TEST(ProgramCopyTest, TheLastTwoUnderscoresOfThePathNameTheCopy) {
  const NamingCase cases[] = {
      {u"/opt/x/PW5150HS_0000_0", 0, u"0000", u"{66AF9EA9-2B39-4E42-BC90-D414C75F743C}"},
      {u"/opt/x/PW5150HS_0000_3.exe", 3, u"0000", u"{D4CB0009-B6E6-46A8-8E8D-A3CB83A4F83A}"},
      {u"/opt/A_B/PW5150HS_0001_7", 7, u"0001", u"{F61CA539-769C-40E8-A916-65AAC999C69C}"},
      {u"/opt/x/PW5150HS_0002_12", 1, u"0002", u"{D939AC5E-86F6-46AF-A91A-81425AD4F812}"},
      {u"/opt/x/PW5150HS_12345_4", 4, u"1234", u"{99814110-AC29-4061-9405-72EB4E9EF0B3}"},
      {u"/opt/x/PW5150HS_000_4", 4, u"", u"{99814110-AC29-4061-9405-72EB4E9EF0B3}"},
      {u"/opt/x/PW5150HS", -1, u"", u""},
      {u"/opt/x/PW5150HS_0000_x", -1, u"", u""},
      {u"/opt/x/PW5150HS_0000_", -1, u"", u""},
      {u"/opt/x/PW5150HS_4", -1, u"", u""},
  };
  for (const auto& c : cases) {
    // Narrows each char16_t to char, which keeps these ASCII paths readable.
    SCOPED_TRACE(std::string(c.path, c.path + std::char_traits<char16_t>::length(c.path)));
    const auto copy = ParseProgramCopy(c.path);
    // Rows with digit -1 must not parse: they have no pair of underscores, or nothing or a
    // non-digit after the last underscore.
    if (c.digit < 0) {
      EXPECT_FALSE(copy.has_value());
      continue;
    }
    ASSERT_TRUE(copy.has_value());
    EXPECT_EQ(copy->digit, c.digit);
    EXPECT_EQ(copy->instance, c.instance);
    EXPECT_EQ(copy->clsid_text, c.clsid);
    // Without an instance there is no device key and no module path. With one, the device key is
    // the fixed class key plus the instance, and the module path is the path as given, .exe
    // included.
    if (copy->instance.empty()) {
      EXPECT_TRUE(copy->device_key_path.empty());
      EXPECT_TRUE(copy->module_path.empty());
    } else {
      EXPECT_EQ(copy->device_key_path,
                std::u16string(u"SYSTEM\\CurrentControlSet\\Control\\Class\\{6bdd1fc6-810f-11d0-bec7-08002be2092f}\\") +
                    c.instance);
      EXPECT_EQ(copy->module_path, c.path);
    }
  }
  EXPECT_EQ(ParseProgramCopy(u"/opt/x/PW5150HS_0000_3.exe")->base_name, u"PW5150HS_0000_3");
  EXPECT_EQ(ParseProgramCopy(u"/opt/x/PW5150HS_0000_3")->base_name, u"PW5150HS_0000_3");
  EXPECT_EQ(ParseProgramCopy(u"/opt/x/PW5150HS_0000_3")->appid_text, u"{084557DA-57BA-4C8E-BAE1-CFD2A988F0C7}");
}

// Switches must match whole, in any case, after a - or /. The first registration switch wins
// wherever -Service stands, and Service counts only when no registration switch is given.
TEST(ProgramCopyTest, TheFirstRegistrationSwitchDecidesAndServiceOnlyWithoutOne) {
  const std::pair<std::vector<std::string>, Switch> cases[] = {
      {{}, Switch::None},
      {{"-RegServer"}, Switch::RegServer},
      {{"/regserver"}, Switch::RegServer},
      {{"-UNREGSERVER"}, Switch::UnregServer},
      {{"/RegServerPerUser"}, Switch::RegServerPerUser},
      {{"-unregserverperuser"}, Switch::UnregServerPerUser},
      {{"-Service"}, Switch::Service},
      {{"-Service", "/UnregServer"}, Switch::UnregServer},
      {{"/RegServer", "-UnregServer"}, Switch::RegServer},
      {{"-RegServerX"}, Switch::None},
      {{"/regserverperuserfoo"}, Switch::None},
      {{"-UnregServerX", "-Services"}, Switch::None},
      {{"RegServer"}, Switch::None},
      {{"-Serv"}, Switch::None},
      {{"-"}, Switch::None},
  };
  for (const auto& [arguments, expected] : cases) {
    EXPECT_EQ(ParseCommandLine(arguments), expected) << (arguments.empty() ? "" : arguments[0]);
  }
}

}  // namespace
}  // namespace pw::hal::service
