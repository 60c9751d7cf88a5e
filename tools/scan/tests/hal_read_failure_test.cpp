// What the scan client makes of a failed Read of the HAL interface, from its answer and the metadata record the call left.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "hal_read_failure.h"

namespace pw::scan {
namespace {

using ::testing::HasSubstr;

// Builds the metadata record a failed Read leaves, with the driver's code written in decimal:
// Result(0x800B, ...) gives <ErrorCode>32779</ErrorCode>, the number the expected messages quote.
std::string Result(unsigned code, const char* description) {
  return "<Result><ErrorCode>" + std::to_string(code) + "</ErrorCode><Description>" + description +
         "</Description></Result>";
}

// Only the RPC_E_DISCONNECTED rows show the record being outweighed by the answer: they stop even
// beside a warming record. The E_OUTOFMEMORY row, with an empty record, quotes the HRESULT in hex
// instead.
TEST(HalReadFailure, EachAnswerIsJudgedFromThisCallAlone) {
  const std::string warming = Result(0x800B, "The lamp is warming up.");
  const std::string page = "<Result><Format><BytesPerLine>7656</BytesPerLine></Format></Result>";
  struct Case {
    const char* what;
    com::HRESULT hr;
    std::string meta;
    // True when the call handed back no bytes; in the feeder-empty row it goes with a message that
    // names no sheet.
    bool nothing_read;
    HalReadVerdict verdict;
    const char* failure;
  };
  const Case cases[] = {
      {"lamp warming", com::E_FAIL, warming, true, HalReadVerdict::WaitForLamp, ""},
      // A record from before the service went: its "warming up" must not be waited on for ever.
      {"service gone, stale warming record", com::RPC_E_DISCONNECTED, warming, true, HalReadVerdict::Stop,
       "sheet 1 (front): the scanner service stopped or the bus went away (0x80010108)"},
      {"service gone after writing a page", com::RPC_E_DISCONNECTED, page, false, HalReadVerdict::Stop,
       "sheet 1 (front): the scanner service stopped or the bus went away (0x80010108)"},
      {"jam", com::E_FAIL, Result(2, "An item is jammed in the scanner."), false, HalReadVerdict::Stop,
       "sheet 1 (front): an item is jammed in the scanner (driver code 2)"},
      {"feeder empty at the start", com::E_FAIL, Result(7, "The feeder is empty."), true, HalReadVerdict::Stop,
       "the feeder is empty: load paper and scan again (driver code 7)"},
      {"no record", com::E_OUTOFMEMORY, "", false, HalReadVerdict::Stop,
       "sheet 1 (front): the scanner service could not read the scan (0x8007000E)"},
  };
  for (const Case& c : cases) {
    BatchResult result;
    // A default PagePosition is reported as "sheet 1 (front)" in every expected failure that names
    // a page.
    EXPECT_EQ(JudgeFailedRead(c.hr, c.meta, PagePosition{}, c.nothing_read, result), c.verdict) << c.what;
    EXPECT_EQ(result.failure, c.failure) << c.what;
  }
}

TEST(HalReadFailure, AnUnplugNamesTheDisconnectAndThePage) {
  BatchResult result;
  PagePosition position;
  position.sheet = 2;
  position.side = PageSide::Rear;
  // Code 0x8000 fills both failure and disconnected; disconnected is matched by substring because
  // the text may go on past it.
  JudgeFailedRead(com::E_FAIL, Result(0x8000, "Cannot connect to the scanner."), position, false, result);
  EXPECT_EQ(result.failure, "sheet 2 (rear): cannot connect to the scanner (driver code 32768)");
  EXPECT_THAT(result.disconnected, HasSubstr("sheet 2 (rear): the scanner was disconnected (driver code 32768)"));
}

}  // namespace
}  // namespace pw::scan
