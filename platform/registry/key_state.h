// What an open key refers to, and where its data lives in the hive files.
#pragma once

#include <cstdint>
#include <vector>

#include "hive_file.h"
#include "key_path.h"
#include "platform/registry/types.h"

namespace pw::platform::registry::detail {

struct KeyState {
  RootKey root = RootKey::LocalMachine;
  // HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER: the path as stored in the hive
  // (views applied). HKEY_CLASSES_ROOT: the path below it.
  KeyPath path;
  int view_bits = 64;
  std::uint32_t access = 0;
  bool predefined = false;
};

// One place a key's data may live.
struct Target {
  HiveFile* hive = nullptr;
  KeyPath path;
};

// 32 in the -m32 build, 64 otherwise.
int ProcessViewBits();

// The path of `tail` below the key `parent` in the given view.
KeyPath ChildPath(const KeyState& parent, const KeyPath& tail, int view_bits);

// Where the key's data lives, in order of precedence: one place, or for
// HKEY_CLASSES_ROOT the user's and then the machine's.
std::vector<Target> TargetsOf(const KeyState& key);

// Keys every hive has (the roots, Software, the classes roots and the 32-bit
// view's root), which count as present even before anything is stored there.
bool AlwaysPresent(const Target& target);

}  // namespace pw::platform::registry::detail
