// What the driver's tests share: an engine library in the system folder, the INI files, the trace settings, and a host for the driver of this process.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "fake_engine/fake_engine_control.h"
#include "isishost/batch_scan.h"
#include "isishost/isis_host.h"
#include "platform/dylib/library.h"

namespace pw::isis::testing {

// The system folder's libPW5150.so as a link to `library`.
void InstallEngine(const std::filesystem::path& library);
// The driver folder below the Windows folder (advui.ini, erstring.ini).
std::filesystem::path DriverFolder();
void WriteFile(const std::filesystem::path& path, const std::string& text);
std::string ReadFile(const std::filesystem::path& path);
// DEBUGLEVEL and SAVEPATH (the Logs area's "isis" folder); returns the trace file's path.
std::filesystem::path EnableTrace(std::uint32_t level);
// The folder of the host's default-driver library first in the search folders.
void FindDefaultDriver();

// A test with a fresh driver record, in the root of its own that every case
// has: what one test stored or left behind never meets the next, however the
// tests of the binary are run.
class FreshStateTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

// A test of the driver in this process, on a fake engine library.
class DriverTest : public FreshStateTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Loads the fake library (before the driver binds it) and links it as the engine.
  FakeEngineControl& UseFakeEngine(const char* library);
  FakeEngineControl& fake() { return *fake_; }
  // Two grey pages of 320 x 320 pixels from the source of `scan_type` (a fake's
  // feeder never runs empty, so the batch stops at two).
  BatchResult ScanTwoPages(std::int32_t scan_type);
  // The tags of a page one inch square at 300 dpi with 8 bits per sample from the source of `scan_type`.
  void InchPageTags(std::int32_t scan_type, std::int32_t samples = 1);
  // A new host whose string fetch answers from `strings` instead of the driver's table.
  void UseHostStrings(IsisHost::StringSource strings);
  IsisHost& host() { return *host_; }

  // (code << 16) | the host's source id.
  std::int32_t Error(std::int32_t code) const;

  std::unique_ptr<IsisHost> host_;
  dylib::Library fake_library_;
  FakeEngineControl* fake_ = nullptr;
};

// A model whose name the driver accepts, with a flatbed and a duplex feeder.
pw5150::ScannerAbilityEx SampleAbility();

}  // namespace pw::isis::testing
