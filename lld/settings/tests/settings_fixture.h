// Shared set-up of the settings model tests: a model initialised as the device object does it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lld/settings/scanner_settings_cv_oem.h"

namespace pw::lld::testing {

std::u16string U(const std::string& utf8);
std::string N(std::u16string_view utf16);

// A scanner as the simulated one reports itself.
pw5150::ScannerAbilityEx TestAbility();
pw5150::NVMData TestNvm();

// The model as the device object leaves it after opening the scanner.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Init with the given records.
  bool InitModel(const pw5150::ScannerAbilityEx& ability, const pw5150::NVMData& nvm);

  // The held document, the current document and the NVRAM copy, for
  // before-and-after comparisons.
  struct Snapshot {
    std::string supported;
    std::string current;
    std::string nvm;
    bool operator==(const Snapshot&) const = default;
  };
  Snapshot Take();
  // The held settings document itself, for faults a client cannot cause.
  SettingsStore& Held();

  std::unique_ptr<CScannerSettings_CV_OEM> model_;
};

// A store holding the text; the test fails when it does not parse.
std::unique_ptr<SettingsStore> Parse(std::u16string_view xml);
// The text at an absolute XPath, or "<none>".
std::string TextAt(SettingsStore& store, const std::string& xpath);
bool Exists(SettingsStore& store, const std::string& xpath);

// One change to a settings document: an attribute set or removed (value null),
// or the element's text when no attribute is named.
struct Edit {
  const char* path;
  const char16_t* attribute;
  const char16_t* value;
};
// The document with the changes made; the test fails when a path finds nothing.
std::u16string Edited(std::u16string_view xml, const std::vector<Edit>& edits);

}  // namespace pw::lld::testing
