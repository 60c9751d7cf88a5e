// CKELBaseLLD: the base forms of the device object's operations.
#include "lld/kel_base_lld.h"

#include <dlfcn.h>

#include "lld/device_class_value.h"
#include "lld/engine_error_map.h"
#include "lld/lld_errors.h"
#include "lld/xml_text.h"
#include "platform/text.h"
#include "support/util/file_version.h"

namespace pw::lld {

namespace {

std::u16string VersionOf(const std::u16string& file) {
  if (file.empty()) return u"X, X, X, X";
  const auto narrow = platform::Utf16ToUtf8(file);
  if (!narrow) return u"X, X, X, X";
  return Widen(support::GetFileVersionString(*narrow));
}

// This library's own file.
std::u16string OwnModuleFile() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&OwnModuleFile), &info) == 0 || info.dli_fname == nullptr) return {};
  return platform::Utf8ToUtf16(info.dli_fname).value_or(std::u16string());
}

}  // namespace

CKELBaseLLD::CKELBaseLLD(std::u16string_view device_path) : m_strDevicePath(device_path) {
  // A 64-bit build: the 64-bit data source.
  m_strDataSourceVersion = VersionOf(GetDeviceClassValue(u"TWAIN_64_PATH", device_path));
  m_strFriendlyName = GetDeviceClassValue(u"FriendlyName", device_path);
  m_strModelFolder = GetDeviceClassValue(u"HAL_MODEL", device_path);
  m_strLLDVersion = VersionOf(OwnModuleFile());
}

CKELBaseLLD::~CKELBaseLLD() = default;

std::uint32_t CKELBaseLLD::DoControlCode(std::uint32_t, const char16_t*, com::BSTR*, void*, std::size_t, void*,
                                         std::size_t*) {
  return LLD_E_NOT_IMPLEMENTED;
}

std::uint32_t CKELBaseLLD::Read(std::uint8_t*, std::size_t*, com::BSTR*, std::uint32_t*) {
  return LLD_E_NOT_IMPLEMENTED;
}

std::uint32_t CKELBaseLLD::OpenScanner() { return LLD_E_NOT_IMPLEMENTED; }

std::uint32_t CKELBaseLLD::CloseScanner() { return LLD_OK; }

std::u16string CKELBaseLLD::GetLastErrorString(std::uint32_t code) { return Widen(GetErrorText(code)); }

void CKELBaseLLD::ReleaseAtProcessDetach() {}

}  // namespace pw::lld
