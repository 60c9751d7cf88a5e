// The driver's own tag handling.
#include "tags/tag_messages.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "devices/device_list.h"
#include "host/host_calls.h"
#include "isishost/messages.h"
#include "settings/ini_files.h"
#include "state/driver_state.h"
#include "support/util/c_locale.h"
#include "tags/register_tags.h"
#include "tags/zone_filter.h"

namespace pw::isis {
namespace {

// The low 16 bits of wparam carry the tag; text reads below take a buffer size from the high 16
// bits.
std::uint16_t TagOf(std::uint32_t wparam) { return static_cast<std::uint16_t>(wparam & 0xFFFF); }

// A text the host handed over, read no further than its terminator.
std::string HostText(std::intptr_t lparam) {
  const char* text = reinterpret_cast<const char*>(lparam);
  // A null pointer gives an empty text. At most 4096 bytes are read, so an unterminated text is
  // cut there.
  return text == nullptr ? std::string() : std::string(text, strnlen(text, 4096));
}

// Copies into the host's buffer of `size` bytes (cut, always terminated).
void CopyOut(std::intptr_t lparam, std::uint32_t size, const std::string& text) {
  // Nothing is written for a null buffer or a zero size. Otherwise at most size - 1 bytes plus the
  // terminator are written; for example, size 5 and "Letter" give "Lett".
  if (lparam == 0 || size == 0) return;
  char* out = reinterpret_cast<char*>(lparam);
  const std::size_t count = std::min<std::size_t>(text.size(), size - 1);
  std::memcpy(out, text.data(), count);
  out[count] = '\0';
}

// The set message passed on with the driver's own copy of the text: the
// host's input text is never written.
std::int32_t FilterText(HostRecord* host, std::uint32_t wparam, const std::string& text) {
  // The pointer handed on is valid only while text lives, so it must not be kept beyond this call.
  return ZoneFilter(host, kMsgSetText, wparam, reinterpret_cast<std::intptr_t>(text.c_str()));
}

void RefreshBits() {
  // Sets tag 258 again to its current value; when GetNumber yields no value, the tag is left
  // untouched.
  if (const auto bits = GetNumber(258)) SetNumber(258, *bits);
}

// Only scan types 1 and 2 with a non-null buffer are answered here; every other case goes on to
// the zone filter. Type 1 uses the transparency length and type 2 the flatbed length, and under
// CvInterface the CvAbility flatbed length replaces either.
std::int32_t QueryMaximumLength(HostRecord* host, std::uint32_t wparam, std::intptr_t lparam) {
  DriverState& state = State();
  const Rational y = GetRational(283).value_or(Rational{300, 1});
  const std::int32_t type = GetNumber(1300).value_or(0);
  if ((type != 1 && type != 2) || lparam == 0) return ZoneFilter(host, kMsgGetNumber, wparam, lparam);
  std::uint32_t length = type == 1 ? state.Ability.TransparencyMaxLength : state.Ability.FlatbedMaxLength;
  if (state.Engine.CvInterface != 0) length = state.CvAbility.FlatbedMaxLength;
  // The result is the y numerator times length times 1/300, rounded. For example, 600 over 1 with
  // length 3508 gives 7016. Only the numerator of tag 283 enters the product.
  const float per_inch = 0.0033333334f;
  *reinterpret_cast<std::int32_t*>(lparam) =
      static_cast<std::int32_t>(static_cast<float>(y.numerator) * static_cast<float>(length) * per_inch + 0.5f);
  return 0;
}

std::int32_t QueryDefaultPaper(HostRecord* host, std::uint32_t wparam, std::intptr_t lparam) {
  // The caller's buffer size is the high half of wparam.
  const std::uint32_t size = wparam >> 16;
  // The name falls back in order: the stored setting, advui's PAPERSIZE11 name, then the last
  // entry of list 1538. It can still end up empty.
  std::string name = ReadStoredSetting(FetchStringOr(129), AdvUiString("DEFAULTSIZE", "Default Paper Size:", 144),
                                       "", 144);
  if (name.empty()) name = AdvUiString("PAPERSIZE11", "", kPaperNameSize);
  if (name.empty()) {
    const std::uint32_t count = ListCount(1538);
    if (count > 0) name = ListEntry(1538, static_cast<std::uint16_t>(count - 1));
  }
  const DriverState& state = State();
  const std::uint32_t rows = ClampPaperCount(AdvUiInt("PAPERSIZE", 12));
  std::uint32_t index = 0;
  // index counts the enabled rows before the first row with this name. For example, with rows A
  // enabled, B disabled and C enabled, the name C gives 1. Without a match it counts every enabled
  // row.
  for (std::uint32_t i = 0; i < rows; ++i) {
    if (state.Papers[i].Name == name) break;
    if (state.Papers[i].Enabled != 0) ++index;
  }
  // The name is written first and then replaced by list entry index of 1538 when that entry is not
  // empty. The zone filter then handles the get with the buffer already filled.
  CopyOut(lparam, size, name);
  const std::string entry = ListEntry(1538, static_cast<std::uint16_t>(index));
  if (!entry.empty()) CopyOut(lparam, size, entry);
  return ZoneFilter(host, kMsgGetText, wparam, lparam);
}

// Default processing sees the host's own text, and its answer is the one returned. An unknown name
// falls back to index 0 and the HALFTONE0 name, which is what gets stored, sent through the zone
// filter and followed by the 258 refresh.
std::int32_t SetHalftoneName(HostRecord* host, std::uint32_t wparam, std::intptr_t lparam) {
  DriverState& state = State();
  std::string text = HostText(lparam);
  const std::int32_t answer = DefaultProcessing(host, kMsgSetText, wparam, lparam);
  std::int32_t index = HalftoneIndexOf(text);
  if (index < 0) {
    index = 0;
    text = AdvUiString("HALFTONE0", "None", 144);
  }
  state.Settings.Halftone = static_cast<std::uint8_t>(index);
  FilterText(host, wparam, text);
  RefreshBits();
  return answer;
}

// The first non-empty, enabled row whose name matches exactly is chosen. Without a match, the
// maximum row is used and its advui name replaces the text.
std::int32_t SetPaperSize(HostRecord* host, std::uint32_t wparam, std::intptr_t lparam) {
  DriverState& state = State();
  std::string text = HostText(lparam);
  const std::uint32_t rows = ClampPaperCount(AdvUiInt("PAPERSIZE", 10));
  state.PaperIndex = -1;
  for (std::uint32_t i = 0; i < rows && state.PaperIndex < 0; ++i) {
    const PaperRow& row = state.Papers[i];
    if (!row.Name.empty() && row.Enabled != 0 && row.Name == text) state.PaperIndex = static_cast<std::int32_t>(i);
  }
  if (state.PaperIndex < 0) {
    state.PaperIndex = static_cast<std::int32_t>(kMaximumPaperRow);
    text = AdvUiString("PAPERSIZE11", "", kPaperNameSize);
  }
  const std::int32_t answer = FilterText(host, wparam, text);
  RefreshBits();
  const PaperRow& row = state.Papers[static_cast<std::size_t>(state.PaperIndex)];
  // The offset is half of the feeder width minus the row width, clamped at 0. For example, 2550
  // and 2480 give 35, and a row wider than the feeder gives 0.
  const std::int32_t offset = (static_cast<std::int32_t>(state.Ability.ADFMaxWidth) - static_cast<std::int32_t>(row.Width)) / 2;
  state.CenterOffset = static_cast<std::uint16_t>(std::max(offset, 0));
  return answer;
}

}  // namespace

// The names are built from the HALFTONEi and DIFFUSIONj keys and compared exactly, with the same
// two-character shortening rules. Diffusion j maps to halftones + j; for example, with 2 halftones
// DIFFUSION1 gives 3.
std::int32_t HalftoneIndexOf(const std::string& text) {
  const DriverState& state = State();
  const std::uint32_t halftones = state.Ability.HalftoneNum;
  const std::uint32_t diffusions = state.Ability.ErrorDiffusionNum;
  for (std::uint32_t i = 0; i <= halftones; ++i) {
    std::string name = AdvUiString(support::FormatStringC("HALFTONE%u", i), "Halftone", 50);
    if (i == 1 && halftones <= 1) name.resize(name.size() >= 2 ? name.size() - 2 : 0);
    if (name == text) return static_cast<std::int32_t>(i);
  }
  for (std::uint32_t j = 1; j <= diffusions; ++j) {
    std::string name = AdvUiString(support::FormatStringC("DIFFUSION%u", j), "Diffusion", 50);
    if (diffusions <= 1) name.resize(name.size() >= 2 ? name.size() - 2 : 0);
    if (name == text) return static_cast<std::int32_t>(halftones + j);
  }
  return -1;
}

// The key has a colon only when LocateSetscanIni answers 1.
std::string DefaultPaperName() {
  std::filesystem::path setscan;
  const bool per_user = LocateSetscanIni(setscan) == 1;
  return IniString(setscan, FetchStringOr(129), per_user ? "Default Paper Size:" : "Default Paper Size", "", 144);
}

// Only the tags named in each case are intercepted; every other message and tag falls through to
// the zone filter at the end.
std::int32_t HandleTagMessage(HostRecord* host, std::uint32_t message, std::uint32_t wparam, std::intptr_t lparam) {
  DriverState& state = State();
  const std::uint16_t tag = TagOf(wparam);
  switch (message) {
    case kMsgGetNumber:
      if (tag == 1291) return QueryMaximumLength(host, wparam, lparam);
      if (tag == 5928 && lparam != 0) {
        std::uint32_t index = 0, listed = 0;
        *reinterpret_cast<std::int32_t*>(lparam) = ListStiDevices(0, host, 2, index, listed) != 0 && listed > 0;
        return 0;
      }
      break;
    case kMsgGetText:
      if (tag == 1537) {
        // Only the first entry of list 1537 is copied into the buffer before the zone filter runs.
        CopyOut(lparam, wparam >> 16, ListEntry(1537, 0));
        return ZoneFilter(host, message, wparam, lparam);
      }
      if (tag == 1538) return QueryDefaultPaper(host, wparam, lparam);
      break;
    case kMsgSetText:
      if (tag == 1280) return SetHalftoneName(host, wparam, lparam);
      if (tag == 1294) return SetPaperSize(host, wparam, lparam);
      if (tag == 1537) {
        // The device name is stored and also passed on unchanged to the zone filter.
        StoreSetting(FetchStringOr(129), AdvUiString("DEFAULTDEVICE", "Default SCSI device:", 144), HostText(lparam));
        return ZoneFilter(host, message, wparam, lparam);
      }
      if (tag == 1538) {
        const std::string name = HostText(lparam);
        StoreSetting(FetchStringOr(129), AdvUiString("DEFAULTSIZE", "Default Paper Size:", 144), name);
        // The paper name goes to the stored setting under the advui key and to setscan.ini under
        // the key without the colon.
        WriteIni(WindowsSetscanIni(), FetchStringOr(129), "Default Paper Size", name);
        return ZoneFilter(host, message, wparam, lparam);
      }
      break;
    case kMsgSetNumber: {
      std::intptr_t value = lparam;
      // The brightness values 0, -1 and -2 are replaced by 0x60, 0x80 and 0xA0 before they are
      // passed on; any other value passes unchanged.
      if (tag == 1282) {
        if (value == 0) value = 0x60;
        else if (value == -1) value = 0x80;
        else if (value == -2) value = 0xA0;
      } else if (tag == 1299) {
        // For tag 1299, lparam is kept as the cancel-poll function, and the message still goes on
        // to the zone filter.
        state.CancelPoll = reinterpret_cast<CancelPollFn>(lparam);
      }
      return ZoneFilter(host, message, wparam, value);
    }
    case kMsgSetRational:
      if (tag != 0 && lparam != 0) {
        // Clamped in the host's own record, so the host keeps what the driver took.
        Rational& value = *reinterpret_cast<Rational*>(lparam);
        // The alternative interface reports its optical resolution in its own record.
        const std::int32_t optical =
            state.Engine.CvInterface != 0 ? state.CvAbility.OpticalRes : state.Ability.OpticalRes;
        // The numerator is kept between 50 and the optical resolution, or 50 when that is 0. For
        // example, 1200 on a 600 model becomes 600 and 30 becomes 50. The denominator is left as
        // it is.
        value.numerator = std::min<std::int32_t>(std::max<std::int32_t>(value.numerator, 50),
                                                 optical != 0 ? optical : 50);
        return ZoneFilter(host, message, wparam, lparam);
      }
      break;
    case kMsgReset:
      // Only a reset with wparam 0 also clears ultrasonic detection, sets gamma to 180 and
      // restores the default paper name, after the zone filter has answered.
      if (wparam == 0) {
        const std::int32_t answer = ZoneFilter(host, message, wparam, lparam);
        state.Settings.UltrasonicDetect = 0;
        state.Settings.MasterGamma = 180;
        SetText(1294, DefaultPaperName());
        return answer;
      }
      break;
    case kMsgQueryKind:
      if (tag == 1538 && lparam != 0) {
        *reinterpret_cast<std::uint16_t*>(lparam) = 2;
        return 0;
      }
      break;
    default:
      break;
  }
  return ZoneFilter(host, message, wparam, lparam);
}

}  // namespace pw::isis
