// What a GeneralRead tag answers before it is copied into the caller's buffer.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace pw::engine::tagged_data {

using TagAnswer = std::vector<std::uint8_t>;

// A number in host order, as callers read it.
template <typename T>
TagAnswer NumberAnswer(T value) {
  TagAnswer answer(sizeof value);
  std::memcpy(answer.data(), &value, sizeof value);
  return answer;
}

}  // namespace pw::engine::tagged_data
