// What scan job control asks of the read side: page resets, withdrawing, the page-end flag, MICR and the front-page total.
#include "reader/reader.h"

#include <algorithm>
#include <cstring>

#include "debug_log/debug_log.h"
#include "devices/engine_devices.h"
#include "model/capabilities.h"
#include "model/scanner.h"
#include "scan/scan_job_state.h"

namespace pw::engine {

namespace {

constexpr auto kPageEndType = static_cast<std::uint32_t>(PacketType::kPageEnd);

// What every page starts from: no packet taken yet, nothing pending, no message.
void StartPacketStream(ReaderState& reader, std::uint8_t adf_status) {
  reader.pending = 0;
  reader.previous_type = kPageEndType;
  reader.current_type = kPageEndType;
  reader.adf_status = adf_status;
  reader.page_ended = false;
  reader.message_status = 0;
  reader.message_error = 0;
  reader.page_bytes = 0;
}

// Everything of the page goes; the MICR and JPEG results of the last page stay
// for their exports.
void ResetPage(ReaderState& reader, Pipe* front, Pipe* rear, std::uint8_t adf_status) {
  StartPacketStream(reader, adf_status);
  reader.front = front;
  reader.rear = rear;
  reader.page_state = ReadStep::kTakingPackets;
  reader.front_page_bytes = 0;
  reader.forward_pending = false;
  reader.forward_as_message = false;
  reader.forward_position = 0;
  reader.forward_second_delivery = false;
  reader.rear_page = false;
  reader.continuous = false;
  const CScanner* model = CurrentModel();
  reader.duplex_multifeed_policy = model ? model->GetDuplexMultifeedPolicy() : 0;
  reader.next_page_after_one_read = model && model->HasCapability(kCapabilityNextPageAfterOneRead);
}

}  // namespace

void ResetReaderForFrontPage(ScanJobState& job, Pipe* front, Pipe* rear, std::uint8_t adf_status) {
  ResetPage(job.reader, front, rear, adf_status);
  job.reader.dump_number = static_cast<std::uint32_t>(job.PageCount) + 1;
}

void SetReaderForRearPage(ScanJobState& job, std::uint8_t adf_status) {
  ReaderState& reader = job.reader;
  // The pipes and the front page's total and forward stay: the next step
  // turns to pipes.rear.read for the bytes the front page announced.
  StartPacketStream(reader, adf_status);
  reader.page_state = ReadStep::kRearPage;
  reader.rear_page = true;
  reader.dump_number = static_cast<std::uint32_t>(job.PageCount) + 1;
}

void ResetReaderForContinuousScan(ScanJobState& job, Pipe* front, Pipe* rear, std::uint8_t adf_status) {
  ReaderState& reader = job.reader;
  ResetPage(reader, front, rear, adf_status);
  reader.continuous = true;
  reader.dump_number = 1;
}

void ReadScanWithdrawBuffer(ScanJobState& job) {
  ReaderState& reader = job.reader;
  LogMessage(1, "=>ReadScanWithdrawBuffer");
  if (reader.pending > 0) {
    Pipe* rear = job.PairedSides ? reader.rear : nullptr;
    LogMessage(1, "Skip pipe : Front=%d Rear=%d Size=%d", reader.front != nullptr ? 1 : 0, rear != nullptr ? 1 : 0,
               static_cast<int>(reader.pending));
    if (rear != nullptr) rear->Read(reader.pending, nullptr);
    if (reader.front != nullptr) reader.front->Read(reader.pending, nullptr);
    reader.pending = 0;
  }
  LogMessage(1, "<=ReadScanWithdrawBuffer");
}

bool ReaderPageEnded(const ScanJobState& job) { return job.reader.page_ended; }

void StoreMicrData(ScanJobState& job, const std::uint8_t* record, const std::uint8_t* characters) {
  ReaderState& reader = job.reader;
  if (record != nullptr) std::memcpy(reader.micr_record.data(), record, kMicrRecordSize);
  if (characters != nullptr) std::memcpy(reader.micr_data.data(), characters, kMicrDataSize);
}

void AddFrontPageBytes(ScanJobState& job, std::uint32_t bytes) { job.reader.front_page_bytes += bytes; }

}  // namespace pw::engine
