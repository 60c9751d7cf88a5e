// The status table and the error-to-status rule.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "status/status_table.h"

namespace pw::engine {
namespace {

struct StatusCase {
  std::uint32_t error;
  std::uint32_t status;
};

TEST(StatusForError, MapsErrorNumbers) {
  const StatusCase cases[] = {
      {0, 0},       {2000, 150}, {2001, 162},  {2002, 162},  // two rows share a status
      {2005, 151},  {2006, 127}, {2009, 164},  {2019, 129},  {2022, 184},
      {2023, 250},  {2024, 109}, {2027, 189},  {2033, 253},  {173, 173},
      {172, 172},   {196, 196},  {3101, 187},  {3208, 8},    {3504, 201},
      {64001, 153}, {64003, 153},
      {3300, 123},  {3301, 103}, {3350, 103},  {3399, 103},  {3400, 123},  // the jam range and its edges
      {250, 123},   {2999, 123}, {1, 123},     {0xFFFF, 123}, {0xFFFFFFFF, 123},  // unknown, and the end mark
  };
  for (const StatusCase& c : cases) EXPECT_EQ(StatusForError(c.error), c.status) << "error " << c.error;
}

TEST(StatusCodeTable, RowsAreWellFormed) {
  const auto rows = StatusCodeTable();
  // The 58 rows include a final end-mark row, which the loop below skips.
  ASSERT_EQ(rows.size(), 58u);
  EXPECT_EQ(rows.front().status, 0u);
  EXPECT_STREQ(rows.front().description, "OK");
  EXPECT_EQ(rows.back().status, kStatusTableEnd);
  std::set<std::uint32_t> errors;
  // Each real row has a status below 256, a description that ends inside its array, and an error
  // number that appears only once.
  for (const auto& row : rows.first(rows.size() - 1)) {
    EXPECT_LT(row.status, 256u) << row.description;
    EXPECT_LT(strnlen(row.description, sizeof row.description), sizeof row.description);
    EXPECT_TRUE(errors.insert(row.error).second) << "error " << row.error << " twice";
  }
}

}  // namespace
}  // namespace pw::engine
