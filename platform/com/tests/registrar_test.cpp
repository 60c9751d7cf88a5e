// The registrar: parsing, replacements, NoRemove and ForceRemove, per-user roots and refused scripts.
#include <gtest/gtest.h>

#include "platform/com/registrar.h"
#include "platform/registry/key.h"

namespace pw::platform::com {
namespace {

// Each entry's text replaces the matching %NAME% or %CLSID% marker in the scripts.
const RegistrarReplacement kReplacements[] = {{"NAME", u"Thing"}, {"CLSID", u"{01234567-89AB-CDEF-0123-456789ABCDEF}"}};

// The script covers NoRemove and ForceRemove keys, named values after val, a d value written in
// hex, and a doubled quote inside a quoted string.
constexpr const char* kScript = R"(
HKCR
{
  NoRemove CLSID
  {
    ForceRemove '%CLSID%' = s '%NAME% Class'
    {
      InprocServer32 = s '/x/lib%NAME%.so'
      {
        val ThreadingModel = s 'Apartment'
        val Count = d '0x10'
      }
      'Implemented Categories'
      {
        '{7E8EE208-5384-4BCF-8DA0-5F4ECA43D2A0}'
      }
    }
  }
  NoRemove Keep = s 'it''s kept'
}
)";

// Failures come back as marker strings, so each check fits in one EXPECT_EQ; an empty name reads
// the key's default value.
std::u16string Read(registry::RootKey root, const char* path, const char16_t* name = u"") {
  registry::Key key;
  std::u16string value;
  if (key.Open(registry::Key(root), path) != 0) return u"<no key>";
  if (key.GetString(name, value) != 0) return u"<no value>";
  return value;
}

TEST(RegistrarTest, RegisterReplaceAndUnregister) {
  const char* clsid = "CLSID\\{01234567-89AB-CDEF-0123-456789ABCDEF}";
  // An earlier registration's leftovers go: the class key is replaced whole.
  {
    // Made before registering; ForceRemove on the class key must delete it.
    registry::Key old;
    ASSERT_EQ(old.Create(registry::Key(registry::HKEY_CLASSES_ROOT), std::string(clsid) + "\\Old"), 0u);
  }
  ASSERT_EQ(RunRegistrarScript(kScript, kReplacements, true), S_OK);
  EXPECT_EQ(Read(registry::HKEY_CLASSES_ROOT, clsid), u"Thing Class");
  EXPECT_EQ(Read(registry::HKEY_CLASSES_ROOT, (std::string(clsid) + "\\InprocServer32").c_str()), u"/x/libThing.so");
  EXPECT_EQ(Read(registry::HKEY_CLASSES_ROOT, (std::string(clsid) + "\\InprocServer32").c_str(), u"ThreadingModel"),
            u"Apartment");
  EXPECT_EQ(Read(registry::HKEY_CLASSES_ROOT, (std::string(clsid) + "\\Old").c_str()), u"<no key>");
  EXPECT_EQ(Read(registry::HKEY_CLASSES_ROOT, "Keep"), u"it's kept");
  {
    registry::Key key;
    std::uint32_t count = 0;
    ASSERT_EQ(key.Open(registry::Key(registry::HKEY_CLASSES_ROOT), std::string(clsid) + "\\InprocServer32"), 0u);
    EXPECT_EQ(key.GetDword(u"Count", count), 0u);
    // The script's d '0x10' is read as hex, giving 16.
    EXPECT_EQ(count, 16u);
  }
  ASSERT_EQ(RunRegistrarScript(kScript, kReplacements, false), S_OK);
  // Unregistering deletes the ForceRemove class key, while the NoRemove keys CLSID and Keep stay.
  EXPECT_EQ(Read(registry::HKEY_CLASSES_ROOT, clsid), u"<no key>");
  EXPECT_NE(Read(registry::HKEY_CLASSES_ROOT, "CLSID"), u"<no key>");
  EXPECT_EQ(Read(registry::HKEY_CLASSES_ROOT, "Keep"), u"it's kept");
  // Unregistering twice finds nothing to remove.
  EXPECT_EQ(RunRegistrarScript(kScript, kReplacements, false), S_OK);
}

TEST(RegistrarTest, PerUserLandsUnderTheUsersClasses) {
  // With per_user set, HKCR writes land under the current user's Software\Classes and the
  // machine's classes stay untouched.
  ASSERT_EQ(RunRegistrarScript(kScript, kReplacements, true, {.per_user = true}), S_OK);
  EXPECT_EQ(Read(registry::HKEY_CURRENT_USER, "Software\\Classes\\CLSID\\{01234567-89AB-CDEF-0123-456789ABCDEF}"),
            u"Thing Class");
  EXPECT_EQ(Read(registry::HKEY_LOCAL_MACHINE, "Software\\Classes\\CLSID\\{01234567-89AB-CDEF-0123-456789ABCDEF}"),
            u"<no key>");
}

TEST(RegistrarTest, BrokenScriptsWriteNothing) {
  // Each script holds one fault: an unknown replacement, an unterminated string, an unknown root,
  // an unclosed brace, a value straight under the root, and a d value that is no number.
  const char* scripts[] = {
      "HKCR { A = s '%MISSING%' }", "HKCR { A = s 'unterminated }", "HKXX { A }", "HKCR { A { }",
      "HKCR { val A = s 'b' }",     "HKCR { A = d 'x' }",
  };
  for (const char* script : scripts) {
    EXPECT_EQ(static_cast<std::uint32_t>(RunRegistrarScript(script, kReplacements, true)), 0x80020009u) << script;
    // None of them leaves key A behind.
    EXPECT_EQ(Read(registry::HKEY_CLASSES_ROOT, "A"), u"<no key>") << script;
  }
}

}  // namespace
}  // namespace pw::platform::com
