// The scan client's read ahead: each read on the reading thread in turn, its answer to the one who waits, none left running.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "hal_read_ahead.h"

namespace pw::scan {
namespace {

using namespace std::chrono_literals;

TEST(ReadAhead, EachReadRunsOnTheReadingThreadAndAnswersInTurn) {
  ReadAhead reader;
  std::vector<std::thread::id> threads;
  for (const com::HRESULT answer : {com::S_OK, com::S_FALSE, com::E_FAIL, com::S_OK}) {
    EXPECT_FALSE(reader.InFlight());
    reader.Start([&threads, answer] {
      threads.push_back(std::this_thread::get_id());
      return answer;
    });
    EXPECT_TRUE(reader.InFlight());
    EXPECT_EQ(reader.Wait(), answer);
  }
  ASSERT_EQ(threads.size(), 4u);
  for (const std::thread::id id : threads) {
    EXPECT_NE(id, std::this_thread::get_id());
    EXPECT_EQ(id, threads.front());
  }
}

// The buffers a read fills belong to the caller: the reader does not end
// before a read it started is back, even when nobody waits for its answer.
TEST(ReadAhead, ItsEndWaitsForTheReadInFlight) {
  std::atomic<bool> done{false};
  {
    ReadAhead reader;
    reader.Start([&done] {
      std::this_thread::sleep_for(50ms);
      done = true;
      return com::S_OK;
    });
  }
  EXPECT_TRUE(done);
}

}  // namespace
}  // namespace pw::scan
