// The debug-log lines of a stage list: each stage's name and its block's fields.
#include "imaging/chain/stage_list_log.h"

#include <cstring>
#include <initializer_list>
#include <span>

#include "debug_log/debug_log.h"
#include "imaging/chain/stage_table.h"

namespace pw::engine {

namespace {

// How a field is read and how many values its format gets: kFraction reads two int32s, at the
// offset and 4 bytes after.
enum class FieldKind { kInt32, kByte, kDouble, kFraction };

struct FieldLine {
  const char* format;
  FieldKind kind;
  // Byte offset of the field from the start of the block.
  std::uint32_t offset;
};

// Blocks reach the log as the model filled them; fields are read byte-wise
// because a block need not be aligned for its doubles.
std::int32_t Int32At(const std::uint8_t* block, std::uint32_t offset) {
  // The bytes are taken in host order.
  std::int32_t value;
  std::memcpy(&value, block + offset, sizeof value);
  return value;
}

double DoubleAt(const std::uint8_t* block, std::uint32_t offset) {
  double value;
  std::memcpy(&value, block + offset, sizeof value);
  return value;
}

// The lines are printf formats chosen here, so a table of them is safe to pass on.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
void LogField(std::uint32_t level, const FieldLine& line, const std::uint8_t* block) {
  // Each kind passes values of the type its format's conversion expects: int for %d, double for
  // %.3f.
  switch (line.kind) {
    case FieldKind::kInt32:
      LogMessage(level, line.format, Int32At(block, line.offset));
      break;
    case FieldKind::kByte:
      // Widened to int, the type %d expects from a variadic argument.
      LogMessage(level, line.format, static_cast<int>(block[line.offset]));
      break;
    case FieldKind::kDouble:
      LogMessage(level, line.format, DoubleAt(block, line.offset));
      break;
    case FieldKind::kFraction:
      // Example: offset 16 prints the int32s at bytes 16 to 19 and 20 to 23 as its two %d.
      LogMessage(level, line.format, Int32At(block, line.offset), Int32At(block, line.offset + 4));
      break;
  }
}

#pragma GCC diagnostic pop

// Lines come out in list order, which is not always offset order (see ids 22, 31 and 32).
void LogFields(std::uint32_t level, std::initializer_list<FieldLine> lines, const std::uint8_t* block) {
  for (const FieldLine& line : lines) LogField(level, line, block);
}

// An int32 at offset 0, the first field of many of the layouts below.
constexpr FieldLine kPixel{" -> Pixel : %d", FieldKind::kInt32, 0};
// Three doubles at offsets 8, 16 and 24; bytes 4 to 7 are not logged.
constexpr FieldLine kYccParts[] = {
    {" -> fYCCRPart : %.3f", FieldKind::kDouble, 8},
    {" -> fYCCGPart : %.3f", FieldKind::kDouble, 16},
    {" -> fYCCBPart : %.3f", FieldKind::kDouble, 24},
};

void LogBlock(std::uint32_t level, std::uint32_t id, const std::uint8_t* b) {
  using K = FieldKind;
  // Ids pick a field layout; several ids share one, and some ids here have no StageId constant.
  switch (id) {
    // These blocks log only their int32 at offset 0.
    case 1: case 4: case 7: case 8: case 9: case 10: case 11: case 12:
    case 15: case 18: case 26: case 0xFFFE:
      LogFields(level, {kPixel}, b);
      break;
    // An int32 at 0, three doubles from 8 to 31 and one byte at 32.
    case 2: case 3: case 5: case 6:
      LogFields(level,
                {kPixel, {" -> CofficientR : %.3f", K::kDouble, 8},
                 {" -> CofficientG : %.3f", K::kDouble, 16},
                 {" -> CofficientB : %.3f", K::kDouble, 24},
                 {" -> ColorFilter : %d", K::kByte, 32}},
                b);
      break;
    case 13:
      // A threshold byte follows the int32 at offset 4.
      LogFields(level, {kPixel, {" -> bThreshold : %d", K::kByte, 4}}, b);
      break;
    case 14:
      LogFields(level,
                {kPixel, {" -> blCustomHalftoneTable : %d", K::kByte, 4},
                 {" -> bTableIndex : %d", K::kByte, 5}},
                b);
      break;
    case 16: case 29:
      // 16 and 29 add a byte at 32 to the YCC layout that 17 uses alone.
      LogFields(level, {kPixel, kYccParts[0], kYccParts[1], kYccParts[2],
                        {" -> blApplyGamma : %d", K::kByte, 32}}, b);
      break;
    case 17:
      LogFields(level, {kPixel, kYccParts[0], kYccParts[1], kYccParts[2]}, b);
      break;
    case 19: case 20: case 21:
      // The scale layout: four int32s from 0 to 15, a fraction at 16 to 23, and bytes at 24 and
      // 25.
      LogFields(level,
                {{" -> dwSrcWidth : %d", K::kInt32, 0}, {" -> dwSrcLength : %d", K::kInt32, 4},
                 {" -> dwDestWidth : %d", K::kInt32, 8}, {" -> dwDestLength : %d", K::kInt32, 12},
                 {" -> dwYRateFraction : %d/%d", K::kFraction, 16},
                 {" -> blColor : %d", K::kByte, 24}, {" -> blYByRate : %d", K::kByte, 25}},
                b);
      break;
    case 22:
      // Here the byte at 0 is a flag and the int32 is at 4; the int32 is logged first.
      LogFields(level,
                {{" -> Pixel : %d", K::kInt32, 4}, {" -> blColor : %d", K::kByte, 0},
                 {" -> blDelayCutTop : %d", K::kByte, 2}, {" -> dwCutLeft : %d", K::kInt32, 8},
                 {" -> dwCutRight : %d", K::kInt32, 12}, {" -> dwCutTop : %d", K::kInt32, 16}},
                b);
      break;
    case 23:
      LogFields(level,
                {kPixel, {" -> dwSkipLines[0] : %d", K::kInt32, 4},
                 {" -> dwSkipLines[1] : %d", K::kInt32, 8},
                 {" -> dwSkipLines[2] : %d", K::kInt32, 12}},
                b);
      break;
    case 24: case 25: case 27:
      // The same first two fields as id 22.
      LogFields(level, {{" -> Pixel : %d", K::kInt32, 4}, {" -> blColor : %d", K::kByte, 0}}, b);
      break;
    case 30:
      // 30 keeps its flag byte at 4, where 16 and 29 keep theirs at 32.
      LogFields(level, {kPixel, {" -> blApplyGamma : %d", K::kByte, 4}}, b);
      break;
    case 31:
      // Logged in the order 8, 12, 4, 0, 16 rather than by offset.
      LogFields(level,
                {{" -> dwLeft : %d", K::kInt32, 8}, {" -> dwPixels : %d", K::kInt32, 12},
                 {" -> dwPixelSize : %d", K::kInt32, 4}, {" -> dwResolution : %d", K::kInt32, 0},
                 {" -> blReverse : %d", K::kByte, 16}},
                b);
      break;
    case 32:
      // Section-order bytes 27 to 30 are logged before the cut bytes 19 to 26.
      LogFields(level,
                {{" -> dwPixelsPerSection : %d", K::kInt32, 0},
                 {" -> dwBytesPerPixel : %d", K::kInt32, 4}, {" -> dwLeft : %d", K::kInt32, 8},
                 {" -> dwPixels : %d", K::kInt32, 12}, {" -> blReverse : %d", K::kByte, 16},
                 {" -> blNotReorderSection : %d", K::kByte, 17},
                 {" -> blNotCutUnUsedPixels : %d", K::kByte, 18},
                 {" -> bSectionOrder[0] : %d", K::kByte, 27}, {" -> bSectionOrder[1] : %d", K::kByte, 28},
                 {" -> bSectionOrder[2] : %d", K::kByte, 29}, {" -> bSectionOrder[3] : %d", K::kByte, 30},
                 {" -> bCutSection0Left : %d", K::kByte, 19}, {" -> bCutSection0Right : %d", K::kByte, 20},
                 {" -> bCutSection1Left : %d", K::kByte, 21}, {" -> bCutSection1Right : %d", K::kByte, 22},
                 {" -> bCutSection2Left : %d", K::kByte, 23}, {" -> bCutSection2Right : %d", K::kByte, 24},
                 {" -> bCutSection3Left : %d", K::kByte, 25}, {" -> bCutSection3Right : %d", K::kByte, 26}},
                b);
      break;
    case 33:
      LogFields(level,
                {{" -> dwPixelPerLine : %d", K::kInt32, 0}, {" -> dwBytePerPixel : %d", K::kInt32, 4}}, b);
      break;
    case 34:
      // Three int32s at 0, 4 and 8, then one byte at 12.
      LogFields(level,
                {{" -> dwSourceBytesPerLine : %d", K::kInt32, 0},
                 {" -> dwLeftPaddingBytes : %d", K::kInt32, 4},
                 {" -> dwRightPaddingBytes : %d", K::kInt32, 8},
                 {" -> bPaddingValue : %d", K::kByte, 12}},
                b);
      break;
    // Nothing beyond the name line is logged for these.
    default:  // 28 and ids without a known block
      break;
  }
}

}  // namespace

// Returns count unchanged whatever is logged; a null list logs nothing.
std::uint32_t LogImageProcessList(std::uint32_t level, std::uint32_t count,
                                  const StageListEntry* list) {
  if (list == nullptr) return count;
  for (std::uint32_t i = 0; i < count; ++i) {
    const char* name = StageName(list[i].id);
    // An id without a name is logged as ?.
    LogMessage(level, "ImageProcess Stage %d : %s", static_cast<int>(i), name != nullptr ? name : "?");
    // An entry without a block logs only its name line.
    if (list[i].parameters != nullptr) {
      LogBlock(level, list[i].id, static_cast<const std::uint8_t*>(list[i].parameters));
    }
  }
  return count;
}

}  // namespace pw::engine
