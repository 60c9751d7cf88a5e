// The built-in halftone matrices: their first rows, and the rows grown from them.
#include "imaging/pixel/halftone_matrices.h"

#include <array>

namespace pw::engine {

namespace {

using Row = std::array<std::uint8_t, 8>;

// The first rows of the matrices the scanner family has always offered.
// Matrices 8 to 12 repeat matrices 3, 4, 5, 6 and 0.
constexpr std::array<Row, kBuiltInHalftoneMatrices> kFirstRows = {{
    {127, 201, 174, 147, 120, 46, 73, 100},   // 0
    {127, 140, 130, 144, 134, 147, 124, 137}, // 1
    {127, 154, 181, 208, 19, 46, 73, 100},    // 2
    {127, 46, 154, 26, 134, 53, 161, 19},     // 3
    {124, 137, 97, 110, 124, 137, 97, 110},   // 4
    {124, 97, 56, 137, 124, 97, 56, 137},     // 5
    {191, 70, 124, 178, 191, 70, 124, 178},   // 6
    {45, 155, 234, 237, 81, 165, 233, 236},   // 7
    {127, 46, 154, 26, 134, 53, 161, 19},     // 8 = 3
    {124, 137, 97, 110, 124, 137, 97, 110},   // 9 = 4
    {124, 97, 56, 137, 124, 97, 56, 137},     // 10 = 5
    {191, 70, 124, 178, 191, 70, 124, 178},   // 11 = 6
    {127, 201, 174, 147, 120, 46, 73, 100},   // 12 = 0
    {202, 194, 186, 178, 74, 66, 58, 50},     // 13
    {82, 178, 98, 50, 90, 186, 106, 58},      // 14
    {6, 238, 62, 222, 10, 226, 50, 210},      // 15
}};

// Each further row is the row above moved three columns to the left, which
// turns a row's pattern into a diagonal screen with no column always dark.
constexpr unsigned kRowShift = 3;

struct Matrices {
  HalftoneMatrix m[kBuiltInHalftoneMatrices];
};

constexpr Matrices BuildMatrices() {
  Matrices all{};
  for (unsigned i = 0; i < kBuiltInHalftoneMatrices; ++i) {
    for (unsigned r = 0; r < 8; ++r) {
      for (unsigned c = 0; c < 8; ++c) all.m[i][r][c] = kFirstRows[i][(c + r * kRowShift) % 8];
    }
  }
  return all;
}

constexpr Matrices kMatrices = BuildMatrices();

}  // namespace

const HalftoneMatrix& BuiltInHalftoneMatrix(unsigned index) {
  return kMatrices.m[index < kBuiltInHalftoneMatrices ? index : 0];
}

}  // namespace pw::engine
