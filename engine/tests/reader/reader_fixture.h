// Real pipes fed with hand-written job packets and bytes, and the job state a read sees.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "background/background_state.h"
#include "pipe/pipe.h"
#include "pw5150/io_status2.h"
#include "reader/reader.h"
#include "scan/job_packet.h"
#include "scan/scan_job_state.h"
#include "status/status_pair.h"

namespace pw::engine::testing {

// 2^40 bytes is used as both the budget and the limit, so that no test here fills a pipe.
inline constexpr std::int64_t kPlenty = std::int64_t{1} << 40;

// `count` bytes counting up from `first` (mod 256), so that a misplaced byte shows.
inline std::vector<std::uint8_t> Bytes(std::uint8_t first, std::size_t count) {
  std::vector<std::uint8_t> out(count);
  for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<std::uint8_t>(first + i);
  return out;
}

inline std::vector<std::uint8_t> Filled(std::uint8_t value, std::size_t count) {
  return std::vector<std::uint8_t>(count, value);
}

// a is taken by value, so the result is a new vector and both inputs stay unchanged.
inline std::vector<std::uint8_t> Join(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Each test writes packets into real front and rear pipes and then reads through the same exported
// calls a caller uses.
class ReaderTest : public ::testing::Test {
 protected:
  static constexpr std::uint8_t kPaper = 0x01;
  // Front and rear padding use distinct values, so a buffer shows which side's padding was
  // written.
  static constexpr PaddingValue kFrontPad{0xF1, 0xF2, 0xF3};
  static constexpr PaddingValue kRearPad{0xE1, 0xE2, 0xE3};

  void SetUp() override {
    ClearStatusPairs();
    ScanJobState& job = Job();
    ScanParameter p{};
    // 16 pixels × 100 lines, with mode 2 at 8 bits per pixel, is one byte per pixel. The default
    // layout is single-sided, method 1.
    p.PixelNum = 16;
    p.LineNum = 100;
    p.ScanMode = 2;
    p.BitPerPixel = 8;
    p.ScanMethod = 1;
    p.XRes = p.YRes = 300;
    job.APScanParameter = job.IOScanParameter = p;
    job.pipes.front.read = &front_;
    job.pipes.rear.read = &rear_;
    job.ContinuousScan = false;
    Layout(1, false, false);
    Background().front_padding = kFrontPad;
    Background().rear_padding = kRearPad;
  }

  // The job's layout as the job start would set it.
  void Layout(std::uint8_t method, bool two_sided, bool paired, bool rear_only = false) {
    ScanJobState& job = Job();
    // Rear-only changes the method the caller asked for to 5, while the device-side parameter
    // keeps the given method.
    job.APScanParameter.ScanMethod = rear_only ? 5 : method;
    job.IOScanParameter.ScanMethod = method;
    job.TwoSided = two_sided;
    job.PairedSides = paired;
    job.RearOnly = rear_only;
  }

  void StartFrontPage(std::uint8_t adf = kPaper) { ResetReaderForFrontPage(Job(), &front_, &rear_, adf); }

  // A packet is its kPacketSize header, with type, ADF status and data size, followed by the data
  // bytes when there are any.
  void Packet(PacketType type, const std::vector<std::uint8_t>& data = {}, std::uint8_t adf = kPaper,
              JobPacket fields = {}) {
    fields.type = static_cast<std::uint32_t>(type);
    fields.bADFStatus = adf;
    fields.dwSize = static_cast<std::uint32_t>(data.size());
    // ASSERT in a void helper returns only from the helper; the test goes on unless it checks for
    // fatal failures.
    ASSERT_TRUE(front_.Write(kPacketSize, &fields));
    if (!data.empty()) {
      ASSERT_TRUE(front_.Write(static_cast<std::uint32_t>(data.size()), data.data()));
    }
  }
  void Image(const std::vector<std::uint8_t>& data, JobPacket fields = {}) {
    Packet(PacketType::kImage, data, kPaper, fields);
  }
  // An image block of both sides: the packet and front bytes in the front pipe, the rear bytes bare.
  void ImageBothSides(const std::vector<std::uint8_t>& front, const std::vector<std::uint8_t>& rear,
                      JobPacket fields = {}) {
    // One header in the front pipe describes both sides, so the rear bytes must be the same length
    // as the front bytes.
    ASSERT_EQ(front.size(), rear.size());
    Image(front, fields);
    ASSERT_TRUE(rear_.Write(static_cast<std::uint32_t>(rear.size()), rear.data()));
  }
  void PageEnd(std::uint8_t adf = kPaper) { Packet(PacketType::kPageEnd, {}, adf); }
  // A failure is an image packet with no data whose dwStatus and dwStatusLong are set.
  void Failure(std::uint32_t status, std::uint32_t error) {
    JobPacket fields{};
    fields.dwStatus = status;
    fields.dwStatusLong = error;
    Packet(PacketType::kImage, {}, kPaper, fields);
  }
  // A message is placed in the message fields, unlike a failure, so that it can ride on an image
  // packet that still delivers bytes.
  static JobPacket Message(std::uint32_t status, std::uint32_t error) {
    JobPacket fields{};
    fields.dwMessageStatus = status;
    fields.dwMessageStatusLong = error;
    return fields;
  }

  // One ReadScanEx2-style request into `buffer` (and `rear`).
  struct Read {
    int result;
    pw5150::IOStatus2 status;
    std::vector<std::uint8_t> buffer;
    std::vector<std::uint8_t> rear;
  };
  Read ReadInto(std::uint32_t size, std::uint32_t flags = 0, bool with_rear = false);

  Pipe front_{0, 0, PipeMemoryBudget{2, kPlenty}, kPlenty};
  Pipe rear_{0, 0, PipeMemoryBudget{2, kPlenty}, kPlenty};
};

}  // namespace pw::engine::testing
