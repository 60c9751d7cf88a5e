// The field-by-field log of a ScanParameter.
#include "job/scan_parameter_log.h"

#include "debug_log/debug_log.h"

namespace pw::engine {

namespace {

// All lines go to level 1, the level the job exports also log at.
constexpr std::uint32_t kLevel = 1;

// Each value is converted to int for %i, so it prints as a signed decimal.
void Field(const char* side, const char* name, int value) {
  LogMessage(kLevel, "%s.ScanParameter.%s = %i", side, name, value);
}

}  // namespace

// The AP record is logged when the application hands it in, and the IO record after the model has
// adjusted it.
void LogScanParameter(const char* side, const ScanParameter& p) {
  Field(side, "Left", p.Left);
  Field(side, "Top", p.Top);
  Field(side, "Width", p.Width);
  Field(side, "Length", p.Length);
  Field(side, "PixelNum", p.PixelNum);
  Field(side, "LineNum", p.LineNum);
  Field(side, "ScanMode", p.ScanMode);
  Field(side, "ScanMethod", p.ScanMethod);
  Field(side, "BitPerPixel", p.BitPerPixel);
  Field(side, "ScanSpeed", p.ScanSpeed);
  Field(side, "Contrast", p.Contrast);
  Field(side, "Brightness", p.Brightness);
  Field(side, "HTPatternNo", p.HTPatternNo);
  Field(side, "Highlight", p.Highlight);
  Field(side, "Shadow", p.Shadow);
  Field(side, "ColorFilter", p.ColorFilter);
  Field(side, "Invert", p.Invert);
  Field(side, "IntelligentMultiFeedStyle", p.IntelligentMultiFeedStyle);
  // The two flag words print in hex so that single bits can be read.
  LogMessage(kLevel, "%s.ScanParameter.ExtScanParam = 0x%X", side, static_cast<unsigned>(p.ExtScanParam));
  Field(side, "RExposure", p.RExposure);
  Field(side, "GExposure", p.GExposure);
  Field(side, "BExposure", p.BExposure);
  Field(side, "XRes", p.XRes);
  Field(side, "YRes", p.YRes);
  Field(side, "RGain", p.RGain);
  Field(side, "GGain", p.GGain);
  Field(side, "BGain", p.BGain);
  Field(side, "lensPosition", p.lensPosition);
  Field(side, "byBackgroundLines", p.byBackgroundLines);
  Field(side, "byPagesThisJob", p.byPagesThisJob);
  Field(side, "EnableBatchScan", p.EnableBatchScan);
  Field(side, "wPaperLength", p.wPaperLength);
  Field(side, "ExtIndex", p.ExtIndex);
  Field(side, "ExtSize", p.ExtSize);
  Field(side, "MaxPaperScan", p.byPagesThisJob);
  Field(side, "UltraSonicIntension", p.UltraSonicIntension);
  Field(side, "CompressionArgument", p.CompressionArgument);
  Field(side, "HiWordLength", p.HiWordLength);
  Field(side, "HiWordLineNum", p.HiWordLineNum);
  // The 0 flag without a width pads nothing, so this prints like %X.
  LogMessage(kLevel, "%s.ScanParameter.ExtScanParam2 = 0x%0X", side, static_cast<unsigned>(p.ExtScanParam2));
}

}  // namespace pw::engine
