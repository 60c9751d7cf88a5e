// Trace lines of the engine records.
#include "engine/record_trace.h"

#include <cstring>
#include <string>

#include "engine/call_trace.h"
#include "support/util/c_locale.h"

namespace pw::isis::eng {
namespace {

// One traced number with its label. Holding it as int64 lets signed and unsigned 32-bit fields
// alike go into the braced lists without a narrowing error.
struct Field {
  const char* name;
  std::int64_t value;
};

void Numbers(std::uint32_t level, const char* label, std::initializer_list<Field> fields) {
  // Writes one line per field, in list order, at the given level and label.
  for (const Field& f : fields) TraceNumber(level, label, 1, f.name, static_cast<std::int32_t>(f.value));
}

template <std::size_t N>
std::string Bounded(const char (&text)[N]) {
  return std::string(text, strnlen(text, N));
}

void Hex(const char* name, std::uint32_t value) {
  // Fixed width with leading zeros: 0x100 prints as "0x00000100", so bit masks line up in the log.
  TraceText(3, kFieldLabel, 1, name, support::FormatStringC("0x%08X", value).c_str());
}

}  // namespace

void TraceAbilityFields(const pw5150::ScannerAbilityEx& a) {
  // Text fields come first, then the four masks in hex (SwitchStrip and TuneScanLength test bits
  // of DriverFunctionSupport2), then sizes and limits as numbers, all at level 3.
  TraceText(3, kFieldLabel, 1, "Model", Bounded(a.Model).c_str());
  TraceText(3, kFieldLabel, 1, "FirmwareVersion", Bounded(a.FirmwareVersion).c_str());
  TraceText(3, kFieldLabel, 1, "PortType", Bounded(a.PortType).c_str());
  TraceText(3, kFieldLabel, 1, "PortAddress", Bounded(a.PortAddress).c_str());
  Hex("ScannerCapability", a.ScannerCapability);
  Hex("DriverFunctionSupport", a.DriverFunctionSupport);
  Hex("ScannerCapability2", a.ScannerCapability2);
  Hex("DriverFunctionSupport2", a.DriverFunctionSupport2);
  Numbers(3, kFieldLabel,
          {{"FlatbedMaxWidth", a.FlatbedMaxWidth}, {"FlatbedMaxLength", a.FlatbedMaxLength},
           {"ADFMaxWidth", a.ADFMaxWidth}, {"ADFMaxLength", a.ADFMaxLength}, {"OpticalRes", a.OpticalRes},
           {"MaxGrayXRes", a.MaxGrayXRes}, {"MaxGrayYRes", a.MaxGrayYRes}, {"MaxColorXRes", a.MaxColorXRes},
           {"MaxColorYRes", a.MaxColorYRes}, {"ImageType", a.ImageType}, {"ScanMethod", a.ScanMethod},
           {"ChannelsPerPixel", a.ChannelsPerPixel}, {"BitsPerChannel", a.BitsPerChannel},
           {"HalftoneNum", a.HalftoneNum}, {"ErrorDiffusionNum", a.ErrorDiffusionNum},
           {"LineartPixelBound", a.LineartPixelBound}, {"GrayPixelBound", a.GrayPixelBound},
           {"ColorPixelBound", a.ColorPixelBound}, {"HalftonePixelBound", a.HalftonePixelBound},
           {"ErrorDiffusionPixelBound", a.ErrorDiffusionPixelBound}, {"Gray4bitsPixelBound", a.Gray4bitsPixelBound},
           {"TransparencyMaxWidth", a.TransparencyMaxWidth}, {"TransparencyMaxLength", a.TransparencyMaxLength}});
}

void TraceCvAbilityFields(const CvAbilityRecord& a) {
  // Same layout for the alternative interface's ability record; only ScanMethod is shown in hex.
  Numbers(3, kFieldLabel, {{"Version", a.Version}, {"Size", a.Size}});
  TraceText(3, kFieldLabel, 1, "VendorName", Bounded(a.VendorName).c_str());
  TraceText(3, kFieldLabel, 1, "ModelName", Bounded(a.ModelName).c_str());
  TraceText(3, kFieldLabel, 1, "ProductName", Bounded(a.ProductName).c_str());
  TraceText(3, kFieldLabel, 1, "FirmwareVersion", Bounded(a.FirmwareVersion).c_str());
  TraceText(3, kFieldLabel, 1, "PortName", Bounded(a.PortName).c_str());
  Numbers(3, kFieldLabel,
          {{"BaseRes", a.BaseRes}, {"FlatbedMaxWidth", a.FlatbedMaxWidth}, {"FlatbedMaxLength", a.FlatbedMaxLength},
           {"ADFMaxWidth", a.ADFMaxWidth}, {"ADFMaxLength", a.ADFMaxLength}, {"LongPageLength", a.LongPageLength},
           {"ImageType", a.ImageType}, {"DeviceType", a.DeviceType}});
  Hex("ScanMethod", a.ScanMethod);
  Numbers(3, kFieldLabel,
          {{"OpticalRes", a.OpticalRes}, {"YCbCrCapability", a.YCbCrCapability},
           {"ScannerCapability0", a.ScannerCapability0}});
}

void TraceNvmFields(const pw5150::NVMData& n) {
  // Logged at level 2. The labels keep the "lNvRam->" names, which differ from the member names:
  // for example, "PadFBCountCount" holds FlatbedScanCount. Search the log by label, not by member.
  Numbers(2, kFieldLabel,
          {{"lNvRam->PadCount", n.PadScanCount}, {"lNvRam->ADFSingleCount", n.ADFSingleModeScanCount},
           {"lNvRam->ADFDuplexCount", n.ADFDuplexModeScanCount}, {"lNvRam->PadFBCountCount", n.FlatbedScanCount},
           {"lNvRam->FBLeadingEdge", n.LeadingEdgeFletbed}, {"lNvRam->FBSideEdge", n.SideEdgeFletbed},
           {"lNvRam->ADFFrontLeadingEdge", n.LeadingEgdeADFFrontPage},
           {"lNvRam->ADFFrontSideEdge", n.SideEdgeADFFrontPage},
           {"lNvRam->ADFRearLeadingEdge", n.LeadingEdgeADFRearPage},
           {"lNvRam->ADFRearSideEdge", n.SideEdgeADFRearPage}, {"lNvRam->BornMonth", n.BornMonth},
           {"lNvRam->BornDay", n.BornDay}, {"lNvRam->BornYear", n.BornYear},
           {"lNvRam->FirstScanMonth", n.FirstScanMonth}, {"lNvRam->FirstScanDay", n.FirstScanDay},
           {"lNvRam->FirstScanYear", n.FirstScanYear}, {"lNvRam->VMag", n.VerticalMagnification},
           {"lNvRam->HMag", n.HorizontalMagnification}, {"lNvRam->CCDType", n.CCDType},
           {"lNvRam->ScanSpeed", n.ScanSpeed}, {"lNvRam->PowerSaving", n.PowerSavingTime}});
}

void TraceScanParameterFields(const pw5150::ScanParameter& p) {
  // Logged at level 1. Labels differ from members in places: "ReadStatus" shows
  // IntelligentMultiFeedStyle and "byTotalpages" shows byPagesThisJob.
  Numbers(1, kParameterLabel,
          {{"param->Left", p.Left}, {"param->Top", p.Top}, {"param->Width", p.Width},
           {"param->HiWordLength", p.HiWordLength}, {"param->Length", p.Length}, {"param->PixelNum", p.PixelNum},
           {"param->HiWordLineNum", p.HiWordLineNum}, {"param->LineNum", p.LineNum},
           {"param->ScanMode", p.ScanMode}, {"param->ScanMethod", p.ScanMethod},
           {"param->BitsPerPixel", p.BitPerPixel}, {"param->ScanSpeed", p.ScanSpeed},
           {"param->Brightness", p.Brightness}, {"param->Contrast", p.Contrast}, {"param->Highlight", p.Highlight},
           {"param->Shadow", p.Shadow}, {"param->HTPatternNo", p.HTPatternNo},
           {"param->ColorFilter", p.ColorFilter}, {"param->Invert", p.Invert},
           {"param->ReadStatus", p.IntelligentMultiFeedStyle}, {"param->ExtScanParam", p.ExtScanParam},
           {"param->RExposure", p.RExposure}, {"param->GExposure", p.GExposure}, {"param->BExposure", p.BExposure},
           {"param->XRes", p.XRes}, {"param->YRes", p.YRes}, {"param->EnableBatchScan", p.EnableBatchScan},
           {"param->byTotalpages", p.byPagesThisJob}});
}

void TraceDeviceParameterFields(const DeviceParameter& p) {
  // Written at level 2 under the gamma label, the same label the gamma table rows use.
  Numbers(2, kGammaLabel,
          {{"Version", p.Version}, {"Size", p.Size}, {"BaseRes", p.BaseRes}, {"Left", p.Left}, {"Top", p.Top},
           {"Width", p.Width}, {"Length", p.Length}, {"XRes", p.XRes}, {"YRes", p.YRes},
           {"PixelNum", p.PixelNum}, {"LineNum", p.LineNum}, {"BytesPerLine", p.BytesPerLine},
           {"ScanMode", p.ScanMode}, {"ScanMethod", p.ScanMethod}, {"BitsPerPixel", p.BitsPerPixel},
           {"SpeedMode", p.SpeedMode}, {"ColorFilter", p.ColorFilter}, {"Invert", p.Invert},
           {"CtrlMode", p.CtrlMode}, {"JobPages", p.JobPages}, {"DetectFeedLength", p.DetectFeedLength}});
}

void TraceGammaTable(const std::uint8_t* t) {
  // Sixteen rows of sixteen values cover 256 bytes, so t must point at a table of at least 256
  // entries. Each value is padded to three columns so the rows line up.
  for (int row = 0; row < 16; ++row) {
    const std::uint8_t* v = t + 16 * row;
    const std::string line = support::FormatStringC(
        "%3d %3d %3d %3d %3d %3d %3d %3d %3d %3d %3d %3d %3d %3d %3d %3d", v[0], v[1], v[2], v[3], v[4], v[5], v[6],
        v[7], v[8], v[9], v[10], v[11], v[12], v[13], v[14], v[15]);
    TraceText(2, kGammaLabel, 1, "Gamma table", line.c_str());
  }
}

void TracePassThroughFields(const pw5150::PassThroughCommand& c) {
  TraceNumber(2, kFieldLabel, 1, "lpCmdData->CDBLen", c.CDBLen);
  // Nine CDB bytes are printed in decimal whatever CDBLen says.
  const std::uint8_t* b = c.CDBByte;
  TraceText(2, kFieldLabel, 1, "lpCmdData->CDBByte",
            support::FormatStringC("%d  %d  %d  %d  %d  %d  %d  %d  %d", b[0], b[1], b[2], b[3], b[4], b[5], b[6],
                                   b[7], b[8])
                .c_str());
  Numbers(2, kFieldLabel,
          {{"lpCmdData->CDBCmd", c.CDBCmd}, {"lpCmdData->SenLen", c.SenLen}, {"lpCmdData->ParamLen", c.ParamLen}});
  // Bounded stops cBuffer at its first zero byte or at the array's end.
  TraceText(2, kFieldLabel, 1, "lpCmdData->cBuffer", Bounded(c.cBuffer).c_str());
}

}  // namespace pw::isis::eng
