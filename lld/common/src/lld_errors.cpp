// The texts of the low-level driver's own result codes.
#include "lld/lld_errors.h"

#include <array>
#include <utility>

namespace pw::lld {
namespace {

// Fifteen code and text pairs: codes 2 and 75, then 0x8000 through 0x800C, each listed once, so
// the first match found is the only one.
constexpr std::array<std::pair<std::uint32_t, const char*>, 15> kOwnCodes{{
    {LLD_E_JAMMED, "An item is jammed in the scanner."},
    {LLD_E_ADF_CABLE, "The ADF cable is not securely plugged into the base of the scanner."},
    {LLD_E_CANNOT_CONNECT, "Cannot connect to the scanner."},
    {LLD_E_NO_RESPONSE, "The scanner did not respond within a specified time period."},
    {LLD_E_UNEXPECTED, "The LLD has stopped responding or an unexpected error has occurred."},
    {LLD_E_INVALID_HANDLE, "An invalid device handle has been passed to the LLD."},
    {LLD_E_INVALID_XML, "An invalid XML string has been passed to the LLD."},
    {LLD_E_INVALID_PARAMETER, "An LLD function has received an invalid parameter."},
    {LLD_E_XML_INVALID_VALUE, "An XML string has an invalid value."},
    {LLD_E_WRONG_SEQUENCE, "Wrong command sequence"},
    {LLD_E_IN_USE, "The scanner is in use by another application."},
    {LLD_E_OUT_OF_MEMORY, "The LLD cannot allocate enough memory to complete the operation."},
    {LLD_E_NOT_IMPLEMENTED, "The requested function is not implemented in the LLD."},
    {LLD_E_LAMP_WARMING, "The scanner lamp is warming up."},
    {LLD_S_SETTINGS_ADJUSTED,
     "The LLD accepted the settings but at least one value was adjusted to an allowed value."},
}};

}  // namespace

// A linear search of the table. For example 0x8007 gives "Wrong command sequence", while 0
// (LLD_OK) and 15 (LLD_E_WRONG_PARAMETER) have no entry and give null.
const char* OwnErrorDescription(std::uint32_t code) {
  for (const auto& [own, text] : kOwnCodes) {
    if (own == code) return text;
  }
  // Null tells the caller that the text has to come from somewhere else.
  return nullptr;
}

}  // namespace pw::lld
