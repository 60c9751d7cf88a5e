// GeneralRead answers from the kept INQUIRY data, as a table by tag.
#include "tagged_data/inquiry_answers.h"

#include <algorithm>
#include <array>

#include "device_session/engine_state.h"
#include "tagged_data/endorser_inquiry.h"

namespace pw::engine::tagged_data {

namespace {

// Byte I of the scanner's INQUIRY data, and its big-endian word at I.
std::uint8_t I(std::size_t at) { return Engine().inquiry[at]; }
// Reads big-endian: bytes 0x01 0x2C give 300.
std::uint16_t W(std::size_t at) { return static_cast<std::uint16_t>(I(at) << 8 | I(at + 1)); }
// The same of the endorser's.
std::uint8_t E(std::size_t at) { return KeptEndorserInquiry()[at]; }
// Works like W, but on the kept endorser INQUIRY data.
std::uint16_t EW(std::size_t at) { return static_cast<std::uint16_t>(E(at) << 8 | E(at + 1)); }

std::uint16_t Or120(bool flag) { return flag ? 120 : 0; }
// A zero word falls back: for tag 1, with word 138 zero and bit 0x04 of byte 94 set, the answer is
// 120.
std::uint16_t WordOr(std::size_t at, std::uint16_t otherwise) { return W(at) != 0 ? W(at) : otherwise; }
// Shifts first, then masks: byte 0xE0 with shift 5 and mask 0x03 gives 3.
std::uint8_t Bits(std::uint8_t byte, int shift, std::uint8_t mask) {
  return static_cast<std::uint8_t>(byte >> shift & mask);
}

// The values behind tags 1..8 are the device's; the engine only forwards them.
bool LengthFlag() { return I(94) & 0x04; }
bool WidthFlag() { return I(128) & 0x10; }

// Each row holds a function rather than a value, so an answer reads the kept data as it is at the
// time of the call.
struct Row {
  std::uint16_t tag;
  TagAnswer (*answer)();
};

// Answers built with std::uint16_t are two bytes and those built with std::uint8_t are one, both
// in host order; tags 9, 11, 12 and others not listed give no answer.
constexpr Row kRows[] = {
    {1, [] { return NumberAnswer<std::uint16_t>(WordOr(138, Or120(LengthFlag()))); }},
    {2, [] { return NumberAnswer<std::uint16_t>(Or120(LengthFlag())); }},
    {3, [] { return NumberAnswer<std::uint16_t>(WordOr(134, Or120(LengthFlag()))); }},
    {4, [] { return NumberAnswer<std::uint16_t>(Or120(LengthFlag())); }},
    {5, [] { return NumberAnswer<std::uint16_t>(WordOr(140, Or120(WidthFlag()))); }},
    {6, [] { return NumberAnswer<std::uint16_t>(Or120(WidthFlag())); }},
    {7, [] { return NumberAnswer<std::uint16_t>(WordOr(136, Or120(WidthFlag()))); }},
    {8, [] { return NumberAnswer<std::uint16_t>(Or120(WidthFlag())); }},
    {10, [] { return ProductNameAnswer(Engine().inquiry.data() + 16); }},
    {13, [] { return NumberAnswer<std::uint16_t>(W(144)); }},
    {14, [] { return NumberAnswer<std::uint8_t>(I(146)); }},
    {15, [] { return NumberAnswer<std::uint8_t>(Engine().has_endorser ? 1 : 0); }},
    {16, [] { return TrimmedEndorserText(KeptEndorserInquiry().data() + 16, 16); }},
    {17, [] { return TrimmedEndorserText(KeptEndorserInquiry().data() + 32, 4); }},
    {18, [] { return NumberAnswer<std::uint8_t>(Engine().endorser_active ? 1 : 0); }},
    {19, [] { return NumberAnswer<std::uint16_t>(W(151)); }},
    {21, [] { return NumberAnswer<std::uint8_t>(Bits(I(156), 5, 0x03)); }},
    {22, [] { return NumberAnswer<std::uint8_t>(Bits(E(42), 0, 0x01)); }},
    {23, [] { return NumberAnswer<std::uint16_t>(EW(50)); }},
    {24, [] { return NumberAnswer<std::uint8_t>(Bits(I(155), 2, 0x0F)); }},
    {26, [] { return NumberAnswer<std::uint8_t>(Bits(I(155), 7, 0x01)); }},
    {30, [] { return NumberAnswer<std::uint8_t>(Bits(I(157), 5, 0x01)); }},
    {37, [] { return NumberAnswer<std::uint8_t>(Bits(I(157), 3, 0x01)); }},
    {38, [] { return NumberAnswer<std::uint8_t>(Bits(I(157), 1, 0x01)); }},
    {40, [] { return NumberAnswer<std::uint8_t>(Bits(I(158), 7, 0x01)); }},
};

// The name is at most 15 characters, so with its NUL the answer fits in 16 bytes.
constexpr std::size_t kProductSize = 16;
constexpr std::size_t kProductNameMax = 15;

}  // namespace

std::optional<TagAnswer> InquiryAnswer(std::uint16_t tag) {
  // Linear search; the first row with the tag wins.
  for (const Row& row : kRows) {
    if (row.tag == tag) return row.answer();
  }
  return std::nullopt;
}

TagAnswer ProductNameAnswer(const std::uint8_t* product) {
  // The name runs to the first NUL, or to all 16 bytes when there is none.
  std::size_t length = std::find(product, product + kProductSize, 0) - product;
  while (length > 0 && product[length - 1] == ' ') --length;
  // A name that is all blanks, or starts with a NUL, gives an empty answer.
  if (length == 0) return {};
  // The cut comes after trimming, so 16 non-blank characters give the first 15 plus a NUL.
  length = std::min(length, kProductNameMax);
  TagAnswer answer(product, product + length);
  answer.push_back(0);
  return answer;
}

TagAnswer TrimmedEndorserText(const std::uint8_t* text, std::size_t size) {
  // Callers pass sizes 16 and 4. For "AB  " with size 4, `last` goes 3, 2, 1 and stops on 'B', so
  // the answer is "AB" plus a NUL.
  std::size_t last = size - 1;
  while (last > 0 && text[last] == ' ') --last;
  // Reaching 0 means empty even when position 0 holds a character: "A   " gives no answer.
  if (last == 0) return {};
  TagAnswer answer(text, text + last + 1);
  answer.push_back(0);
  return answer;
}

}  // namespace pw::engine::tagged_data
