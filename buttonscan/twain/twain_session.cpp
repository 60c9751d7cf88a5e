// TwainSession: life cycle, binding, opening the source and the guarded calls into it.
#include "twain_session.h"

#include <cstring>
#include <filesystem>

#include "platform/text.h"
#include "session_dsm_entry.h"
#include "session_result.h"

namespace pw::qppw5150 {

using namespace twain;

namespace {

// Sent in Bind with a null origin, so the source fills source_ with its own identity.
constexpr std::uint16_t kIdentityMessage = 0x8001;

}  // namespace

// The transfer event is auto-reset: Deliver sets it and Enable resets it.
TwainSession::TwainSession()
    : transfer_event_(platform::sync::NamedEvent::Create("", platform::sync::EventOptions{platform::sync::ResetMode::Auto, false})) {}

TwainSession::~TwainSession() = default;

// Any loaded library is dropped without a close triplet. The session is left in state 3 with no
// source Id, so Open may load a source next. The last ProductName byte is forced to zero so the
// name always ends inside the array.
void TwainSession::Prepare(std::int32_t number, const TW_IDENTITY& identity) {
  number_ = number;
  application_ = identity;
  application_.Id = static_cast<TW_UINT32>(number);
  application_.ProductName[sizeof(application_.ProductName) - 1] = 0;
  library_.Close();
  entry_ = nullptr;
  source_.Id = 0;
  state_ = 3;
}

// A hardware fault inside the source (a bad pointer it follows) cannot be
// caught on Linux; what is caught are the C++ exceptions it lets out.
std::optional<std::uint16_t> TwainSession::Call(TW_IDENTITY* origin, std::uint32_t group, std::uint16_t data_type,
                                                std::uint16_t message, void* data) {
  // When nothing is bound, TWRC_FAILURE is returned. A later StatusResult then gets the same code
  // from its own status call and passes it back.
  if (entry_ == nullptr) return TWRC_FAILURE;
  try {
    return entry_(origin, group, data_type, message, data);
  } catch (...) {
    return std::nullopt;
  }
}

std::uint32_t TwainSession::StatusResult(std::uint16_t return_code) {
  // Only the two failure codes need the source's status. Any other code, success included, is
  // returned as it is.
  if (return_code != TWRC_FAILURE && return_code != TWRC_CHECKSTATUS) return return_code;
  // In state 3 or below there is no open source to ask, so a failure becomes a sequence error.
  if (state_ <= 3) return kResultSeqError;
  TW_STATUS status{};
  const std::optional<std::uint16_t> rc = Call(DG_CONTROL, DAT_STATUS, MSG_GET, &status);
  if (!rc) return kResultBummer;
  if (*rc != TWRC_SUCCESS) return *rc;
  // A failure whose condition code is TWCC_SUCCESS counts as success and gives 0.
  if (status.ConditionCode == TWCC_SUCCESS) return 0;
  return MakeSessionResult(status.ConditionCode, return_code);
}

std::uint32_t TwainSession::Result(std::uint16_t return_code) { return StatusResult(return_code); }

// The state is read once, and the range is inclusive at both ends. For example, Triplet(4, 6, ...)
// runs in states 4, 5 and 6 only.
std::uint32_t TwainSession::Triplet(int lowest, int highest, std::uint32_t group, std::uint16_t data_type,
                                    std::uint16_t message, void* data) {
  const int state = state_;
  if (state < lowest || state > highest) return kResultSeqError;
  const std::optional<std::uint16_t> rc = Call(group, data_type, message, data);
  if (!rc) return kResultBummer;
  return Result(*rc);
}

void TwainSession::Unload() {
  library_.Close();
  entry_ = nullptr;
}

// Bind expects library_ to be loaded. Every failing step unloads again, so a false return leaves
// nothing bound.
bool TwainSession::Bind() {
  entry_ = library_.Function<DSENTRYPROC>(kDsEntryName);
  if (entry_ == nullptr) {
    Unload();
    return false;
  }
  const std::optional<std::uint16_t> identity = Call(nullptr, DG_CONTROL, DAT_IDENTITY, kIdentityMessage, &source_);
  if (!identity || *identity != TWRC_SUCCESS) {
    Unload();
    return false;
  }
  // Only a source that reports DF_DS2 is given the table of the session's callback and memory
  // functions.
  if ((source_.SupportedGroups & DF_DS2) != 0) {
    TW_ENTRYPOINT entry{};
    // The record's own size: 24 in the 32-bit build, larger where pointers are.
    entry.Size = sizeof(TW_ENTRYPOINT);
    entry.DSM_Entry = &SessionDsmEntry;
    entry.DSM_MemAllocate = &SessionMemAllocate;
    entry.DSM_MemFree = &SessionMemFree;
    entry.DSM_MemLock = &SessionMemLock;
    entry.DSM_MemUnlock = &SessionMemUnlock;
    const std::optional<std::uint16_t> rc = Call(DG_CONTROL, DAT_ENTRYPOINT, MSG_SET, &entry);
    if (!rc || *rc != TWRC_SUCCESS) {
      Unload();
      return false;
    }
    // The source's Id becomes the session's number set by Prepare. A source without DF_DS2 keeps
    // the Id it wrote itself, and Open rejects that Id when it is 0.
    source_.Id = application_.Id;
  }
  return true;
}

std::uint32_t TwainSession::Open(const std::optional<std::u16string>& path) {
  // The new path is stored before the state check, so a call in the wrong state still replaces
  // path_. Without a path, state 3 reopens the stored path and state 4 or above is already open,
  // so it returns 0.
  if (path) {
    path_ = *path;
    if (state_ != 3) return kResultSeqError;
  } else {
    if (state_ < 3) return kResultSeqError;
    if (state_ > 3) return 0;
  }
  const std::optional<std::string> narrow = platform::Utf16ToUtf8(path_);
  // Only an absolute path: a bare or relative name would be looked up in the
  // loader's search folders or the current folder.
  if (!narrow || narrow->empty() || narrow->front() != '/') return kResultSeqError;
  // The loader only accepts an absolute path that has passed the check above.
  library_ = dylib::Library::Open(std::filesystem::path(*narrow));
  if (!library_.IsLoaded()) return kResultSeqError;
  if (!Bind()) return kResultSeqError;
  if (source_.Id == 0) {
    Unload();
    return kResultSeqError;
  }
  const std::optional<std::uint16_t> opened = Call(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &source_);
  if (!opened) return kResultBummer;
  // state_ is still 3 here, so StatusResult returns kResultSeqError for either failure code
  // without asking the source. The source is then closed and unloaded.
  if (*opened == TWRC_FAILURE || *opened == TWRC_CHECKSTATUS) {
    const std::uint32_t result = StatusResult(*opened);
    Call(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &source_);
    Unload();
    return result;
  }
  // State 4 is set before OpenSteps because SetValue refuses every other state. A failing step
  // closes the source again, back to state 3.
  state_ = 4;
  const std::uint32_t result = OpenSteps();
  if (result != 0) CloseSource();
  return result;
}

// The value is read back and must match both item type and raw value. When skip_unsupported is
// set, only an unsupported set is forgiven; a failed read never is.
std::uint32_t TwainSession::SetAndVerify(std::uint16_t cap, std::uint16_t item_type, std::int64_t expected,
                                         bool skip_unsupported) {
  const std::uint32_t set = SetValue(cap, item_type, TWON_ONEVALUE, false, TwainFix32::Plain(expected));
  if (skip_unsupported && set == kResultCapUnsupported) return 0;
  if (set != 0) return set;
  TwainFix32 value;
  std::uint16_t type = 0;
  const std::uint32_t read = GetCurrent(cap, &value, &type);
  if (read != 0) return read;
  if (type != item_type || value.value != expected) return kResultBummer;
  return 0;
}

// Inches are tried first. If the set fails with anything but kResultBummer, the first offered unit
// other than pixels is set instead. If every offered unit is pixels, nothing is set and the
// read-back decides the outcome.
std::uint32_t TwainSession::NegotiateUnits() {
  std::uint32_t set = SetValue(ICAP_UNITS, TWTY_UINT16, TWON_ONEVALUE, false, TwainFix32::Plain(TWUN_INCHES));
  if (set == kResultBummer) return set;
  if (set != 0) {
    std::vector<TwainFix32> offered;
    std::uint16_t type = 0;
    if (const std::uint32_t listed = GetValues(ICAP_UNITS, &offered, &type)) return listed;
    for (const TwainFix32& unit : offered) {
      if (unit.ToInt16() == static_cast<std::int16_t>(TWUN_PIXELS)) continue;
      set = SetValue(ICAP_UNITS, TWTY_UINT16, TWON_ONEVALUE, false, unit);
      if (set != 0) return set;
      break;
    }
  }
  TwainFix32 value;
  std::uint16_t type = 0;
  const std::uint32_t read = GetCurrent(ICAP_UNITS, &value, &type);
  if (read != 0) return read;
  // A pixel unit is refused because units_ drives every length and resolution conversion.
  if (type != TWTY_UINT16 || static_cast<std::uint16_t>(value.ToInt16()) == TWUN_PIXELS) return kResultBummer;
  // From here on, ConvertRead and ConvertSet use this unit for each FIX32 capability value.
  units_ = static_cast<std::uint16_t>(value.ToInt16());
  return 0;
}

std::uint32_t TwainSession::OpenSteps() {
  // The order matters. Indicators go off first, then the native transfer mechanism, then units.
  // The first nonzero result ends the sequence.
  if (const std::uint32_t r = SetAndVerify(CAP_INDICATORS, TWTY_BOOL, 0, true)) return r;
  if (const std::uint32_t r = SetAndVerify(ICAP_XFERMECH, TWTY_UINT16, TWSX_NATIVE, false)) return r;
  return NegotiateUnits();
}

std::uint32_t TwainSession::CloseSource() {
  if (state_ < 4) return kResultSeqError;
  // The state drops to 3 before the close triplet, and the library is unloaded whatever the source
  // returns.
  state_ = 3;
  if (entry_ != nullptr) Call(DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &source_);
  Unload();
  return 0;
}

std::uint32_t TwainSession::CloseManager() {
  // The application Id is cleared even when the state check then fails.
  application_.Id = 0;
  if (state_ < 3) return kResultSeqError;
  state_ = 2;
  return 0;
}

// Called from the source's callback. The message and the state are stored before the event is set,
// so a thread woken by the event sees them.
void TwainSession::Deliver(std::uint16_t message) {
  last_message_ = message;
  if (message == MSG_XFERREADY) state_ = 6;
  transfer_event_.Set();
}

}  // namespace pw::qppw5150
