// Reading a program copy's identity from its file name.
#include "program_copy.h"

#include <array>

#include "hal/coclasses.h"

namespace pw::hal::service {

namespace {

// Indexed by the copy's digit. at() throws std::out_of_range for any index outside 0 to 9.
constexpr std::array<com::GUID, 10> kAppIds = {
    com::GuidLiteral("{E4D2D9EA-E6B8-42A5-B1C0-EA43800C3B52}"),
    com::GuidLiteral("{84A1458D-22BA-44DA-AEDA-FF100043B60C}"),
    com::GuidLiteral("{F4A05873-0282-4F6F-A52F-608A8C0EAFA4}"),
    com::GuidLiteral("{084557DA-57BA-4C8E-BAE1-CFD2A988F0C7}"),
    com::GuidLiteral("{FCCE9AE0-E0C1-4324-9430-E638EF62CE3F}"),
    com::GuidLiteral("{055E5549-4EC1-4CD7-B21B-A12BDC4EBA49}"),
    com::GuidLiteral("{FFC8A8F7-CA5D-441B-9CF7-BE9F0D6A83DF}"),
    com::GuidLiteral("{211FE259-4446-42F8-A195-F0CFAA2BA9F9}"),
    com::GuidLiteral("{3B8A6738-710E-4BA2-AC8B-A615EFC44EB1}"),
    com::GuidLiteral("{DEE4D4EE-9573-4AE0-B7B2-448122DA0BBB}"),
};

}  // namespace

// Program files here have no extension as a rule; one is cut when present.
std::u16string BaseNameOf(std::u16string_view path) {
  // Only '/' separates folders, and the dot is searched in the file part alone, so
  // "/opt/a.b/PW5150HS_0001_3" gives "PW5150HS_0001_3".
  const auto slash = path.find_last_of(u'/');
  std::u16string_view file = slash == std::u16string_view::npos ? path : path.substr(slash + 1);
  const auto dot = file.find_last_of(u'.');
  if (dot != std::u16string_view::npos) file = file.substr(0, dot);
  return std::u16string(file);
}

const com::GUID& AppIdOfDigit(int digit) { return kAppIds.at(static_cast<std::size_t>(digit)); }

std::optional<ProgramCopy> ParseProgramCopy(std::u16string_view module_path) {
  ProgramCopy copy;
  copy.base_name = BaseNameOf(module_path);
  // The underscores are searched in the whole path, so one in a folder name counts when the file
  // name has fewer than two. An underscore at position 0 is refused.
  const auto last = module_path.find_last_of(u'_');
  if (last == std::u16string_view::npos || last == 0) return std::nullopt;
  const std::u16string_view before = module_path.substr(0, last);
  const auto second = before.find_last_of(u'_');
  if (second == std::u16string_view::npos) return std::nullopt;
  // The instance is the four characters after the second-last '_'. In "/usr/bin/PW5150HS_0001_3"
  // that is "0001", with digit 3. With fewer than four characters, instance, device_key_path and
  // module_path stay empty, and parsing goes on.
  if (before.size() - second - 1 >= 4) {
    copy.instance = std::u16string(before.substr(second + 1, 4));
    copy.device_key_path = std::u16string(kDeviceClassKey) + copy.instance;
    copy.module_path = std::u16string(module_path);
  }
  if (last + 1 >= module_path.size()) return std::nullopt;
  const char16_t d = module_path[last + 1];
  // Only the character right after the last '_' is checked, so "_3x" still yields digit 3.
  if (d < u'0' || d > u'9') return std::nullopt;
  copy.digit = d - u'0';
  copy.digit_text = std::u16string(1, d);
  copy.clsid = kScannerCoclasses.at(static_cast<std::size_t>(copy.digit));
  copy.clsid_text = com::FormatGuidU16(copy.clsid);
  copy.appid_text = com::FormatGuidU16(AppIdOfDigit(copy.digit));
  return copy;
}

}  // namespace pw::hal::service
