// The diagnostic configuration as the server reads it from its file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pw::diagconfig {

// The file a person edits, <Data area>/diagconfig/diagconfig.conf:
//
//   # the library that receives every log line (an absolute path)
//   emitter = /usr/lib/pw5150/diag/libpw5150_diagemit.so
//   [PW5150]                 ; one section per product
//   KEL 5150 LLD = 7         ; feature = level mask (1 error, 2 warning, 4 information)
//   KEL 5150 LLD.Data = 0x4
//
// Blank lines and lines starting with '#' or ';' are ignored; names and values
// are trimmed; a level is decimal or 0x hexadecimal. A line that is none of
// these is skipped and reported in `problems` with its number.
std::filesystem::path ConfigFilePath();

struct ProductConfig {
  std::vector<std::string> features;               // in file order, each once
  std::map<std::string, std::uint32_t> levels;
};

struct DiagConfig {
  std::string emitter_path;
  std::map<std::string, ProductConfig> products;
  std::vector<std::string> problems;
};

DiagConfig ParseDiagConfig(const std::string& text);

// The file's configuration; nullopt when the file does not exist or cannot be read.
std::optional<DiagConfig> LoadDiagConfig(const std::filesystem::path& file);

}  // namespace pw::diagconfig
