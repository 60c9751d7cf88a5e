// The PW5150's capabilities and its tone curves for one-channel scans.
#include "model/pw5150_model.h"

#include <optional>

#include "model/tone_curve.h"

namespace pw::engine {

namespace {

// The curves that brighten drop-out scans, by scan mode and colour filter.
struct ToneCurveRow {
  std::uint8_t first_mode, last_mode;
  std::uint8_t color_filter;
  ToneCurve curve;
};

constexpr ToneCurveRow kToneCurves[] = {
    {0, 1, 2, {1.0, 10, 100}},
    {0, 1, 3, {1.0, 10, 100}},
    {2, 2, 1, {1.0, 35, 195}},
    {2, 2, 2, {1.1, 35, 60}},
    {2, 2, 3, {1.0, 20, 60}},
};

std::optional<ToneCurve> CurveFor(const ScanParameter& p) {
  for (const ToneCurveRow& row : kToneCurves) {
    if (p.ScanMode >= row.first_mode && p.ScanMode <= row.last_mode && p.ColorFilter == row.color_filter) {
      return row.curve;
    }
  }
  return std::nullopt;
}

}  // namespace

CPW5150::CPW5150() : CScannerFamily({9, 10, 11, 13, 17, 20, 30, 31, 36, 37, 38, 40, 61, 0}) {}

void CPW5150::AdjustToneTable(ToneTable& table, std::uint32_t, const ScanParameter& p) const {
  const std::optional<ToneCurve> curve = CurveFor(p);
  if (!curve) return;
  const ToneTable original = table;
  for (std::uint32_t i = 0; i < table.size(); ++i) table[i] = original[ToneCurveIndex(*curve, i)];
}

std::unique_ptr<CScanner> CreatePW5150Model() { return std::make_unique<CPW5150>(); }

}  // namespace pw::engine
