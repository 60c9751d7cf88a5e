// The page loop: the page's tags into the settings, the page start, its data, and the ends of page, zone, stack and job.
#include "page/page_messages.h"

#include <fcntl.h>

#include <algorithm>
#include <cstring>

#include "engine/device_parameter.h"
#include "engine/engine_calls.h"
#include "host/host_calls.h"
#include "image/filters.h"
#include "image/scaling.h"
#include "isishost/messages.h"
#include "page/initial_pointer.h"
#include "page/set_parameter.h"
#include "page/stop_engine_scan.h"
#include "page/strip_reader.h"
#include "settings/raw_dump.h"
#include "settings/trace_file.h"
#include "state/driver_state.h"
#include "state/scan_sources.h"
#include "state/error_map.h"
#include "state/host_helpers.h"
#include "state/status_codes.h"
#include "tags/tag_messages.h"
#include "tags/zone_filter.h"

namespace pw::isis {
namespace {

// Returns a host numeric tag, or the fallback when the host has none.
std::int32_t Tag(std::uint16_t tag, std::int32_t fallback = 0) { return GetNumber(tag).value_or(fallback); }

// JobOpen makes this a no-op when no job is open, so every path that ends a job can call it.
void EndJob() {
  DriverState& state = State();
  if (state.JobOpen != 0) {
    eng::EndScanJob();
    state.JobOpen = 0;
  }
}

// Puts back the tag 256 value saved when ReadPageSettings narrowed the window; a SavedWidth of 0
// means nothing is saved.
void GiveBackWidth() {
  DriverState& state = State();
  if (state.SavedWidth != 0) {
    SetNumber(256, static_cast<std::int32_t>(state.SavedWidth));
    state.SavedWidth = 0;
  }
}

void CloseDump() { State().Page.DumpFile.reset(); }

// The front page of a duplex sheet owes its back page, whatever the feeder's
// sensor says once the sheet has left it.
bool BackPageOwed() {
  // True for an uncancelled odd-numbered page of a duplex job with a stop still pending; callers
  // then treat the feeder as holding paper.
  const DriverState& state = State();
  return state.CurrentParameter.ScanMethod == 4 && (state.Settings.PageCounter & 1) != 0 &&
         state.Engine.StopScanPending > 0 && state.CancelRequested == 0;
}

void FreePageBuffers() {
  PageState& page = State().Page;
  page.Strip = {};
  FreeSharpenBuffers(page);
  FreeDescreenBuffers(page);
}

// Converts pixels to 1/300 inch, rounded up: 1001 pixels at 600 dpi give (300300 + 599) / 600 =
// 501.
std::uint32_t Ceil300(std::uint64_t pixels, std::uint32_t dpi) {
  return static_cast<std::uint32_t>((pixels * 300 + dpi - 1) / dpi);
}

// Steps 5 to 9: source, window, halftone and tone of the page. Answers an
// error result, or 0.
std::int32_t ReadPageSettings(std::int32_t scan_type, std::uint8_t paper) {
  DriverState& state = State();
  ScanSettings& s = state.Settings;
  const bool cv = state.Engine.CvInterface != 0;
  const std::uint32_t adf_width = cv ? state.CvAbility.ADFMaxWidth : state.Ability.ADFMaxWidth;
  const std::uint32_t adf_length = cv ? state.CvAbility.ADFMaxLength : state.Ability.ADFMaxLength;
  const std::uint32_t fb_width = cv ? state.CvAbility.FlatbedMaxWidth : state.Ability.FlatbedMaxWidth;
  const std::uint32_t fb_length = cv ? state.CvAbility.FlatbedMaxLength : state.Ability.FlatbedMaxLength;
  bool flatbed = true;
  // Scan types 0, 3 and 4 use the feeder when it holds paper, type 4 as duplex. An empty feeder
  // fails the page when the device has only a feeder or the type is 3 or 4, unless a flatbed was
  // forced. Otherwise type 0 falls back to the flatbed, as every other type does directly.
  if (scan_type == 0 || scan_type == 3 || scan_type == 4) {
    if (eng::PaperIn(paper)) {
      flatbed = false;
      s.ScanSource = scan_type == 4 ? 8 : 1;
      state.CurrentParameter.ScanMethod = scan_type == 4 ? 4 : 1;
      s.MaxWidth = adf_width;
      s.MaxLength = adf_length;
    } else if ((SourcesOf(state.Ability.ScanMethod).FeederOnly() || scan_type != 0) && state.ForcedFlatbed == 0) {
      s.PageCounter = 0;
      EndJob();
      return HostError(kIsisNoPaper);
    }
  }
  if (flatbed) {
    s.ScanSource = 2;
    state.CurrentParameter.ScanMethod = 0;
    s.MaxWidth = fb_width;
    s.MaxLength = fb_length;
  }

  // The window from the host's zone, in 1/300 inch.
  const Rational dpi = GetRational(282).value_or(Rational{300, 1});
  // Only the numerator is read. It becomes both resolutions and must lie between 1 and 65535.
  if (dpi.numerator <= 0 || dpi.numerator > 0xFFFF) {
    // A resolution of 0 never reaches a division.
    s.PageCounter = 0;
    EndJob();
    return HostError(IsisCodeOf(kPageAreaTooSmall));
  }
  s.XRes = s.YRes = static_cast<std::uint16_t>(dpi.numerator);
  // Host offsets in pixels become 1/300 inch, with negatives taken as 0: 150 pixels at 600 dpi
  // give 75.
  s.WindowLeft = static_cast<std::uint16_t>(static_cast<std::uint64_t>(std::max(Tag(286), 0)) * 300 / s.XRes);
  s.WindowTop = static_cast<std::uint16_t>(static_cast<std::uint64_t>(std::max(Tag(287), 0)) * 300 / s.YRes);
  s.PixelPerLine = static_cast<std::uint32_t>(std::max(Tag(256), 0));
  s.WindowWidth = static_cast<std::uint16_t>(std::min<std::uint32_t>(Ceil300(s.PixelPerLine, s.XRes), 0xFFFF));
  // The line count is rounded down to a multiple of 8: 1005 gives 1000.
  s.ScanLine = static_cast<std::uint32_t>(std::max(Tag(257), 0)) / 8 * 8;
  s.WindowLength = static_cast<std::uint16_t>(std::min<std::uint32_t>(Ceil300(s.ScanLine, s.YRes), 0xFFFF));

  // A too-wide window is clamped and moved against the right edge. Its pixel count is recomputed
  // to the nearest pixel, then rounded down to PixelBound (at least 1). With MaxWidth 2550, 200
  // dpi and bound 8, (2550 * 100 * 200 + 15000) / 30000 = 1700, then 1696, giving a width of 2544.
  // The host's width is saved only once.
  if (s.WindowLeft + s.WindowWidth > s.MaxWidth) {
    if (state.SavedWidth == 0) state.SavedWidth = s.PixelPerLine;
    s.WindowWidth = static_cast<std::uint16_t>(std::min<std::uint32_t>(s.WindowWidth, s.MaxWidth));
    s.WindowLeft = static_cast<std::uint16_t>(s.MaxWidth - s.WindowWidth);
    const std::uint32_t bound = std::max<std::uint32_t>(state.Zone.PixelBound, 1);
    s.PixelPerLine = static_cast<std::uint32_t>((std::uint64_t{s.WindowWidth} * 100 * s.XRes + 15000) / 30000);
    s.PixelPerLine = s.PixelPerLine / bound * bound;
    s.WindowWidth = static_cast<std::uint16_t>(Ceil300(s.PixelPerLine, s.XRes));
    SetNumber(256, static_cast<std::int32_t>(s.PixelPerLine));
  }
  // A too-long window is handled the same way, but without the bound, and the new ScanLine is not
  // rounded to 8 again.
  if (s.WindowTop + s.WindowLength > s.MaxLength) {
    s.WindowLength = static_cast<std::uint16_t>(std::min<std::uint32_t>(s.WindowLength, s.MaxLength));
    s.WindowTop = static_cast<std::uint16_t>(s.MaxLength - s.WindowLength);
    s.ScanLine = static_cast<std::uint32_t>((std::uint64_t{s.WindowLength} * 100 * s.YRes + 15000) / 30000);
    SetNumber(257, static_cast<std::int32_t>(s.ScanLine));
  }

  // A negative halftone index counts as 0.
  s.Halftone = static_cast<std::uint8_t>(std::max(HalftoneIndexOf(GetText(1280, 144)), 0));
  s.ColorFilter = static_cast<std::uint8_t>(std::clamp(Tag(1410), 0, 3));
  // Host levels 0..255 become percent 0..200, so the default 128 gives 100; a contrast of 0 counts
  // as 128.
  s.MasterBrightness = static_cast<std::uint8_t>(std::clamp(Tag(1282, 128), 0, 255) * 200 / 255);
  const std::int32_t contrast = Tag(1281, 128);
  s.MasterContrast = static_cast<std::uint8_t>(std::clamp(contrast == 0 ? 128 : contrast, 0, 255) * 200 / 255);
  // Feeder pages with AdfAlignment 0 shift the window by CenterOffset.
  if ((s.ScanSource == 1 || s.ScanSource == 8) && state.AdfAlignment == 0) {
    s.WindowLeft = static_cast<std::uint16_t>(s.WindowLeft + state.CenterOffset);
  }
  return 0;
}

// Step 10: the image kind from bits and samples.
void ReadImageKind() {
  DriverState& state = State();
  ScanSettings& s = state.Settings;
  const std::int32_t bits = Tag(258, 1);
  s.OutputBits = static_cast<std::uint8_t>(bits);
  // More than one sample per pixel is colour: type 7 at 16 bits, else 3. One bit is type 0, or 1
  // with a halftone, and all contrasts are made neutral. Other depths are type 5 at 4 bits, else
  // 2.
  if (Tag(277, 1) > 1) {
    s.ImageType = bits == 16 ? 7 : 3;
  } else if (bits <= 1) {
    s.ImageType = s.Halftone != 0 ? 1 : 0;
    s.MasterContrast = s.Red.Contrast = s.Green.Contrast = s.Blue.Contrast = 100;
  } else {
    const bool photometric_one = Tag(262, 0) == 1;
    // Inversion is toggled when "photometric 1" and a set SystemDirCaller disagree, so the two
    // together cancel out.
    if (photometric_one != (state.SystemDirCaller != 0)) s.InvertImage = s.InvertImage != 0 ? 0 : 1;
    s.ImageType = bits == 4 ? 5 : 2;
  }
}

// A failed page start: buffers freed, the engine page stopped, the job ended.
void AbandonPage() {
  // Buffers are freed before the engine stop and the job end; the saved width is given back last.
  DriverState& state = State();
  FreePageBuffers();
  StopEngineScan();
  state.Settings.PageCounter = 0;
  EndJob();
  GiveBackWidth();
}

}  // namespace

std::int32_t StartPage(HostRecord*, std::uint32_t wparam) {
  DriverState& state = State();
  ScanSettings& s = state.Settings;
  TraceLine(1, "  ", 1, "PIX_DRV_SPAGE");
  // Per-page flags start clear.
  state.PageExhausted = state.CancelRequested = state.DataError = state.JobDone = 0;
  // A failed StartScanJob leaves JobOpen at 0, so the next page tries again.
  if (state.JobOpen == 0) state.JobOpen = eng::StartScanJob() != 0 ? 1 : 0;
  std::uint8_t paper = 0;
  // A status failure returns before PageCounter is counted.
  if (eng::GetADFStatus(&paper) == 0) return HostError(MapEngineError(0));

  // PageCounter numbers the job's pages from 1; the paths that end or abandon a job set it back to
  // 0.
  ++s.PageCounter;
  s.InvertImage = static_cast<std::uint32_t>(Tag(1507));
  s.UltrasonicDetect = static_cast<std::uint8_t>(Tag(5048));
  s.MasterGamma = static_cast<std::uint16_t>(Tag(32759, 180));
  const std::int32_t scan_type = Tag(1300);
  TraceNumber(2, "  ", 1, "TAG_SCANTYPE", scan_type);
  if (state.Engine.CvInterface != 0) state.Ability.ScannerCapability |= 1u << 25;

  // With bit 25, pages after the first keep the previous page's source, window and tone settings
  // unless the scan type is 2.
  const bool keep = scan_type != 2 && s.PageCounter > 1 && (state.Ability.ScannerCapability & (1u << 25)) != 0;
  if (!keep) {
    if (const std::int32_t error = ReadPageSettings(scan_type, paper); error != 0) return error;
  }
  ReadImageKind();
  SetNumber(259, 1);
  state.ForcedFlatbed = 0;

  const std::int32_t set = state.Engine.CvInterface != 0
                               ? SetDeviceParameter(s, state.CvAbility, state.Page.CvParameter)
                               : SetParameter(s, state.CurrentParameter, state.Ability);
  if (set != kPageOk) {
    // kPageAreaTooSmall keeps its own host code; every other failure gets the generic one.
    const std::int32_t code = set == kPageAreaTooSmall ? MapEngineError(set) : MapEngineError(0);
    s.PageCounter = 0;
    GiveBackWidth();
    EndJob();
    return HostError(code);
  }
  SetNumber(256, static_cast<std::int32_t>(s.Geometry.OutPixels));
  // The parameter block is compared bytewise with the last started page's. Any change makes this
  // page count as page 1, so StartEnginePage sends parameters and gamma tables again.
  const bool changed = std::memcmp(&state.CurrentParameter, &state.PreviousParameter, sizeof state.CurrentParameter) != 0;
  if (s.PageCounter > 1 && changed) s.PageCounter = 1;
  // A strip holds at most 65534 bytes: 2550 bytes per line give 25 lines, and 0 bytes per line
  // gives 0, which InitialPointer refuses.
  s.Geometry.StripLines = s.Geometry.OutBytesPerLine != 0 ? 65534 / s.Geometry.OutBytesPerLine : 0;
  state.OwnerWindow = wparam;
  state.Page.Reader = &ReadEngineLines;
  const std::int32_t result = InitialPointer(s, state.CurrentParameter, state.Page);
  if (result == kPageOk) {
    // Only a started page becomes the base for the next comparison.
    if (changed) state.PreviousParameter = state.CurrentParameter;
    StartPageDelivery(s, state.Page);
    return 0;
  }
  const std::int32_t code = result == kPageNoPaper ? kIsisNoPaper : MapEngineError(0);
  AbandonPage();
  return HostError(code);
}

std::int32_t DeliverData(HostRecord* host, std::uint32_t count, std::intptr_t lparam) {
  DriverState& state = State();
  ScanSettings& s = state.Settings;
  PageState& page = state.Page;
  // Above trace level 3 each page's raw bytes are dumped. The header is written by name first,
  // then the file is opened to append without following a symbolic link.
  if (!page.DumpFile && state.TraceLevel > 3) {
    const auto name = RawDumpPath(static_cast<std::uint32_t>(s.PageCounter));
    if (WriteRawTiffHeader(name, s.ImageType, s.Geometry.OutPixels, s.Geometry.OutLines, s.XRes) != 0) {
      page.DumpFile.reset(::open(name.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC));
    }
  }
  // With both counts at zero the page is marked exhausted, which EndZone reads.
  if (page.PageBytesLeft == 0 && page.StripBytesLeft == 0) {
    state.PageExhausted = 1;
    CloseDump();
    return HostError(kIsisNoData);
  }
  auto* buffer = reinterpret_cast<std::uint8_t*>(lparam);
  // A missing buffer answers no data without marking the page exhausted.
  if (buffer == nullptr) return HostError(kIsisNoData);
  const StripContext context{state.ToneTableMode, state.CurrentParameter.ScanMethod, state.Simulate != 0};
  // Only the low 16 bits of the count are used, so 70000 asks for 4464.
  const std::int32_t delivered = DeliverPageData(buffer, count & 0xFFFF, s, page, context);
  // A failed delivery frees the buffers, stops the engine page, ends the job and closes the dump.
  if (delivered < 0) {
    TraceLine(1, "  ", 1, "PIX_DRV_DATA Error");
    state.DataError = 1;
    const std::int32_t code = MapEngineError(0);
    FreePageBuffers();
    StopEngineScan();
    EndJob();
    CloseDump();
    s.PageCounter = 0;
    return HostError(code);
  }
  // A cancel is only recorded here; this delivery still goes ahead.
  if (PollCancel() != 0) state.CancelRequested = 1;
  if (host != nullptr && host->next_stage != nullptr && host->next_context != nullptr) {
    const std::int32_t next = host->next_stage(host->next_context, kMsgData, static_cast<std::uint16_t>(delivered),
                                               lparam);
    // The page's bytes are the next stage's: its failure is the request's.
    if (next < 0) return next;
  }
  return delivered;
}

std::int32_t EndPage(HostRecord* host, std::uint32_t wparam, std::intptr_t lparam) {
  DriverState& state = State();
  ScanSettings& s = state.Settings;
  TraceLine(1, "  ", 1, "PIX_DRV_EPAGE");
  CloseDump();
  state.PageExhausted = 0;
  // Bytes left or a cancel make the page cancelled; a flatbed scan is also cancelled in the
  // engine.
  if (state.Page.PageBytesLeft != 0 || state.Page.StripBytesLeft != 0 || PollCancel() != 0) {
    state.CancelRequested = 1;
    s.PageCounter = 0;
    if (state.CurrentParameter.ScanMethod == 0) eng::DoCancel();
  }
  // Functions and LinesDone are reset only after a successful stop.
  std::int32_t failed = StopEngineScan() == kPageOk ? 0 : 1;
  if (failed == 0) {
    s.Functions = 0;
    s.Geometry.LinesDone = 0;
    const std::uint8_t method = state.CurrentParameter.ScanMethod;
    // For feeder methods the job ends when no paper is left. A cancel counts as an empty feeder
    // and an owed back page as paper.
    if (method == 1 || method == 4 || method == 5) {
      std::uint8_t paper = 0;
      if (eng::GetADFStatus(&paper) == 0) {
        failed = 1;
      } else {
        if (state.CancelRequested != 0) paper = 0;
        if (BackPageOwed()) paper = 1;
        if (!eng::PaperIn(paper)) {
          state.JobDone = 1;
          EndJob();
          s.PageCounter = 0;
        }
        // Without batch the counter restarts after each page, except after a duplex front page
        // (odd counter), so its back page follows as page 2.
        if (state.CurrentParameter.EnableBatchScan == 0 && (method != 4 || s.PageCounter % 2 == 0)) {
          s.PageCounter = 0;
        }
      }
    } else {
      // A flatbed page always ends the job and gives back the width.
      state.JobDone = 1;
      EndJob();
      s.PageCounter = 0;
      GiveBackWidth();
    }
  }
  // A failure still passes the end of page to the zone filter, but answers the engine error
  // whatever the filter returns.
  if (failed != 0) {
    EndJob();
    ZoneFilter(host, kMsgEndPage, wparam, lparam);
    return HostError(MapEngineError(0));
  }
  TraceNumber(1, "  ", 1, "EndJobDone", static_cast<std::int32_t>(state.JobDone));
  TraceNumber(1, "  ", 1, "TrackCancelled", static_cast<std::int32_t>(state.CancelRequested));
  return ZoneFilter(host, kMsgEndPage, wparam, lparam);
}

std::int32_t EndZone(HostRecord* host, std::uint32_t wparam, std::intptr_t lparam) {
  DriverState& state = State();
  TraceNumber(1, "  ", 1, "PIX_DRV_EZONE", static_cast<std::int32_t>(state.PageExhausted));
  // A zone ended before the page's data ran out counts as a cancel.
  if (state.PageExhausted == 0) {
    state.CancelRequested = 1;
    state.Settings.PageCounter = 0;
    GiveBackWidth();
  }
  TraceNumber(1, "  ", 1, "TrackCancelled", static_cast<std::int32_t>(state.CancelRequested));
  return ZoneFilter(host, kMsgEndZone, wparam, lparam);
}

std::int32_t StackTest(HostRecord*, std::intptr_t lparam) {
  DriverState& state = State();
  TraceLine(1, "  ", 1, "PIX_DRV_STACK");
  state.DataError = 0;
  TraceNumber(1, "  ", 1, "EndJobDone", static_cast<std::int32_t>(state.JobDone));
  const std::int32_t scan_type = Tag(1300);
  TraceNumber(2, "  ", 1, "TAG_SCANTYPE", scan_type);
  state.ForcedFlatbed = 0;
  std::uint8_t paper = 0;
  if (eng::GetADFStatus(&paper) == 0) {
    state.Settings.PageCounter = 0;
    return HostError(MapEngineError(0));
  }
  if (state.CancelRequested != 0) paper = 0;
  if (BackPageOwed()) paper = 1;
  // On a device with both sources, the switch happens once per stack (StackSeen 0). An empty
  // feeder with the job still open, AutoSwitch 1 and a scan type other than 0 and 2 sets tag 1300
  // to 2 and answers that a page is present.
  if (SourcesOf(state.Ability.ScanMethod).Both() && !eng::PaperIn(paper) && state.JobDone == 0 && state.AutoSwitch == 1 &&
      scan_type != 0 && scan_type != 2 && state.StackSeen == 0) {
    TraceLine(2, "  ", 1, "Force to scan from flatbed");
    SetNumber(1300, 2);
    state.ForcedFlatbed = 1;
    paper = 1;
  }
  state.StackSeen = 1;
  // A stack test after a finished flatbed job is refused, and StackSeen is cleared so the switch
  // can happen again.
  if (state.JobDone != 0 && scan_type == 2) {
    TraceLine(2, "  ", 1, "PIX_ERR_CANCEL from driver");
    state.StackSeen = 0;
    return HostError(kIsisStackAfterJob);
  }
  // Answers 2 with a page and 1 without; a null answer pointer is skipped.
  auto* answer = reinterpret_cast<std::int32_t*>(lparam);
  if (eng::PaperIn(paper)) {
    if (answer != nullptr) *answer = 2;
    TraceLine(1, "  ", 1, "PIX_DRV_STACKPAGE");
  } else {
    if (answer != nullptr) *answer = 1;
    TraceLine(1, "  ", 1, "PIX_DRV_STACKNOPAGE");
    state.Settings.PageCounter = 0;
  }
  state.JobDone = 0;
  TraceNumber(1, "  ", 1, "TrackCancelled", static_cast<std::int32_t>(state.CancelRequested));
  return 0;
}

std::int32_t EndStack(HostRecord* host, std::uint32_t wparam, std::intptr_t lparam) {
  DriverState& state = State();
  TraceLine(1, "  ", 1, "PIX_DRV_ESTACK");
  CloseDump();
  // A data error clears both itself and the cancel flag here.
  if (state.DataError != 0) {
    state.DataError = 0;
    state.CancelRequested = 0;
  }
  // A one-page job ends at the end of its stack.
  if (state.CurrentParameter.byPagesThisJob == 1 && state.JobOpen != 0) {
    EndJob();
    state.JobDone = 1;
  }
  TraceNumber(1, "  ", 1, "EndJobDone", static_cast<std::int32_t>(state.JobDone));
  TraceNumber(1, "  ", 1, "TrackCancelled", static_cast<std::int32_t>(state.CancelRequested));
  return ZoneFilter(host, kMsgEndStack, wparam, lparam);
}

std::int32_t ScanAheadClear() {
  DriverState& state = State();
  TraceLine(1, "  ", 1, "PIX_DRV_SCANAHEADCLEAR");
  ReleaseScaleBuffers(state.Page);
  // The engine scan is stopped only while a stop is pending on an odd-numbered page.
  if (state.Engine.StopScanPending != 0 && (state.Settings.PageCounter & 1) != 0) eng::StopScan();
  state.Settings.PageCounter = 0;
  EndJob();
  state.CancelRequested = 0;
  return 0;
}

}  // namespace pw::isis
