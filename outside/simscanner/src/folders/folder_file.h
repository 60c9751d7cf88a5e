// Small files the simulator keeps in one of its opened folders (the NVRAM image and its companions).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pw::simscanner {

// The bytes of the regular file `name` in `folder`, never through a link; empty
// when it is missing, no regular file, unreadable or larger than `max_size`.
std::vector<std::uint8_t> ReadFileIn(int folder, const std::string& name, std::size_t max_size);

// Writes the bytes to a fresh file of a new name in `folder` and renames it over
// `name`, so a reader sees the old image or the new one. False when a step fails;
// `name` is then unchanged.
bool ReplaceFileIn(int folder, const std::string& name, const std::uint8_t* data, std::size_t size);

}  // namespace pw::simscanner
