// Settings model: SetCurrent of a whole echoed document, conversion included (goal: well under 50 ms).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "lld/settings/scanner_settings_cv_oem.h"

namespace {

using pw::lld::CScannerSettings_CV_OEM;

// A private $PW5150_ROOT for the run, so the registry look-up touches no system folder.
class TemporaryRoot {
 public:
  TemporaryRoot() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pw5150-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) {
      root_ = pattern;
      setenv("PW5150_ROOT", root_.c_str(), 1);
    }
  }
  ~TemporaryRoot() {
    std::error_code ignored;
    if (!root_.empty()) std::filesystem::remove_all(root_, ignored);
  }

 private:
  std::string root_;
};

bool InitModel(CScannerSettings_CV_OEM& model) {
  pw5150::ScannerAbilityEx ability{};
  std::memcpy(ability.FirmwareVersion, "1.07", 4);
  ability.OpticalRes = 600;
  ability.FlatbedMaxLength = 3532;
  ability.HalftoneNum = 3;
  ability.LineartPixelBound = ability.HalftonePixelBound = ability.ColorPixelBound = 8;
  ability.ErrorDiffusionPixelBound = 16;
  ability.GrayPixelBound = 4;
  pw5150::NVMData nvm{};
  std::memcpy(nvm.SN, "PW5150BENCH01", 13);
  nvm.PowerSavingTime = 15;
  model.m_strScannerModel = u"PW5150";
  return model.Init(ability, nvm, pw::lld::NetworkBlock{}, u"1, 0, 0, 0", u"1, 0, 0, 0");
}

// The client sends back the whole supported document, every item and value.
void SetCurrentSupportedEcho(benchmark::State& state) {
  TemporaryRoot root;
  CScannerSettings_CV_OEM model;
  if (!InitModel(model)) {
    state.SkipWithError("Init failed");
    return;
  }
  const pw::com::Bstr echo = model.GetSupported();
  for (auto _ : state) {
    if (model.SetCurrent(echo.Get()) != 0) state.SkipWithError("SetCurrent refused the echo");
  }
}
BENCHMARK(SetCurrentSupportedEcho)->Unit(benchmark::kMillisecond);

// The usual case: the client edits and sends back the current document.
void SetCurrentCurrentEcho(benchmark::State& state) {
  TemporaryRoot root;
  CScannerSettings_CV_OEM model;
  if (!InitModel(model)) {
    state.SkipWithError("Init failed");
    return;
  }
  const pw::com::Bstr echo = model.GetCurrent();
  for (auto _ : state) {
    if (model.SetCurrent(echo.Get()) != 0) state.SkipWithError("SetCurrent refused the echo");
  }
}
BENCHMARK(SetCurrentCurrentEcho)->Unit(benchmark::kMillisecond);

}  // namespace
