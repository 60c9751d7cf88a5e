// Which of the ten service identities (coclass and AppID pairs) a scanner's program copy takes.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace pw::devinstall {

inline constexpr std::size_t kServiceDigits = 10;

// Who holds each digit besides the copies of one instance. A digit is held by
// another scanner when that scanner's device key names the digit's coclass as
// its HAL_CLSID (its clients create that class), when a program copy of
// another installed scanner with that digit lies in the program folder, or
// when the digit's coclass is registered for a copy of another instance whose
// program is there.
struct DigitHolders {
  // For each digit: empty when free, else the holder in words, e.g.
  // "PW5150HS_0000_0, the copy of the scanner SIM0001 (instance 0000)".
  std::array<std::string, kServiceDigits> other;
  // The digit the instance's own device key names, when one does.
  std::optional<std::size_t> own;
};

DigitHolders HoldersOfDigits(const std::string& instance);

// The program copy a digit's coclass is registered for (its LocalServer32).
struct RegisteredCopy {
  std::string program;   // the path the class starts
  std::string name;      // its file name, e.g. PW5150HS_0000_0
  std::string instance;  // the device instance it serves; empty when its name gives none
  bool exists = false;   // whether the program is there
};
std::optional<RegisteredCopy> RegisteredCopyOf(std::size_t digit);

// The digit a copy of `instance` takes: the one its device key names when no
// other scanner holds it, else the instance's last digit or the next digit no
// other scanner holds. Among those, a digit `busy` names is passed over while a
// free one is not busy. Nullopt when every digit is held by other scanners.
std::optional<std::size_t> ChooseDigit(const DigitHolders& holders, const std::string& instance,
                                       const std::function<bool(std::size_t)>& busy = {});

}  // namespace pw::devinstall
