// Running the module's registration scripts with its replacement values, and the keys a type library's registration writes.
#include "registration.h"

#include <optional>
#include <string>
#include <vector>

#include "platform/com/registrar.h"
#include "platform/dylib/module.h"
#include "platform/resources/resource_module.h"
#include "platform/text.h"

namespace pw::qppw5150 {

namespace {

// Set by SetPerUser and never cleared, so every later script run in the process writes per-user.
bool g_per_user = false;

// The keys registering the type library writes. No type-library file is built
// (nothing on this system reads one), so the keys name the module itself.
constexpr const char* kTypeLibScript = R"(
HKCR
{
  NoRemove TypeLib
  {
    NoRemove '%TLB_ID%'
    {
      '1.0' = s 'PW5150QP4HAL 1.0 Type Library'
      {
        FLAGS = s '0'
        '0'
        {
          '%TLB_PLATFORM%' = s '%MODULE%'
        }
        HELPDIR = s '%MODULE_DIR%'
      }
    }
  }
}
)";

// MODULE and MODULE_DIR are the module's own path and folder; a path that fails UTF-8 conversion
// becomes an empty value, and TLB_PLATFORM follows the pointer width.
std::vector<com::RegistrarReplacement> Replacements() {
  const dylib::ModuleInfo module = dylib::CurrentModule();
  const std::u16string path = platform::Utf8ToUtf16(module.path.string()).value_or(u"");
  const std::u16string folder = platform::Utf8ToUtf16(module.path.parent_path().string()).value_or(u"");
  return {
      {"APPID", kAppId},
      {"PD_QP4HAL_NAME", kModuleName},
      {"SHORT_NAME", kShortName},
      {"QP4HAL_CLSID", kQp4HalClsid},
      {"TLB_ID", kTlbId},
      {"QP4_MODULE_CATEGORY_ID", kModuleCategoryId},
      {"MODULE", path},
      {"MODULE_DIR", folder},
      {"TLB_PLATFORM", sizeof(void*) == 8 ? u"win64" : u"win32"},
  };
}

// The script is the registry resource's bytes taken as text; a missing resource gives no script.
std::optional<std::string> Script(std::uint32_t id) {
  const auto found = platform::ResourceModule::Self().Find(platform::kRegistryResource, id);
  if (!found) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(found->data()), found->size());
}

com::HRESULT Run(std::uint32_t id, bool do_register) {
  const auto script = Script(id);
  // A missing script makes the run fail with E_FAIL before the registrar is called.
  if (!script) return com::E_FAIL;
  return com::RunRegistrarScript(*script, Replacements(), do_register, {.per_user = g_per_user});
}

}  // namespace

void SetPerUser() { g_per_user = true; }

// Order is AppID, class, type library; a result other than S_OK stops the chain and is returned.
com::HRESULT RegisterModule() {
  com::HRESULT hr = Run(kAppIdScript, true);
  if (hr == com::S_OK) hr = Run(kClassScript, true);
  if (hr == com::S_OK) hr = com::RunRegistrarScript(kTypeLibScript, Replacements(), true, {.per_user = g_per_user});
  return hr;
}

// All three removals run even after a failure, in reverse order; the first failure wins, so a
// failing class script hides a later AppID failure.
com::HRESULT UnregisterModule() {
  com::HRESULT hr = Run(kClassScript, false);
  const com::HRESULT typelib = com::RunRegistrarScript(kTypeLibScript, Replacements(), false, {.per_user = g_per_user});
  if (hr == com::S_OK) hr = typelib;
  const com::HRESULT appid = Run(kAppIdScript, false);
  return hr == com::S_OK ? appid : hr;
}

}  // namespace pw::qppw5150
