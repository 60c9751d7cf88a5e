// IoThreadRunner: the I/O thread's body — job preparation, the sheet loop, reading and the end of each sheet.
//
// The USB transport has no tagged records, MICR, endorser errors or full pages
// on cancel, so the branches that only such a transport would take are not here.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include "scan/job_packet.h"
#include "scan/scan_job_state.h"
#include "status/status_pair.h"
#include "threads/io_packet_writer.h"
#include "threads/io_thread_config.h"

namespace pw::engine {

class CScanner;
class IoObject;

// 0 job preparation, 1 sheet start, 2 reading, 3 end of sheet.
using IOThreadStage = int;

class IoThreadRunner {
 public:
  IoThreadRunner(IoObject& io, CScanner& model, ScanJobState& job, std::atomic<std::uint64_t>& blocked_ns);

  // Runs the whole job; always ends with a release-unit packet with bLast = 1.
  void Run();

 private:
  // What one image read came to.
  struct ReadResult {
    bool failed = false;
    std::uint32_t error = 0;
  };
  // How the job takes a multifeed or skew that an image read reported.
  struct ReadFault {
    bool IoThreadConfig::*continues;   // the job goes on through it
    bool IoThreadConfig::*forwarding;  // it travels to the release step
    bool IoThreadRunner::*flag;        // the sheet's multifeed or skew flag
    StatusPair message;
    const char* forward_log;
    const char* message_log;
    const char* virtual_end_log;
  };
  static const ReadFault kMultifeedFault;
  static const ReadFault kSkewFault;
  // A page of a block with several page ends: bytes [start, end) of the block.
  struct Segment {
    std::uint32_t start = 0;
    std::uint32_t end = 0;
  };

  // Stage failure: the device (or a step) failed; `Run` writes the failure packets.
  [[noreturn]] void Fail();

  // Job preparation (io_thread_preparation.cpp).
  void Prepare();
  void SendWindow();
  void SendScanLengthTuning();
  void ExchangeJpegTables();
  void SendConcernAreas();
  void Send(const std::uint8_t* data, std::uint32_t length, std::uint8_t type, std::uint16_t qualifier);

  // The sheet loop (io_thread_sheet.cpp).
  void SheetLoop();
  void RepeatSheetSetUp();
  void ReserveAndScan();
  std::uint64_t BytesToRead(bool second_pass) const;
  void WriteCarry();
  void ResetSheetFlags();

  // Reading (io_thread_read.cpp).
  void ReadPage();
  ReadResult ReadOneBlock(std::uint32_t block);
  // False: the fault fails the read. Otherwise either the whole block is good
  // (a message may follow with the next packet) or, with forwarding, the page
  // ends here with no bytes (`page_end`).
  bool TakeReadFault(const ReadFault& fault, std::optional<StatusPair>* deferred, bool* page_end);
  // The page end of a block: `size` bytes from the shift offset; the next
  // page's bytes begin at `tail` (default: right after the cut page).
  void PageEnd(std::uint32_t block, std::uint32_t size, std::optional<std::uint32_t> tail = std::nullopt);
  void ContinuousPageEnd(std::uint32_t block, std::uint32_t tail);
  void StartSheetInPlace();
  ReadResult MultiplePageEnds(std::uint32_t block, bool every_value);
  void WriteSegmentPage(const Segment& segment);
  void WriteImage(std::uint32_t offset, std::uint32_t size, std::uint32_t effective, bool last);
  std::uint32_t CutToLines(std::uint32_t size) const;
  bool DecideAfterBlock(const ReadResult& result);
  void TakeMessageFailure(std::uint32_t error, const char* multifeed_log, const char* skew_log, bool& job_ends);

  // End of sheet (io_thread_sheet_end.cpp); true when the job ends.
  bool EndSheet(bool second_pass);
  std::uint8_t ReleaseLink();
  void ReadSkewAngle(bool continuous);
  void WriteJpegInformation();
  void WriteFailurePackets();

  // Packet helpers.
  JobPacket Packet(PacketType type) const;
  void TakePending(JobPacket& packet);
  void MarkSheetFailed(std::uint32_t error);
  bool Inquiry(std::size_t byte, std::uint8_t mask) const;
  bool Cap(std::uint32_t number) const;

  IoObject& io_;
  CScanner& model_;
  ScanJobState& job_;
  IoThreadConfig config_;
  IoPacketWriter writer_;

  IOThreadStage stage_ = 0;
  int sheet_ = 0;
  std::uint64_t remaining_ = 0;
  std::uint64_t page_bytes_ = 0;
  std::uint64_t first_pass_bytes_ = 0;
  std::uint32_t shift_ = 0;
  std::uint32_t carry_size_ = 0;
  std::uint8_t adf_status_ = 0;
  StatusPair pending_{0, 0};

  // This sheet.
  bool sheet_failed_ = false;
  std::uint32_t sheet_error_ = 0;
  bool multifeed_flag_ = false;
  bool skew_flag_ = false;
  bool cancel_mark_ = false;
  bool io_error_cancel_ = false;
  bool page_end_mark_ = false;
};

}  // namespace pw::engine
