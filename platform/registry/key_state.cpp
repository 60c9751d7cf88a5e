// Mapping of keys to hive paths: the 32-bit view and the merged classes root.
#include "key_state.h"

#include "hive_store.h"
#include "name_fold.h"

namespace pw::platform::registry::detail {

namespace {

const std::u16string kSoftware = u"Software";
const std::u16string kClasses = u"Classes";
const std::u16string kWow = u"WOW6432Node";

// The 32-bit view keeps its own copy of HKEY_LOCAL_MACHINE\Software below
// Software\WOW6432Node; a path that names that key already is left alone.
KeyPath MachinePath(KeyPath path, int view_bits) {
  if (view_bits == 32 && !path.empty() && NamesEqual(path[0], kSoftware) &&
      !(path.size() >= 2 && NamesEqual(path[1], kWow))) {
    path.insert(path.begin() + 1, kWow);
  }
  return path;
}

bool PathIs(const KeyPath& path, std::initializer_list<std::u16string_view> names) {
  if (path.size() != names.size()) return false;
  std::size_t i = 0;
  for (auto name : names) {
    if (!NamesEqual(path[i++], name)) return false;
  }
  return true;
}

}  // namespace

int ProcessViewBits() { return sizeof(void*) == 4 ? 32 : 64; }

KeyPath ChildPath(const KeyState& parent, const KeyPath& tail, int view_bits) {
  if (tail.empty()) return parent.path;
  KeyPath path = Join(parent.path, tail);
  return parent.root == RootKey::LocalMachine ? MachinePath(std::move(path), view_bits) : path;
}

std::vector<Target> TargetsOf(const KeyState& key) {
  switch (key.root) {
    case RootKey::LocalMachine:
      return {Target{&MachineHive(), key.path}};
    case RootKey::CurrentUser:
      return {Target{&UserHive(), key.path}};
    case RootKey::ClassesRoot:
      break;
  }
  const KeyPath classes = Join({kSoftware, kClasses}, key.path);
  return {Target{&UserHive(), classes}, Target{&MachineHive(), MachinePath(classes, key.view_bits)}};
}

bool AlwaysPresent(const Target& target) {
  const KeyPath& p = target.path;
  if (p.empty() || PathIs(p, {kSoftware}) || PathIs(p, {kSoftware, kClasses})) return true;
  return target.hive == &MachineHive() && (PathIs(p, {kSoftware, kWow}) || PathIs(p, {kSoftware, kWow, kClasses}));
}

}  // namespace pw::platform::registry::detail
