// CTWAINwrap: connecting to the data source, the feeder's state, cancelling and disconnecting.
#include "twain_wrap.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "platform/twain/twain.h"
#include "session_result.h"
#include "session_table.h"
#include "twain_session.h"

namespace pw::qppw5150 {

using namespace twain;

namespace {

// Ids used as they stand. Connect sends the first through SendControl only when the record's
// Demoire is nonzero. It sets the second as a boolean capability after the feeder settings.
constexpr std::uint16_t kDescreenMessage = 0x8004;
constexpr std::uint16_t kSourceSwitchCap = 0x809D;
// Combined result words that Open can answer. They are compared whole so that Connect maps them to
// DRIVERBUSY and NOTFOUND; any other nonzero result from Open becomes FAIL.
constexpr std::uint32_t kResultMaxConnections = MakeSessionResult(TWCC_MAXCONNECTIONS, TWRC_FAILURE);
constexpr std::uint32_t kResultDeviceOffline = MakeSessionResult(TWCC_CHECKDEVICEONLINE, TWRC_FAILURE);

// Both Id and the numeric suffix of the product name carry the session number, so each open
// session announces a distinct identity; for example, number 3 gives a name ending in 3. snprintf
// cuts the name at the field's size.
TW_IDENTITY ApplicationIdentity(std::int32_t number) {
  TW_IDENTITY identity{};
  identity.Id = static_cast<TW_UINT32>(number);
  identity.Version.MajorNum = 5;
  identity.Version.MinorNum = 1;
  identity.Version.Language = TWLG_USA;
  identity.Version.Country = TWCY_USA;
  CopyString(identity.Version.Info, "5.1 QP4onTWAIN");
  identity.ProtocolMajor = 2;
  identity.ProtocolMinor = 2;
  identity.SupportedGroups = DG_CONTROL | DG_IMAGE | DF_APP2;
  CopyString(identity.Manufacturer, "Lumora");
  CopyString(identity.ProductFamily, "QP4onTWAIN");
  std::snprintf(identity.ProductName, sizeof identity.ProductName, "%s%d", "QP4onTWAIN", static_cast<int>(number));
  return identity;
}

// Sends true as 1 and false as 0 in a one-value container and answers the session's combined
// result. Callers compare it only with kResultBummer, or ignore it.
std::uint32_t SetBool(TwainSession& session, std::uint16_t cap, bool value) {
  return session.SetValue(cap, TWTY_BOOL, TWON_ONEVALUE, false, TwainFix32::Plain(value ? 1 : 0));
}

}  // namespace

CTWAINwrap::CTWAINwrap() = default;

// The qualified call always runs this class's teardown, which releases the table entry and the
// owned session.
CTWAINwrap::~CTWAINwrap() { CTWAINwrap::Disconnect(); }

// Looks the session up by number through the table rather than through session_, so callers get
// null before Connect inserts the entry and after Disconnect removes it.
TwainSession* CTWAINwrap::Session() const {
  if (session_number_ == 0) return nullptr;
  return session_table::Find(session_number_);
}

// Closes the source and then the manager, and passes status through unchanged. The table entry and
// session_number_ stay as they are, so a later Disconnect still finds the session and tears it
// down.
std::uint32_t CTWAINwrap::CloseAfterFailure(std::uint32_t status) {
  if (session_ != nullptr) {
    session_->CloseSource();
    session_->CloseManager();
  }
  return status;
}

std::uint32_t CTWAINwrap::Connect(_QPSCANINFO* info, const char16_t* path) {
  // A second connect would leave the first session open and in the table.
  if (session_number_ != 0) Disconnect();
  // FirstFreeNumber answers 0 when no number is free; that case and null arguments fail before
  // anything is allocated.
  const std::int32_t number = session_table::FirstFreeNumber();
  if (number == 0 || info == nullptr || path == nullptr) return QPHARDWARE_STATUS_FAIL;
  // With nothrow, a failed allocation becomes OUT_OF_MEMORY instead of an exception.
  std::unique_ptr<TwainSession> session(new (std::nothrow) TwainSession);
  if (session == nullptr) {
    session_number_ = 0;
    return QPHARDWARE_STATUS_OUT_OF_MEMORY;
  }
  const TW_IDENTITY identity = ApplicationIdentity(number);
  // The new session must own its transfer event and be in state 2. Otherwise the unique_ptr frees
  // it on return, with nothing opened.
  if (!session->has_transfer_event() || session->state() != 2) return QPHARDWARE_STATUS_FAIL;

  session->Prepare(number, identity);
  const std::uint32_t opened = session->Open(std::u16string(path));
  if (opened != 0) {
    // Open failed, so no source is open and only the manager is closed.
    session->CloseManager();
    if (opened == kResultMaxConnections) return QPHARDWARE_STATUS_DRIVERBUSY;
    if (opened == kResultDeviceOffline) return QPHARDWARE_STATUS_NOTFOUND;
    return QPHARDWARE_STATUS_FAIL;
  }
  // From here on the source is open, so every failure path closes the source before the manager.
  const auto close = [&](std::uint32_t status) {
    session->CloseSource();
    session->CloseManager();
    return status;
  };
  // Only kResultBummer from enabling the feeder aborts the connect. Any answer to the auto-sense
  // and source-switch settings is ignored.
  if (SetBool(*session, CAP_FEEDERENABLED, true) == kResultBummer) return close(QPHARDWARE_STATUS_FAIL);
  SetBool(*session, CAP_AUTOMATICSENSEMEDIUM, true);
  if (info->Demoire != 0) {
    const std::uint32_t sent = session->SendControl(kDescreenMessage, 0);
    if (sent == kResultBummer) return close(QPHARDWARE_STATUS_FAIL);
    // TWRC_CANCEL and the max-connections result are mapped through StatusFromTwain. Other answers
    // that are not kResultBummer let the connect continue.
    if (sent == TWRC_CANCEL || sent == kResultMaxConnections) return close(StatusFromTwain(sent));
  }
  SetBool(*session, kSourceSwitchCap, true);

  // The session enters the table only after every step has succeeded, so a failed Connect leaves
  // session_number_ at 0 and makes no entry.
  session_table::Insert(number, session.get());
  session_ = std::move(session);
  session_number_ = number;
  return QPHARDWARE_STATUS_OK;
}

std::uint32_t CTWAINwrap::Disconnect() {
  // Clearing the flags makes GetAdfStatus query the source again, or fail, instead of answering
  // from the old job.
  enabled_ = job_finished_ = more_pending_ = false;
  TwainSession* session = Session();
  if (session != nullptr) {
    // Walks down the TWAIN states in order: end the pending transfer, reset the remaining ones,
    // disable, close the source, close the manager. Each step runs whatever the previous one
    // answered.
    session->EndTransfer(nullptr, nullptr);
    session->ResetTransfers();
    session->Disable();
    session->CloseSource();
    session->CloseManager();
    session_table::Remove(session_number_);
  }
  session_.reset();
  session_number_ = 0;
  return QPHARDWARE_STATUS_OK;
}

std::uint32_t CTWAINwrap::GetAdfStatus() {
  // While a job is enabled, the answer comes from the flag FinishImage recorded, without asking
  // the source.
  if (enabled_) return more_pending_ ? QPHARDWARE_STATUS_ADF_PAGE : QPHARDWARE_STATUS_ADF_EMPTY;
  if (job_finished_) return QPHARDWARE_STATUS_ADF_EMPTY;
  TwainSession* session = Session();
  if (session == nullptr) return QPHARDWARE_STATUS_FAIL;
  TwainFix32 value;
  std::uint16_t type = 0;
  std::uint32_t read = session->GetCurrent(CAP_FEEDERENABLED, &value, &type);
  if (read == kResultBummer) return QPHARDWARE_STATUS_FAIL;
  // A failed read, a non-boolean type or a disabled feeder all count as a page being present.
  if (read != 0 || type != TWTY_BOOL || value.value == 0) return QPHARDWARE_STATUS_ADF_PAGE;
  read = session->GetCurrent(CAP_FEEDERLOADED, &value, &type);
  if (read == kResultBummer) return QPHARDWARE_STATUS_FAIL;
  // Only a source that affirms an empty feeder yields ADF_EMPTY; any other outcome of this read
  // means a page.
  if (read == 0 && type == TWTY_BOOL && value.value == 0) return QPHARDWARE_STATUS_ADF_EMPTY;
  return QPHARDWARE_STATUS_ADF_PAGE;
}

std::uint32_t CTWAINwrap::CancelScan() {
  if (TwainSession* session = Session()) {
    session->EndTransfer(nullptr, nullptr);
    session->ResetTransfers();
    session->Disable();
  }
  enabled_ = false;
  // job_finished_ makes GetAdfStatus answer ADF_EMPTY until Disconnect clears it. The session
  // stays open.
  job_finished_ = true;
  more_pending_ = false;
  return QPHARDWARE_STATUS_OK;
}

}  // namespace pw::qppw5150
