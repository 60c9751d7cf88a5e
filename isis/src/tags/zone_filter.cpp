// The zone filter and the zone ranges.
#include "tags/zone_filter.h"

#include <algorithm>

#include "host/host_calls.h"
#include "isishost/messages.h"
#include "state/driver_state.h"

namespace pw::isis {
namespace {

// The index order matters: UpdateAxis pairs 0 with 2 and 1 with 3, and zone.Ids uses the same
// indices.
constexpr std::uint16_t kZoneTags[4] = {286, 287, 256, 257};  // x, y, width, length

// Bits selecting which of the four ranges to rework; kAll selects all four.
enum Work : std::uint32_t { kNone = 0, kX = 1, kWidth = 2, kY = 4, kLength = 8, kAll = 15 };

// Rounds up to a multiple of 8, for example 300 to 304, while 296 stays 296.
std::uint32_t RoundUp8(std::uint32_t value) { return (value + 7) & ~7u; }

// Rounded to the nearest whole dpi, so 601 over 2 gives 301. A failed call or a zero denominator
// gives 300.
std::uint32_t DpiOf(HostRecord* host, std::uint16_t tag) {
  Rational r{0, 0};
  if (CallHostWithRecord(host, kMsgGetRational, tag, reinterpret_cast<std::intptr_t>(&r)) != 0 ||
      r.denominator == 0) {
    return 300;
  }
  return static_cast<std::uint32_t>((r.numerator + r.denominator / 2) / r.denominator);
}

std::int32_t NumberOf(HostRecord* host, std::uint16_t tag, std::int32_t fallback) {
  std::int32_t value = 0;
  if (CallHostWithRecord(host, kMsgGetNumber, tag, reinterpret_cast<std::intptr_t>(&value)) != 0) return fallback;
  return value;
}

// One axis: position range, then size range, as the filter sets them.
void UpdateAxis(HostRecord* host, std::uint32_t position_id, std::uint32_t size_id, std::uint16_t position_tag,
                std::uint16_t size_tag, std::uint32_t alignment, std::uint32_t maximum, std::uint32_t zone_minimum,
                bool do_position, bool do_size, bool query) {
  // A zone minimum of zero falls back to the alignment step, which AlignZone keeps at 8 or more,
  // so the divisions below are defined.
  const std::uint32_t minimum = zone_minimum != 0 ? zone_minimum : alignment;
  std::uint32_t position = 0;
  if (do_position) {
    // The position maximum is what is left after the minimum size, rounded down to the step. For
    // example, maximum 2500, minimum 304 and step 32 give 2176.
    const std::uint32_t span = maximum > minimum ? maximum - minimum : 0;
    CallHostWithRecord(host, kMsgSetEntry, (static_cast<std::uint32_t>(kRangeStep) << 16) | position_id, alignment);
    CallHostWithRecord(host, kMsgSetEntry, (static_cast<std::uint32_t>(kRangeMax) << 16) | position_id,
                       span / alignment * alignment);
    // Outside a query, reworking the position range also resets the position to 0.
    if (!query) CallHostWithRecord(host, kMsgSetNumber, position_tag, 0);
  }
  // The size range is measured from the position: it is read back from the host in a query or for
  // size-only work, and is otherwise the 0 just set.
  if (query || !do_position) position = static_cast<std::uint32_t>(std::max(0, NumberOf(host, position_tag, 0)));
  if (do_size) {
    const std::uint32_t size_max = maximum > position ? maximum - position : 0;
    CallHostWithRecord(host, kMsgSetEntry, (static_cast<std::uint32_t>(kRangeStep) << 16) | size_id, alignment);
    CallHostWithRecord(host, kMsgSetEntry, (static_cast<std::uint32_t>(kRangeMax) << 16) | size_id, size_max);
    CallHostWithRecord(host, kMsgSetEntry, (static_cast<std::uint32_t>(kRangeMin) << 16) | size_id, minimum);
    // Outside a query the size is set to its new maximum. For example, a full extent of 2480 at
    // position 400 gives 2080.
    if (!query) CallHostWithRecord(host, kMsgSetNumber, size_tag, static_cast<std::int32_t>(size_max));
  }
}

}  // namespace

// The minimum width and length are the dpi rounded up to 8, so 300 dpi gives 304. The horizontal
// step is the pixel bound for the image kind, but never below 8.
ZoneAlignment AlignZone(std::uint32_t samples, std::uint32_t bits, std::uint32_t xdpi, std::uint32_t ydpi) {
  DriverState& state = State();
  state.Zone.MinWidth = RoundUp8(xdpi);
  state.Zone.MinLength = RoundUp8(ydpi);
  std::uint32_t bound;
  if (state.Engine.CvInterface != 0) {
    const CvAbilityRecord& a = state.CvAbility;
    if (samples == 3) {
      bound = a.ColorPixelBound;
    } else if (bits < 2) {
      const std::uint8_t mode = state.CurrentParameter.HTPatternNo;
      // In this record, pattern 1 selects the halftone bound, 5 the diffusion bound, and any other
      // number the line-art bound.
      bound = mode == 1 ? a.HalftonePixelBound : mode == 5 ? a.DiffusionPixelBound : a.LineartPixelBound;
    } else {
      bound = a.GrayPixelBound;
    }
  } else {
    const pw5150::ScannerAbilityEx& a = state.Ability;
    if (samples == 3) {
      bound = a.ColorPixelBound;
    } else if (bits < 2) {
      const std::uint8_t pattern = state.CurrentParameter.HTPatternNo;
      // In this record, pattern 0 selects line art, a number above HalftoneNum the diffusion
      // bound, and the rest the halftone bound.
      bound = pattern == 0 ? a.LineartPixelBound
              : pattern > a.HalftoneNum ? a.ErrorDiffusionPixelBound
                                        : a.HalftonePixelBound;
    } else {
      bound = a.GrayPixelBound;
    }
  }
  ZoneAlignment z;
  z.horizontal = std::max<std::uint32_t>(bound, 8);
  z.vertical = 8;
  // A negative or too-large paper index is clamped into the table.
  const std::int32_t index = std::clamp<std::int32_t>(state.PaperIndex, 0, kPaperRows - 1);
  const PaperRow& row = state.Papers[static_cast<std::size_t>(index)];
  // The bounds are powers of two: clearing the low bits rounds down.
  z.max_width = static_cast<std::uint32_t>(static_cast<std::uint64_t>(xdpi) * row.Width / 300) & ~(z.horizontal - 1);
  z.max_length = static_cast<std::uint32_t>(static_cast<std::uint64_t>(ydpi) * row.Length / 300) & ~7u;
  state.Zone.PixelBound = z.horizontal;
  return z;
}

std::int32_t ZoneFilter(HostRecord* host, std::uint32_t message, std::uint32_t wparam, std::intptr_t lparam) {
  ZoneState& zone = State().Zone;
  const auto module_handle = [&] {
    if (lparam != 0) *reinterpret_cast<std::intptr_t*>(lparam) = reinterpret_cast<std::intptr_t>(State().ModuleHandle);
    return 0;
  };
  // While a run is in progress, any message reaching the filter skips the zone work; it goes
  // straight to default processing, except the module-handle query.
  if (zone.Busy) {
    if (message == kMsgModuleHandle) return module_handle();
    return DefaultProcessing(host, message, wparam, lparam);
  }
  zone.Busy = true;
  const std::uint16_t tag = static_cast<std::uint16_t>(wparam & 0xFFFF);
  std::uint32_t work = kNone;
  bool query = false;
  std::int32_t answer = 0;
  // Default processing comes first. Tags 0, 258 and 277 rework both axes, an x change reworks only
  // the width range, and a y change only the length range.
  if (message == kMsgSetNumber || message == kMsgReset) {
    answer = DefaultProcessing(host, message, wparam, lparam);
    if (tag == 0 || tag == 258 || tag == 277) work = kAll;
    else if (tag == 286) work = kWidth;
    else if (tag == 287) work = kLength;
  } else if (message == kMsgSetRational) {
    answer = DefaultProcessing(host, message, wparam, lparam);
    // A successful x resolution is also applied to tag 283, keeping wparam's high half, and both
    // axes are reworked; a y resolution alone reworks only the vertical axis.
    if (tag == 282 && answer >= 0) {
      answer = DefaultProcessing(host, message, (wparam & 0xFFFF0000u) | 283, lparam);
      work = kAll;
    } else if (tag == 283) {
      work = kY | kLength;
    }
  } else if (message == kMsgZoneQuery) {
    answer = DefaultProcessing(host, message, wparam, lparam);
    work = kAll;
    query = true;
  } else {
    zone.Busy = false;
    if (message == kMsgModuleHandle) return module_handle();
    return DefaultProcessing(host, message, wparam, lparam);
  }
  // Busy is cleared before every return, so a failed default processing or a message with nothing
  // to do leaves the filter usable.
  if (answer < 0 || work == kNone) {
    zone.Busy = false;
    return answer;
  }
  // Resolution and image kind are read back from the host, with 300 dpi and 1 as the defaults.
  const std::uint32_t xdpi = DpiOf(host, 282);
  const std::uint32_t ydpi = DpiOf(host, 283);
  const auto samples = static_cast<std::uint32_t>(NumberOf(host, 277, 1));
  const auto bits = static_cast<std::uint32_t>(NumberOf(host, 258, 1));
  const ZoneAlignment z = AlignZone(samples, bits, xdpi, ydpi);
  UpdateAxis(host, zone.Ids[0], zone.Ids[2], kZoneTags[0], kZoneTags[2], z.horizontal, z.max_width, zone.MinWidth,
             (work & kX) != 0, (work & kWidth) != 0, query);
  UpdateAxis(host, zone.Ids[1], zone.Ids[3], kZoneTags[1], kZoneTags[3], z.vertical, z.max_length, zone.MinLength,
             (work & kY) != 0, (work & kLength) != 0, query);
  zone.Busy = false;
  // After the ranges are updated, the answer is 0 rather than default processing's answer.
  return 0;
}

// Positions range from 0 to the full extent less 64 and sizes from 308 to the full extent, in
// steps of 1, until the first filter run replaces them.
std::uint32_t RegisterZoneTags(HostRecord* host, std::uint32_t b) {
  DriverState& state = State();
  const std::uint32_t width = state.Settings.MaxWidth;
  const std::uint32_t length = state.Settings.MaxLength;
  const std::uint32_t minimum[4] = {0, 0, 308, 308};
  const std::uint32_t maximum[4] = {width > 64 ? width - 64 : 0, length > 64 ? length - 64 : 0, width, length};
  for (std::uint32_t i = 0; i < 4; ++i) {
    RegisterTag(kZoneTags[i], kTypeLong);
    // The ids b to b + 3 are opened directly and stored in zone.Ids so that the filter can rewrite
    // their entries.
    BeginConstraint(kConstraintRange, 3, kTypeShort);
    AttachConstraint(kZoneTags[i], b + i, b + i + 1);
    SetEntry(b + i, kRangeMin, static_cast<std::int32_t>(minimum[i]));
    SetEntry(b + i, kRangeMax, static_cast<std::int32_t>(maximum[i]));
    SetEntry(b + i, kRangeStep, 1);
    state.Zone.Ids[i] = b + i;
  }
  Rational x{300, 1};
  if (const auto r = GetRational(282)) x = *r;
  // Sending the current x resolution (300 over 1 when unset) through the filter copies it to y and
  // computes all four ranges.
  ZoneFilter(host, kMsgSetRational, 282, reinterpret_cast<std::intptr_t>(&x));
  return b + 4;
}

}  // namespace pw::isis
