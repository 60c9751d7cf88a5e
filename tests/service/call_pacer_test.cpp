// The per-connection pace: a burst at once, then the rate; clients apart; idle time earns no more than the burst.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "call_pacer.h"

namespace pw::hal::service {
namespace {

using namespace std::chrono_literals;
using Clock = CallPacer::Clock;

// 1,000 units a second and a burst of 2,000: a unit is a millisecond.
constexpr CallPacer::Rate kRate{1000, 2000};
const Clock::time_point kStart = Clock::time_point{} + 1h;

TEST(CallPacerTest, AClientGoesAtOnceWithinItsBurstAndThenAtItsRate) {
  CallPacer pacer(kRate);
  struct Case {
    std::uint64_t units;
    Clock::duration after_start;  // when the call arrives
    Clock::duration goes;         // when it may go
  };
  const std::vector<Case> cases = {
      {1500, 0ms, 0ms},        // within the burst
      {500, 0ms, 0ms},         // the burst used up exactly
      {1, 0ms, 1ms},           // one unit beyond it
      {1000, 0ms, 1001ms},     // the rate, behind what is owed
      {0, 2000ms, 2000ms},     // an empty call once the debt is within the burst
      {3000, 10s, 11s},        // idle time pays the debt, but a call beyond the burst still waits
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pacer.Admit(":1.a", c.units, kStart + c.after_start) - kStart, Clock::duration(c.goes))
        << c.units << " units at +" << std::chrono::duration_cast<std::chrono::milliseconds>(c.after_start).count()
        << " ms";
  }
}

TEST(CallPacerTest, ClientsArePacedApartAndALeavingClientStartsAfresh) {
  CallPacer pacer(kRate);
  EXPECT_EQ(pacer.Admit(":1.hog", 6000, kStart), kStart + 4s);
  EXPECT_EQ(pacer.Admit(":1.scan", 10, kStart), kStart);
  pacer.Forget(":1.hog");
  EXPECT_EQ(pacer.Admit(":1.hog", 10, kStart), kStart);
}

// An answer's units are owed like a call's: a client that asks for long texts
// waits for its next call, though the call itself carried nothing.
TEST(CallPacerTest, AnAnswersUnitsHoldBackTheClientsNextCall) {
  CallPacer pacer(kRate);
  EXPECT_EQ(pacer.Admit(":1.a", 0, kStart), kStart);
  pacer.Charge(":1.a", 5000, kStart);
  EXPECT_EQ(pacer.Admit(":1.a", 0, kStart), kStart + 3s);
  // Charging nothing to a client never seen keeps no record of it.
  pacer.Charge(":1.b", 0, kStart);
  EXPECT_EQ(pacer.Admit(":1.b", 2000, kStart), kStart);
}

// A connection that claims far more than it could send still gets a time, not an overflow.
TEST(CallPacerTest, AHugeCountWaitsInProportion) {
  CallPacer pacer(kRate);
  const std::uint64_t units = 1000ull * 1000 * 1000 * 1000;  // 10^9 seconds at the rate
  EXPECT_EQ(pacer.Admit(":1.a", units, kStart) - kStart, std::chrono::seconds(1000ull * 1000 * 1000) - 2s);
}

}  // namespace
}  // namespace pw::hal::service
