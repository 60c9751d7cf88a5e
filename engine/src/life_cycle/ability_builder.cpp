// The INQUIRY rules behind the two ability records.
#include "life_cycle/ability_builder.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "model/capabilities.h"
#include "model/inquiry_fields.h"

namespace pw::engine {

namespace {

// Two-byte INQUIRY values are big-endian on the wire.
std::uint16_t Word(const std::uint8_t* inquiry, std::size_t at) {
  // Example: bytes 0x01 and 0x2C at `at` and `at + 1` give 0x012C, which is 300.
  return static_cast<std::uint16_t>((inquiry[at] << 8) | inquiry[at + 1]);
}

// Blanks at the end of a fixed text become NULs, from `last` down to the field's
// start, never before it.
void TrimTrailingBlanks(char* field, std::size_t last) {
  // The unsigned counter starts one past `last` and is decremented inside the test, so the body
  // sees `last` down to 0 and stops without wrapping. With last 6 and field "AB     ", indices 6
  // through 2 become NUL and "AB" remains.
  for (std::size_t i = last + 1; i-- > 0;) {
    if (field[i] != ' ') break;
    field[i] = '\0';
  }
}

bool Cap(const AbilityInputs& inputs, std::uint32_t number) {
  // An empty has_capability function answers false instead of being called.
  return inputs.has_capability && inputs.has_capability(number);
}

// Models with a YCC-capable image path, or a device that says so in INQUIRY.
bool HasYccPath(const std::uint8_t* I, const AbilityInputs& inputs) {
  // True if the model has any capability listed in kYccPathCapabilities, or if bit 0x40 of the
  // colour-features byte is set.
  return std::any_of(std::begin(kYccPathCapabilities), std::end(kYccPathCapabilities),
                     [&](std::uint32_t n) { return Cap(inputs, n); }) ||
         (I[inquiry::kColorFeatures] & 0x40);
}

std::uint16_t ImageTypeFlags(const std::uint8_t* I, const AbilityInputs& inputs) {
  // Bit 0x80 is always set. Example: an image-types byte whose 0x70 bits are 0x50 adds 0x20,
  // giving 0xA0, and a YCC path then makes it 0xB0.
  std::uint16_t type = 0x80;
  const std::uint8_t t = I[inquiry::kImageTypes] & 0x70;
  if (t == 0x10) type |= 0x40;
  if (t == 0x20 || t == 0x50) type |= 0x20;
  if (HasYccPath(I, inputs)) type |= 0x10;
  return type;
}

// A flag table row: when the INQUIRY byte has `mask`, OR the values into the
// five flag words (SC, DFS, SC2, DFS2, SC3).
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
  // dfs starts with a fixed set of bits, and the rules and build steps can only OR more bits in.
  // Only the accessory branch in BuildScannerAbilityEx removes any.
  std::uint32_t dfs = 0x82418BF7;
  std::uint32_t sc2 = 0;
  std::uint32_t dfs2 = 0;
  std::uint32_t sc3 = 0;

  // ORs all five words, so a rule with zeros in some columns leaves those words unchanged.
  void Add(const FlagRule& rule) {
    sc |= rule.sc;
    dfs |= rule.dfs;
    sc2 |= rule.sc2;
    dfs2 |= rule.dfs2;
    sc3 |= rule.sc3;
  }
};

void ApplyFlagRules(const std::uint8_t* I, Flags& f) {
  for (const FlagRule& rule : kFlagRules) {
    // Each row is tested on its own. A row fires whenever any bit of its mask is set in its byte.
    if (I[rule.byte] & rule.mask) f.Add(rule);
  }
}

// Record fields copied straight from INQUIRY: big-endian words and single bytes.
using Ex = pw5150::ScannerAbilityEx;

template <typename T>
struct CopiedField {
  std::size_t at;
  // A pointer to a member of the Ex record, so one loop can fill several fields from a table.
  T Ex::*field;
};
using WordField = CopiedField<std::uint16_t>;
using ByteField = CopiedField<std::uint8_t>;

constexpr WordField kWordFields[] = {
    {inquiry::kOpticalResolution, &Ex::OpticalRes},
    {inquiry::kWord75, &Ex::InquiryWord75},
    {inquiry::kFlatbedMaxWidth, &Ex::FlatbedMaxWidth},
    {inquiry::kFlatbedMaxLength, &Ex::FlatbedMaxLength},
    {inquiry::kAdfMaxWidth, &Ex::ADFMaxWidth},
    {inquiry::kAdfMaxLength, &Ex::ADFMaxLength},
    {inquiry::kTransparencyMaxWidth, &Ex::TransparencyMaxWidth},
    {inquiry::kTransparencyMaxLength, &Ex::TransparencyMaxLength},
};

// Read only when INQUIRY says the maximum resolutions are given one by one.
constexpr WordField kMaxResolutionFields[] = {
    {inquiry::kMaxGrayXRes, &Ex::MaxGrayXRes},
    {inquiry::kMaxGrayYRes, &Ex::MaxGrayYRes},
    {inquiry::kMaxColorXRes, &Ex::MaxColorXRes},
    {inquiry::kMaxColorYRes, &Ex::MaxColorYRes},
};

constexpr ByteField kByteFields[] = {
    {inquiry::kChannelsPerPixel, &Ex::ChannelsPerPixel},
    {inquiry::kBitsPerChannel, &Ex::BitsPerChannel},
    {inquiry::kHalftoneCount, &Ex::HalftoneNum},
    {inquiry::kErrorDiffusionCount, &Ex::ErrorDiffusionNum},
    {inquiry::kButtonSlots, &Ex::InquiryByte92},
    {inquiry::kByte129, &Ex::InquiryByte129},
};

// The pixel alignment of each mode, from INQUIRY or (with capability 29) fixed.
struct PixelBoundField {
  std::size_t at;
  std::uint8_t fixed;
  std::uint8_t pw5150::ScannerAbilityEx::*field;
};

constexpr PixelBoundField kPixelBoundFields[] = {
    {inquiry::kLineartPixelBound, 8, &Ex::LineartPixelBound},
    {inquiry::kGrayPixelBound, 1, &Ex::GrayPixelBound},
    {inquiry::kGray4bitsPixelBound, 2, &Ex::Gray4bitsPixelBound},
    {inquiry::kColorPixelBound, 1, &Ex::ColorPixelBound},
    {inquiry::kHalftonePixelBound, 8, &Ex::HalftonePixelBound},
    {inquiry::kErrorDiffusionPixelBound, 8, &Ex::ErrorDiffusionPixelBound},
};

void FillPixelBounds(const std::uint8_t* I, const AbilityInputs& inputs, Ex& R) {
  const bool fixed = Cap(inputs, kCapabilityFixedPixelBounds);
  // With the fixed-bounds capability, every mode takes the table's fixed value. Without it, every
  // mode takes its INQUIRY byte.
  for (const PixelBoundField& b : kPixelBoundFields) R.*b.field = fixed ? b.fixed : I[b.at];
  // Runs after the loop, so driver halftoning sets the halftone and diffusion bounds to 8 even
  // when they came from INQUIRY.
  if (Cap(inputs, kCapabilityDriverHalftone)) {
    R.HalftonePixelBound = 8;
    R.ErrorDiffusionPixelBound = 8;
  } else if (Cap(inputs, kCapabilityDriverErrorDiffusion)) {
    R.ErrorDiffusionPixelBound = 8;
  }
}

// Some models halftone or diffuse in the driver, whatever the device announces.
void FillHalftones(const std::uint8_t* I, const AbilityInputs& inputs, Ex& R) {
  static constexpr std::uint8_t kFivePatterns[8] = {1, 2, 3, 4, 5, 0, 0, 0};
  // The device's patterns are copied first. The capability branches below may then replace them,
  // and only the first matching branch applies.
  std::memcpy(R.HalftonePatterns, I + inquiry::kHalftonePatterns, sizeof R.HalftonePatterns);
  if (Cap(inputs, kCapabilityDriverHalftone)) {
    R.HalftoneNum = 5;
    R.ErrorDiffusionNum = 1;
    std::memcpy(R.HalftonePatterns, kFivePatterns, sizeof R.HalftonePatterns);
  } else if (Cap(inputs, kCapabilityErrorDiffusionOnly)) {
    R.ErrorDiffusionNum = 1;
    R.HalftoneNum = 0;
    std::memset(R.HalftonePatterns, 0, sizeof R.HalftonePatterns);
  } else if (Cap(inputs, kCapabilityHalftoneOnly)) {
    R.HalftoneNum = 5;
    R.ErrorDiffusionNum = 0;
    std::memcpy(R.HalftonePatterns, kFivePatterns, sizeof R.HalftonePatterns);
  } else if (Cap(inputs, kCapabilityDriverErrorDiffusion)) {
    R.ErrorDiffusionNum = 1;
  } else if (I[inquiry::kImageProcessor] == 7 || I[inquiry::kImageProcessor] == 8) {
    R.ErrorDiffusionNum = 0;
  }
}

void FillTexts(const std::uint8_t* I, Ex& R) {
  std::memcpy(R.Vendor, I + inquiry::kVendor, 8);
  // Byte 7 of the copied vendor text is forced to NUL, so trimming starts at byte 6.
  R.Vendor[7] = '\0';
  TrimTrailingBlanks(R.Vendor, 6);
  std::memcpy(R.Model, I + inquiry::kModel, 16);
  // The model text has no forced NUL: sixteen non-blank characters keep all 16 bytes.
  TrimTrailingBlanks(R.Model, 15);
  std::memcpy(R.FirmwareVersion, I + inquiry::kFirmwareVersion, 4);
}

void FillResolutions(const std::uint8_t* I, Ex& R) {
  if (I[inquiry::kResolutionFlags] & 0x20) {
    for (const WordField& w : kMaxResolutionFields) R.*w.field = Word(I, w.at);
  } else {
    // The base-resolution byte is in hundreds. Example: 6 gives 600 for all four maximums. At most
    // 255 × 100 = 25500, which fits in 16 bits.
    const auto res = static_cast<std::uint16_t>(I[inquiry::kBaseResolution] * 100);
    for (const WordField& w : kMaxResolutionFields) R.*w.field = res;
  }
}

// Bytes 153 and 154 carry a valid bit and a small number in each nibble.
void DecodeBytes153And154(const std::uint8_t* I, Ex& R) {
  const std::uint8_t b153 = I[inquiry::kByte153];
  const std::uint8_t b154 = I[inquiry::kByte154];
  // The record was zeroed before this, so these ORs start from 0. Example: b153 = 0xAB. Bit 7
  // gives ((0xAB >> 1) & 0x38) + 8 = 0x10 + 8 = 0x18. Bit 3 gives (0xAB & 7) + 1 = 4.
  // InquiryByte153 becomes 0x1C.
  if (b153 & 0x80) R.InquiryByte153 |= static_cast<std::uint8_t>(((b153 >> 1) & 0x38) + 8);
  if (b153 & 0x08) R.InquiryByte153 |= static_cast<std::uint8_t>((b153 & 7) + 1);
  if (b154 & 0x80) {
    // Only nibble values 0 and 1 set a bit. Values 2 to 7, or a clear valid bit, leave that half
    // at 0.
    const std::uint8_t high = (b154 >> 4) & 7;
    if (high == 0) R.InquiryByte154 |= 0x10;
    if (high == 1) R.InquiryByte154 |= 0x20;
  }
  if (b154 & 0x08) {
    const std::uint8_t low = b154 & 7;
    if (low == 0) R.InquiryByte154 |= 0x01;
    if (low == 1) R.InquiryByte154 |= 0x02;
  }
}

// The feeder's sizes and flags, as INQUIRY gives them.
void TakeFeeder(const std::uint8_t* I, Ex& R, Flags& f) {
  // Takes the feeder sizes straight from INQUIRY again, replacing any zeros written by the
  // accessory branch.
  R.ADFMaxWidth = Word(I, inquiry::kAdfMaxWidth);
  R.ADFMaxLength = Word(I, inquiry::kAdfMaxLength);
  if (R.ADFMaxLength == 0xFFFF) f.sc |= 0x400;
  f.dfs |= 0x08;
}

}  // namespace

void BuildScannerAbilityEx(std::uint8_t* I, const AbilityInputs& inputs, pw5150::ScannerAbilityEx& R) {
  // The record is zeroed first, so every field not written below stays 0.
  std::memset(&R, 0, sizeof R);
  Flags f;
  FillTexts(I, R);
  for (const WordField& w : kWordFields) R.*w.field = Word(I, w.at);
  FillResolutions(I, R);

  const std::uint8_t resolution_flags = I[inquiry::kResolutionFlags];
  if (!(resolution_flags & 0x80)) f.Add({0, 0, 0x05, 0x01000000, 0, 0, 0});  // a transparency unit
  if (!(resolution_flags & 0x40)) f.sc |= 0x00100000;
  if (resolution_flags & 0x10) f.sc2 |= 0x2;
  if (resolution_flags & 0x03) f.sc2 |= 0x200;
  if (!(I[inquiry::kWindowFeatures] & 0x08)) f.sc |= 0x004C0000;
  f.sc |= 0x03000000;
  if ((I[inquiry::kDuplexFeatures] & 0x0C) == 0x0C) f.Add({0, 0, 0, 0, 0x40000000, 0x30, 0});
  // This writes into the caller's buffer, so every later read of that byte here sees 0.
  if (I[inquiry::kFeatures94] & 0x80) I[inquiry::kWithdrawnByte] = 0;
  ApplyFlagRules(I, f);
  // These bits are added unconditionally, after the table rules.
  f.Add({0, 0, 0x8000, 0, 0, 0x80800, 0});
  if (Cap(inputs, kCapabilityEarlyFeederBackground) || (I[inquiry::kFeatures95] & 0x04)) f.sc2 |= 0x40000;
  f.sc2 |= 0x80000;
  if (Cap(inputs, kCapabilityContinuousScan) || (I[inquiry::kColorFeatures] & 0x80)) f.sc2 |= 0x01000000;

  // Copies single bytes into the record, including InquiryByte129. The YCC step below ORs into
  // that byte, so it must come after this copy.
  for (const ByteField& b : kByteFields) R.*b.field = I[b.at];
  const bool ycc = HasYccPath(I, inputs);
  if (ycc) {
    f.sc2 |= 0x00800000;
    R.InquiryByte129 |= 0x80;
  }
  DecodeBytes153And154(I, R);

  const std::uint8_t sources = I[inquiry::kScanSources];
  // The low byte of scan_method is the sources byte. The two method-flag bits add 0x100 and 0x200
  // above it.
  std::uint16_t scan_method = sources;
  if (I[inquiry::kScanMethodFlags] & 0x02) scan_method |= 0x100;
  if (I[inquiry::kScanMethodFlags] & 0x01) scan_method |= 0x200;

  FillPixelBounds(I, inputs, R);
  if (sources & 0x64) f.dfs |= 0x08;  // a feeder
  FillHalftones(I, inputs, R);
  // An ADF length of 0xFFFF adds the 0x400 capability bit. The accessory branch removes this bit
  // again when the feeder is absent.
  if (R.ADFMaxLength == 0xFFFF) f.sc |= 0x400;
  f.sc |= 0x00210000;
  R.ConcernAreaCount = inputs.concern_area_count;

  // Models whose feeder is an accessory: without it only the other sources remain.
  if (Cap(inputs, kCapabilityAdfAccessory)) {
    // Accessory status bit 0 clear: scan_method keeps only 0x80 (if sources has 0x80 or 0x20) and
    // 0x08, and the feeder sizes and bits are dropped. Example: sources 0x48 gives scan_method
    // 0x08.
    if (!(inputs.accessory_status & 0x01)) {
      scan_method = static_cast<std::uint16_t>(((sources & 0xA0) ? 0x80 : 0) + ((sources & 0x08) ? 0x08 : 0));
      R.ADFMaxWidth = 0;
      R.ADFMaxLength = 0;
      f.dfs &= ~0x08u;
      f.sc &= ~0x400u;
    }
    // This also runs with the accessory present. If nothing is left and sources has 0x40 or 0x20
    // (e.g. sources 0x40 gives 0), the full sources byte and the feeder sizes and flags are
    // restored.
    if (scan_method == 0 && (sources & 0x60)) {
      scan_method = sources;
      TakeFeeder(I, R, f);
    }
  }
  if (Cap(inputs, kCapabilityInquiryByte96)) {
    if (I[inquiry::kAccessoryFlags] & 0x01) f.sc2 |= 0x100000;
    if (I[inquiry::kAccessoryFlags] & 0x02) f.sc2 |= 0x200000;
  }

  // ImageType and the flag words are written last, after every step that can change them.
  R.ImageType = ImageTypeFlags(I, inputs);
  R.ScanMethod = scan_method;
  R.ScannerCapability = f.sc;
  R.DriverFunctionSupport = f.dfs;
  R.ScannerCapability2 = f.sc2;
  R.DriverFunctionSupport2 = f.dfs2;
  R.ScannerCapability3 = f.sc3;
}

// The short record zeroes itself, copies only 7 model bytes and 3 firmware bytes, and reads the
// two colour maximums the same way FillResolutions does.
void BuildScannerAbility(const std::uint8_t* I, const AbilityInputs& inputs, pw5150::ScannerAbility& R) {
  std::memset(&R, 0, sizeof R);
  std::memcpy(R.Model, I + inquiry::kModel, 7);
  std::memcpy(R.FirmwareVersion, I + inquiry::kFirmwareVersion, 3);
  R.OpticalRes = Word(I, inquiry::kOpticalResolution);
  if (I[inquiry::kResolutionFlags] & 0x20) {
    R.MaxColorXRes = Word(I, inquiry::kMaxColorXRes);
    R.MaxColorYRes = Word(I, inquiry::kMaxColorYRes);
  } else {
    R.MaxColorXRes = R.MaxColorYRes = static_cast<std::uint16_t>(I[inquiry::kBaseResolution] * 100);
  }
  // ModeFlags is 0x89 when channels-per-pixel has bit 0x40 set, and 0x88 otherwise.
  R.ModeFlags = (I[inquiry::kChannelsPerPixel] & 0x40) ? 0x89 : 0x88;
  R.Constant1 = 1;
  R.ImageType = static_cast<std::uint8_t>(ImageTypeFlags(I, inputs));
  R.ScanSourceFlags = I[inquiry::kScanSources];
  R.FlatbedMaxWidth = Word(I, inquiry::kFlatbedMaxWidth);
  R.FlatbedMaxLength = Word(I, inquiry::kFlatbedMaxLength);
  R.ADFMaxWidth = Word(I, inquiry::kAdfMaxWidth);
  R.ADFMaxLength = Word(I, inquiry::kAdfMaxLength);
  R.HalftoneNum = I[inquiry::kHalftoneCount];
  // Both threshold flags are 1 exactly when window-features bit 0x08 is clear.
  R.ThresholdFlag = R.ThresholdFlag2 = (I[inquiry::kWindowFeatures] & 0x08) ? 0 : 1;
  if (Cap(inputs, kCapabilityAdfAccessory)) {
    if (!(inputs.accessory_status & 0x01)) {
      R.ScanSourceFlags = static_cast<std::uint8_t>(((I[inquiry::kScanSources] & 0xA0) ? 0x80 : 0) + ((I[inquiry::kScanSources] & 0x08) ? 0x08 : 0));
      R.ADFMaxWidth = 0;
      R.ADFMaxLength = 0;
    }
    // Unlike the Ex build, the restore here tests only bit 0x40 of the sources byte.
    if (R.ScanSourceFlags == 0 && (I[inquiry::kScanSources] & 0x40)) {
      R.ScanSourceFlags = I[inquiry::kScanSources];
      R.ADFMaxWidth = Word(I, inquiry::kAdfMaxWidth);
      R.ADFMaxLength = Word(I, inquiry::kAdfMaxLength);
    }
  }
  R.TransparencyMaxWidth = Word(I, inquiry::kTransparencyMaxWidth);
  R.TransparencyMaxLength = Word(I, inquiry::kTransparencyMaxLength);
}

namespace {

// An empty name keeps the INQUIRY model text. Otherwise the field is cleared and up to N
// characters are copied, so a name of N or more characters leaves no NUL.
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
