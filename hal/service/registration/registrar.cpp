// The registrar of a program copy: what RegServer writes and UnregServer removes.
#include "registrar.h"

#include <string>

#include "bus_files.h"
#include "copy_service.h"
#include "platform/registry/registry.h"
#include "platform/service/service_unit.h"
#include "platform/text.h"
#include "platform/win_error.h"
#include "registration_holder.h"
#include "registration_report.h"
#include "saved_state.h"
#include "support/log/func_trace_holder.h"

namespace pw::hal::service {

using namespace registry;  // NOLINT: the key rights
using namespace win;       // NOLINT: the error codes

namespace {

using registry::Key;

com::HRESULT FromRegistry(std::uint32_t error) {
  return error == ERROR_SUCCESS ? com::S_OK : com::HRESULT_FROM_WIN32(error);
}

// The root the class scripts run under.
std::uint32_t OpenClasses(Scope scope, Key& classes) {
  if (scope == Scope::Machine) return classes.Open(registry::HKEY_CLASSES_ROOT, u"", KEY_ALL_ACCESS);
  return classes.Create(registry::HKEY_CURRENT_USER, u"Software\\Classes", KEY_ALL_ACCESS);
}

std::u16string ProgId(const ProgramCopy& copy) {
  return std::u16string(u"KELHAL") + kShortName + u"Service.KELHAL" + kShortName + u"_" + copy.digit_text;
}

std::u16string ClassName(const ProgramCopy& copy) {
  return std::u16string(u"KELHAL") + kShortName + u"_" + copy.digit_text + u" Class";
}

// Creates parent\path and sets its default value (when given).
std::uint32_t CreateWithDefault(const Key& parent, const std::u16string& path, const std::u16string* value) {
  Key key;
  std::uint32_t error = key.Create(parent, path);
  if (error == ERROR_SUCCESS && value) error = key.SetString(u"", *value);
  return error;
}

std::uint32_t DeleteTreeAndKey(Key& classes, const std::u16string& path) {
  const auto error = classes.DeleteTree(path);
  return error == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : error;
}

std::uint32_t WriteClassKeys(Key& classes, const ProgramCopy& copy) {
  const std::u16string prog_id = ProgId(copy);
  const std::u16string versioned = prog_id + u".1";
  const std::u16string name = ClassName(copy);
  const std::u16string clsid_key = u"CLSID\\" + copy.clsid_text;
  const std::u16string type_library = kTypeLibraryId;
  const std::u16string category = std::u16string(u"Implemented Categories\\") + kCategoryId;
  // The coclass key is replaced whole.
  if (const auto error = DeleteTreeAndKey(classes, clsid_key); error != ERROR_SUCCESS) return error;
  for (const auto& [path, value] : std::initializer_list<std::pair<std::u16string, const std::u16string*>>{
           {versioned, &name},
           {versioned + u"\\CLSID", &copy.clsid_text},
           {prog_id, &name},
           {prog_id + u"\\CLSID", &copy.clsid_text},
           {prog_id + u"\\CurVer", &versioned},
           {clsid_key, &name},
           {clsid_key + u"\\ProgID", &versioned},
           {clsid_key + u"\\VersionIndependentProgID", &prog_id},
           {clsid_key + u"\\LocalServer32", &copy.module_path},
           {clsid_key + u"\\TypeLib", &type_library},
           {clsid_key + u"\\" + category, nullptr},
       }) {
    if (const auto error = CreateWithDefault(classes, path, value); error != ERROR_SUCCESS) return error;
  }
  Key coclass;
  std::uint32_t error = coclass.Open(classes, clsid_key, KEY_SET_VALUE);
  if (error == ERROR_SUCCESS) error = coclass.SetString(u"AppID", copy.appid_text);
  return error;
}


// Script 101 and the AppID's LocalService value, which makes the copy a service.
std::uint32_t WriteAppIdKeys(const Key& classes, const ProgramCopy& copy, bool as_service) {
  const std::u16string appid_key = u"AppID\\" + copy.appid_text;
  if (const auto error = CreateWithDefault(classes, appid_key, &copy.base_name); error != ERROR_SUCCESS) return error;
  Key exe;
  std::uint32_t error = exe.Create(classes, u"AppID\\" + copy.base_name + u".EXE");
  if (error == ERROR_SUCCESS) error = exe.SetString(u"AppID", copy.appid_text);
  Key appid;
  if (error == ERROR_SUCCESS) error = appid.Open(classes, appid_key, KEY_ALL_ACCESS);
  if (error != ERROR_SUCCESS) return error;
  appid.DeleteValue(u"LocalService");
  // Launch and access rights are the bus policy's (written with the server's keys).
  return as_service ? appid.SetString(u"LocalService", copy.base_name) : ERROR_SUCCESS;
}

// A step that failed, named where the installer sees it: the exit code alone
// keeps only the low byte of the result.
com::HRESULT Refused(const ProgramCopy& copy, const std::string& what, std::uint32_t error) {
  ReportRegistrationFailure(copy, "Could not write " + what + " (registry error " + std::to_string(error) +
                                      (error == ERROR_ACCESS_DENIED ? ", access denied" : "") + ")");
  return FromRegistry(error);
}

// Every key and file a registration of the copy writes, as they are now. The
// keys are kept in both trees the classes root merges, wherever its writes land.
SavedState SaveRegistration(const ProgramCopy& copy, Scope scope) {
  SavedState saved;
  const std::u16string prog_id = ProgId(copy);
  for (const std::u16string& path : {prog_id + u".1", prog_id, u"CLSID\\" + copy.clsid_text,
                                     u"AppID\\" + copy.appid_text, u"AppID\\" + copy.base_name + u".EXE"}) {
    saved.SaveKey(registry::HKEY_CURRENT_USER, u"Software\\Classes\\" + path);
    if (scope == Scope::Machine) saved.SaveKey(registry::HKEY_LOCAL_MACHINE, u"Software\\Classes\\" + path);
  }
  for (const auto& file : BusFilesOf(copy.clsid)) saved.SaveFile(file);
  // The unit's files themselves are the service's to put back (PutBack); the
  // folders made for them go with a first registration.
  for (const auto& file : platform::service::UnitFilesOf(ServiceInstanceOf(copy))) saved.SaveFolder(file.parent_path());
  return saved;
}

// After a failed registration: the copy's service as it was (installed, or
// not), then its keys and bus files, then the service running again when it
// ran before (it reads its keys as it starts). What cannot be put back is
// reported.
void PutBack(const ProgramCopy& copy, const SavedState& before, bool had_service, bool was_running,
             const std::u16string& program_path) {
  bool service = had_service ? InstallCopyService(copy, program_path) : UninstallCopyService(copy);
  const bool restored = before.Restore();
  if (service && was_running) service = StartCopyService(copy);
  if (!restored || !service) {
    ReportRegistrationFailure(copy, "Could not put back every key and file of the earlier registration; register "
                                    "the copy again once the cause is mended");
  }
}

}  // namespace

com::HRESULT RegisterAppId(const ProgramCopy& copy, Scope scope, bool as_service, const std::u16string& program_path) {
  support::CFuncTraceHolder trace(RegistrationLog(), "CKELHALServiceModuleT::RegisterAppId");
  if (trace) trace->TraceMsg("bool bService = %d", as_service ? 1 : 0);
  if (!UninstallCopyService(copy)) return com::E_FAIL;
  Key classes;
  if (const auto error = OpenClasses(scope, classes); error != ERROR_SUCCESS) {
    return Refused(copy, "the classes root", error);
  }
  if (const auto error = WriteAppIdKeys(classes, copy, as_service); error != ERROR_SUCCESS) {
    return Refused(copy, "the AppID keys " + platform::Utf16ToUtf8(copy.appid_text).value_or("?"), error);
  }
  return !as_service || InstallCopyService(copy, program_path) ? com::S_OK : com::E_FAIL;
}

com::HRESULT RegisterServer(const ProgramCopy& copy, Scope scope, const std::u16string& program_path) {
  support::CFuncTraceHolder trace(RegistrationLog(), "CKELHALServiceModuleT::RegisterServer");
  // What the registration switch passes; only the copy's own class is registered, and no type library.
  if (trace) trace->TraceMsg("BOOL bRegTypeLib = %d, const CLSID* pCLSID = 0x%08X", 1, 0u);
  Key classes;
  if (const auto error = OpenClasses(scope, classes); error != ERROR_SUCCESS) {
    return Refused(copy, "the classes root", error);
  }
  if (const auto error = WriteClassKeys(classes, copy); error != ERROR_SUCCESS) {
    return Refused(copy, "the class keys " + platform::Utf16ToUtf8(copy.clsid_text).value_or("?"), error);
  }
  // A copy registered as a service is started by the service manager when the system bus activates it.
  Key appid;
  std::u16string local_service;
  const bool as_service = appid.Open(classes, u"AppID\\" + copy.appid_text, KEY_READ) == ERROR_SUCCESS &&
                          appid.GetString(u"LocalService", local_service) == ERROR_SUCCESS;
  const std::string unit = as_service ? ServiceUnitOf(copy) : std::string();
  if (const auto hr = WriteBusFiles(copy.clsid, program_path, unit); com::FAILED(hr)) {
    std::string files;
    for (const auto& file : BusFilesOf(copy.clsid)) files += (files.empty() ? "" : ", ") + file.string();
    ReportRegistrationFailure(copy, "Could not write the bus files of the copy's bus name (" + files + ")");
    return hr;
  }
  return SetCLSID(copy);
}

com::HRESULT UnregisterServer(const ProgramCopy& copy, Scope scope) {
  support::CFuncTraceHolder trace(RegistrationLog(), "CKELHALServiceModuleT::UnregisterServer");
  Key classes;
  if (const auto error = OpenClasses(scope, classes); error != ERROR_SUCCESS) return FromRegistry(error);
  // What another copy of the digit registered is that copy's: it stays whole.
  if (IsOwnPiece(copy, scope, SharedPiece::ClassKeys)) {
    const std::u16string prog_id = ProgId(copy);
    for (const auto& path : {prog_id + u".1", prog_id, u"CLSID\\" + copy.clsid_text}) {
      if (const auto error = DeleteTreeAndKey(classes, path); error != ERROR_SUCCESS) return FromRegistry(error);
    }
  }
  if (IsOwnPiece(copy, scope, SharedPiece::BusFiles)) RemoveBusFiles(copy.clsid);
  return com::S_OK;
}

com::HRESULT UnregisterAppId(const ProgramCopy& copy, Scope scope) {
  if (!UninstallCopyService(copy)) return com::E_FAIL;
  Key classes;
  if (const auto error = OpenClasses(scope, classes); error != ERROR_SUCCESS) return FromRegistry(error);
  const std::u16string appid_key = u"AppID\\" + copy.appid_text;
  const std::u16string exe_key = u"AppID\\" + copy.base_name + u".EXE";
  if (!IsOwnPiece(copy, scope, SharedPiece::AppIdKey)) {
    // Another copy of the digit holds the AppID: only the copy's own name goes.
    return FromRegistry(DeleteTreeAndKey(classes, exe_key));
  }
  Key appid;
  if (const auto error = appid.Open(classes, appid_key, KEY_ALL_ACCESS); error != ERROR_SUCCESS) {
    return FromRegistry(error);
  }
  appid.DeleteValue(u"LocalService");
  appid.Close();
  for (const auto& path : {appid_key, exe_key}) {
    if (const auto error = DeleteTreeAndKey(classes, path); error != ERROR_SUCCESS) return FromRegistry(error);
  }
  return com::S_OK;
}

com::HRESULT RegisterCopy(const ProgramCopy& copy, Scope scope, bool as_service, const std::u16string& program_path) {
  // Each digit's class, AppID and bus name serve one copy: a second copy of
  // the digit would take the first one's clients, and its failure or its
  // unregistration would leave the first one's without a server. Nothing is
  // written then, so nothing is taken back.
  if (const std::u16string holder = OtherHolder(copy, scope); !holder.empty()) {
    ReportRegistrationFailure(
        copy, "Could not register: " + platform::Utf16ToUtf8(ClassName(copy)).value_or("the class") +
                  " and its AppID are registered for the program copy " +
                  platform::Utf16ToUtf8(holder).value_or("?") +
                  "; unregister that copy first (-UnregServer), or name this copy with another digit");
    return com::HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS);
  }
  // Registering again replaces the earlier registration step by step (its
  // service goes first): one that fails half-way puts the earlier one back, so
  // that a working copy stays working and a first registration leaves nothing.
  const SavedState before = SaveRegistration(copy, scope);
  const bool had_service = CopyServiceInstalled(copy);
  // Its service goes first, stopped: one that ran runs again after a failure.
  const bool was_running = had_service && CopyServiceRunning(copy);
  com::HRESULT hr = RegisterAppId(copy, scope, as_service, program_path);
  // The device values are written last and only on success, so putting the
  // rest back leaves the device key as it was.
  if (com::SUCCEEDED(hr)) hr = RegisterServer(copy, scope, program_path);
  if (com::FAILED(hr)) PutBack(copy, before, had_service, was_running, program_path);
  return hr;
}

com::HRESULT UnregisterCopy(const ProgramCopy& copy, Scope scope) {
  const com::HRESULT hr = UnregisterServer(copy, scope);
  return com::SUCCEEDED(hr) ? UnregisterAppId(copy, scope) : hr;
}

com::HRESULT SetCLSID(const ProgramCopy& copy) {
  support::CFuncTraceHolder trace(RegistrationLog(), "CKELHALScannerServiceModule::SetCLSID");
  // A copy without instance has no device to describe.
  if (copy.device_key_path.empty()) return com::S_OK;
  Key device;
  if (const auto error = device.Open(registry::HKEY_LOCAL_MACHINE, copy.device_key_path,
                                     KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE);
      error != ERROR_SUCCESS) {
    const std::string why = error == ERROR_FILE_NOT_FOUND ? "it does not exist (is the device installed?)"
                                                          : "error " + std::to_string(error);
    ReportRegistrationFailure(copy, "Could not write the device values: the device key HKEY_LOCAL_MACHINE\\" +
                                        platform::Utf16ToUtf8(copy.device_key_path).value_or("?") +
                                        " cannot be opened: " + why);
    return com::E_FAIL;
  }
  device.SetString(u"HAL_CLSID", copy.clsid_text);
  device.SetString(u"INPROC_CLSID", u"{0EAC82D6-929F-44A7-9605-ACF422102D9C}");
  // The panel is this platform's shared library of that name.
  device.SetString(u"CONFIG_UI", u"libPW5150ZR.so");
  device.SetString(u"WIA_DRIVER", u"PW5150WIAT.DLL");
  device.SetString(u"WIA_UI", u"PW5150WUI.DLL");
  device.SetString(u"FIRMWARE_UPDATER", u"KELFWUpd.exe");
  device.SetString(u"COLOR_QA", u"ColorQA.xml");
  device.SetDword(u"STI_ESC", 0);
  device.SetString(u"IMAGE_PROCESSING", u"OEM1");
  return com::S_OK;
}

}  // namespace pw::hal::service
