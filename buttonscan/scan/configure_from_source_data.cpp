// CTWAINwrap::ConfigureFromSourceData: the application's saved source data restored, and the source's settings read back.
#include <string>
#include <vector>

#include "configure_steps.h"
#include "platform/memory/global_memory.h"
#include "platform/twain/twain.h"
#include "session_result.h"
#include "twain_session.h"
#include "twain_wrap.h"

namespace pw::qppw5150 {

using namespace twain;

namespace {

constexpr std::int32_t kSavedDataMarker = 0x4477;
constexpr std::int32_t kSavedDataDuplexMarker = 0x4478;
constexpr std::uint16_t kSourceNameCap = 0x8021;
constexpr std::uint16_t kEndorserCap = 0x8062;
constexpr std::uint16_t kReportCap = 0x8050;

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

class SourceDataRun {
 public:
  SourceDataRun(CTWAINwrap& wrap, TwainSession& session, _QPSCANINFO& info) : s_(wrap, session), info_(info) {}

  std::uint32_t Run() {
    // Endorser is cleared first, so it holds a value only when FeederSelection finds a manual feed
    // and reads kEndorserCap.
    info_.Endorser = 0;
    // The marker is kept in a local because Value is cleared next, and the duplex check after
    // feeder selection still needs it.
    const std::int32_t marker = info_.Value;
    if (marker == kSavedDataMarker || marker == kSavedDataDuplexMarker) {
      info_.Value = 0;
      // If either Mirror or Negative is zero, no data is sent and the run goes straight on to the
      // capability settings.
      if (info_.Mirror != 0 && info_.Negative != 0) {
        // Only a live block that holds the length given is handed to the source.
        const auto handle = static_cast<TW_HANDLE>(info_.Mirror);
        const auto length = static_cast<std::uint32_t>(info_.Negative);
        // A negative length, or a block smaller than the length, fails the whole run. For example,
        // Negative 512 with a 256-byte block returns QPHARDWARE_STATUS_FAIL before anything is
        // sent.
        if (info_.Negative < 0 || platform::memory::GlobalSize(handle) < length) return QPHARDWARE_STATUS_FAIL;
        const std::uint32_t sent = s_.session().SetCustomData(length, handle);
        // Any nonzero result from SetCustomData ends the run with its mapped status.
        if (sent != 0) return s_.wrap().StatusFromTwain(sent);
      }
    }
    // AnyFailure ends the run on any nonzero result. The two OnStatus calls after it end the run
    // only when the mapped status is not OK.
    if (StepEnd e = s_.AnyFailure(s_.SetBool(CAP_INDICATORS, false))) return *e;
    if (StepEnd e = s_.OnStatus(s_.Set(ICAP_XFERMECH, TWTY_UINT16, TWSX_MEMORY))) return *e;
    if (StepEnd e = s_.OnStatus(s_.Set(CAP_XFERCOUNT, TWTY_INT16, -1))) return *e;
    // FeederSelection may rewrite ScanHardware, and both the duplex check below and DoubleFeed
    // read it.
    const std::uint32_t feeder = FeederSelection();
    if (feeder != QPHARDWARE_STATUS_OK) return feeder;
    const bool feeder_hardware = info_.ScanHardware == QPSCANHRDW_SHEETFED || info_.ScanHardware == QPSCANHRDW_ADF;
    // Duplex is written only when the source's current value differs from info's Duplex. A failed
    // or mistyped read leaves it untouched, and the set's own result is ignored.
    if (marker == kSavedDataDuplexMarker && feeder_hardware) {
      TwainFix32 duplex;
      std::uint32_t read = 0;
      const bool ok = s_.Read(CAP_DUPLEXENABLED, TWTY_BOOL, &duplex, &read);
      if (read == kResultBummer) return QPHARDWARE_STATUS_FAIL;
      if (ok && (duplex.value != 0) != (info_.Duplex != 0)) s_.SetBool(CAP_DUPLEXENABLED, info_.Duplex != 0);
    }
    // The steps run in this order, and the first status that is not OK ends the run.
    for (auto step : {&SourceDataRun::Duplex, &SourceDataRun::DoubleFeed, &SourceDataRun::Compression,
                      &SourceDataRun::Geometry, &SourceDataRun::Report}) {
      const std::uint32_t status = (this->*step)();
      if (status != QPHARDWARE_STATUS_OK) return status;
    }
    return QPHARDWARE_STATUS_OK;
  }

 private:
  // A read that ends the run only when the source raised an exception.
  bool Read(std::uint16_t cap, std::uint16_t item_type, TwainFix32* value, bool* fatal) {
    std::uint32_t result = 0;
    const bool ok = s_.Read(cap, item_type, value, &result);
    *fatal = result == kResultBummer;
    return ok;
  }

  std::uint32_t FeederSelection() {
    // With neither ADF nor Sheetfed set, there is no feeder to choose and ScanHardware stays as
    // given.
    if (info_.ADF == 0 && info_.Sheetfed == 0) return QPHARDWARE_STATUS_OK;
    bool fatal = false;
    bool sensing = false;
    TwainFix32 value;
    // When a flatbed is also present and automatic medium sensing reads nonzero, the feeder is
    // forced on rather than read.
    if (info_.Flatbed != 0) {
      std::uint16_t type = 0;
      const std::uint32_t read = s_.session().GetCurrent(CAP_AUTOMATICSENSEMEDIUM, &value, &type);
      if (read == kResultBummer) return QPHARDWARE_STATUS_FAIL;
      if (read == 0 && value.value != 0) {
        sensing = true;
        if (s_.SetBool(CAP_FEEDERENABLED, true) == kResultBummer) return QPHARDWARE_STATUS_FAIL;
      }
    }
    if (!sensing) {
      const bool ok = Read(CAP_FEEDERENABLED, TWTY_BOOL, &value, &fatal);
      if (fatal) return QPHARDWARE_STATUS_FAIL;
      // A feeder that reads off, or cannot be read, leaves ScanHardware unchanged and the step
      // succeeds.
      if (!ok || value.value == 0) return QPHARDWARE_STATUS_OK;
    }
    if (std::uint32_t status = LeaveFlatbedSetting(); status != QPHARDWARE_STATUS_OK) return status;
    const bool loaded_read = Read(CAP_FEEDERLOADED, TWTY_BOOL, &value, &fatal);
    if (fatal) return QPHARDWARE_STATUS_FAIL;
    if (!loaded_read) return QPHARDWARE_STATUS_OK;
    // Paper in the feeder selects SHEETFED when info says sheetfed, otherwise ADF.
    if (value.value != 0) {
      info_.ScanHardware = info_.Sheetfed != 0 ? QPSCANHRDW_SHEETFED : QPSCANHRDW_ADF;
      return QPHARDWARE_STATUS_OK;
    }
    // For an empty feeder, autofeed reading off counts as a manual feed, and only then is
    // kEndorserCap read into Endorser.
    bool manual = false;
    if (Read(CAP_AUTOFEED, TWTY_BOOL, &value, &fatal) && value.value == 0) {
      manual = true;
      if (Read(kEndorserCap, TWTY_UINT16, &value, &fatal)) info_.Endorser = value.ToInt32();
    }
    // fatal here may come from either the autofeed read or the endorser read.
    if (fatal) return QPHARDWARE_STATUS_FAIL;
    // With sensing on, an empty feeder without manual feed falls back to FLATBED. A manual feed
    // keeps the hardware as it was.
    if (info_.Flatbed != 0 && sensing) {
      if (!manual) info_.ScanHardware = QPSCANHRDW_FLATBED;
      return QPHARDWARE_STATUS_OK;
    }
    // Without sensing, an empty feeder and no manual feed gives ADF_EMPTY, which Run passes on.
    return manual ? QPHARDWARE_STATUS_OK : QPHARDWARE_STATUS_ADF_EMPTY;
  }

  // A source whose setting in use is a flatbed one moves to the first other
  // setting whose camera is on (the last one tried stays set otherwise).
  std::uint32_t LeaveFlatbedSetting() {
    TwainSession& session = s_.session();
    std::string name;
    std::uint16_t type = 0;
    const std::uint32_t read = session.GetSourceName(&name, &type);
    if (read == kResultBummer) return QPHARDWARE_STATUS_FAIL;
    // A name read that fails, has another type or lacks "Flatbed" leaves the setting alone.
    if (read != 0 || type != TWTY_STR255 || !Contains(name, "Flatbed")) return QPHARDWARE_STATUS_OK;
    std::vector<std::string> names;
    std::int32_t current = -1;
    if (session.GetSourceNames(&names, &current, &type) == kResultBummer) return QPHARDWARE_STATUS_FAIL;
    // Non-flatbed names are set in turn. A SetString result other than kResultBummer is ignored,
    // and the loop goes on.
    for (const std::string& other : names) {
      if (Contains(other, "Flatbed")) continue;
      if (session.SetString(kSourceNameCap, TWTY_STR255, other) == kResultBummer) return QPHARDWARE_STATUS_FAIL;
      TwainFix32 camera;
      bool fatal = false;
      const bool ok = Read(CAP_CAMERAENABLED, TWTY_BOOL, &camera, &fatal);
      if (fatal) return QPHARDWARE_STATUS_FAIL;
      if (ok && camera.value != 0) break;
    }
    return QPHARDWARE_STATUS_OK;
  }

  std::uint32_t Duplex() { return s_.wrap().DuplexReadBack(&info_); }

  std::uint32_t DoubleFeed() {
    // Bits 0x100 and 0x200 of AutoBack and ScanDirection are reset, so only what this step finds
    // is reported.
    info_.AutoBack &= ~0x300;
    info_.ScanDirection = 0;
    if (info_.ScanHardware != QPSCANHRDW_ADF) return QPHARDWARE_STATUS_OK;
    TwainFix32 value;
    bool fatal = false;
    // Detection counts only when the read succeeds as UINT16 and gives TWDF_ULTRASONIC.
    const bool detect = Read(CAP_DOUBLEFEEDDETECTION, TWTY_UINT16, &value, &fatal) && value.value == TWDF_ULTRASONIC;
    if (fatal) return QPHARDWARE_STATUS_FAIL;
    if (!detect) return QPHARDWARE_STATUS_OK;
    info_.AutoBack |= 0x100;
    // Only a response of 1 sets ScanDirection to 1. Other values and failed reads leave it at 0.
    const bool wait = Read(CAP_DOUBLEFEEDDETECTIONRESPONSE, TWTY_UINT16, &value, &fatal) && value.value == 1;
    if (fatal) return QPHARDWARE_STATUS_FAIL;
    if (wait) info_.ScanDirection = 1;
    return QPHARDWARE_STATUS_OK;
  }

  std::uint32_t Compression() {
    TwainSession& session = s_.session();
    // The choice is taken once, from Compression before any bit is cleared below.
    const CompressionChoice choice = ChooseCompression(info_);
    std::string first;
    std::uint16_t type = 0;
    const std::uint32_t read = session.GetSourceName(&first, &type);
    if (read == kResultBummer) return QPHARDWARE_STATUS_FAIL;
    if (read != 0 || type != TWTY_STR255) {
      // Clearing bit 0 turns a low half of 1 into 0, so a later ChooseCompression picks TWCP_NONE.
      info_.Compression &= ~1;
      return QPHARDWARE_STATUS_OK;
    }
    std::vector<std::string> names;
    std::int32_t current = -1;
    if (session.GetSourceNames(&names, &current, &type) == kResultBummer) return QPHARDWARE_STATUS_FAIL;
    bool taken = false;
    // Compression is set on every setting whose name lacks "Mono". The first name read is restored
    // afterwards, and that restore's result is not checked.
    for (const std::string& name : names) {
      if (Contains(name, "Mono")) continue;
      if (session.SetString(kSourceNameCap, TWTY_STR255, name) == kResultBummer) return QPHARDWARE_STATUS_FAIL;
      if (StepEnd e = s_.OnStatus(s_.Set(ICAP_COMPRESSION, TWTY_UINT16, choice.compression))) return *e;
      if (choice.jpeg) {
        if (StepEnd e = s_.JpegSwitch()) return *e;
      }
      taken = true;
    }
    session.SetString(kSourceNameCap, TWTY_STR255, first);
    // If no setting took the compression, JPEG is dropped from info the same way.
    if (!taken) info_.Compression &= ~1;
    return QPHARDWARE_STATUS_OK;
  }

  std::uint32_t Geometry() {
    TwainSession& session = s_.session();
    TwainFix32 value;
    bool fatal = false;
    // The X resolution is copied into both Xresolution and Yresolution.
    if (Read(ICAP_XRESOLUTION, TWTY_FIX32, &value, &fatal)) info_.Xresolution = info_.Yresolution = value.ToInt32();
    if (fatal) return QPHARDWARE_STATUS_FAIL;
    TW_IMAGELAYOUT layout;
    if (session.GetImageLayout(&layout) == kResultBummer) return QPHARDWARE_STATUS_FAIL;
    // A frame edge is treated as 16.16 fixed point times the resolution. For example, an edge of
    // 2.0 is 131072, and at 300 that gives 131072*300/65536 = 600.
    const auto pixels = [&](const TW_FIX32& edge) {
      return static_cast<std::int32_t>(TwainFix32::FromFix32(edge).value * info_.Xresolution / 65536);
    };
    const TW_FRAME& f = layout.Frame;
    info_.Window = {pixels(f.Left), pixels(f.Top), pixels(f.Right), pixels(f.Bottom)};
    // Window holds left, top, right and bottom, so extent minus position gives width and height.
    info_.WidthPixels = info_.Window.xExtent - info_.Window.xPos;
    info_.Lines = info_.Window.yExtent - info_.Window.yPos;
    if (Read(ICAP_PIXELTYPE, TWTY_UINT16, &value, &fatal)) {
      // Gray gives 8 bits, RGB 24, and any other type 1. A failed read keeps the previous
      // PixelBits.
      info_.PixelBits = value.value == TWPT_GRAY ? 8 : value.value == TWPT_RGB ? 24 : 1;
    }
    if (fatal) return QPHARDWARE_STATUS_FAIL;
    // Bits are rounded up to whole bytes, then to a multiple of 4. For example, 1 bit by 1700
    // pixels gives (1700+7)/8 = 213, then 216.
    const std::int64_t bytes = (static_cast<std::int64_t>(info_.PixelBits) * info_.WidthPixels + 7) / 8;
    info_.WidthBytes = static_cast<std::int32_t>((bytes + 3) / 4 * 4);
    return QPHARDWARE_STATUS_OK;
  }

  std::uint32_t Report() {
    TwainFix32 value;
    bool fatal = false;
    // A report value of 1 or 3 sets 0x4000 in AutoBack, and any other value leaves it clear.
    if (Read(kReportCap, TWTY_UINT16, &value, &fatal) && (value.value == 1 || value.value == 3)) info_.AutoBack |= 0x4000;
    return fatal ? QPHARDWARE_STATUS_FAIL : QPHARDWARE_STATUS_OK;
  }

  ConfigureSteps s_;
  _QPSCANINFO& info_;
};

}  // namespace

std::uint32_t CTWAINwrap::ConfigureFromSourceData(_QPSCANINFO* info) {
  TwainSession* session = Session();
  // A missing session or info fails before any setting is touched.
  if (session == nullptr || info == nullptr) return QPHARDWARE_STATUS_FAIL;
  return SourceDataRun(*this, *session, *info).Run();
}

}  // namespace pw::qppw5150
