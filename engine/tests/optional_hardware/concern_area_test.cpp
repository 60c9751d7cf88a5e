// SendUltraSonicConcernArea: the records it keeps per index and the requests it refuses.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "device_session/engine_state.h"
#include "pw5150/multifeed.h"
#include "status/status_pair.h"

namespace pw::engine {
namespace {

// Each test starts from a unit set up to take concern areas in two slots. Area builds the request
// records, and Slot returns the engine's stored byte record for an index by reference, so a test
// sees later changes unless it copies the record.
class ConcernAreaTest : public ::testing::Test {
 protected:
  // A unit that takes concern areas in two slots, as loading its INQUIRY data leaves it.
  void SetUp() override {
    // Both INQUIRY bytes are set nonzero here because UnitWithoutConcernAreasRefuses zeroes each
    // one alone and expects a refusal. The two empty slots make index 2 the first index out of
    // range.
    EngineState& e = Engine();
    e.inquiry[128] = 0x01;
    e.inquiry[133] = 0x04;
    e.concern_area_count = 2;
    e.concern_areas.assign(2, {});
  }

  static std::unique_ptr<pw5150::UltraSonicConcernArea> Area(std::uint16_t index, std::uint16_t count,
                                                            std::uint32_t first_position) {
    auto area = std::make_unique<pw5150::UltraSonicConcernArea>();
    area->Index = index;
    area->ItemCount = count;
    // Position i holds first_position + i for 2 × count entries, capped at 2 ×
    // kMaxConcernAreaItems so the oversized counts of the refusal cases still fit the array. With
    // count 1 and 0x01020304, the two positions are 0x01020304 and 0x01020305.
    for (std::uint32_t i = 0; i < 2u * count && i < 2u * pw5150::kMaxConcernAreaItems; ++i) {
      area->AreaPosition[i] = first_position + i;
    }
    return area;
  }

  static std::vector<std::uint8_t>& Slot(std::size_t index) { return Engine().concern_areas[index]; }
};

TEST_F(ConcernAreaTest, KeepsTheRecordBigEndianAndReusesIt) {
  ASSERT_EQ(SendUltraSonicConcernArea(Area(1, 1, 0x01020304).get()), 1);
  // Index 1 and count 1 come first as two big-endian 16-bit fields, then each position as a
  // big-endian 32-bit value, for 4 + 8 × count bytes.
  EXPECT_EQ(Slot(1), (std::vector<std::uint8_t>{0, 1, 0, 1, 1, 2, 3, 4, 1, 2, 3, 5}));
  EXPECT_TRUE(Slot(0).empty());

  // The same count again: the record stays where it is and takes the new positions.
  const std::uint8_t* record = Slot(1).data();
  ASSERT_EQ(SendUltraSonicConcernArea(Area(1, 1, 0xA0B0C0D0).get()), 1);
  EXPECT_EQ(Slot(1).data(), record);
  EXPECT_EQ(Slot(1), (std::vector<std::uint8_t>{0, 1, 0, 1, 0xA0, 0xB0, 0xC0, 0xD0, 0xA0, 0xB0, 0xC0, 0xD1}));

  // Another count resizes; a count of 0 empties the slot.
  ASSERT_EQ(SendUltraSonicConcernArea(Area(1, pw5150::kMaxConcernAreaItems, 7).get()), 1);
  // 127 areas give 4 + 8 × 127 = 1020 bytes, and the count's low byte sits at offset 3.
  ASSERT_EQ(Slot(1).size(), 4u + 8u * 127);
  EXPECT_EQ(Slot(1)[3], 127);
  // The last of the 254 positions, 7 + 253.
  EXPECT_EQ(std::vector<std::uint8_t>(Slot(1).end() - 4, Slot(1).end()), (std::vector<std::uint8_t>{0, 0, 1, 4}));
  ASSERT_EQ(SendUltraSonicConcernArea(Area(1, 0, 0).get()), 1);
  EXPECT_TRUE(Slot(1).empty());
}

TEST_F(ConcernAreaTest, RefusalsKeepWhatIsStored) {
  ASSERT_EQ(SendUltraSonicConcernArea(Area(0, 2, 100).get()), 1);
  // Copied, because Slot returns a reference that the refused calls below could otherwise change
  // under the comparison.
  const std::vector<std::uint8_t> kept = Slot(0);
  struct Case {
    const char* name;
    std::uint16_t index;
    std::uint16_t count;
  };
  const Case cases[] = {
      {"index beyond the slots", 2, 1},
      {"more areas than the 8-bit counter reaches", 0, 128},
      {"the largest count", 0, 0xFFFF},
  };
  for (const Case& c : cases) {
    ClearStatusPairs();
    EXPECT_EQ(SendUltraSonicConcernArea(Area(c.index, c.count, 1).get()), 0) << c.name;
    EXPECT_EQ(LastStatus(), 151u) << c.name;
    EXPECT_EQ(LastError(), 2005u) << c.name;
    EXPECT_EQ(Slot(0), kept) << c.name;
  }
  ClearStatusPairs();
  EXPECT_EQ(SendUltraSonicConcernArea(nullptr), 0);
  EXPECT_EQ(LastError(), 2005u);
}

TEST_F(ConcernAreaTest, UnitWithoutConcernAreasRefuses) {
  for (const std::size_t byte : {128, 133}) {
    // SetUp runs again to restore both bytes and empty the slots, so only one of the two bytes is
    // zero in each round.
    SetUp();
    Engine().inquiry[byte] = 0;
    ClearStatusPairs();
    EXPECT_EQ(SendUltraSonicConcernArea(Area(0, 1, 1).get()), 0) << byte;
    EXPECT_EQ(LastError(), 2005u) << byte;
    EXPECT_TRUE(Slot(0).empty()) << byte;
  }
}

}  // namespace
}  // namespace pw::engine
