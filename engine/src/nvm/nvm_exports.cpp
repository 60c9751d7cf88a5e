// The NVM exports: whole records, tagged fields, edges, factory initialisation, OEM and endorser blocks.
#include "platform/export.h"
#include "pw5150/nvm_data.h"

#include <cinttypes>
#include <cstring>

#include "debug_log/debug_log.h"
#include "nvm/edge_data.h"
#include "nvm/endorser_nvm.h"
#include "nvm/initialize_nvm.h"
#include "nvm/nvm_export_frame.h"
#include "nvm/nvm_record_io.h"
#include "nvm/nvm_self_test.h"
#include "nvm/qz_block.h"
#include "nvm/set_nvram_value.h"
#include "nvm/write_qualifier.h"

using namespace pw::engine;
using namespace pw::engine::nvm;

namespace {
// Stands for the argument of the exports that take none.
constexpr char kNoArgument = 0;
}  // namespace

// Zeroing happens before the frame runs, so with no open scanner the caller still gets a zeroed
// record.
PW_EXPORT int PW_STDCALL ReadNVMData(pw5150::NVMData* record) {
  ExportFrame frame("ReadNVMData");
  if (record) std::memset(record, 0, sizeof *record);
  // The frame fails a null record with the parameter pair, so the lambda dereferences record only
  // when it is non-null.
  return RunNvmExport(frame, record, [&](const NvmDevice& device) { return ReadNvmRecord(device.io, *record); });
}

PW_EXPORT int PW_STDCALL WriteNVMData(const pw5150::NVMData* record) {
  ExportFrame frame("WriteNVMData");
  return RunNvmExport(frame, record, [&](const NvmDevice& device) {
    // A whole-record write uses WholeRecordWriteQualifier, while edges, initialisation and the
    // self test use NvmWriteQualifier.
    return WriteNVMDataWithQualifier(device.io, *record, WholeRecordWriteQualifier(device.model));
  });
}

PW_EXPORT int PW_STDCALL SetNVRAMValue(const void* buffer, std::uint32_t size, std::uint32_t tag) {
  ExportFrame frame("SetNVRAMValue", " ");
  // Only the low 16 bits of tag count. Example: 0x10013 becomes 0x0013.
  const auto wtag = static_cast<std::uint16_t>(tag);
  LogMessage(1, " pBuffer=0x%" PRIxPTR " BufferSize=%d wTag=%04X", reinterpret_cast<std::uintptr_t>(buffer),
             static_cast<int>(size), wtag);
  // Tag 0 writes zeros and needs no buffer; the body checks the others.
  return RunNvmExport(frame, &kNoArgument, [&](const NvmDevice& device) {
    return SetNvramValue(device, static_cast<const std::uint8_t*>(buffer), size, wtag);
  });
}

PW_EXPORT int PW_STDCALL SendEdgeData(const pw5150::EdgeData* edge, std::uint8_t scan_method) {
  ExportFrame frame("SendEdgeData");
  // scan_method is not checked here. SendEdge returns false for an unknown method without
  // recording a status.
  return RunNvmExport(frame, edge, [&](const NvmDevice& device) { return SendEdge(device, *edge, scan_method); });
}

PW_EXPORT int PW_STDCALL CheckNVMData(const pw5150::NVMInitRecord* record) {
  ExportFrame frame("CheckNVMData");
  return RunNvmExport(frame, record, [&](const NvmDevice& device) { return CheckNvm(device, *record); });
}

PW_EXPORT int PW_STDCALL TestNVM() {
  ExportFrame frame("TestNVM");
  // The lambda captures nothing, because TestNvm needs only the device.
  return RunNvmExport(frame, &kNoArgument, [](const NvmDevice& device) { return TestNvm(device); });
}

PW_EXPORT int PW_STDCALL InitializeNVM(const pw5150::NVMInitRecord* record) {
  ExportFrame frame("InitializeNVM");
  return RunNvmExport(frame, record, [&](const NvmDevice& device) { return InitializeNvm(device, *record); });
}

PW_EXPORT int PW_STDCALL ReadQZNVMData(pw5150::QZNVMBlock* block) {
  ExportFrame frame("ReadQZNVMData");
  return RunNvmExport(frame, block, [&](const NvmDevice& device) { return ReadQzBlock(device, *block); });
}

PW_EXPORT int PW_STDCALL WriteQZNVMData(const pw5150::QZNVMBlock* block) {
  ExportFrame frame("WriteQZNVMData");
  return RunNvmExport(frame, block, [&](const NvmDevice& device) { return WriteQzBlock(device, *block); });
}

PW_EXPORT int PW_STDCALL ReadEndorserNVMData(pw5150::EndorserNVMData* record) {
  ExportFrame frame("ReadEndorserNVMData");
  // Same zeroing as ReadNVMData, so with no open scanner the caller gets a zeroed endorser record.
  if (record) std::memset(record, 0, sizeof *record);
  return RunNvmExport(frame, record, [&](const NvmDevice& device) { return ReadEndorserNvm(device.io, *record); });
}
