// The 32- and 64-bit views of HKEY_LOCAL_MACHINE\Software; everything else is shared.
#include "platform/registry/registry.h"

#include <gtest/gtest.h>

#include "platform/win_error.h"

namespace pw::platform::registry {
namespace {

using namespace pw::win;

#if defined(__i386__)
// kOwnView is the view width of this build, kOtherView the flag that selects the opposite view.
constexpr int kOwnView = 32;
constexpr std::uint32_t kOtherView = KEY_WOW64_64KEY;
#else
constexpr int kOwnView = 64;
constexpr std::uint32_t kOtherView = KEY_WOW64_32KEY;
#endif

// Returns 0xFFFFFFFF when either the open or the read fails, so the tests use it to mean absent;
// none of them stores that value.
std::uint32_t ReadDword(RootKey root, const char16_t* path, std::uint32_t view, const char16_t* name) {
  Key key;
  if (key.Open(root, path, KEY_READ | view) != ERROR_SUCCESS) return 0xFFFFFFFF;
  std::uint32_t value = 0;
  return key.GetDword(name, value) == ERROR_SUCCESS ? value : 0xFFFFFFFF;
}

TEST(RegistryViews, SoftwareIsSeparatePerViewAndTheProcessSeesItsOwn) {
  // A key built from a root alone reports this build's view.
  EXPECT_EQ(Key(HKEY_LOCAL_MACHINE).view_bits(), kOwnView);
  Key key;
  ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE, u"Software\\Lumora\\PW5150", KEY_ALL_ACCESS | KEY_WOW64_32KEY),
            ERROR_SUCCESS);
  EXPECT_EQ(key.view_bits(), 32);
  ASSERT_EQ(key.SetDword(u"DisableButtons", 0x8000), ERROR_SUCCESS);
  // The handle is reused with the 64-bit flag and a lower-case path, naming the shared parent of
  // the 32-bit key.
  ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE, u"software\\lumora", KEY_ALL_ACCESS | KEY_WOW64_64KEY), ERROR_SUCCESS);
  ASSERT_EQ(key.SetDword(u"DisablePowerOff", 1), ERROR_SUCCESS);

  // Each value appears only in the view it was written through.
  EXPECT_EQ(ReadDword(HKEY_LOCAL_MACHINE, u"Software\\Lumora\\PW5150", KEY_WOW64_32KEY, u"DisableButtons"), 0x8000u);
  EXPECT_EQ(ReadDword(HKEY_LOCAL_MACHINE, u"Software\\Lumora\\PW5150", KEY_WOW64_64KEY, u"DisableButtons"),
            0xFFFFFFFFu);
  EXPECT_EQ(ReadDword(HKEY_LOCAL_MACHINE, u"Software\\Lumora", KEY_WOW64_64KEY, u"DisablePowerOff"), 1u);
  EXPECT_EQ(ReadDword(HKEY_LOCAL_MACHINE, u"Software\\Lumora", KEY_WOW64_32KEY, u"DisablePowerOff"), 0xFFFFFFFFu);
  // The 64-bit view reaches the 32-bit copy by its stored name.
  EXPECT_EQ(
      ReadDword(HKEY_LOCAL_MACHINE, u"Software\\WOW6432Node\\Lumora\\PW5150", KEY_WOW64_64KEY, u"DisableButtons"),
      0x8000u);

  // Without a flag the process's own view answers: the -m32 build sees the
  // 32-bit value, the 64-bit build the other.
  const std::uint32_t own = ReadDword(HKEY_LOCAL_MACHINE, u"Software\\Lumora\\PW5150", 0, u"DisableButtons");
  EXPECT_EQ(own, kOwnView == 32 ? 0x8000u : 0xFFFFFFFFu);
  // The opposite view's flag reaches the 64-bit value only from a 32-bit build.
  const std::uint32_t other = ReadDword(HKEY_LOCAL_MACHINE, u"Software\\Lumora", kOtherView, u"DisablePowerOff");
  EXPECT_EQ(other, kOwnView == 32 ? 1u : 0xFFFFFFFFu);
}

TEST(RegistryViews, OtherKeysAreSharedAndChildrenKeepTheirParentsView) {
  Key key;
  ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet", KEY_ALL_ACCESS | KEY_WOW64_32KEY),
            ERROR_SUCCESS);
  ASSERT_EQ(key.SetDword(u"Shared", 5), ERROR_SUCCESS);
  // Outside Software the flags make no difference: both views read the same key.
  EXPECT_EQ(ReadDword(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet", KEY_WOW64_64KEY, u"Shared"), 5u);
  ASSERT_EQ(key.Create(HKEY_CURRENT_USER, u"Software\\TavroData\\ISIS", KEY_ALL_ACCESS | KEY_WOW64_32KEY),
            ERROR_SUCCESS);
  ASSERT_EQ(key.SetDword(u"User", 6), ERROR_SUCCESS);
  EXPECT_EQ(ReadDword(HKEY_CURRENT_USER, u"Software\\TavroData\\ISIS", KEY_WOW64_64KEY, u"User"), 6u);

  Key software32;
  ASSERT_EQ(software32.Open(HKEY_LOCAL_MACHINE, u"Software", KEY_ALL_ACCESS | KEY_WOW64_32KEY), ERROR_SUCCESS);
  Key child;
  // A child created through a 32-bit handle keeps the 32-bit view without a flag of its own.
  ASSERT_EQ(child.Create(software32, u"Maker"), ERROR_SUCCESS);
  EXPECT_EQ(child.view_bits(), 32);
  ASSERT_EQ(child.SetDword(u"v", 7), ERROR_SUCCESS);
  // In the 64-bit view the child appears under WOW6432Node.
  EXPECT_EQ(ReadDword(HKEY_LOCAL_MACHINE, u"Software\\WOW6432Node\\Maker", KEY_WOW64_64KEY, u"v"), 7u);

  // The 64-bit Software lists the 32-bit view's key; the 32-bit one does not list itself.
  Key software64;
  ASSERT_EQ(software64.Open(HKEY_LOCAL_MACHINE, u"Software", KEY_READ | KEY_WOW64_64KEY), ERROR_SUCCESS);
  std::u16string name;
  // The first subkey of the 64-bit Software is WOW6432Node, while the 32-bit Software lists only
  // Maker.
  ASSERT_EQ(software64.EnumKey(0, name), ERROR_SUCCESS);
  EXPECT_EQ(name, u"WOW6432Node");
  ASSERT_EQ(software32.EnumKey(0, name), ERROR_SUCCESS);
  EXPECT_EQ(name, u"Maker");
  EXPECT_EQ(software32.EnumKey(1, name), ERROR_NO_MORE_ITEMS);

  // Asking for both views at once is refused.
  EXPECT_EQ(key.Open(HKEY_LOCAL_MACHINE, u"Software", KEY_READ | KEY_WOW64_32KEY | KEY_WOW64_64KEY),
            ERROR_INVALID_PARAMETER);
}

TEST(RegistryViews, ClassesRootFollowsTheMachinesViewOfItsClasses) {
  Key key;
  // Classes-root keys follow the machine's Software view, so the 32-bit CLSID lands under
  // WOW6432Node\Classes.
  ASSERT_EQ(key.Create(HKEY_CLASSES_ROOT, u"CLSID\\{32}\\InprocServer32", KEY_ALL_ACCESS | KEY_WOW64_32KEY),
            ERROR_SUCCESS);
  ASSERT_EQ(key.SetString(u"", u"/lib32/x.so"), ERROR_SUCCESS);
  ASSERT_EQ(key.Create(HKEY_CLASSES_ROOT, u"CLSID\\{64}\\InprocServer32", KEY_ALL_ACCESS | KEY_WOW64_64KEY),
            ERROR_SUCCESS);

  EXPECT_EQ(key.Open(HKEY_LOCAL_MACHINE, u"Software\\WOW6432Node\\Classes\\CLSID\\{32}\\InprocServer32",
                     KEY_READ | KEY_WOW64_64KEY),
            ERROR_SUCCESS);
  // The 32-bit CLSID is absent from the 64-bit Classes, while the 64-bit one is there.
  EXPECT_EQ(key.Open(HKEY_LOCAL_MACHINE, u"Software\\Classes\\CLSID\\{32}", KEY_READ | KEY_WOW64_64KEY),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(key.Open(HKEY_LOCAL_MACHINE, u"Software\\Classes\\CLSID\\{64}", KEY_READ | KEY_WOW64_64KEY),
            ERROR_SUCCESS);
  EXPECT_EQ(key.Open(HKEY_CLASSES_ROOT, u"CLSID\\{32}", KEY_READ | KEY_WOW64_32KEY), ERROR_SUCCESS);
  EXPECT_EQ(key.Open(HKEY_CLASSES_ROOT, u"CLSID\\{32}", KEY_READ | KEY_WOW64_64KEY), ERROR_FILE_NOT_FOUND);
  // Without a flag the own view answers: only a 64-bit build finds the 64-bit CLSID.
  EXPECT_EQ(key.Open(HKEY_CLASSES_ROOT, u"CLSID\\{64}", KEY_READ), kOwnView == 64 ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
}

}  // namespace
}  // namespace pw::platform::registry
