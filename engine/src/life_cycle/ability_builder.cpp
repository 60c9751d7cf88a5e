// The INQUIRY rules behind the two ability records.
#include "life_cycle/ability_builder.h"

#include <algorithm>
#include <cstring>

namespace pw::engine {

namespace {

// Two-byte INQUIRY values are big-endian on the wire.
std::uint16_t Word(const std::uint8_t* inquiry, std::size_t at) {
  return static_cast<std::uint16_t>((inquiry[at] << 8) | inquiry[at + 1]);
}

// Blanks at the end of a fixed text become NULs, from `last` down to the field's
// start, never before it.
void TrimTrailingBlanks(char* field, std::size_t last) {
  for (std::size_t i = last + 1; i-- > 0;) {
    if (field[i] != ' ') break;
    field[i] = '\0';
  }
}

bool HasAnyCapability(const AbilityInputs& inputs, std::initializer_list<std::uint32_t> numbers) {
  if (!inputs.has_capability) return false;
  for (std::uint32_t n : numbers) {
    if (inputs.has_capability(n)) return true;
  }
  return false;
}

bool Cap(const AbilityInputs& inputs, std::uint32_t number) {
  return inputs.has_capability && inputs.has_capability(number);
}

// Models with a YCC-capable image path (capabilities 1..4 and 7) or a device
// that says so in INQUIRY byte 128 bit 6.
bool HasYccPath(const std::uint8_t* I, const AbilityInputs& inputs) {
  return HasAnyCapability(inputs, {7, 1, 2, 3, 4}) || (I[128] & 0x40);
}

std::uint16_t ImageTypeFlags(const std::uint8_t* I, const AbilityInputs& inputs) {
  std::uint16_t type = 0x80;
  const std::uint8_t t = I[36] & 0x70;
  if (t == 0x10) type |= 0x40;
  if (t == 0x20 || t == 0x50) type |= 0x20;
  if (HasYccPath(I, inputs)) type |= 0x10;
  return type;
}

// A flag table row: when the INQUIRY byte has `mask`, OR `value` into the target.
struct FlagRule {
  std::size_t byte;
  std::uint8_t mask;
  std::uint32_t sc, dfs, sc2, dfs2, sc3;
};

// Steps that only set flags from single INQUIRY bits, in their order.
constexpr FlagRule kFlagRules[] = {
    // byte 50: scan-area and window features
    {50, 0x80, 0x10000000, 0x00300000, 0, 0, 0},
    {50, 0x40, 0x00800000, 0x78000000, 0, 0, 0},
    {50, 0x10, 0, 0x2000, 0x2, 0, 0},
    {50, 0x01, 0x04000000, 0, 0, 0, 0},
    // byte 51
    {51, 0x80, 0x2, 0, 0, 0, 0},
    {51, 0x40, 0x200, 0, 0, 0, 0},
    {51, 0x20, 0x100, 0, 0, 0, 0},
    {51, 0x10, 0x20000000, 0, 0, 0, 0},
    {51, 0x08, 0x09, 0, 0, 0, 0},
    {51, 0x02, 0, 0, 0x800, 0x1000, 0},
    {51, 0x01, 0, 0, 0x08, 0, 0},
    // byte 52 and 93
    {52, 0x80, 0x10, 0, 0, 0, 0},
    {52, 0x40, 0x80, 0, 0, 0, 0},
    {52, 0x10, 0x1000, 0, 0, 0x01, 0},
    {52, 0x08, 0x2000, 0, 0, 0, 0},
    {93, 0x08, 0, 0, 0x20, 0, 0},
    {52, 0x02, 0x4000, 0, 0, 0x80000000, 0},
    {52, 0x01, 0, 0, 0x80, 0x04, 0},
    {93, 0x80, 0, 0, 0x20, 0x08, 0},
    {93, 0x20, 0x10, 0, 0, 0, 0},
    {93, 0x04, 0, 0, 0x100, 0, 0},
    {93, 0x01, 0, 0, 0x1000, 0, 0},
    // byte 94
    {94, 0x40, 0, 0, 0x10, 0, 0},
    {94, 0x20, 0, 0, 0x2000, 0, 0},
    {94, 0x10, 0, 0, 0x4000, 0, 0},
    {94, 0x08, 0, 0, 0x8000, 0, 0},
    {94, 0x04, 0, 0, 0, 0x80, 0},
    {157, 0x08, 0, 0, 0, 0x10000, 0},
    {94, 0x02, 0, 0, 0, 0x100, 0},
    // byte 95
    {95, 0x40, 0, 0, 0, 0x4000, 0},
    {95, 0x20, 0, 0, 0x20000, 0, 0},
    // byte 128 and 133
    {128, 0x20, 0, 0, 0x02000000, 0, 0},
    {128, 0x10, 0, 0, 0x00400000, 0, 0},
    {128, 0x01, 0, 0, 0x04000000, 0, 0},
    {133, 0x80, 0, 0, 0x08000000, 0, 0},
    {133, 0x40, 0, 0, 0x10000000, 0, 0},
    {133, 0x20, 0, 0, 0x20000000, 0, 0},
    {133, 0x04, 0, 0, 0, 0, 0x1},
    {133, 0x02, 0, 0, 0, 0, 0x2},
    {133, 0x01, 0, 0, 0, 0, 0x8},
    // byte 149: power timers and sensors
    {149, 0x80, 0, 0, 0, 0, 0x10},
    {149, 0x40, 0, 0, 0x100000, 0, 0},
    {149, 0x20, 0, 0, 0x200000, 0, 0},
    {149, 0x10, 0, 0, 0, 0, 0x40},
    {149, 0x08, 0, 0, 0, 0, 0x80},
    {149, 0x04, 0, 0, 0, 0, 0x200},
    {149, 0x02, 0, 0, 0, 0, 0x400},
    {149, 0x01, 0, 0, 0, 0, 0x800},
    {148, 0x80, 0, 0, 0, 0, 0x4},
    {157, 0x01, 0, 0, 0x80000000, 0, 0},
    {159, 0x04, 0, 0, 0, 0, 0x200000},
    {159, 0x02, 0, 0, 0, 0, 0x400000},
    {159, 0x01, 0, 0, 0, 0, 0x800000},
};

struct Flags {
  std::uint32_t sc = 0;
  std::uint32_t dfs = 0x82418BF7;
  std::uint32_t sc2 = 0;
  std::uint32_t dfs2 = 0;
  std::uint32_t sc3 = 0;
};

void ApplyFlagRules(const std::uint8_t* I, Flags& f) {
  for (const FlagRule& rule : kFlagRules) {
    if (!(I[rule.byte] & rule.mask)) continue;
    f.sc |= rule.sc;
    f.dfs |= rule.dfs;
    f.sc2 |= rule.sc2;
    f.dfs2 |= rule.dfs2;
    f.sc3 |= rule.sc3;
  }
}

void FillPixelBounds(const std::uint8_t* I, const AbilityInputs& inputs, pw5150::ScannerAbilityEx& R) {
  if (Cap(inputs, 29)) {
    R.LineartPixelBound = 8;
    R.GrayPixelBound = 1;
    R.Gray4bitsPixelBound = 2;
    R.ColorPixelBound = 1;
    R.HalftonePixelBound = 8;
    R.ErrorDiffusionPixelBound = 8;
  } else {
    R.LineartPixelBound = I[57];
    R.GrayPixelBound = I[55];
    R.Gray4bitsPixelBound = I[56];
    R.ColorPixelBound = I[54];
    R.HalftonePixelBound = I[58];
    R.ErrorDiffusionPixelBound = I[59];
  }
  if (Cap(inputs, 31)) {
    R.HalftonePixelBound = 8;
    R.ErrorDiffusionPixelBound = 8;
  } else if (Cap(inputs, 39)) {
    R.ErrorDiffusionPixelBound = 8;
  }
}

void FillHalftones(const std::uint8_t* I, const AbilityInputs& inputs, pw5150::ScannerAbilityEx& R) {
  static constexpr std::uint8_t kFivePatterns[8] = {1, 2, 3, 4, 5, 0, 0, 0};
  R.HalftoneNum = I[63];
  R.ErrorDiffusionNum = I[64];
  std::memcpy(R.HalftonePatterns, I + 65, sizeof R.HalftonePatterns);
  // Some models halftone in the driver, whatever the device announces.
  if (Cap(inputs, 31)) {
    R.HalftoneNum = 5;
    R.ErrorDiffusionNum = 1;
    std::memcpy(R.HalftonePatterns, kFivePatterns, sizeof R.HalftonePatterns);
  } else if (Cap(inputs, 57)) {
    R.ErrorDiffusionNum = 1;
    R.HalftoneNum = 0;
    std::memset(R.HalftonePatterns, 0, sizeof R.HalftonePatterns);
  } else if (Cap(inputs, 58)) {
    R.HalftoneNum = 5;
    R.ErrorDiffusionNum = 0;
    std::memcpy(R.HalftonePatterns, kFivePatterns, sizeof R.HalftonePatterns);
  } else if (Cap(inputs, 39)) {
    R.ErrorDiffusionNum = 1;
  } else if (I[91] == 7 || I[91] == 8) {
    R.ErrorDiffusionNum = 0;
  }
}

}  // namespace

void BuildScannerAbilityEx(std::uint8_t* I, const AbilityInputs& inputs, pw5150::ScannerAbilityEx& R) {
  std::memset(&R, 0, sizeof R);
  Flags f;

  std::memcpy(R.Vendor, I + 8, 8);
  R.Vendor[7] = '\0';
  TrimTrailingBlanks(R.Vendor, 6);
  std::memcpy(R.Model, I + 16, 16);
  TrimTrailingBlanks(R.Model, 15);
  std::memcpy(R.FirmwareVersion, I + 32, 4);

  std::uint16_t image_type = ImageTypeFlags(I, inputs);
  R.OpticalRes = Word(I, 89);

  if (!(I[39] & 0x80)) {  // a transparency unit
    f.sc |= 0x05;
    f.dfs |= 0x01000000;
  }
  if (!(I[39] & 0x40)) f.sc |= 0x00100000;
  if (I[39] & 0x20) {
    R.MaxGrayXRes = Word(I, 40);
    R.MaxGrayYRes = Word(I, 42);
    R.MaxColorXRes = Word(I, 44);
    R.MaxColorYRes = Word(I, 46);
  } else {
    const auto res = static_cast<std::uint16_t>(I[38] * 100);
    R.MaxGrayXRes = R.MaxGrayYRes = R.MaxColorXRes = R.MaxColorYRes = res;
  }
  if (I[39] & 0x10) f.sc2 |= 0x2;
  if (I[39] & 0x03) f.sc2 |= 0x200;
  if (!(I[50] & 0x08)) f.sc |= 0x004C0000;
  f.sc |= 0x03000000;
  if (I[156] & 0x08 && I[156] & 0x04) {
    f.sc2 |= 0x40000000;
    f.dfs2 |= 0x30;
  }
  // The device withdraws byte 53 with byte 94 bit 7.
  if (I[94] & 0x80) I[53] = 0;
  ApplyFlagRules(I, f);
  f.dfs2 |= 0x80000;
  f.sc |= 0x8000;
  f.dfs2 |= 0x800;
  if (Cap(inputs, 14) || (I[95] & 0x04)) f.sc2 |= 0x40000;
  f.sc2 |= 0x80000;
  if (Cap(inputs, 12) || (I[128] & 0x80)) f.sc2 |= 0x01000000;

  R.InquiryByte129 = I[129];
  if (HasYccPath(I, inputs)) {
    f.sc2 |= 0x00800000;
    R.InquiryByte129 |= 0x80;
  }

  if (I[153] & 0x80) R.InquiryByte153 |= static_cast<std::uint8_t>(((I[153] >> 1) & 0x38) + 8);
  if (I[153] & 0x08) R.InquiryByte153 |= static_cast<std::uint8_t>((I[153] & 7) + 1);
  if (I[154] & 0x80) {
    const std::uint8_t high = (I[154] >> 4) & 7;
    if (high == 0) R.InquiryByte154 |= 0x10;
    if (high == 1) R.InquiryByte154 |= 0x20;
  }
  if (I[154] & 0x08) {
    const std::uint8_t low = I[154] & 7;
    if (low == 0) R.InquiryByte154 |= 0x01;
    if (low == 1) R.InquiryByte154 |= 0x02;
  }

  std::uint16_t scan_method = 0;
  if (I[155] & 0x02) scan_method |= 0x100;
  if (I[155] & 0x01) scan_method |= 0x200;

  FillPixelBounds(I, inputs, R);
  R.ChannelsPerPixel = I[60];
  R.BitsPerChannel = I[61];
  scan_method |= I[62];
  if (I[62] & 0x64) f.dfs |= 0x08;  // a feeder
  FillHalftones(I, inputs, R);

  R.InquiryWord75 = Word(I, 75);
  R.FlatbedMaxWidth = Word(I, 81);
  R.FlatbedMaxLength = Word(I, 83);
  R.ADFMaxWidth = Word(I, 85);
  R.ADFMaxLength = Word(I, 87);
  if (R.ADFMaxLength == 0xFFFF) f.sc |= 0x400;
  R.TransparencyMaxWidth = Word(I, 77);
  R.TransparencyMaxLength = Word(I, 79);

  R.InquiryByte92 = I[92];
  f.sc |= 0x00210000;
  R.ConcernAreaCount = inputs.concern_area_count;

  // Models whose feeder is an accessory: without it only the other sources remain.
  if (Cap(inputs, 46)) {
    if (!(inputs.accessory_status & 0x01)) {
      scan_method = static_cast<std::uint16_t>(((I[62] & 0xA0) ? 0x80 : 0) + ((I[62] & 0x08) ? 0x08 : 0));
      R.ADFMaxWidth = 0;
      R.ADFMaxLength = 0;
      f.dfs &= ~0x08u;
      f.sc &= ~0x400u;
    }
    if (scan_method == 0 && (I[62] & 0x60)) {
      scan_method = I[62];
      R.ADFMaxWidth = Word(I, 85);
      R.ADFMaxLength = Word(I, 87);
      if (R.ADFMaxLength == 0xFFFF) f.sc |= 0x400;
      f.dfs |= 0x08;
    }
  }
  if (Cap(inputs, 49)) {
    if (I[96] & 0x01) f.sc2 |= 0x100000;
    if (I[96] & 0x02) f.sc2 |= 0x200000;
  }

  R.ImageType = image_type;
  R.ScanMethod = scan_method;
  R.ScannerCapability = f.sc;
  R.DriverFunctionSupport = f.dfs;
  R.ScannerCapability2 = f.sc2;
  R.DriverFunctionSupport2 = f.dfs2;
  R.ScannerCapability3 = f.sc3;
}

void BuildScannerAbility(const std::uint8_t* I, const AbilityInputs& inputs, pw5150::ScannerAbility& R) {
  std::memset(&R, 0, sizeof R);
  std::memcpy(R.Model, I + 16, 7);
  std::memcpy(R.FirmwareVersion, I + 32, 3);
  R.OpticalRes = Word(I, 89);
  if (I[39] & 0x20) {
    R.MaxColorXRes = Word(I, 44);
    R.MaxColorYRes = Word(I, 46);
  } else {
    R.MaxColorXRes = R.MaxColorYRes = static_cast<std::uint16_t>(I[38] * 100);
  }
  R.ModeFlags = (I[60] & 0x40) ? 0x89 : 0x88;
  R.Constant1 = 1;
  R.ImageType = static_cast<std::uint8_t>(ImageTypeFlags(I, inputs));
  R.ScanSourceFlags = I[62];
  R.FlatbedMaxWidth = Word(I, 81);
  R.FlatbedMaxLength = Word(I, 83);
  R.ADFMaxWidth = Word(I, 85);
  R.ADFMaxLength = Word(I, 87);
  R.HalftoneNum = I[63];
  R.ThresholdFlag = R.ThresholdFlag2 = (I[50] & 0x08) ? 0 : 1;
  if (Cap(inputs, 46)) {
    if (!(inputs.accessory_status & 0x01)) {
      R.ScanSourceFlags = static_cast<std::uint8_t>(((I[62] & 0xA0) ? 0x80 : 0) + ((I[62] & 0x08) ? 0x08 : 0));
      R.ADFMaxWidth = 0;
      R.ADFMaxLength = 0;
    }
    if (R.ScanSourceFlags == 0 && (I[62] & 0x40)) {
      R.ScanSourceFlags = I[62];
      R.ADFMaxWidth = Word(I, 85);
      R.ADFMaxLength = Word(I, 87);
    }
  }
  R.TransparencyMaxWidth = Word(I, 77);
  R.TransparencyMaxLength = Word(I, 79);
}

namespace {

template <std::size_t N>
void ReplaceModel(std::string_view name, char (&model)[N]) {
  if (name.empty()) return;
  std::memset(model, 0, N);
  std::memcpy(model, name.data(), std::min(N, name.size()));
}

}  // namespace

void ApplyFormalName(std::string_view name, pw5150::ScannerAbilityEx& record) { ReplaceModel(name, record.Model); }
void ApplyFormalName(std::string_view name, pw5150::ScannerAbility& record) { ReplaceModel(name, record.Model); }

}  // namespace pw::engine
