// SettingsValidation: the passes that check a new settings document against the held one.
#pragma once

#include <cstdint>
#include <string>

#include "lld/settings/scanner_settings_base.h"

namespace pw::lld {

// A refusal ends validation with its code; the held documents stay untouched.
struct SettingsRefusal {
  std::uint32_t code;
};

// Works on S (a copy of the held settings document, edited) and N (the new
// document, read only). Each pass visits every element of one kind in N and
// the element of S at the same path; a pass throws SettingsRefusal to refuse.
class SettingsValidation {
 public:
  SettingsValidation(CKELScannerSettingsBase& owner, SettingsStore& s, SettingsStore& n)
      : owner_(owner), s_(s), n_(n) {}

  void Enumerations();
  void Lists();
  void Ranges();
  void Frames();
  void GammaTables();
  void Matrices();
  void PrinterEscStrings();
  void StreamRequestOptions();
  // Reads the power timers S ends with; -1 when S has no such value.
  void Timeouts(int& sleep, int& off);
  void EjectDirection();

  std::uint32_t Result() const { return result_; }

 private:
  // Runs `visit` for every element of N that `xpath` selects whose path S
  // knows, with N on the element and S on its counterpart.
  template <typename Visit>
  void ForEach(const char16_t* xpath, Visit&& visit);
  [[noreturn]] void Refuse(std::uint32_t code, const char* format, const std::u16string& what);
  void Adjusted() { result_ = 0x800C; }

  void Range(const std::u16string& path);
  void Frame(const std::u16string& path);

  CKELScannerSettingsBase& owner_;
  SettingsStore& s_;
  SettingsStore& n_;
  std::uint32_t result_ = 0;
};

}  // namespace pw::lld
