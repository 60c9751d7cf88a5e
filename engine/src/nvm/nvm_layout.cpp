// NVMData's wire fields and its log lines.
#include "nvm/nvm_layout.h"

#include <cstddef>
#include <cstring>

#include "debug_log/debug_log.h"

namespace pw::engine::nvm {

namespace {

using pw5150::NVMData;

// Offset and width within NVMData of each big-endian number. The four-byte entries at 73, 77 and
// 81 are unaligned.
constexpr WireField kNvmWireFields[] = {
    {0, 4},  {4, 4},  {8, 4},  {12, 4},                                                   // page counters
    {16, 2}, {18, 2}, {20, 2}, {22, 2}, {24, 2}, {26, 2},                                 // edge offsets
    {28, 2}, {30, 2}, {32, 2}, {34, 2}, {36, 2}, {38, 2}, {40, 2}, {42, 2},               // dates, magnifications
    {70, 2}, {73, 4}, {77, 4}, {81, 4}, {122, 2},                                         // timers, counters
};

// Kind decides how FieldValue reads a field's bytes and whether the log prints text.
enum class Kind { U8, I16, U16, U32, Text };

struct LogField {
  const char* name;
  std::size_t offset;
  Kind kind;
  // Only Text fields use this, as the print precision.
  std::size_t size;  // text fields
  // When false, the field is dropped from the Write log. ScanSpeed is the only entry set false.
  bool on_write;
};

// Stringizes the member name and takes its offset and size, so every entry built this way is
// logged on both read and write.
#define PW_NVM_FIELD(name, kind) {#name, offsetof(NVMData, name), Kind::kind, sizeof(NVMData::name), true}

// The order of the engine's log: the timers and the serial follow the
// magnifications, the byte fields and the text fields come last.
constexpr LogField kLogFields[] = {
    PW_NVM_FIELD(PadScanCount, U32),
    PW_NVM_FIELD(ADFSingleModeScanCount, U32),
    PW_NVM_FIELD(ADFDuplexModeScanCount, U32),
    PW_NVM_FIELD(FlatbedScanCount, U32),
    PW_NVM_FIELD(LeadingEdgeFletbed, I16),
    PW_NVM_FIELD(SideEdgeFletbed, I16),
    PW_NVM_FIELD(LeadingEgdeADFFrontPage, I16),
    PW_NVM_FIELD(SideEdgeADFFrontPage, I16),
    PW_NVM_FIELD(LeadingEdgeADFRearPage, I16),
    PW_NVM_FIELD(SideEdgeADFRearPage, I16),
    PW_NVM_FIELD(BornMonth, U16),
    PW_NVM_FIELD(BornDay, U16),
    PW_NVM_FIELD(BornYear, U16),
    PW_NVM_FIELD(FirstScanMonth, U16),
    PW_NVM_FIELD(FirstScanDay, U16),
    PW_NVM_FIELD(FirstScanYear, U16),
    PW_NVM_FIELD(VerticalMagnification, U16),
    PW_NVM_FIELD(HorizontalMagnification, U16),
    PW_NVM_FIELD(PowerSavingTime, U16),
    PW_NVM_FIELD(SN, Text),
    PW_NVM_FIELD(AutoFeed, U8),
    PW_NVM_FIELD(CCDType, U8),
    {"ScanSpeed", offsetof(NVMData, ScanSpeed), Kind::U8, 1, false},
    PW_NVM_FIELD(RollerCount, U32),
    PW_NVM_FIELD(MultifeedCount, U32),
    PW_NVM_FIELD(JamCount, U32),
    PW_NVM_FIELD(IdentifyInfo, Text),
    PW_NVM_FIELD(FormalName, Text),
    PW_NVM_FIELD(ReservedB, U8),
    PW_NVM_FIELD(FunctionCode, U8),
    PW_NVM_FIELD(PreFeed, U8),
    PW_NVM_FIELD(PreFeedTime, U8),
    PW_NVM_FIELD(ButtonNumber, U8),
    PW_NVM_FIELD(PowerOffTime, U16),
};

#undef PW_NVM_FIELD

// memcpy is used so that unaligned offsets such as 73 can be read. Values are taken in host order,
// which is how both callers pass the record.
int FieldValue(const std::uint8_t* at, Kind kind) {
  switch (kind) {
    case Kind::U8: return *at;
    case Kind::I16: { std::int16_t v; std::memcpy(&v, at, 2); return v; }
    case Kind::U16: { std::uint16_t v; std::memcpy(&v, at, 2); return v; }
    case Kind::U32: { std::uint32_t v; std::memcpy(&v, at, 4); return static_cast<int>(v); }
    case Kind::Text: break;
  }
  // Text never reaches this function, because LogNvmFields prints it directly, so this 0 is only
  // the switch's fall-through result.
  return 0;
}

}  // namespace

std::span<const WireField> NvmDataWireFields() { return kNvmWireFields; }

// Swapping is its own inverse, so the same call converts in both directions.
void SwapNvmData(NVMData& record) { SwapWireFields(reinterpret_cast<std::uint8_t*>(&record), kNvmWireFields); }

void LogNvmFields(const NVMData& record, NvmLogKind kind) {
  const char* prefix = kind == NvmLogKind::Read ? "NVMData" : "NewNVMData";
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&record);
  for (const LogField& field : kLogFields) {
    // Only a Write log skips fields, and only those with on_write false.
    if (kind == NvmLogKind::Write && !field.on_write) continue;
    const std::uint8_t* at = bytes + field.offset;
    if (field.kind == Kind::Text) {
      // A full text field has no NUL of its own: the line stops at the field's end.
      LogMessage(1, "%s.%s = %.*s", prefix, field.name, static_cast<int>(field.size),
                 reinterpret_cast<const char*>(at));
    } else {
      LogMessage(1, "%s.%s = %i", prefix, field.name, FieldValue(at, field.kind));
    }
  }
}

}  // namespace pw::engine::nvm
