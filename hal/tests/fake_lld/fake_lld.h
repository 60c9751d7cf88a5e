// A fake low-level driver for the HAL's tests: it records every call and plays scripted answers.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pw::hal::testing {

struct LldCall {
  void* device;
  std::uint32_t code;
  std::optional<std::u16string> text_in;
  std::vector<std::uint8_t> bytes_in;
  std::size_t capacity;  // *pstOutBuffSize on entry, 0 without
  bool text_out;         // pstrOut given
  bool bytes_out;        // pOut given
};

// A scripted answer to one Control call of a code.
struct LldAnswer {
  bool ok = true;
  std::int32_t error = 0;  // the result document's ErrorCode when failing
  std::optional<std::u16string> text_out;
  std::vector<std::uint8_t> bytes_out;
  std::optional<std::size_t> reported_size;  // else the bytes written
};

// A scripted answer to one Read call.
struct ReadAnswer {
  bool ok = true;
  std::uint32_t bytes = 0;  // written into the buffer (as far as it holds them)
  std::uint8_t seed = 0;    // byte i is seed + i
  std::u16string metadata;  // the read metadata document
  std::uint32_t boundary = 1;
  std::optional<std::size_t> reported_size;  // else the bytes written
  std::int32_t error = 0x8002;                // when failing
  bool fill = true;                           // false: leave the buffer untouched
};

class FakeLld {
 public:
  std::vector<LldCall> calls;
  std::map<std::uint32_t, std::deque<LldAnswer>> answers;
  std::deque<ReadAnswer> reads;
  // Played again and again once `reads` is empty (benchmarks).
  std::optional<ReadAnswer> endless_read;
  std::size_t read_calls = 0;
  // Background data of the scan; a failing data call when set.
  std::vector<std::uint8_t> background;
  bool background_data_fails = false;
  // The device lock: which handle holds it.
  void* lock_holder = nullptr;
  std::uint32_t next_handle = 0x1000;
  bool record_calls = true;
  // While set, an open waits as the real LLD's does for a device another handle
  // is opening: with the pumping wait, so that posted work runs meanwhile.
  std::atomic<bool> hold_opens{false};

  std::size_t CountOf(std::uint32_t code) const {
    std::size_t n = 0;
    for (const LldCall& call : calls) n += call.code == code ? 1 : 0;
    return n;
  }
};

inline LldAnswer Failing(std::int32_t error) {
  LldAnswer answer;
  answer.ok = false;
  answer.error = error;
  return answer;
}
inline LldAnswer WithBytes(std::vector<std::uint8_t> bytes) {
  LldAnswer answer;
  answer.bytes_out = std::move(bytes);
  return answer;
}
inline ReadAnswer GoodRead(std::uint32_t bytes, std::uint32_t boundary, std::u16string metadata, std::uint8_t seed = 1) {
  ReadAnswer answer;
  answer.bytes = bytes;
  answer.boundary = boundary;
  answer.metadata = std::move(metadata);
  answer.seed = seed;
  return answer;
}
inline ReadAnswer FailedRead(std::int32_t error) {
  ReadAnswer answer;
  answer.ok = false;
  answer.error = error;
  return answer;
}

// The ResultXml every call writes.
inline std::u16string ResultDocument(std::int32_t error, std::u16string_view description) {
  const std::string code = std::to_string(error);
  return u"<Result><ErrorCode>" + std::u16string(code.begin(), code.end()) + u"</ErrorCode><Description>" +
         std::u16string(description) + u"</Description></Result>";
}

}  // namespace pw::hal::testing

// The fake's state, shared by its exports and the test that loaded it.
extern "C" pw::hal::testing::FakeLld* PwFakeLld();
inline constexpr const char* kPwFakeLldStateName = "PwFakeLld";
