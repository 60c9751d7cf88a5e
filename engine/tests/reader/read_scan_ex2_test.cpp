// ReadScanEx2 at buffer boundaries: page ends, new pages, padding, failures, messages and both duplex layouts.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/export.h"
#include "pw5150/scan_read.h"
#include "reader_fixture.h"
#include "tagged_data/jpeg_tables.h"

namespace pw::engine::testing {
namespace {

using pw5150::kReadEffectiveFields;

// The page is 100 bytes in two packets (40 and 60), followed by a page end, and it is read as two
// 64-byte requests.
TEST_F(ReaderTest, APageEndingInsideTheBufferIsPaddedWithTheBackground) {
  StartFrontPage();
  Image(Bytes(1, 40));
  Image(Bytes(41, 60));
  PageEnd();

  // 64 of the 100 bytes are read here. The page end is not reached, so GetEOPStatus stays 0.
  Read first = ReadInto(64, kReadEffectiveFields);
  EXPECT_EQ(first.result, 1);
  EXPECT_EQ(first.status.bStatus[0], 0x85);  // a page began, paper follows
  EXPECT_EQ(first.buffer, Bytes(1, 64));
  EXPECT_EQ(first.status.dwReturnsize, 64u);
  EXPECT_EQ(first.status.dwEffectiveSize, 64u);
  EXPECT_EQ(first.status.dwEffectiveOffset, 0u);
  EXPECT_EQ(GetEOPStatus(), 0);

  Read second = ReadInto(64, kReadEffectiveFields);
  EXPECT_EQ(second.result, 1);
  EXPECT_EQ(second.status.bStatus[0], 0x82);
  // 100 − 64 = 36 page bytes remain and 64 − 36 = 28 bytes are padding. For 8-bit gray, every
  // padding byte is the first padding value.
  EXPECT_EQ(second.buffer, Join(Bytes(65, 36), Filled(kFrontPad[0], 28)));
  EXPECT_EQ(second.status.dwReturnsize, 64u);  // background padding counts as delivered
  EXPECT_EQ(second.status.dwEffectiveSize, 36u);
  EXPECT_EQ(GetEOPStatus(), 1);

  // Past the page end every call is padding, and no packet is taken.
  Read third = ReadInto(8);
  EXPECT_EQ(third.buffer, Filled(kFrontPad[0], 8));
  EXPECT_EQ(third.status.bStatus[0], 0);
}

// Method 4, two-sided and not paired, means each side is read as its own page.
TEST_F(ReaderTest, AFrontPageOfSeparateSidesSaysTheRearPageFollows) {
  Layout(4, /*two_sided=*/true, /*paired=*/false);
  StartFrontPage();
  Image(Bytes(1, 10));
  PageEnd(0);  // even without paper: the rear page of this sheet follows
  Read r = ReadInto(16);
  EXPECT_EQ(r.status.bStatus[0], 0x87);
}

// An ADF status of 0 at the page start means no page is read. The buffer is zeroed, nothing counts
// as delivered and the pipe is left as it was.
TEST_F(ReaderTest, AnEmptyFeederGivesZerosThatAreNotCounted) {
  StartFrontPage(/*adf=*/0);
  Image(Bytes(1, 8));
  Read r = ReadInto(32);
  EXPECT_EQ(r.result, 1);
  EXPECT_EQ(r.buffer, Filled(0, 32));
  EXPECT_EQ(r.status.dwReturnsize, 0u);
  // kPacketSize + 8 is the Image packet's header and its 8 data bytes, so nothing was consumed.
  EXPECT_EQ(front_.Data(), kPacketSize + 8);  // nothing was taken from the pipe
}

// A packet carrying dwStatus fails the read after the 30 bytes before it, and it sets the last
// status pair from the packet.
TEST_F(ReaderTest, AFailedPacketStopsTheReadAndEveryReadAfterIt) {
  StartFrontPage();
  Image(Bytes(1, 30));
  Failure(146, 2024);
  Image(Bytes(1, 30));

  Read r = ReadInto(64);
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.status.dwReturnsize, 30u);
  // The part of the buffer after the delivered bytes is zeroed, not left at ReadInto's 0x5A
  // marker.
  EXPECT_EQ(r.buffer, Join(Bytes(1, 30), Filled(0, 34)));
  EXPECT_EQ(LastStatus(), 146u);
  EXPECT_EQ(LastError(), 2024u);

  // After a failure, later reads take nothing from the pipe: the amount of data in it is
  // unchanged.
  const std::int64_t left = front_.Data();
  Read after = ReadInto(16);
  EXPECT_EQ(after.result, 0);
  EXPECT_EQ(after.buffer, Filled(0, 16));
  EXPECT_EQ(after.status.dwReturnsize, 0u);
  EXPECT_EQ(front_.Data(), left);
}

// A message rides on an image packet. The call that reaches it returns 0 with its bytes delivered
// and sets only the pending pair.
TEST_F(ReaderTest, AMessageEndsTheCallWithZeroAndTheNextCallGoesOn) {
  StartFrontPage();
  Image(Bytes(1, 10), Message(253, 2033));
  Image(Bytes(11, 10));
  Read r = ReadInto(8);
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.buffer, Bytes(1, 8));  // the bytes are delivered all the same
  EXPECT_EQ(PendingStatus(), 253u);
  EXPECT_EQ(PendingError(), 2033u);
  EXPECT_EQ(LastStatus(), 0u);

  // The next call resumes at byte 9: the 2 bytes left of the first packet plus 10 of the second
  // fill 12 bytes, which are 9..20.
  Read next = ReadInto(12);
  EXPECT_EQ(next.result, 1);
  EXPECT_EQ(next.buffer, Bytes(9, 12));
}

// A zero-size request succeeds without reading any packet header from the pipe.
TEST_F(ReaderTest, ZeroBytesAskedTakesNothing) {
  StartFrontPage();
  Image(Bytes(1, 4));
  Read r = ReadInto(0);
  EXPECT_EQ(r.result, 1);
  EXPECT_EQ(r.status.dwReturnsize, 0u);
  EXPECT_EQ(front_.Data(), kPacketSize + 4);
}

// pBuffer is null while dwBufferSize is 4. The call is refused with status 151 before the pipe is
// touched, and a null status pointer is refused as well.
TEST_F(ReaderTest, NoBufferIsRefusedBeforeAnyPacketIsTaken) {
  StartFrontPage();
  Image(Bytes(1, 4));
  pw5150::IOStatus2 status{};
  status.dwBufferSize = 4;
  EXPECT_EQ(ReadScanEx2(&status), 0);
  EXPECT_EQ(LastStatus(), 151u);
  EXPECT_EQ(front_.Data(), kPacketSize + 4);
  EXPECT_EQ(ReadScanEx2(nullptr), 0);
}

// This is file-wide state the callback appends to. It is cleared between the two parts of the
// test.
std::vector<std::uint32_t> g_progress;
void PW_STDCALL NoteProgress(std::uint32_t delivered) { g_progress.push_back(delivered); }

// The callback sees 10 and 20 after each image packet, then 32 once the 12 padding bytes fill the
// buffer.
TEST_F(ReaderTest, TheProgressFunctionSeesTheRunningCountWhenAsked) {
  StartFrontPage();
  Image(Bytes(1, 10));
  Image(Bytes(11, 10));
  PageEnd();
  pw5150::IOStatus2 status{};
  std::vector<std::uint8_t> buffer(32);
  status.pBuffer = buffer.data();
  status.dwBufferSize = 32;
  status.status_func = NoteProgress;
  status.dwFlags = pw5150::kReadCallProgress;
  EXPECT_EQ(ReadScanEx2(&status), 1);
  EXPECT_EQ(g_progress, (std::vector<std::uint32_t>{10, 20, 32}));

  g_progress.clear();
  StartFrontPage();
  Image(Bytes(1, 4));
  // status_func is still set here, but with dwFlags at 0 the callback must not be called.
  status.dwBufferSize = 4;
  status.dwFlags = 0;
  EXPECT_EQ(ReadScanEx2(&status), 1);
  EXPECT_TRUE(g_progress.empty());
}

// Scan mode 7 with 24 bits per pixel is the JPEG case. The info packet between the two image
// packets must add no bytes to the image.
TEST_F(ReaderTest, JpegInformationIsKeptAndItsLengthReportedAtThePageEnd) {
  Job().APScanParameter.ScanMode = 7;
  Job().APScanParameter.BitPerPixel = 24;
  StartFrontPage();
  std::vector<std::uint8_t> info(kJpegInfoSize, 0);
  // The first three 32-bit words of the info packet become jpeg_results. Word 1 (1234) is reported
  // as dwJPEGResultLength, and byte 12 starts the kept luminance quantisation table.
  const std::uint32_t values[3] = {7, 1234, 9};
  std::memcpy(info.data(), values, sizeof values);
  info[12] = 0x42;
  Image(Bytes(1, 6));
  Packet(PacketType::kJpegInfo, info);
  Image(Bytes(7, 6));
  PageEnd();
  Read r = ReadInto(16);
  EXPECT_EQ(r.result, 1);
  EXPECT_EQ(std::vector<std::uint8_t>(r.buffer.begin(), r.buffer.begin() + 12), Bytes(1, 12));
  EXPECT_EQ(r.status.dwJPEGResultLength, 1234u);
  EXPECT_EQ(Job().reader.jpeg_results[2], 9u);
  EXPECT_EQ(tagged_data::KeptJpegTables().luminance_quantisation[0], 0x42);
}

// ---- Paired sides: both sides in one call ----

TEST_F(ReaderTest, PairedSidesFillTheRearBufferOrLeaveTheFrontOnTop) {
  // Each case gives the layout (rear_only), whether a rear buffer is passed (with_rear), and the
  // contents expected in the main and rear buffers.
  struct Case {
    const char* name;
    bool rear_only;
    bool with_rear;
    std::vector<std::uint8_t> buffer, rear;
  };
  // 12 image bytes and 4 padding bytes fill each 16-byte side. Front and rear padding differ, so
  // the side that landed shows.
  const std::vector<std::uint8_t> front = Join(Bytes(1, 12), Filled(kFrontPad[0], 4));
  const std::vector<std::uint8_t> rear = Join(Bytes(101, 12), Filled(kRearPad[0], 4));
  const Case cases[] = {
      {"rear buffer", false, true, front, rear},
      {"no rear buffer: the front wins", false, false, front, {}},
      {"rear only", true, false, rear, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Layout and the reader are set up again for each case, so nothing from one case carries into
    // the next.
    Layout(4, true, /*paired=*/true, c.rear_only);
    StartFrontPage();
    ImageBothSides(Bytes(1, 12), Bytes(101, 12));
    PageEnd();
    // Flags are 0 and a rear buffer is passed only when the case asks for one.
    Read r = ReadInto(16, 0, c.with_rear);
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.status.bStatus[0], 0x87);
    EXPECT_EQ(r.buffer, c.buffer);
    EXPECT_EQ(r.rear, c.rear);
    // Both pipes are drained in every case, even when the rear bytes go nowhere.
    EXPECT_EQ(front_.Data(), 0);
    EXPECT_EQ(rear_.Data(), 0);
  }
}

// ---- Separate sides: the rear page after the front page ----

class SeparateSidesTest : public ReaderTest {
 protected:
  // Every test in this group uses method 4, two-sided, with unpaired sides.
  void SetUp() override {
    ReaderTest::SetUp();
    Layout(4, /*two_sided=*/true, /*paired=*/false);
  }
  // What EndPage and StartPage do between the two pages of a sheet.
  void TurnToRearPage(std::uint8_t adf = kPaper) {
    // The withdraw drops what is left of the current packet before the reader is set up for the
    // rear page.
    ReadScanWithdrawBuffer(Job());
    SetReaderForRearPage(Job(), adf);
  }
};

// Each side is 40 bytes in two blocks. The rear page is read from the rear pipe and cut at the
// front page's 40 bytes, followed by rear padding.
TEST_F(SeparateSidesTest, TheRearPageComesFromTheRearPipeWithTheFrontPagesLength) {
  StartFrontPage();
  ImageBothSides(Bytes(1, 20), Bytes(101, 20));
  ImageBothSides(Bytes(21, 20), Bytes(121, 20));
  PageEnd();

  Read front = ReadInto(48);
  EXPECT_EQ(front.status.bStatus[0], 0x87);
  EXPECT_EQ(front.buffer, Join(Bytes(1, 40), Filled(kFrontPad[0], 8)));

  // GetEOPStatus goes back to 0 for the new page until its end is delivered.
  TurnToRearPage();
  EXPECT_EQ(GetEOPStatus(), 0);
  Read rear = ReadInto(48, kReadEffectiveFields);
  EXPECT_EQ(rear.result, 1);
  EXPECT_EQ(rear.status.bStatus[0], 0x86 | 0x01);  // began (paper follows) and ended; no further page
  EXPECT_EQ(rear.buffer, Join(Bytes(101, 40), Filled(kRearPad[0], 8)));
  EXPECT_EQ(rear.status.dwEffectiveSize, 40u);
  EXPECT_EQ(GetEOPStatus(), 1);
  EXPECT_EQ(rear_.Data(), 0);
}

// An ADF status of 0 at the front page end still lets the rear page be read; it only clears the
// paper-follows bit in the rear's status.
TEST_F(SeparateSidesTest, TheLastSheetsRearPageIsReadThoughTheFeederIsEmpty) {
  StartFrontPage();
  ImageBothSides(Bytes(1, 20), Bytes(101, 20));
  PageEnd(0);
  ReadInto(24);
  TurnToRearPage(/*adf=*/0);
  Read rear = ReadInto(24);
  EXPECT_EQ(rear.buffer, Join(Bytes(101, 20), Filled(kRearPad[0], 4)));
  EXPECT_EQ(rear.status.dwReturnsize, 24u);
  EXPECT_EQ(rear.status.bStatus[0], 0x86);  // no further page
}

// 48 blocks of 64 KiB give 3 MiB per side. With the pipe budgets at kPlenty, the rear pipe keeps
// all of it while the front is read in one call.
TEST_F(SeparateSidesTest, AReaderThatTakesTheWholeFrontPageFirstStillGetsALongRearPage) {
  // Much more than a read block of both sides: the rear pipe holds the rear
  // page while the reader drains the front.
  constexpr std::size_t kBlock = 64 * 1024;
  constexpr int kBlocks = 48;
  StartFrontPage();
  for (int b = 0; b < kBlocks; ++b) {
    ImageBothSides(Filled(static_cast<std::uint8_t>(b), kBlock), Filled(static_cast<std::uint8_t>(100 + b), kBlock));
  }
  PageEnd();
  Read front = ReadInto(kBlock * kBlocks);
  EXPECT_EQ(front.status.dwReturnsize, kBlock * kBlocks);
  TurnToRearPage();
  Read rear = ReadInto(kBlock * kBlocks);
  EXPECT_EQ(rear.status.dwReturnsize, kBlock * kBlocks);
  EXPECT_EQ(rear.buffer[0], 100);
  EXPECT_EQ(rear.buffer.back(), 100 + kBlocks - 1);
}

// One multifeed status rides on the middle block, which ends at byte 30. The policy decides
// whether the front read, the rear read, or neither reports it.
TEST_F(SeparateSidesTest, AFrontMultifeedReachesTheRearPageAtItsByte) {
  struct Case {
    const char* name;
    std::uint32_t policy;
    bool as_failure;
    int front_result;        // the front page's call
    int rear_result;         // the rear page's call that crosses the byte
    StatusPair pending, last;
  };
  const Case cases[] = {
      {"policy 2: both pages report the message", 2, false, 0, 0, {187, 3101}, {0, 0}},
      {"policy 1: only the rear page reports it", 1, false, 1, 0, {187, 3101}, {0, 0}},
      {"policy 1 failure: the rear page fails there", 1, true, 1, 0, {0, 0}, {187, 3101}},
      {"policy 0: nothing is forwarded", 0, false, 0, 1, {0, 0}, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearStatusPairs();
    StartFrontPage();
    // The policy is set after StartFrontPage, which resets the reader, so each case's value takes
    // effect.
    Job().reader.duplex_multifeed_policy = c.policy;
    ImageBothSides(Bytes(1, 10), Bytes(101, 10));
    JobPacket fields = c.as_failure ? JobPacket{} : Message(187, 3101);
    if (c.as_failure) {
      fields.dwStatus = 187;
      fields.dwStatusLong = 3101;
    }
    ImageBothSides(Bytes(11, 20), Bytes(111, 20), fields);  // the multifeed is at byte 30
    ImageBothSides(Bytes(31, 10), Bytes(131, 10));
    PageEnd();

    Read front = ReadInto(48);
    EXPECT_EQ(front.result, c.front_result);
    EXPECT_EQ(front.buffer, Join(Bytes(1, 40), Filled(kFrontPad[0], 8)));
    EXPECT_EQ(LastStatus(), 0u);
    // The pending pair is cleared between the pages, so the rear checks see only what the rear
    // page reported.
    SetPendingPair({0, 0});

    TurnToRearPage();
    // 24 bytes are read, which stops before byte 30, so no report is due yet.
    Read before = ReadInto(24);  // ends before byte 30
    EXPECT_EQ(before.result, 1);
    EXPECT_EQ(before.buffer, Bytes(101, 24));
    // This read covers rear bytes 25..48. The message cases deliver 16 bytes (125..140) and 8
    // padding bytes. The failure case stops after bytes 25..30, which is 6 bytes.
    Read across = ReadInto(24);
    EXPECT_EQ(across.result, c.rear_result);
    EXPECT_EQ(PendingStatus(), c.pending.status);
    EXPECT_EQ(PendingError(), c.pending.error);
    EXPECT_EQ(LastStatus(), c.last.status);
    EXPECT_EQ(LastError(), c.last.error);
    if (c.as_failure) {
      EXPECT_EQ(across.status.dwReturnsize, 6u);  // the bytes before the multifeed
      // After the failure, the withdraw empties what is left of the rear page from the rear pipe.
      ReadScanWithdrawBuffer(Job());
      EXPECT_EQ(rear_.Data(), 0);
    } else {
      EXPECT_EQ(across.buffer, Join(Bytes(125, 16), Filled(kRearPad[0], 8)));
    }
    SetPendingPair({0, 0});
  }
}

// 8 of the paired packet's 20 front bytes are read, then the rest of that packet is dropped on
// both sides. The next 4-byte packet stays whole.
TEST_F(ReaderTest, WithdrawDropsTheRestOfTheCurrentPacket) {
  Layout(4, true, /*paired=*/true);
  StartFrontPage();
  ImageBothSides(Bytes(1, 20), Bytes(101, 20));
  Image(Bytes(21, 4));
  EXPECT_EQ(ReadInto(8).buffer, Bytes(1, 8));
  ReadScanWithdrawBuffer(Job());
  EXPECT_EQ(rear_.Data(), 0);
  EXPECT_EQ(front_.Data(), kPacketSize + 4);  // the next packet is untouched
}

// ---- Continuous scan ----

class ContinuousTest : public ReaderTest {
 protected:
  // Continuous scan hands the reader both pipes, so pages can follow one another within a call.
  void SetUp() override {
    ReaderTest::SetUp();
    Job().ContinuousScan = true;
    ResetReaderForContinuousScan(Job(), &front_, &rear_, kPaper);
  }
  void TearDown() override { Job().ContinuousScan = false; }
};

TEST_F(ContinuousTest, PagesFollowEachOtherInOneCallUnlessTheFlagsEndIt) {
  struct Case {
    const char* name;
    std::uint32_t flags;
    std::uint8_t second_adf;
    std::vector<std::uint8_t> buffer;
    std::uint32_t returned;
    std::uint8_t bits;
  };
  const Case cases[] = {
      {"no flags: straight on", 0, kPaper, Join(Bytes(1, 8), Bytes(51, 8)), 16, 0x87},
      {"bit 29: a new page ends the call", pw5150::kReadEndAtNewPage, kPaper,
       Join(Bytes(1, 8), Filled(0, 8)), 8, 0x87},
      {"bit 30: a page end with paper ends the call", pw5150::kReadEndAtPaperPageEnd, kPaper,
       Join(Bytes(1, 8), Filled(0, 8)), 8, 0x87},
      {"no paper after the page", 0, 0, Join(Bytes(1, 8), Filled(0, 8)), 8, 0x86},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The reader and front pipe are reset for each case, since a case that stops early leaves the
    // second page's packet unread.
    ResetReaderForContinuousScan(Job(), &front_, &rear_, kPaper);
    front_.Reset();
    Image(Bytes(1, 8));
    PageEnd(c.second_adf);
    Image(Bytes(51, 8));
    Read r = ReadInto(16, c.flags);
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.buffer, c.buffer);
    EXPECT_EQ(r.status.dwReturnsize, c.returned);
    EXPECT_EQ(r.status.bStatus[0] & 0x87, c.bits);
    // LastADFStatus takes the ADF status carried by the page end packet.
    EXPECT_EQ(Job().LastADFStatus, c.second_adf);
  }
}

TEST_F(ContinuousTest, AMicrPacketIsKeptForGetMicrData) {
  std::vector<std::uint8_t> micr(kMicrRecordSize + kMicrDataSize, 0);
  const std::uint32_t record[3] = {17, 2, 0};
  std::memcpy(micr.data(), record, sizeof record);
  // The MICR data is ASCII digits cycling 0..9, so character 11 is '1'.
  for (std::size_t i = 0; i < kMicrDataSize; ++i) micr[kMicrRecordSize + i] = static_cast<std::uint8_t>('0' + i % 10);
  Image(Bytes(1, 8));
  PageEnd();
  Packet(PacketType::kMicr, micr);
  Image(Bytes(51, 8));
  Read r = ReadInto(16);
  EXPECT_EQ(r.buffer, Join(Bytes(1, 8), Bytes(51, 8)));  // no MICR byte among the image

  char characters[kMicrDataSize] = {};
  pw5150::T_MICR_DATA data{0, 0, characters};
  // GetMicrData copies the kept characters into the caller's array. It keeps the caller's pointer
  // and fills in the record number and font type from the record.
  EXPECT_EQ(GetMicrData(&data), 1);
  EXPECT_EQ(data.RecordNo, 17u);
  EXPECT_EQ(data.FontType, 2u);
  EXPECT_EQ(data.pCharacters, characters);
  EXPECT_EQ(characters[11], '1');
}

}  // namespace
}  // namespace pw::engine::testing
