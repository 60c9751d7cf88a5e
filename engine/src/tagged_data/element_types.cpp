// GeneralOperation's data types.
#include "tagged_data/element_types.h"

#include <algorithm>
#include <bit>

namespace pw::engine::tagged_data {

namespace {

struct TypeRow {
  std::uint32_t type;
  std::uint32_t size;  // bytes of one element
  std::uint32_t unit;  // bytes that travel big-endian as one number (0: none)
};

constexpr TypeRow kTypes[] = {
    {2, 1, 0}, {6, 1, 0}, {9, 1, 0}, {10, 1, 0},
    {3, 2, 2}, {7, 2, 2}, {11, 2, 2},
    {4, 4, 4}, {8, 4, 4}, {12, 4, 4}, {14, 4, 4},
    {5, 8, 4}, {13, 8, 4},  // two 32-bit halves, each in its place
    {15, 8, 8},             // one 64-bit value
};

const TypeRow* Find(std::uint32_t data_type) {
  for (const TypeRow& row : kTypes) {
    if (row.type == data_type) return &row;
  }
  return nullptr;
}

}  // namespace

std::uint32_t ElementSize(std::uint32_t data_type) {
  const TypeRow* row = Find(data_type);
  return row ? row->size : 0;
}

std::uint32_t TransferLength(std::uint32_t data_type, std::uint32_t count) { return count * ElementSize(data_type); }

void ConvertElements(std::uint8_t* data, std::uint32_t length, std::uint32_t data_type) {
  if constexpr (std::endian::native == std::endian::big) return;
  const TypeRow* row = Find(data_type);
  if (!row || row->unit < 2) return;
  const std::uint32_t whole = length / row->size * row->size;
  for (std::uint32_t at = 0; at + row->unit <= whole; at += row->unit) std::reverse(data + at, data + at + row->unit);
}

}  // namespace pw::engine::tagged_data
