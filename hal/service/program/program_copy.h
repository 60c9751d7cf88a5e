// The program copy's identity read from its own file name: instance, digit, CLSID/AppID pair, device key.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/com/guid.h"

namespace pw::hal::service {

inline constexpr const char16_t* kShortName = u"PW5150";
// The deliverable's file name here (the library the scanner objects load).
inline constexpr const char16_t* kLldFileName = u"libPW5150LD.so";
inline constexpr const char16_t* kTypeLibraryId = u"{FEAD06EF-2E68-4E62-9139-99E71764F44D}";
inline constexpr const char16_t* kCategoryId = u"{011892E1-ADAA-4936-865A-2DBDE9AB0CFC}";
inline constexpr const char16_t* kDeviceClassKey =
    u"SYSTEM\\CurrentControlSet\\Control\\Class\\{6bdd1fc6-810f-11d0-bec7-08002be2092f}\\";

// What the file name of a copy decides. Strings stay empty when unset.
struct ProgramCopy {
  std::u16string instance;         // four characters, or empty
  std::u16string device_key_path;  // under HKEY_LOCAL_MACHINE, or empty without an instance
  std::u16string module_path;      // the registrar's MODULE: empty without an instance
  std::u16string base_name;        // service name and HAL_NAME
  int digit = -1;
  std::u16string digit_text;
  com::CLSID clsid{};
  std::u16string clsid_text;  // registry form, upper case
  std::u16string appid_text;
};

// A program's base name: its file name without folder and extension.
std::u16string BaseNameOf(std::u16string_view path);

// The AppID paired with coclass `digit` (0 to 9).
const com::GUID& AppIdOfDigit(int digit);

// Reads a copy's identity from the full path of its program file. Only the last
// two '_' of the whole path count; the digit is the one character after the
// last. std::nullopt when no digit can be found (the program ends with -1).
std::optional<ProgramCopy> ParseProgramCopy(std::u16string_view module_path);

}  // namespace pw::hal::service
