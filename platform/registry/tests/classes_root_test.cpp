// HKEY_CLASSES_ROOT as the merged view of the machine's and the user's classes.
#include "platform/registry/registry.h"

#include <gtest/gtest.h>

#include "platform/win_error.h"

namespace pw::platform::registry {
namespace {

using namespace pw::win;

// Where both hives keep their classes, as this process's own view names them.
const std::u16string kClasses = u"Software\\Classes";

std::u16string Read(const Key& key, const char16_t* name) {
  std::u16string text;
  return key.GetString(name, text) == ERROR_SUCCESS ? text : u"<none>";
}

TEST(RegistryClassesRoot, ReadsPreferTheUserAndEnumerateTheUnion) {
  Key machine;
  ASSERT_EQ(machine.Create(HKEY_LOCAL_MACHINE, kClasses + u"\\CLSID\\{AAA}"), ERROR_SUCCESS);
  ASSERT_EQ(machine.SetString(u"", u"machine class"), ERROR_SUCCESS);
  ASSERT_EQ(machine.SetString(u"AppID", u"{machine}"), ERROR_SUCCESS);
  Key sub;
  ASSERT_EQ(sub.Create(machine, u"LocalServer32"), ERROR_SUCCESS);
  ASSERT_EQ(sub.Create(machine, u"ProgID"), ERROR_SUCCESS);

  Key user;
  // The user's key differs only in case, so both hives now hold a key that the merged view treats
  // as the one CLSID\{AAA}.
  ASSERT_EQ(user.Create(HKEY_CURRENT_USER, kClasses + u"\\clsid\\{aaa}"), ERROR_SUCCESS);
  ASSERT_EQ(user.SetString(u"", u"user class"), ERROR_SUCCESS);
  ASSERT_EQ(sub.Create(user, u"InprocServer32"), ERROR_SUCCESS);
  ASSERT_EQ(sub.Create(user, u"progid"), ERROR_SUCCESS);

  Key merged;
  ASSERT_EQ(merged.Open(HKEY_CLASSES_ROOT, u"CLSID\\{AAA}"), ERROR_SUCCESS);
  // Both places have a default value, and the user's copy comes first.
  EXPECT_EQ(Read(merged, u""), u"user class");
  // The user's copy lacks AppID, so the lookup falls through to the machine's.
  EXPECT_EQ(Read(merged, u"AppID"), u"{machine}");

  std::vector<std::u16string> names;
  std::u16string name;
  for (std::uint32_t i = 0; merged.EnumKey(i, name) == ERROR_SUCCESS; ++i) names.push_back(name);
  // Ordered by upper-case form: INPROCSERVER32, LOCALSERVER32, PROGID. The user's spelling
  // "progid" wins over the machine's "ProgID".
  EXPECT_EQ(names, (std::vector<std::u16string>{u"InprocServer32", u"LocalServer32", u"progid"}));
  names.clear();
  for (std::uint32_t i = 0; merged.EnumValue(i, name) == ERROR_SUCCESS; ++i) names.push_back(name);
  // The user's "" comes first. The machine's "" is skipped as already present, and then its AppID
  // follows.
  EXPECT_EQ(names, (std::vector<std::u16string>{u"", u"AppID"}));

  // Keys only the machine has are there too.
  ASSERT_EQ(sub.Create(HKEY_LOCAL_MACHINE, kClasses + u"\\AppID\\{BBB}"), ERROR_SUCCESS);
  EXPECT_EQ(sub.Open(HKEY_CLASSES_ROOT, u"AppID\\{bbb}"), ERROR_SUCCESS);
  // The key is in neither place, so opening it reports ERROR_FILE_NOT_FOUND, not a deleted key.
  EXPECT_EQ(sub.Open(HKEY_CLASSES_ROOT, u"AppID\\{CCC}"), ERROR_FILE_NOT_FOUND);
}

TEST(RegistryClassesRoot, WritesGoToTheUserOnlyWhereTheUserHasTheKey) {
  Key user;
  ASSERT_EQ(user.Create(HKEY_CURRENT_USER, kClasses + u"\\PerUser.Prog"), ERROR_SUCCESS);
  Key machine;
  ASSERT_EQ(machine.Create(HKEY_LOCAL_MACHINE, kClasses + u"\\PerMachine.Prog"),
            ERROR_SUCCESS);

  Key key;
  ASSERT_EQ(key.Open(HKEY_CLASSES_ROOT, u"PerUser.Prog", KEY_ALL_ACCESS), ERROR_SUCCESS);
  ASSERT_EQ(key.SetString(u"", u"to user"), ERROR_SUCCESS);
  Key created;
  // The parent exists in the user's classes, so the new key is made there too.
  ASSERT_EQ(created.Create(key, u"CLSID"), ERROR_SUCCESS);  // beside its user's parent
  ASSERT_EQ(key.Open(HKEY_CLASSES_ROOT, u"PerMachine.Prog", KEY_ALL_ACCESS), ERROR_SUCCESS);
  ASSERT_EQ(key.SetString(u"", u"to machine"), ERROR_SUCCESS);
  std::uint32_t disposition = 0;
  // No key on this path exists yet, so the deepest existing key is the classes root itself, which
  // is not a user's key below the root, and the key is created in the machine's tree.
  ASSERT_EQ(created.Create(HKEY_CLASSES_ROOT, u"Brand.New\\CurVer", KEY_ALL_ACCESS, &disposition), ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  ASSERT_EQ(created.SetString(u"", u"new"), ERROR_SUCCESS);

  EXPECT_EQ(Read(user, u""), u"to user");
  EXPECT_EQ(Read(machine, u""), u"to machine");
  Key check;
  EXPECT_EQ(check.Open(user, u"CLSID"), ERROR_SUCCESS);
  EXPECT_EQ(check.Open(HKEY_LOCAL_MACHINE, kClasses + u"\\Brand.New\\CurVer"), ERROR_SUCCESS);
  EXPECT_EQ(Read(check, u""), u"new");
  // Not even the parent Brand.New reaches the user's tree.
  EXPECT_EQ(check.Open(HKEY_CURRENT_USER, kClasses + u"\\Brand.New"), ERROR_FILE_NOT_FOUND);

  // Deleting through the merged view removes the user's copy first.
  ASSERT_EQ(check.Create(HKEY_LOCAL_MACHINE, kClasses + u"\\PerUser.Prog"), ERROR_SUCCESS);
  Key root(HKEY_CLASSES_ROOT);
  // Both hives now hold PerUser.Prog, and the first place, the user's, is the one removed.
  EXPECT_EQ(root.DeleteTree(u"PerUser.Prog"), ERROR_SUCCESS);
  EXPECT_EQ(check.Open(HKEY_CURRENT_USER, kClasses + u"\\PerUser.Prog"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(check.Open(HKEY_CLASSES_ROOT, u"PerUser.Prog"), ERROR_SUCCESS);  // the machine's remains
  // The machine's copy has no subkeys, so DeleteSubKey does not refuse it.
  EXPECT_EQ(root.DeleteSubKey(u"PerUser.Prog"), ERROR_SUCCESS);
  EXPECT_EQ(check.Open(HKEY_CLASSES_ROOT, u"PerUser.Prog"), ERROR_FILE_NOT_FOUND);
}

}  // namespace
}  // namespace pw::platform::registry
