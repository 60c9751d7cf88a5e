// The in-process HAL's five exports and its load-time search-path set-up.
#include <array>
#include <cstdlib>
#include <mutex>
#include <string_view>

#include "hal/inproc/module_interfaces.h"
#include "kel_hal_pw5150_inproc.h"
#include "platform/com/aggregatable.h"
#include "platform/com/class_factory.h"
#include "platform/com/server_exports.h"
#include "registration.h"
#include "support/diag/diag_thread.h"
#include "support/util/search_path.h"

namespace {

using namespace pw::com;

const std::array kClasses = {
    ClassEntry{pw::hal::kClsidKelHalInProc, &MakeAggregatableClassFactory<pw::hal::CKELHALPW5150InProc>},
};

__attribute__((constructor)) void OnProcessAttach() {
  // The maker's common-files folder goes first in the search path, once per process.
  static_cast<void>(pw::support::SetupCommonFilesPath("Lumora2010"));
}

bool IsUserCommand(const char16_t* command) {
  if (command == nullptr) return false;
  const std::u16string_view text(command);
  if (text.size() != 4) return false;
  constexpr std::u16string_view kUser = u"user";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = (text[i] >= u'A' && text[i] <= u'Z') ? static_cast<char16_t>(text[i] + 32) : text[i];
    if (c != kUser[i]) return false;
  }
  return true;
}

}  // namespace

PW_EXPORT HRESULT PW_STDCALL DllGetClassObject(const CLSID& clsid, const IID& iid, void** object) {
  pw::support::StartDiagThread("Lumora", "PW5150IPHAL");
  static std::once_flag once;
  // Registered with this module: a thread still running at exit is stopped without posted work.
  std::call_once(once, [] { std::atexit([] { pw::support::StopDiagThreadAtDetach(); }); });
  return GetClassObjectFromTable(kClasses, clsid, iid, object);
}

PW_EXPORT HRESULT PW_STDCALL DllCanUnloadNow() {
  const HRESULT answer = CanUnloadModule();
  if (answer == S_OK) pw::support::StopDiagThread();
  return answer;
}

PW_EXPORT HRESULT PW_STDCALL DllRegisterServer() { return pw::hal::inproc::RegisterModule(); }

PW_EXPORT HRESULT PW_STDCALL DllUnregisterServer() { return pw::hal::inproc::UnregisterModule(); }

// "user", in any case and nothing more, registers under the current user's classes.
PW_EXPORT HRESULT PW_STDCALL DllInstall(int bInstall, const char16_t* pszCmdLine) {
  pw::hal::inproc::SetPerUserRegistration(IsUserCommand(pszCmdLine));
  if (!bInstall) return DllUnregisterServer();
  const HRESULT hr = DllRegisterServer();
  if (FAILED(hr)) static_cast<void>(DllUnregisterServer());
  return hr;
}
