// Keys: create and open, names without regard to case, path rules, enumeration, deletion and rights.
#include "platform/registry/registry.h"

#include <gtest/gtest.h>

#include "platform/win_error.h"

namespace pw::platform::registry {
namespace {

using namespace pw::win;

TEST(RegistryKey, CreateReportsNewThenExistingAndOpenFindsIt) {
  Key missing;
  // Opening a missing path fails and leaves the key closed.
  EXPECT_EQ(missing.Open(HKEY_LOCAL_MACHINE, u"SYSTEM\\Maker\\Model"), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(missing.is_open());

  Key key;
  std::uint32_t disposition = 0;
  // The disposition reports that the key was created, then that it already existed; the trailing
  // backslash names the same key.
  ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE, u"SYSTEM\\Maker\\Model", KEY_ALL_ACCESS, &disposition), ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE, u"SYSTEM\\Maker\\Model\\", KEY_ALL_ACCESS, &disposition), ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);

  Key parent;
  // The narrow-string overload takes the path as UTF-8.
  ASSERT_EQ(parent.Open(HKEY_LOCAL_MACHINE, "SYSTEM\\Maker"), ERROR_SUCCESS);
  Key child;
  // A path opens relative to an open handle; an empty path opens the handle's own key again.
  EXPECT_EQ(child.Open(parent, u"Model"), ERROR_SUCCESS);
  Key same;
  EXPECT_EQ(same.Open(child, u""), ERROR_SUCCESS);

  // A failed open leaves the key it was called on as it was.
  EXPECT_EQ(child.Open(parent, u"Other"), ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(child.is_open());
  EXPECT_EQ(child.SetDword(u"x", 1), ERROR_ACCESS_DENIED);  // still the KEY_READ handle of Model
}

// Case is ignored in key and value names, including non-ASCII letters such as É and é, while the
// stored spelling is kept.
TEST(RegistryKey, NamesMatchWithoutCaseAndKeepTheirCase) {
  Key key;
  ASSERT_EQ(key.Create(HKEY_CURRENT_USER, u"Software\\Lumora\\FWUpdater\\Quillon Pagewell \u00c9"), ERROR_SUCCESS);
  ASSERT_EQ(key.SetDword(u"NotAsking", 2), ERROR_SUCCESS);

  Key again;
  ASSERT_EQ(again.Open(HKEY_CURRENT_USER, u"SOFTWARE\\lumora\\fwupdater\\QUILLON PAGEWELL \u00e9", KEY_ALL_ACCESS),
            ERROR_SUCCESS);
  std::uint32_t value = 0;
  EXPECT_EQ(again.GetDword(u"notasking", value), ERROR_SUCCESS);
  EXPECT_EQ(value, 2u);
  // Setting it under another spelling changes the value, not its name.
  ASSERT_EQ(again.SetDword(u"NOTASKING", 3), ERROR_SUCCESS);
  std::u16string name;
  ASSERT_EQ(again.EnumValue(0, name), ERROR_SUCCESS);
  // Enumeration returns the value's first spelling; the upper-case set did not rename it or add a
  // second value.
  EXPECT_EQ(name, u"NotAsking");
  EXPECT_EQ(again.EnumValue(1, name), ERROR_NO_MORE_ITEMS);

  Key parent;
  ASSERT_EQ(parent.Open(HKEY_CURRENT_USER, u"software\\LUMORA"), ERROR_SUCCESS);
  ASSERT_EQ(parent.EnumKey(0, name), ERROR_SUCCESS);
  // The subkey keeps the case it was created with although its parent was opened in lower case.
  EXPECT_EQ(name, u"FWUpdater");
  // Creating under another spelling opens the key that is there.
  std::uint32_t disposition = 0;
  ASSERT_EQ(key.Create(HKEY_CURRENT_USER, u"SOFTWARE\\LUMORA\\FWUPDATER", KEY_READ, &disposition), ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
}

TEST(RegistryKey, PathsAndNamesFollowTheWindowsLimits) {
  // A name of kMaxKeyNameChars passes and one char more gives ERROR_BADKEY, while malformed paths
  // give ERROR_INVALID_PARAMETER.
  const std::u16string longest(kMaxKeyNameChars, u'k');
  const struct {
    std::u16string path;
    std::uint32_t expected;
  } cases[] = {
      {u"SYSTEM\\ok", ERROR_SUCCESS},
      {u"SYSTEM\\trailing\\", ERROR_SUCCESS},
      {u"SYSTEM\\" + longest, ERROR_SUCCESS},
      {u"SYSTEM\\" + longest + u"k", ERROR_BADKEY},
      {u"\\SYSTEM\\lead", ERROR_INVALID_PARAMETER},
      {u"SYSTEM\\\\empty", ERROR_INVALID_PARAMETER},
      {u"SYSTEM\\tab\there", ERROR_INVALID_PARAMETER},
      {u"SYSTEM\\" + std::u16string(1, char16_t(0xDC00)), ERROR_INVALID_PARAMETER},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    Key key;
    EXPECT_EQ(key.Create(HKEY_LOCAL_MACHINE, cases[i].path), cases[i].expected) << "case " << i;
  }
  // SYSTEM plus kMaxKeyDepth further components is one level beyond the allowed depth.
  std::u16string deep = u"SYSTEM";
  for (std::uint32_t i = 0; i < kMaxKeyDepth; ++i) deep += u"\\d";
  Key key;
  EXPECT_EQ(key.Create(HKEY_LOCAL_MACHINE, deep), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(key.Create(HKEY_LOCAL_MACHINE, "SYSTEM\\\xC3"), ERROR_INVALID_PARAMETER);  // not UTF-8

  ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE, u"SYSTEM\\ok"), ERROR_SUCCESS);
  // Value names have their own length limit: kMaxValueNameChars passes, one more is refused.
  EXPECT_EQ(key.SetDword(std::u16string(kMaxValueNameChars, u'v'), 1), ERROR_SUCCESS);
  EXPECT_EQ(key.SetDword(std::u16string(kMaxValueNameChars + 1, u'v'), 1), ERROR_INVALID_PARAMETER);
  // Value names may hold what key names may not.
  EXPECT_EQ(key.SetDword(u"a\\b\tc", 2), ERROR_SUCCESS);
}

// Subkeys enumerate sorted by name without regard to case, while values enumerate in the order
// they were first set.
TEST(RegistryKey, EnumeratesSubkeysByNameAndValuesInOrderSet) {
  Key key;
  ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE, u"SYSTEM\\Enum"), ERROR_SUCCESS);
  for (const char16_t* name : {u"beta", u"Alpha", u"gamma", u"0001"}) {
    Key child;
    ASSERT_EQ(child.Create(key, name), ERROR_SUCCESS);
  }
  // The empty name is the default value; a value named "Alpha" lives apart from the subkey of that
  // name.
  for (const char16_t* name : {u"zeta", u"", u"Alpha"}) ASSERT_EQ(key.SetDword(name, 1), ERROR_SUCCESS);

  std::vector<std::u16string> keys;
  std::u16string name;
  std::uint32_t index = 0;
  std::uint32_t result;
  while ((result = key.EnumKey(index++, name)) == ERROR_SUCCESS) keys.push_back(name);
  EXPECT_EQ(result, ERROR_NO_MORE_ITEMS);
  EXPECT_EQ(keys, (std::vector<std::u16string>{u"0001", u"Alpha", u"beta", u"gamma"}));

  std::vector<std::u16string> values;
  index = 0;
  while ((result = key.EnumValue(index++, name)) == ERROR_SUCCESS) values.push_back(name);
  EXPECT_EQ(result, ERROR_NO_MORE_ITEMS);
  EXPECT_EQ(values, (std::vector<std::u16string>{u"zeta", u"", u"Alpha"}));

  char16_t buffer[6];
  std::uint32_t chars = 5;  // "Alpha" needs 6 with its terminator
  // Too small a buffer gives ERROR_MORE_DATA; on success the count returned excludes the
  // terminator, so "Alpha" reports 5.
  EXPECT_EQ(key.EnumKey(1, buffer, &chars), ERROR_MORE_DATA);
  chars = 6;
  ASSERT_EQ(key.EnumKey(1, buffer, &chars), ERROR_SUCCESS);
  EXPECT_EQ(chars, 5u);
  EXPECT_EQ(std::u16string(buffer), u"Alpha");

  KeyInfo info;
  ASSERT_EQ(key.QueryInfo(info), ERROR_SUCCESS);
  EXPECT_EQ(info.subkeys, 4u);
  // Longest subkey name is 5 ("Alpha", "gamma"), longest value name 5 ("Alpha"), largest data 4
  // bytes, since every value is a dword.
  EXPECT_EQ(info.max_subkey_chars, 5u);
  EXPECT_EQ(info.values, 3u);
  EXPECT_EQ(info.max_value_name_chars, 5u);
  EXPECT_EQ(info.max_value_bytes, 4u);
}

TEST(RegistryKey, DeleteKeyIsRefusedWhileItHasSubkeysAndDeleteTreeTakesAll) {
  Key root;
  ASSERT_EQ(root.Create(HKEY_LOCAL_MACHINE, u"SYSTEM\\Del", KEY_ALL_ACCESS), ERROR_SUCCESS);
  Key leaf;
  ASSERT_EQ(leaf.Create(root, u"Parent\\Leaf"), ERROR_SUCCESS);
  ASSERT_EQ(leaf.SetString(u"v", u"x"), ERROR_SUCCESS);

  // Deleting a key that still has a subkey is refused with ERROR_ACCESS_DENIED; a multi-level path
  // in other case deletes the leaf.
  EXPECT_EQ(root.DeleteSubKey(u"Parent"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(root.DeleteSubKey(u"Missing"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(root.DeleteSubKey(u"parent\\LEAF"), ERROR_SUCCESS);
  // A handle to a deleted key says so.
  std::u16string text;
  EXPECT_EQ(leaf.GetString(u"v", text), ERROR_KEY_DELETED);
  EXPECT_EQ(leaf.SetString(u"v", u"y"), ERROR_KEY_DELETED);
  Key again;
  // Creating beneath a handle to a deleted key also reports ERROR_KEY_DELETED.
  EXPECT_EQ(again.Create(leaf, u"Below"), ERROR_KEY_DELETED);
  // With Leaf gone, Parent has no subkeys and can now be deleted.
  EXPECT_EQ(root.DeleteSubKey(u"Parent"), ERROR_SUCCESS);

  // Create on an already open Key replaces its handle with the new key.
  ASSERT_EQ(leaf.Create(root, u"A\\B\\C"), ERROR_SUCCESS);
  ASSERT_EQ(root.SetDword(u"kept?", 1), ERROR_SUCCESS);
  // DeleteTree removes the named key with everything under it; a second call finds nothing.
  EXPECT_EQ(root.DeleteTree(u"a"), ERROR_SUCCESS);
  EXPECT_EQ(again.Open(root, u"A"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(root.DeleteTree(u"a"), ERROR_FILE_NOT_FOUND);

  ASSERT_EQ(leaf.Create(root, u"X\\Y"), ERROR_SUCCESS);
  // An empty path clears the root's subkeys and its values too, "kept?" included, as the zero
  // count shows.
  EXPECT_EQ(root.DeleteTree(u""), ERROR_SUCCESS);  // empties the key, keeps it
  KeyInfo info;
  ASSERT_EQ(root.QueryInfo(info), ERROR_SUCCESS);
  EXPECT_EQ(info.subkeys + info.values, 0u);
  EXPECT_EQ(again.Open(HKEY_LOCAL_MACHINE, u"SYSTEM\\Del"), ERROR_SUCCESS);

  Key machine(HKEY_LOCAL_MACHINE);
  // The root of the machine hive itself cannot be deleted.
  EXPECT_EQ(machine.DeleteSubKey(u""), ERROR_ACCESS_DENIED);
}

TEST(RegistryKey, HandlesAllowOnlyWhatTheirRightsCover) {
  Key writer;
  // A KEY_WRITE handle may set values but neither read nor enumerate.
  ASSERT_EQ(writer.Create(HKEY_LOCAL_MACHINE, u"SYSTEM\\Rights", KEY_WRITE), ERROR_SUCCESS);
  ASSERT_EQ(writer.SetDword(u"v", 7), ERROR_SUCCESS);
  std::uint32_t value = 0;
  EXPECT_EQ(writer.GetDword(u"v", value), ERROR_ACCESS_DENIED);
  std::u16string name;
  EXPECT_EQ(writer.EnumKey(0, name), ERROR_ACCESS_DENIED);

  Key reader;
  ASSERT_EQ(reader.Open(HKEY_LOCAL_MACHINE, u"SYSTEM\\Rights", KEY_READ), ERROR_SUCCESS);
  EXPECT_EQ(reader.GetDword(u"v", value), ERROR_SUCCESS);
  EXPECT_EQ(reader.SetDword(u"v", 8), ERROR_ACCESS_DENIED);
  EXPECT_EQ(reader.DeleteValue(u"v"), ERROR_ACCESS_DENIED);
  // A KEY_READ handle may not set, delete values, clear a tree or create a subkey.
  EXPECT_EQ(reader.DeleteTree(u""), ERROR_ACCESS_DENIED);
  Key child;
  EXPECT_EQ(child.Create(reader, u"New"), ERROR_ACCESS_DENIED);

  Key closed;
  // A default-constructed Key is closed, and any call on it or relative to it gives
  // ERROR_INVALID_HANDLE.
  EXPECT_EQ(closed.GetDword(u"v", value), ERROR_INVALID_HANDLE);
  EXPECT_EQ(child.Open(closed, u"x"), ERROR_INVALID_HANDLE);
  // Moving carries the open handle over; after Close the key is invalid again.
  Key moved = std::move(reader);
  EXPECT_EQ(moved.GetDword(u"v", value), ERROR_SUCCESS);
  moved.Close();
  EXPECT_EQ(moved.GetDword(u"v", value), ERROR_INVALID_HANDLE);
}

}  // namespace
}  // namespace pw::platform::registry
