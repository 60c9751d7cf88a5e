// The buffer classes' in-process server: class objects by identifier and their registration.
#include <array>

#include "descriptor_object.h"
#include "platform/com/class_factory.h"
#include "platform/com/server_exports.h"
#include "platform/dylib/module.h"
#include "platform/registry/registry.h"
#include "raster_blocks_object.h"
#include "vbuffer_object.h"

namespace {

using namespace pw::com;
using namespace pw::vbuffer;

// DllGetClassObject looks requests up in this table, and both registration functions walk it, so a
// new class needs only an entry here.
const std::array kClasses = {
    ClassEntry{kClsidVBuffer, &MakeClassFactory<VBufferObject>},
    ClassEntry{kClsidRasterBlocks, &MakeClassFactory<RasterBlocksObject>},
    ClassEntry{kClsidRasterBlockDescriptor, &MakeClassFactory<DescriptorObject>},
};

// The key path relative to HKEY_CLASSES_ROOT: "CLSID\\" followed by the formatted GUID.
std::string ClassKey(const CLSID& clsid) { return "CLSID\\" + FormatGuid(clsid); }

}  // namespace

PW_EXPORT HRESULT PW_STDCALL DllGetClassObject(const CLSID& clsid, const IID& iid, void** object) {
  return GetClassObjectFromTable(kClasses, clsid, iid, object);
}

PW_EXPORT HRESULT PW_STDCALL DllCanUnloadNow() { return CanUnloadModule(); }

// Every class, in the service and in its clients, is found through HKCR\CLSID.
PW_EXPORT HRESULT PW_STDCALL DllRegisterServer() {
  namespace registry = pw::registry;
  // The path of the module actually loaded is written, so registration points at whichever file
  // ran it.
  const std::string path = pw::dylib::CurrentModule().path.string();
  for (const ClassEntry& entry : kClasses) {
    registry::Key key;
    // Stops at the first key that fails and returns SELFREG_E_CLASS. Keys already written for
    // earlier classes stay in place.
    if (key.Create(registry::HKEY_CLASSES_ROOT, ClassKey(entry.clsid) + "\\InprocServer32") != 0 ||
        key.SetString("", path) != 0 || key.SetString("ThreadingModel", "Both") != 0) {
      return SELFREG_E_CLASS;
    }
  }
  return S_OK;
}

PW_EXPORT HRESULT PW_STDCALL DllUnregisterServer() {
  namespace registry = pw::registry;
  registry::Key root(registry::HKEY_CLASSES_ROOT);
  // Delete results are ignored, so unregistering classes that were never registered still returns
  // S_OK.
  for (const ClassEntry& entry : kClasses) root.DeleteTree(ClassKey(entry.clsid));
  return S_OK;
}
