// SendEdgeData's steps.
#include "nvm/edge_data.h"

#include "debug_log/debug_log.h"
#include "model/capabilities.h"
#include "model/scanner.h"
#include "nvm/locked_transfer.h"
#include "nvm/nvm_record_io.h"
#include "nvm/write_qualifier.h"
#include "status/status_pair.h"
#include "transport/io_object.h"

namespace pw::engine::nvm {

// Read-modify-write of the whole record. It reads NVMData, replaces only the edge pair of the
// chosen scan method, and writes everything back, so every other field goes back as the device
// reported it.
bool SendEdge(const NvmDevice& device, const pw5150::EdgeData& edge, std::uint8_t scan_method) {
  // The qualifier depends only on the model, so it is taken once before any transfer.
  const std::uint16_t qualifier = NvmWriteQualifier(device.model);
  LogMessage(1, "SendEdgeData : ScanMethod = %i", scan_method);
  LogMessage(1, "SendEdgeData : EdgeData.ADFLeading = %i", edge.ADFLeading);
  LogMessage(1, "SendEdgeData : EdgeData.ADFSide = %i", edge.ADFSide);
  LogMessage(1, "SendEdgeData : EdgeData.ADFReverseLeading = %i", edge.ADFReverseLeading);
  LogMessage(1, "SendEdgeData : EdgeData.ADFReverseSide = %i", edge.ADFReverseSide);
  LogMessage(1, "SendEdgeData : EdgeData.ADFFlatbedLeading = %i", edge.ADFFlatbedLeading);
  LogMessage(1, "SendEdgeData : EdgeData.ADFFlatbedSide = %i", edge.ADFFlatbedSide);

  pw5150::NVMData record{};
  // The read leaves the record in host order and records its own failure, so this function just
  // returns false.
  if (!ReadNvmRecord(device.io, record)) return false;
  // Example: scan_method 5 (kScanMethodAdfRear) copies ADFReverseLeading and ADFReverseSide into
  // the rear-page fields. Values such as 2 or 3 reach the default case.
  switch (scan_method) {
    case kScanMethodFlatbed:
      record.LeadingEdgeFletbed = edge.ADFFlatbedLeading;
      record.SideEdgeFletbed = edge.ADFFlatbedSide;
      break;
    case kScanMethodAdfFront:
      record.LeadingEgdeADFFrontPage = edge.ADFLeading;
      record.SideEdgeADFFrontPage = edge.ADFSide;
      break;
    case kScanMethodAdfRear:
      record.LeadingEdgeADFRearPage = edge.ADFReverseLeading;
      record.SideEdgeADFRearPage = edge.ADFReverseSide;
      break;
    default:
      // This returns before any write and sets no status pair, so the export frame reports the
      // status and error that were already set.
      return false;
  }
  if (!WriteNVMDataWithQualifier(device.io, record, qualifier)) return false;
  // Models without this capability are finished once the write succeeds.
  if (!device.model.HasCapability(kCapabilityReadyAfterEdges)) return true;
  // These models take the new edges only after a TEST UNIT READY that says so.
  bool ok = false;
  {
    // The lock covers only the TEST UNIT READY. It is released at the closing brace, before the
    // error is recorded.
    IoLockHold hold(device.io);
    ok = hold.ok() && device.io.TestUnitReady(1);
  }
  if (!ok) SetErrorStatus(device.io.error());
  return ok;
}

}  // namespace pw::engine::nvm
