// The page and job steps fed by hand-written packets in real pipes: sheets, separate and paired duplex sides, multifeed and skew forwarding, page limits, cancel.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "pipe/pipe.h"
#include "pw5150/scan_job.h"
#include "scan/job_control.h"
#include "scan/job_packet.h"
#include "scan/scan_job_state.h"
#include "status/status_pair.h"

namespace pw::engine {
namespace {

constexpr std::int64_t kPipeSize = 0x100000;

JobPacket Image(std::uint32_t size) {
  JobPacket p = MakePacket(PacketType::kImage);
  p.dwSize = p.dwEffectiveSize = size;
  return p;
}
JobPacket WithStatus(JobPacket p, std::uint32_t status, std::uint32_t error) {
  p.dwStatus = status;
  p.dwStatusLong = error;
  return p;
}
JobPacket WithMessage(JobPacket p, std::uint32_t status, std::uint32_t error) {
  p.dwMessageStatus = status;
  p.dwMessageStatusLong = error;
  return p;
}
JobPacket PageEnd() { return MakePacket(PacketType::kPageEnd); }
JobPacket Release(std::uint8_t adf, bool last) {
  JobPacket p = MakePacket(PacketType::kReleaseUnit);
  p.bADFStatus = adf;
  p.bLast = last ? 1 : 0;
  return p;
}

// A job as StartJob leaves it, with the device and the threads left out: the
// test writes what the I/O thread would.
class PageSteps : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetScanJobState();
    ClearStatusPairs();
  }
  void TearDown() override {
    if (job().APJobWorking) EndJob();
  }

  static ScanJobState& job() { return Job(); }

  void OpenJob(bool two_sided, bool paired, std::uint8_t method, bool batch = true) {
    ScanJobState& j = job();
    const PipeMemoryBudget budget{};
    j.OwnedPipes[0] = std::make_unique<Pipe>(kPipeSize, kPipeSize, budget);
    j.pipes.front.io = j.pipes.front.read = j.OwnedPipes[0].get();
    if (two_sided) {
      j.OwnedPipes[1] = std::make_unique<Pipe>(kPipeSize, kPipeSize, budget);
      j.pipes.rear.io = j.pipes.rear.read = j.OwnedPipes[1].get();
    }
    j.TwoSided = two_sided;
    j.PairedSides = paired;
    j.APScanParameter.ScanMethod = j.IOScanParameter.ScanMethod = method;
    j.APScanParameter.EnableBatchScan = batch ? 1 : 0;
    j.LastADFStatus = 1;
    j.DuplexMultifeedPolicy = 0;  // each job takes it from the model; the state keeps an earlier job's
    j.APJobWorking = j.ThreadScanning = true;
  }

  // A packet and its bytes, as the I/O thread writes them (the rear side's
  // bytes go bare into the rear pipe).
  void Put(const JobPacket& packet, bool rear_bytes = false) {
    ScanJobState& j = job();
    ASSERT_TRUE(j.pipes.front.read->Write(kPacketSize, &packet));
    const std::vector<std::uint8_t> bytes(packet.dwSize, 0x5A);
    if (packet.dwSize == 0) return;
    ASSERT_TRUE(j.pipes.front.read->Write(packet.dwSize, bytes.data()));
    if (rear_bytes) {
      ASSERT_TRUE(j.pipes.rear.read->Write(packet.dwSize, bytes.data()));
    }
  }
  void PutSheet(std::uint8_t adf, bool last, bool rear_bytes = false) {
    Put(Image(100), rear_bytes);
    Put(PageEnd());
    Put(Release(adf, last));
  }
  bool JobOpen() const { return job().APJobWorking; }
};

TEST_F(PageSteps, SimplexSheetsGoOnWhilePaperIsPresent) {
  OpenJob(false, false, 1);
  PutSheet(1, false);
  ASSERT_EQ(StartScan(), 1);
  EXPECT_EQ(StopScan(), 1);
  EXPECT_TRUE(JobOpen());
  EXPECT_TRUE(job().ThreadScanning);
  EXPECT_EQ(job().ReleasedPageCount, 1);
  EXPECT_EQ(job().pipes.front.read->Data(), 0);

  PutSheet(0, true);
  ASSERT_EQ(StartScan(), 1);
  EXPECT_EQ(StopScan(), 1);
  EXPECT_FALSE(JobOpen());
  // EndJob ran: the pipes and the page count are gone.
  EXPECT_EQ(job().OwnedPipes[0], nullptr);
  EXPECT_EQ(job().pipes.front.read, nullptr);
  EXPECT_EQ(job().PageCount, 0);
  EXPECT_EQ(StopScan(), 1);  // outside a job: nothing to do
}

TEST_F(PageSteps, SimplexMessagesAndFailures) {
  struct Row {
    const char* name;
    JobPacket image, release;
    int result;
    bool job_open;
    StatusPair last, pending;
  };
  const Row rows[] = {
      {"multifeed message", Image(100), WithMessage(Release(1, false), 187, 3101), 0, true, {0, 0}, {187, 3101}},
      {"skew message in a block", WithMessage(Image(100), 253, 2033), Release(1, false), 0, true, {0, 0}, {253, 2033}},
      {"other message", WithMessage(Image(100), 5, 7), Release(1, false), 1, true, {0, 0}, {5, 7}},
      {"failed block", WithStatus(Image(0), 143, 2004), Release(1, true), 0, false, {143, 2004}, {0, 0}},
      {"failed sheet", Image(100), WithStatus(Release(0, true), 187, 3101), 0, false, {187, 3101}, {0, 0}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    SetUp();
    OpenJob(false, false, 1);
    Put(r.image);
    Put(PageEnd());
    Put(r.release);
    ASSERT_EQ(StartScan(), 1);
    EXPECT_EQ(StopScan(), r.result);
    EXPECT_EQ(JobOpen(), r.job_open);
    EXPECT_EQ(LastStatus(), r.last.status);
    EXPECT_EQ(LastError(), r.last.error);
    EXPECT_EQ(PendingStatus(), r.pending.status);
    EXPECT_EQ(PendingError(), r.pending.error);
    TearDown();
  }
}

TEST_F(PageSteps, PageLimits) {
  struct Row {
    const char* name;
    bool batch;
    std::uint8_t method;
    std::uint8_t pages_this_job;
    int pages;  // pages after which the job ends, paper still present
  };
  const Row rows[] = {
      {"one sheet without batch scanning", false, 1, 0, 1},
      {"duplex sheet without batch scanning", false, 4, 0, 2},
      {"three pages of a batch", true, 1, 3, 3},
      {"duplex page limit of the batch", true, 4, 3, 3},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    SetUp();
    const bool duplex = r.method == 4;
    OpenJob(duplex, false, r.method, r.batch);
    job().APScanParameter.byPagesThisJob = r.pages_this_job;
    int pages = 0;
    while (JobOpen() && pages < 10) {
      // A front page brings the sheet; its rear page comes from the rear pipe.
      if (!job().RearPagePending) PutSheet(1, false, duplex);
      ASSERT_EQ(StartScan(), 1);
      ++pages;
      StopScan();
    }
    EXPECT_EQ(pages, r.pages);
    TearDown();
  }
}

TEST_F(PageSteps, SeparateDuplexSidesKeepTheRearPage) {
  OpenJob(true, false, 4);
  Put(Image(64), true);
  Put(Image(36), true);
  Put(PageEnd());
  Put(Release(1, false));
  ASSERT_EQ(StartScan(), 1);
  EXPECT_EQ(StopScan(), 1);
  EXPECT_TRUE(job().RearPagePending);
  EXPECT_EQ(job().RearADFStatus, 1);
  EXPECT_EQ(job().reader.front_page_bytes, 100u);
  EXPECT_EQ(job().pipes.rear.read->Data(), 100);  // the rear page is still to be read

  ASSERT_EQ(StartScan(), 1);
  EXPECT_TRUE(job().reader.rear_page);
  EXPECT_EQ(StopScan(), 1);
  EXPECT_FALSE(job().RearPagePending);
  EXPECT_TRUE(JobOpen());
  EXPECT_EQ(job().PageCount, 2);
}

TEST_F(PageSteps, PairedDuplexSidesDropTogether) {
  OpenJob(true, true, 4);
  PutSheet(1, false, true);
  ASSERT_EQ(StartScan(), 1);
  EXPECT_EQ(StopScan(), 1);
  EXPECT_FALSE(job().RearPagePending);
  EXPECT_EQ(job().pipes.rear.read->Data(), 0);
  EXPECT_TRUE(JobOpen());
}

// A multifeed or skew of the front side, by the model's duplex multifeed policy.
TEST_F(PageSteps, DuplexForwardingByPolicy) {
  struct Row {
    const char* name;
    std::uint32_t policy;
    JobPacket image;
    JobPacket release;
    int front_result;
    bool forwarded;
    int rear_result;
    StatusPair rear_last, rear_pending;
    bool open_after_rear;
  };
  const JobPacket multifeed_message = WithMessage(Release(1, false), 187, 3101);
  const JobPacket multifeed_failure = WithStatus(Image(0), 187, 3101);
  const Row rows[] = {
      {"message, policy 0", 0, Image(100), multifeed_message, 0, false, 1, {0, 0}, {0, 0}, true},
      {"message, policy 1", 1, Image(100), multifeed_message, 1, true, 0, {0, 0}, {187, 3101}, true},
      {"message, policy 2", 2, Image(100), multifeed_message, 0, true, 0, {0, 0}, {187, 3101}, true},
      {"skew message", 0, WithMessage(Image(100), 253, 2033), Release(1, false), 1, true, 0, {0, 0}, {253, 2033}, true},
      {"failure, policy 1", 1, multifeed_failure, Release(0, true), 1, true, 0, {187, 3101}, {0, 0}, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    SetUp();
    OpenJob(true, false, 4);
    job().DuplexMultifeedPolicy = r.policy;
    Put(r.image, true);
    Put(PageEnd());
    Put(r.release);
    ASSERT_EQ(StartScan(), 1);
    EXPECT_EQ(StopScan(), r.front_result);
    EXPECT_EQ(job().ForwardPending, r.forwarded);
    // The front page leaves no failure that would stop the rear page's reads.
    EXPECT_EQ(LastStatus(), 0u);
    ASSERT_TRUE(job().RearPagePending);

    ClearStatusPairs();
    ASSERT_EQ(StartScan(), 1);
    EXPECT_EQ(StopScan(), r.rear_result);
    EXPECT_EQ(LastStatus(), r.rear_last.status);
    EXPECT_EQ(LastError(), r.rear_last.error);
    EXPECT_EQ(PendingStatus(), r.rear_pending.status);
    EXPECT_EQ(PendingError(), r.rear_pending.error);
    EXPECT_EQ(JobOpen(), r.open_after_rear);
    TearDown();
  }
}

TEST_F(PageSteps, MultifeedFailureWithoutForwardingEndsTheJob) {
  OpenJob(true, false, 4);
  Put(WithStatus(Image(0), 187, 3101));
  Put(PageEnd());
  Put(Release(0, true));
  ASSERT_EQ(StartScan(), 1);
  EXPECT_EQ(StopScan(), 0);
  EXPECT_FALSE(JobOpen());
  EXPECT_EQ(LastError(), 3101u);
}

TEST_F(PageSteps, CancelBeforeTheFirstPageHasNoEffect) {
  OpenJob(false, false, 1);
  EXPECT_EQ(DoCancel(), 1);
  EXPECT_FALSE(IsCancelRequested());
}

TEST_F(PageSteps, CancelledPageWaitsForTheLastReleaseUnit) {
  OpenJob(true, false, 4);
  ASSERT_EQ(StartScan(), 1);
  EXPECT_EQ(DoCancel(), 1);
  EXPECT_TRUE(IsCancelRequested());
  // The I/O thread finishes the block it reads, then reports the cancel.
  Put(Image(50), true);
  Put(Release(1, false));  // not the last one: not taken while cancelling
  Put(WithStatus(Image(0), 159, 2010));
  Put(PageEnd());
  Put(Release(1, true));
  EXPECT_EQ(StopScan(), 0);
  EXPECT_FALSE(JobOpen());
  EXPECT_EQ(LastStatus(), 159u);
  EXPECT_EQ(LastError(), 2010u);
}

TEST_F(PageSteps, CancelOnTheRearPageDrainsTheSheet) {
  OpenJob(true, false, 4);
  PutSheet(1, false, true);
  ASSERT_EQ(StartScan(), 1);
  ASSERT_EQ(StopScan(), 1);
  ASSERT_EQ(StartScan(), 1);  // the rear page
  DoCancel();
  Put(WithStatus(Image(0), 159, 2010));
  Put(PageEnd());
  Put(Release(1, true));
  EXPECT_EQ(StopScan(), 1);
  EXPECT_FALSE(JobOpen());
  EXPECT_EQ(LastStatus(), 0u);  // a cancel the caller asked for is no failure
}

TEST_F(PageSteps, MicrDataReachesTheReader) {
  OpenJob(false, false, 1);
  Put(Image(100));
  Put(PageEnd());
  JobPacket micr = MakePacket(PacketType::kMicr);
  micr.dwSize = kMicrRecordSize + kMicrDataSize;
  ASSERT_TRUE(job().pipes.front.read->Write(kPacketSize, &micr));
  std::vector<std::uint8_t> bytes(kMicrRecordSize + kMicrDataSize);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i);
  ASSERT_TRUE(job().pipes.front.read->Write(static_cast<std::uint32_t>(bytes.size()), bytes.data()));
  Put(Release(1, false));
  ASSERT_EQ(StartScan(), 1);
  EXPECT_EQ(StopScan(), 1);
  EXPECT_EQ(job().reader.micr_record[0], 0);
  EXPECT_EQ(job().reader.micr_record[11], 11);
  EXPECT_EQ(job().reader.micr_data[0], 12);
  EXPECT_EQ(job().reader.micr_data[79], 91);
  EXPECT_EQ(job().pipes.front.read->Data(), 0);
}

// The I/O thread already ended the job (its last release unit was taken): no
// packet will come, so the page ends the job instead of waiting.
TEST_F(PageSteps, FrontPageAfterTheScanThreadEnded) {
  OpenJob(false, false, 1);
  job().ThreadScanning = false;
  ASSERT_EQ(StartScan(), 1);
  EXPECT_EQ(StopScan(), 1);
  EXPECT_FALSE(JobOpen());

  SetUp();
  OpenJob(false, false, 1);
  job().ThreadScanning = false;
  SetStatusPair({143, 2004});
  ASSERT_EQ(StartScan(), 1);
  EXPECT_EQ(StopScan(), 0);
  EXPECT_FALSE(JobOpen());
}

TEST_F(PageSteps, EndScanJobCancelsUnlessAnErrorIsRecorded) {
  OpenJob(false, false, 1);
  ASSERT_EQ(StartScan(), 1);
  Put(WithStatus(Image(0), 159, 2010));
  Put(PageEnd());
  Put(Release(1, true));
  EXPECT_EQ(EndScanJob(), 0);
  EXPECT_FALSE(JobOpen());
  EXPECT_EQ(LastError(), 2010u);

  SetUp();
  OpenJob(false, false, 1);
  ASSERT_EQ(StartScan(), 1);
  SetStatusPair({143, 2004});
  PutSheet(1, true);
  EndScanJob();
  EXPECT_FALSE(JobOpen());
  EXPECT_EQ(LastError(), 2004u);
  EXPECT_EQ(EndScanJob(), 1);  // no job
}

}  // namespace
}  // namespace pw::engine
