// The page start: buffers, tone tables, engine parameters and the scan start, with one retry through the wait dialog.
#include "page/initial_pointer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "dialogs/wait_dialog.h"
#include "engine/engine_calls.h"
#include "host/host_calls.h"
#include "image/filters.h"
#include "image/line_layout.h"
#include "image/scaling.h"
#include "image/tone_table.h"
#include "page/stop_engine_scan.h"
#include "settings/trace_file.h"
#include "state/driver_state.h"
#include "state/status_codes.h"

namespace pw::isis {
namespace {

// Engine errors after which the wait dialog is shown and the call is tried again.
bool Waiting(std::uint32_t error) { return error == 164 || error == 2009; }

std::uint32_t EngineError() {
  std::uint32_t error = 0;
  eng::GetScannerStatusEx(&error);
  return error;
}

// A channel's table is built from that channel's own settings and never inverted;
// PreparePageToneTables then maps it through the master.
void BuildChannel(std::uint8_t* table, const ChannelTone& tone) {
  BuildToneTable(table, tone.Brightness, tone.Contrast, tone.Highlight, tone.Shadow, tone.Gamma, false);
}

// The engine's parameter call with one retry after the wait dialog.
std::int32_t SendParameters(pw5150::ScanParameter& p) {
  // The alternative interface takes a device parameter instead. Its feed length is four times the
  // paper length, and its control mode is 2 for a batch, else 3.
  DriverState& state = State();
  if (state.Engine.CvInterface != 0) {
    DeviceParameter& r = state.Page.CvParameter;
    r.ScanMethod = p.ScanMethod;
    r.DetectFeedLength = 4u * p.wPaperLength;
    r.CtrlMode = p.EnableBatchScan != 0 ? 2 : 3;
    return eng::CVSetParameter(&r) == 0 ? kPageOk : kPageRefused;
  }
  if (eng::SetScanParameter(&p) != 0) return kPageOk;
  std::int32_t result = kPageOk;
  const std::uint32_t error = EngineError();
  // Any other error keeps the result refused, yet the second call is still made; 2031 also sets
  // the dialog's FirstTime flag.
  if (error == 2031 || Waiting(error)) {
    if (error == 2031) state.Dialogs.FirstTime = 1;
    ShowWaitDialog(state.OwnerWindow);
  } else {
    result = kPageRefused;
  }
  // A failed retry is always refused; a successful one gives kPageOk only after an error the
  // dialog waited out.
  if (eng::SetScanParameter(&p) == 0) return kPageRefused;
  return result;
}

// From StartScan non-zero is success. On the engine path a refusal releases the scale buffers, and
// after a failed retry the engine page is stopped first.
std::int32_t StartTheScan() {
  DriverState& state = State();
  if (state.Engine.CvInterface != 0) return eng::CVStartScan() == 0 ? kPageOk : kPageRefused;
  if (eng::StartScan() != 0) return kPageOk;
  if (Waiting(EngineError())) {
    ShowWaitDialog(state.OwnerWindow);
    if (eng::StartScan() != 0) return kPageOk;
    StopEngineScan();
  }
  ReleaseScaleBuffers(state.Page);
  return kPageRefused;
}

}  // namespace

// Slot 0 is the master and slots 1 to 3 the channels. Missing buffers are allocated first, so a
// failed allocation builds no table.
std::int32_t PreparePageToneTables(ScanSettings& s) {
  auto& buffers = s.GammaBuffers;
  try {
    for (auto& b : buffers) {
      if (b == nullptr) b = std::make_unique<ToneTable>();
    }
  } catch (const std::bad_alloc&) {
    return kPageNoMemory;
  }
  std::uint8_t* master = buffers[0]->data();
  const std::uint8_t kind = s.ImageType;
  // These types use the full window and gamma 100, which makes BuildToneTable's power step an
  // identity. Type 0's contrast is at least 2: at 0 every level compresses to 127 or 128, while at
  // 2 (c = -124) levels still spread from 124 to 131.
  if (kind <= 1) {
    const std::int32_t contrast = kind == 0 ? std::max<std::int32_t>(2, s.MasterContrast) : s.MasterContrast;
    BuildToneTable(master, s.MasterBrightness, contrast, 255, 0, 100, false);
    for (int i = 1; i < 4; ++i) *buffers[i] = *buffers[0];
    return kPageOk;
  }
  // This replaces the gamma StartPage read from the host: ToneTableMode 1 gives 100, any other
  // mode 180 (exponent 100/180).
  s.MasterGamma = State().ToneTableMode == 1 ? 100 : 180;
  BuildToneTable(master, s.MasterBrightness, s.MasterContrast, s.MasterHighlight, s.MasterShadow, s.MasterGamma,
                 false);
  // Each channel table is passed through the master, so master[channel[i]] is the final level.
  if (s.OutputBits == 24 || s.OutputBits == 48) {
    const ChannelTone* tones[3] = {&s.Red, &s.Green, &s.Blue};
    for (int c = 0; c < 3; ++c) {
      std::uint8_t* table = buffers[c + 1]->data();
      BuildChannel(table, *tones[c]);
      for (int i = 0; i < 256; ++i) table[i] = master[table[i]];
    }
  } else {
    for (int i = 1; i < 4; ++i) *buffers[i] = *buffers[0];
  }
  return kPageOk;
}

// The size is StripLines + 1 of the widest lines times SampleSize. The buffer is replaced only
// when too small, so a larger buffer from an earlier page and its contents stay.
std::int32_t PreparePageBuffers(ScanSettings& s, PageState& page) {
  const std::size_t needed =
      static_cast<std::size_t>(SampleSize(s)) * (s.Geometry.StripLines + 1) * LargestLineBytes(s);
  try {
    if (page.Strip.size() < needed) page.Strip.assign(needed, 0);
  } catch (const std::bad_alloc&) {
    return kPageNoMemory;
  }
  if (!AllocDescreenBuffers(s, page) || !AllocSharpenBuffers(s, page)) return kPageNoMemory;
  return kPageOk;
}

std::int32_t InitialPointer(ScanSettings& s, pw5150::ScanParameter& p, PageState& page) {
  TraceLine(1, "  ", 1, "InitialPointer");
  // StartPage makes StripLines 65534 / OutBytesPerLine, so a line of more than 65534 bytes arrives
  // here as 0.
  if (s.Geometry.StripLines == 0) return kPageNoStripLines;
  if (s.DescreenMode == 9) s.DescreenMode = 0;
  if (const std::int32_t made = PreparePageBuffers(s, page); made != kPageOk) return made;

  const bool later = s.PageCounter >= 2 && s.ScanSource == 1;
  const std::uint32_t invert = s.InvertImage;
  s.InvertImage = 0;  // inversion is done on the delivered bytes
  std::int32_t tones = kPageOk;
  // Bit 0x800 on later feeder pages also sends the master tone to the engine, scaled as
  // BuildToneTable does (150 gives 63). The channels' brightness, contrast, highlight and shadow
  // are made neutral.
  if ((s.Functions & 0x800) != 0 && later) {
    p.Brightness = static_cast<std::int8_t>((s.MasterBrightness - 100) * 127 / 100);
    p.Contrast = static_cast<std::int8_t>((s.MasterContrast - 100) * 127 / 100);
    p.Highlight = s.MasterHighlight;
    p.Shadow = s.MasterShadow;
    for (ChannelTone* tone : {&s.Red, &s.Green, &s.Blue}) {
      tone->Highlight = 255;
      tone->Shadow = 0;
      tone->Brightness = tone->Contrast = 100;
    }
    tones = PreparePageToneTables(s);
  } else {
    // Otherwise the engine gets neutral tone and the tables carry all of it.
    tones = PreparePageToneTables(s);
    p.Brightness = 0;
    p.Contrast = 0;
    p.Highlight = 255;
    p.Shadow = 0;
  }
  // After a failure every existing channel buffer becomes a copy of the master.
  if (tones != kPageOk && s.GammaBuffers[0] != nullptr) {
    for (int i = 1; i < 4; ++i) {
      if (s.GammaBuffers[i] != nullptr) *s.GammaBuffers[i] = *s.GammaBuffers[0];
    }
  }
  s.InvertImage = invert;
  p.RExposure = p.GExposure = p.BExposure = 100;
  const std::int32_t result = StartEnginePage(s, p, page);
  TraceNumber(1, "  ", 1, "InitialPointer", result);
  return result;
}

std::int32_t StartEnginePage(ScanSettings& s, pw5150::ScanParameter& p, PageState& page) {
  DriverState& state = State();
  if (OpenScale(s, page) != kPageOk) return kPageNoMemory;
  std::int32_t result = kPageOk;
  const bool feeder = s.ScanSource == 1 || s.ScanSource == 8;
  p.ScanMethod = s.ScanSource == 2 ? 0 : s.ScanSource == 8 ? 4 : 1;
  // The back page of a duplex sheet comes from the sheet the front page took
  // in, which the feeder's sensor no longer sees.
  const bool back_page = s.ScanSource == 8 && state.Engine.StopScanPending > 0 && s.PageCounter % 2 == 0;
  // A duplex source moves StopScanPending from 0 to 2, and otherwise to 1; every other source sets
  // 1.
  state.Engine.StopScanPending = s.ScanSource == 8 && state.Engine.StopScanPending == 0 ? 2 : 1;
  if (feeder) {
    std::uint8_t paper = 0;
    // A status failure or an empty feeder is recorded, but any parameter step still runs; its
    // result only replaces a kPageOk.
    if (eng::GetADFStatus(&paper) == 0) {
      result = kPageFeederUnreadable;
    } else if (!eng::PaperIn(paper) && !back_page) {
      result = kPageNoPaper;
    }
    p.ExtScanParam = static_cast<std::uint16_t>(p.ExtScanParam & ~0x0080);
  }
  // Parameters are sent on a first or non-feeder page, and on later feeder pages unless bit 0x200
  // is set; gamma tables follow the same rule with bit 0x400.
  const bool first = s.PageCounter < 2 || !feeder;
  if (first || (s.Functions & 0x200) == 0) {
    eng::SwitchStrip(1);
    p.wPaperLength = 0;
    // Flatbed never batches. Host tag 1293 at 1 enables batch with no page count; otherwise duplex
    // asks for 2 pages and every other method for 1.
    const std::int32_t batch = s.ScanSource == 2 ? 0 : GetNumber(1293).value_or(0);
    if (batch == 1) {
      p.byPagesThisJob = 0;
      p.EnableBatchScan = 1;
    } else {
      p.EnableBatchScan = 0;
      p.byPagesThisJob = p.ScanMethod == 4 ? 2 : 1;
    }
    p.ExtScanParam = static_cast<std::uint16_t>((p.ExtScanParam & ~0x0010) | (s.UltrasonicDetect != 0 ? 0x10 : 0));
    const std::int32_t sent = SendParameters(p);
    if (result == kPageOk) result = sent;
    eng::TuneScanLength(0, 0, 0);
    eng::TuneScanLength(1, 0, 1);
  }
  // Colour output sends each channel its own table. Otherwise a nonzero ColorFilter gets the
  // master on that channel alone, and without one the master goes to all three channels.
  if (result == kPageOk && (first || (s.Functions & 0x400) == 0)) {
    const auto table = [&](int i) { return s.GammaBuffers[i] != nullptr ? s.GammaBuffers[i]->data() : nullptr; };
    if (table(0) != nullptr) {
      if (s.OutputBits == 24 || s.OutputBits == 48) {
        for (std::uint8_t c = 1; c <= 3; ++c) eng::SetGammaTable(table(c), c, 256);
      } else if (s.ColorFilter != 0) {
        eng::SetGammaTable(table(0), s.ColorFilter, 256);
      } else {
        for (std::uint8_t c = 1; c <= 3; ++c) eng::SetGammaTable(table(0), c, 256);
      }
    }
  }
  if (result == kPageOk) {
    if (!page.Reader) page.Reader = &ReadEngineLines;
    return StartTheScan();
  }
  ReleaseScaleBuffers(page);
  return result;
}

std::int32_t ReadEngineLines(std::uint8_t* buffer, std::uint32_t lines, std::uint32_t bytes_per_line) {
  DriverState& state = State();
  if (state.Engine.CvInterface != 0) {
    return eng::ReadPageBuffer(buffer, state.Page.ScannedLinesRead, lines, bytes_per_line);
  }
  // The size is multiplied in 64 bits so an oversized request fails rather than wraps: 70000 lines
  // of 70000 bytes is 4.9e9.
  const std::uint64_t bytes = static_cast<std::uint64_t>(lines) * bytes_per_line;
  if (bytes > 0xFFFFFFFFu) return kPageReadFailed;
  return eng::ReadScan(buffer, static_cast<std::uint32_t>(bytes)) != 0 ? kPageOk : kPageReadFailed;
}

}  // namespace pw::isis
