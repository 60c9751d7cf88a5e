// Message 259: settings, engine binding and first contact, and the lists the host shows.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "devices/device_list.h"
#include "driver/default_settings.h"
#include "driver/driver_messages.h"
#include "driver/pixmain.h"
#include "engine/engine_binding.h"
#include "engine/engine_calls.h"
#include "host/host_calls.h"
#include "host/own_strings.h"
#include "isishost/messages.h"
#include "settings/ini_files.h"
#include "settings/trace_file.h"
#include "settings/twain_values.h"
#include "state/driver_state.h"
#include "state/scan_sources.h"
#include "support/util/search_path.h"
#include "tags/tag_messages.h"

namespace pw::isis {
namespace {

// Constraint ids in the order the lists are attached. Each AttachConstraint names a list's own id
// and the next one.
constexpr std::uint32_t kLabelsConstraint = 1;
constexpr std::uint32_t kDevicesConstraint = 2;
constexpr std::uint32_t kPapersConstraint = 3;

// The error_code overload returns false instead of throwing when a path cannot be read.
bool SameFolder(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code error;
  return std::filesystem::equivalent(a, b, error);
}

void WriteText(const char* name, const std::string& text) {
  // The length includes the terminating null.
  WriteTwainValue(name, text.c_str(), kValueText, static_cast<std::uint32_t>(text.size() + 1));
}

// Steps 1-3: trace level and folder, the INI paths.
void ReadSettings() {
  DriverState& state = State();
  state.StackSeen = 0;
  RefreshTraceLevel();
  if (state.TraceLevel != 0) {
    const std::string savepath = ReadTwainText("SAVEPATH", 144);
    std::error_code ignored;
    // The save folder is created only when tracing is on. A failure is ignored.
    if (!savepath.empty()) std::filesystem::create_directories(savepath, ignored);
  }
  TraceLine(1, "  ", 1, MessageLogName(kMsgLoaded));
  // The driver's own table names its folder, whatever string the host holds.
  std::string folder = OwnString(4750, "\\VEVEVEZ\\SCANDRV\\PW5150\\PW5150.dll");
  // Drops the last "\" and everything after it, so "\A\B\x.dll" becomes "\A\B". Without any
  // backslash the result is empty.
  folder = folder.substr(0, folder.find_last_of('\\') == std::string::npos ? 0 : folder.find_last_of('\\'));
  const std::filesystem::path windows = support::WindowsFolder();
  std::filesystem::path advui = BelowFolder(windows, folder) / "advui.ini";
  std::error_code error;
  // When advui.ini is missing it goes one level up, from "\A\B" to "\A". erstring.ini is then
  // taken from that same folder, whether or not advui.ini exists there.
  if (!std::filesystem::exists(advui, error)) {
    folder = folder.substr(0, folder.find_last_of('\\') == std::string::npos ? 0 : folder.find_last_of('\\'));
    advui = BelowFolder(windows, folder) / "advui.ini";
  }
  state.Settings.AdvUiPath = advui.string();
  // Writing the paths as TWAIN values lets the dialogs read them back, such as ISISDS in
  // wait_dialog.cpp.
  WriteText("ISISUI", state.Settings.AdvUiPath);
  state.Settings.ErrStringPath = (BelowFolder(windows, folder) / "erstring.ini").string();
  WriteText("ISISDS", state.Settings.ErrStringPath);
}

// Step 6: the engine and the scanner.
void FirstContact(HostRecord* host) {
  DriverState& state = State();
  // Each failed step returns early. If the engine cannot be loaded, ScannerFound keeps its earlier
  // value; after that it is 0 until the last step succeeds.
  if (LoadDrvDll(host) == 0) return;
  state.ScannerFound = 0;
  if (eng::InitializeDriver() == 0) return;
  state.JobOpen = 0;
  state.JobDone = 0;
  if (eng::InitializeScanner() == 0) return;
  state.CvAbility = CvAbilityRecord{};
  // Defaults are set before the engine reports, so the scanner's own values replace the open
  // 0xFFFE maxima.
  SetDefaultSettings(state.Settings, state.Ability);
  state.Settings.PageCounter = 0;
  eng::GetScannerAbilityEx(&state.Ability);
  state.ScannerFound = 1;
}

// Step 7: simulation, only on the test switch.
void DecideSimulation() {
  DriverState& state = State();
  if (state.ScannerFound != 0) {
    state.Simulate = 0;
    // A found scanner clears the simulation name; the size of 1 counts only the terminator.
    WriteSimulateName("", 1);
    return;
  }
  const std::string device = FetchStringOr(150);
  const char* wanted = std::getenv(kSimulateSwitch);
  // A stored Simulate value alone never starts simulation: pages of zeros
  // would be reported as scanned.
  state.Simulate = wanted != nullptr && *wanted != '\0' && std::string(wanted) != "0" ? 1 : 0;
  if (state.Simulate == 0) return;
  WriteSimulateName(device.c_str(), static_cast<std::uint32_t>(device.size() + 1));
  // Simulation resets the settings and asks for the ability record just as a found scanner does.
  SetDefaultSettings(state.Settings, state.Ability);
  state.Settings.PageCounter = 0;
  eng::GetScannerAbilityEx(&state.Ability);
}

void FixMaxima(std::uint16_t& width, std::uint16_t& length) {
  // When either value is zero both are replaced, even if the other was nonzero.
  if (width == 0 || length == 0) {
    width = 2550;
    length = 3508;
  }
}

// Steps 10-11: labels and devices.
void BuildDeviceLists(HostRecord* host) {
  DriverState& state = State();
  // The label list always has two entries.
  BeginConstraint(kConstraintList, 2, kTypeText);
  AttachConstraint(1536, kLabelsConstraint, kDevicesConstraint);
  SetTextEntry(kLabelsConstraint, 0, AdvUiString("DEFAULTDEVICE", "Default device:", 144));
  SetTextEntry(kLabelsConstraint, 1, AdvUiString("DEFAULTSIZE", "Default Paper Size:", 144));

  std::uint32_t count = 0, listed = 0;
  // The counting pass only sizes the list; `listed` stays 0 for the listing pass.
  ListStiDevices(1, host, kDevicesConstraint, count, listed);
  state.DeviceCount = count;
  // At least one slot, so with no device the list still holds the filler.
  const std::uint32_t entries = std::max<std::uint32_t>(count, 1);
  BeginConstraint(kConstraintList, static_cast<std::uint16_t>(entries), kTypeText);
  AttachConstraint(1537, kDevicesConstraint, kPapersConstraint);
  std::uint32_t index = 0;
  // Duplicate devices are skipped, so `index` can end below `entries`.
  ListStiDevices(0, host, kDevicesConstraint, index, listed);
  const std::string filler =
      state.Simulate != 0 ? FetchStringOr(150) + " on None" : std::string("No Device Found");
  // Fills every slot that is still empty. With 3 matches and one duplicate, index ends at 2 and
  // slot 2 gets the filler. With no match, slot 0 gets it.
  for (; index < entries; ++index) SetTextEntry(kDevicesConstraint, static_cast<std::uint16_t>(index), filler);
}

// Step 12: row 11 and the enabled rows.
void EnablePapers(std::uint32_t rows) {
  DriverState& state = State();
  const pw5150::ScannerAbilityEx& a = state.Ability;
  // PaperIndex is set to the last row read.
  state.PaperIndex = static_cast<std::int32_t>(rows) - 1;
  PaperRow& maximum = state.Papers[kMaximumPaperRow];
  // With both sources the maximum takes the larger value of each dimension: flatbed 2550×3508 and
  // feeder 2400×4200 give 2550×4200.
  const ScanSources sources = SourcesOf(a.ScanMethod);
  if (sources.Flatbed) {
    if (sources.Feeder) {
      maximum.Width = std::max(a.FlatbedMaxWidth, a.ADFMaxWidth);
      maximum.Length = std::max(a.FlatbedMaxLength, a.ADFMaxLength);
    } else {
      maximum.Width = a.FlatbedMaxWidth;
      maximum.Length = a.FlatbedMaxLength;
    }
  } else {
    maximum.Width = a.ADFMaxWidth;
    maximum.Length = a.ADFMaxLength;
  }
  state.PaperCount = 0;
  for (std::uint32_t i = 0; i < rows; ++i) {
    PaperRow& row = state.Papers[i];
    // A row is enabled only when it has a name and fits within the maximum in both dimensions.
    // PaperCount counts the enabled rows.
    row.Enabled = row.Width <= maximum.Width && row.Length <= maximum.Length && !row.Name.empty() ? 1 : 0;
    state.PaperCount += row.Enabled;
  }
}

}  // namespace

std::int32_t DriverLoaded(HostRecord* host) {
  DriverState& state = State();
  ReadSettings();
  TraceText(1, "  ", 1, "PXN Version", FetchStringOr(128).c_str());
  std::error_code error;
  const std::filesystem::path current = std::filesystem::current_path(error);
  TraceText(2, "  ", 1, "Current Directory", current.c_str());
  if (SameFolder(current, support::SystemFolder())) {
    state.SystemDirCaller = 1;
    TraceLine(2, "  ", 1, "Sheafdock Scan");
  }
  WriteText("TESTNTFS", "OK");
  // FirstContact must run first, because DecideSimulation depends on the ScannerFound it sets.
  FirstContact(host);
  DecideSimulation();

  // Step 8: language and paper names.
  state.Settings.LanguageSection = IniString(state.Settings.ErrStringPath, "LANGUAGE", "LANGUAGE", "English", 32);
  // PAPERSIZE gives the number of rows, bounded by ClampPaperCount, and the names come from
  // PAPERSIZE0 up to PAPERSIZE<rows-1>.
  std::uint32_t rows = ClampPaperCount(AdvUiInt("PAPERSIZE", 10));
  for (std::uint32_t i = 0; i < rows; ++i) {
    state.Papers[i].Name = AdvUiString("PAPERSIZE" + std::to_string(i), "", kPaperNameSize);
  }
  // Step 9.
  FixMaxima(state.Ability.FlatbedMaxWidth, state.Ability.FlatbedMaxLength);
  FixMaxima(state.Ability.ADFMaxWidth, state.Ability.ADFMaxLength);
  FixMaxima(state.CvAbility.FlatbedMaxWidth, state.CvAbility.FlatbedMaxLength);
  FixMaxima(state.CvAbility.ADFMaxWidth, state.CvAbility.ADFMaxLength);

  BuildDeviceLists(host);
  rows = ClampPaperCount(AdvUiInt("PAPERSIZE", 10));
  EnablePapers(rows);

  // Step 13.
  state.AutoSwitch = AdvUiInt("AutoSwitch", 0);
  state.ToneTableMode = AdvUiInt("LumGamma", 0);
  state.Enable2ndLength = AdvUiDataInt("Enable2ndLength", 1);

  // Steps 14-15: the default paper size and its list.
  RegisterTag(1538, kTypeText);
  std::filesystem::path setscan;
  // A result of 1 means the per-user file, whose key carries a trailing colon.
  const bool per_user = LocateSetscanIni(setscan) == 1;
  const std::string section = FetchStringOr(129);
  std::string name = IniString(setscan, section, per_user ? "Default Paper Size:" : "Default Paper Size", "", 144);
  state.ShiftX = static_cast<std::int32_t>(IniInt(setscan, section, "xShift", 0));
  state.ShiftY = static_cast<std::int32_t>(IniInt(setscan, section, "yShift", 0));
  // The stored name is kept only when it matches an enabled row; otherwise the maximum row's name
  // is used.
  const bool offered = std::any_of(state.Papers.begin(), state.Papers.begin() + rows,
                                   [&](const PaperRow& row) { return row.Enabled != 0 && row.Name == name; });
  if (name.empty() || !offered) name = state.Papers[kMaximumPaperRow].Name;
  SetText(1538, name);
  // Sized to PaperCount, and the loop below writes only the enabled rows, so exactly that many
  // entries are filled.
  BeginConstraint(kConstraintList, static_cast<std::uint16_t>(state.PaperCount), kTypeText);
  AttachConstraint(1538, kPapersConstraint, kPapersConstraint + 1);
  std::uint16_t entry = 0;
  for (std::uint32_t i = 0; i < rows; ++i) {
    if (state.Papers[i].Enabled != 0) SetTextEntry(kPapersConstraint, entry++, state.Papers[i].Name);
  }
  return 0;
}

}  // namespace pw::isis
