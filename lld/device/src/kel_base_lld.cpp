// CKELBaseLLD: the base forms of the device object's operations.
#include "lld/kel_base_lld.h"

#include "lld/engine_error_map.h"
#include "lld/lld_errors.h"
#include "lld/xml_text.h"

namespace pw::lld {

CKELBaseLLD::CKELBaseLLD(std::u16string_view device_path) : m_strDevicePath(device_path) {}

CKELBaseLLD::~CKELBaseLLD() = default;

// A device object that overrides nothing answers control codes, reads and opening with
// LLD_E_NOT_IMPLEMENTED, while closing always succeeds.
std::uint32_t CKELBaseLLD::DoControlCode(std::uint32_t, const char16_t*, com::BSTR*, void*, std::size_t, void*,
                                         std::size_t*) {
  return LLD_E_NOT_IMPLEMENTED;
}

std::uint32_t CKELBaseLLD::Read(std::uint8_t*, std::size_t*, com::BSTR*, std::uint32_t*) {
  return LLD_E_NOT_IMPLEMENTED;
}

std::uint32_t CKELBaseLLD::OpenScanner() { return LLD_E_NOT_IMPLEMENTED; }

std::uint32_t CKELBaseLLD::CloseScanner() { return LLD_OK; }

// The message comes from the shared code-to-text lookup and is widened to UTF-16.
std::u16string CKELBaseLLD::GetLastErrorString(std::uint32_t code) { return Widen(GetErrorText(code)); }

void CKELBaseLLD::ReleaseAtProcessDetach() {}

}  // namespace pw::lld
