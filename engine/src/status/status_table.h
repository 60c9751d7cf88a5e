// The engine's status table: the exported status byte that stands for each engine error number.
#pragma once

#include <cstdint>
#include <span>

namespace pw::engine {

struct StatusCodeRow {
  std::uint32_t status;
  std::uint32_t error;
  char description[32];  // NUL-terminated English text; nothing displays it
};
static_assert(sizeof(StatusCodeRow) == 40);

// The row that ends the table carries this status (and this error number).
inline constexpr std::uint32_t kStatusTableEnd = 0xFFFF;
// The status of an error number that no row holds.
inline constexpr std::uint32_t kStatusUnknownError = 123;

// Every row in table order, the end row included.
std::span<const StatusCodeRow> StatusCodeTable();

// The exported status byte of an engine error number: 3301..3399 give 103 (paper
// jam family), then the first row with that error number, else 123.
std::uint32_t StatusForError(std::uint32_t error);

}  // namespace pw::engine
