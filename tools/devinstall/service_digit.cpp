// Choosing a program copy's service identity so that no two scanners share one.
#include "service_digit.h"

#include <cctype>
#include <filesystem>
#include <map>
#include <string_view>
#include <system_error>

#include "hal/coclasses.h"
#include "hal_copy.h"
#include "platform/registry/registry.h"
#include "platform/stillimage/class_key.h"
#include "platform/stillimage/device_enumerator.h"
#include "platform/text.h"
#include "platform/win_error.h"
#include "program_copy.h"

namespace pw::devinstall {

namespace fs = std::filesystem;

namespace {

// Maps a HAL_CLSID text to its index in hal::kScannerCoclasses, which is the service digit. A GUID
// that does not parse, or is not in the table, gives nullopt; the `clsid &&` in the loop condition
// ends the loop at once when parsing failed.
std::optional<std::size_t> DigitOfClass(const std::string& text) {
  const std::optional<com::CLSID> clsid = com::ParseGuid(std::string_view(text));
  for (std::size_t digit = 0; clsid && digit < hal::kScannerCoclasses.size(); ++digit) {
    if (hal::kScannerCoclasses[digit] == *clsid) return digit;
  }
  return std::nullopt;
}

// E.g. instance "0003" and digit 2 give "PW5150HS_0003_2", the exact form ReadCopyName parses
// back.
std::string CopyName(const std::string& instance, std::size_t digit) {
  return "PW5150HS_" + instance + "_" + std::to_string(digit);
}

// The instance and digit of a copy's file name, PW5150HS_<instance>_<digit>.
std::optional<std::pair<std::string, std::size_t>> ReadCopyName(const std::string& name) {
  constexpr std::string_view prefix = "PW5150HS_";
  // Only names of exactly prefix + 6 characters pass: four instance characters, '_' at index 13
  // and a decimal digit at index 14. For "PW5150HS_0003_2" (15 characters) that is "0003" and 2.
  // The four instance characters are taken as they stand.
  if (name.size() != prefix.size() + 6 || !name.starts_with(prefix) || name[prefix.size() + 4] != '_' ||
      !std::isdigit(static_cast<unsigned char>(name.back()))) {
    return std::nullopt;
  }
  // isdigit was checked, so the digit is 0 to 9 and always indexes DigitHolders::other, which has
  // kServiceDigits (10) entries.
  return std::pair{name.substr(prefix.size(), 4), static_cast<std::size_t>(name.back() - '0')};
}

}  // namespace

// Reads the default value of the digit's coclass LocalServer32 key under HKEY_CLASSES_ROOT. A
// digit past the table, a missing key or a missing value gives nullopt.
std::optional<RegisteredCopy> RegisteredCopyOf(std::size_t digit) {
  registry::Key server;
  std::u16string path;
  if (digit >= hal::kScannerCoclasses.size() ||
      server.Open(registry::HKEY_CLASSES_ROOT,
                  u"CLSID\\" + com::FormatGuidU16(hal::kScannerCoclasses[digit]) + u"\\LocalServer32",
                  registry::KEY_READ) != win::ERROR_SUCCESS ||
      server.GetString(u"", path) != win::ERROR_SUCCESS) {
    return std::nullopt;
  }
  RegisteredCopy copy;
  // A path that does not convert leaves `program` empty, so `exists` below comes out false.
  copy.program = platform::Utf16ToUtf8(path).value_or("");
  copy.name = fs::path(copy.program).filename().string();
  // The instance as the copy itself reads it from its path.
  if (const auto parsed = hal::service::ParseProgramCopy(path)) {
    copy.instance = platform::Utf16ToUtf8(parsed->instance).value_or("");
  }
  std::error_code error;
  // The error_code overload makes a filesystem error count as absent instead of throwing.
  copy.exists = !copy.program.empty() && fs::exists(copy.program, error);
  return copy;
}

// Fills each digit's description from three sources in this order: device keys' HAL_CLSID, copy
// files in the program folder, then registered classes. Because `hold` keeps the first description
// written, an earlier source decides a digit's wording.
DigitHolders HoldersOfDigits(const std::string& instance) {
  DigitHolders holders;
  std::map<std::string, std::string> serials;
  const stillimage::Enumeration installed = stillimage::EnumerateDeviceInterfaces(stillimage::Which::All);
  // Serials by instance serve both the wording and the test of whether an instance is still
  // installed.
  for (const stillimage::DeviceInterface& device : installed.devices) serials[device.instance] = device.address.serial;
  const auto hold = [&](const std::string& holder, std::size_t digit) {
    // Copies of `instance` itself never count as holders, and a digit that is described already
    // keeps its first description.
    if (holder == instance || !holders.other[digit].empty()) return;
    const auto serial = serials.find(holder);
    holders.other[digit] = CopyName(holder, digit) + ", the copy of " +
                           (serial != serials.end() ? "the scanner " + serial->second + " (instance " + holder + ")"
                                                    : "instance " + holder + ", which no installed scanner has");
  };
  for (const stillimage::DeviceInterface& device : installed.devices) {
    registry::Key key;
    std::string text;
    if (key.Open(registry::HKEY_LOCAL_MACHINE, stillimage::InstanceKeyPath(device.instance), registry::KEY_READ) !=
            win::ERROR_SUCCESS ||
        key.GetString("HAL_CLSID", text) != win::ERROR_SUCCESS) {
      continue;
    }
    if (const auto digit = DigitOfClass(text)) {
      // `own` is recorded here only; `hold` ignores this instance anyway.
      if (device.instance == instance) holders.own = digit;
      hold(device.instance, *digit);
    }
  }
  std::error_code error;
  // Iteration stops at the first error, leaving whatever the device keys gave.
  for (fs::directory_iterator it(ProgramFolder(), error), end; !error && it != end; it.increment(error)) {
    // A copy left of a scanner no longer installed holds its digit only while
    // its class is registered (below). The instance's own copy tells nothing of
    // the device: the scanner installed there now may be another.
    if (const auto copy = ReadCopyName(it->path().filename().string()); copy && serials.contains(copy->first)) {
      hold(copy->first, copy->second);
    }
  }
  // A class whose copy was deleted without being unregistered holds nothing.
  for (std::size_t digit = 0; digit < kServiceDigits; ++digit) {
    // A class counts only when its program file exists and its path yields an instance.
    if (const auto copy = RegisteredCopyOf(digit); copy && copy->exists && !copy->instance.empty()) {
      hold(copy->instance, digit);
    }
  }
  return holders;
}

std::optional<std::size_t> ChooseDigit(const DigitHolders& holders, const std::string& instance,
                                       const std::function<bool(std::size_t)>& busy) {
  // An instance that already names a digit no one else holds keeps it, so reinstalling keeps its
  // service identity.
  if (holders.own && holders.other[*holders.own].empty()) return holders.own;
  const std::size_t first =
      instance.empty() || !std::isdigit(static_cast<unsigned char>(instance.back())) ? 0 : instance.back() - '0';
  std::optional<std::size_t> free;
  for (std::size_t step = 0; step < kServiceDigits; ++step) {
    const std::size_t digit = (first + step) % kServiceDigits;
    if (!holders.other[digit].empty()) continue;
    // Without a `busy` function the first unheld digit is taken.
    if (!busy || !busy(digit)) return digit;
    // The first unheld but busy digit is remembered and returned when every unheld digit is busy.
    // The result is nullopt only when all ten are held by others.
    if (!free) free = digit;
  }
  return free;
}

}  // namespace pw::devinstall
