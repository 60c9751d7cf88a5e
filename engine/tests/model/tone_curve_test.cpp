// The PW5150's tone curves over a gamma table.
#include <gtest/gtest.h>

#include "model/pw5150_model.h"

namespace pw::engine {
namespace {

// Each entry holds 255 - i, which strictly decreases, so every value names the one index it came
// from. The cases compare against Ramp()[index] to show which entry an input read.
ToneTable Ramp() {
  ToneTable t;
  for (std::size_t i = 0; i < t.size(); ++i) t[i] = static_cast<std::uint8_t>(255 - i);  // distinct from the index
  return t;
}

// For mode 2 with filter 2, input 0 takes entry 42 and input 10 takes entry 86. Every input from
// 59 up takes entry 255, so the curve saturates there and stays flat.
TEST(ToneCurveTest, CurvesByModeAndFilter) {
  const CPW5150 model;
  struct Case {
    std::uint8_t mode, filter;
    std::vector<std::pair<int, int>> index_of;  // input -> table index it reads
  } cases[] = {
      {2, 2, {{0, 42}, {1, 46}, {10, 86}, {30, 169}, {59, 255}, {60, 255}, {200, 255}}},  // gamma 1.1
      {2, 1, {{0, 35}, {100, 165}, {194, 255}, {195, 255}}},
      {2, 3, {{0, 20}, {30, 147}, {59, 255}}},
      {0, 2, {{0, 10}, {50, 137}, {99, 255}, {100, 255}}},
      {1, 3, {{0, 10}, {50, 137}}},
  };
  for (const Case& c : cases) {
    ToneTable t = Ramp();
    ScanParameter p{};
    p.ScanMode = c.mode;
    p.ColorFilter = c.filter;
    model.AdjustToneTable(t, 0, p);
    for (auto [input, index] : c.index_of) {
      EXPECT_EQ(t[input], Ramp()[index]) << int{c.mode} << "/" << int{c.filter} << " input " << input;
    }
  }
}

// Filter 0 or 4, and modes 3, 4 and 11, fall outside the curves checked above, so AdjustToneTable
// must hand the table back exactly as Ramp built it.
TEST(ToneCurveTest, OtherScansKeepTheTable) {
  const CPW5150 model;
  struct Case {
    std::uint8_t mode, filter;
  } cases[] = {{0, 0}, {0, 1}, {1, 0}, {2, 0}, {2, 4}, {4, 2}, {3, 1}, {11, 2}};
  for (const Case& c : cases) {
    ToneTable t = Ramp();
    ScanParameter p{};
    p.ScanMode = c.mode;
    p.ColorFilter = c.filter;
    model.AdjustToneTable(t, 0, p);
    EXPECT_EQ(t, Ramp()) << int{c.mode} << "/" << int{c.filter};
  }
}

}  // namespace
}  // namespace pw::engine
