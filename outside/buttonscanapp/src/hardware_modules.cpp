// Module look-up in HKCR\CLSID by the "Implemented Categories" key of the hardware-module category.
#include "buttonscanapp/hardware_modules.h"

#include "platform/com/activation.h"
#include "platform/com/guid.h"
#include "platform/registry/key.h"

namespace pw::buttonscanapp {

namespace {

constexpr const char16_t* kCategoryKey = u"Implemented Categories\\{7E8EE208-5384-4BCF-8DA0-5F4ECA43D2A0}";

}  // namespace

// Walks every subkey of HKCR\CLSID and keeps those whose name parses as a CLSID and that have the
// category key beneath them. If CLSID cannot be opened, the list is empty, and the walk ends at
// the first index EnumKey refuses.
std::vector<com::CLSID> FindHardwareModules() {
  std::vector<com::CLSID> found;
  registry::Key classes;
  if (classes.Open(registry::Key(registry::HKEY_CLASSES_ROOT), u"CLSID") != 0) return found;
  std::u16string name;
  for (std::uint32_t i = 0; classes.EnumKey(i, name) == 0; ++i) {
    registry::Key category;
    // A class without the category subkey is skipped rather than treated as an error.
    if (category.Open(classes, name + u"\\" + kCategoryKey) != 0) continue;
    com::CLSID clsid{};
    if (com::CLSIDFromString(name.c_str(), &clsid) == com::S_OK) found.push_back(clsid);
  }
  return found;
}

// Returns an empty pointer when in-process creation or the interface request fails; on success the
// reference CoCreateInstance handed out is adopted, not added to.
com::ComPtr<qppw5150::IHardwareInterface> CreateHardwareModule(const com::CLSID& clsid) {
  void* object = nullptr;
  if (com::CoCreateInstance(clsid, nullptr, com::CLSCTX_INPROC_SERVER, qppw5150::IHardwareInterface::kIid,
                            &object) != com::S_OK) {
    return {};
  }
  return com::ComPtr<qppw5150::IHardwareInterface>::TakeOwnership(
      static_cast<qppw5150::IHardwareInterface*>(object));
}

}  // namespace pw::buttonscanapp
