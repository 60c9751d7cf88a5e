// Private-profile (INI) files read and written the way Windows' profile functions treat them.
#include "platform/profile/private_profile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace pw::platform::profile {
namespace {

// isspace takes each byte as unsigned char, so bytes above 0x7F are never passed as negative
// arguments.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

bool SameName(std::string_view a, std::string_view b) {
  // The names are compared byte by byte through tolower, so only single-byte letters fold.
  // Multi-byte UTF-8 names match only when their bytes are equal.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// A missing or unreadable file gives no lines and sets exists to false. A trailing '\r' is
// dropped, so CRLF and LF files read the same.
std::vector<std::string> ReadLines(const std::filesystem::path& file, bool& exists) {
  std::vector<std::string> lines;
  std::ifstream in(file, std::ios::binary);
  exists = static_cast<bool>(in);
  std::string line;
  while (in && std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
  }
  return lines;
}

// "[name]" gives the name; any other line nullopt.
std::optional<std::string_view> SectionOf(std::string_view line) {
  line = Trim(line);
  // The trimmed line must start with '[', and the name runs to the first ']'. Anything after that
  // ']' is ignored, so " [ English ] x" gives "English" and "[a" gives nullopt.
  if (line.size() < 2 || line.front() != '[') return std::nullopt;
  const auto close = line.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  return Trim(line.substr(1, close - 1));
}

// "key=value": the key and the value; nullopt for other lines.
std::optional<std::pair<std::string_view, std::string_view>> EntryOf(std::string_view line) {
  const auto equals = line.find('=');
  // The line is split at the first '=', so a value may itself hold '='. A section line that
  // contains '=' still counts as a section.
  if (equals == std::string_view::npos || SectionOf(line)) return std::nullopt;
  return std::make_pair(Trim(line.substr(0, equals)), Trim(line.substr(equals + 1)));
}

std::string_view Unquote(std::string_view value) {
  // Only a matching pair of quotes is removed: "\"Card\"" gives Card, while "\"Card'" is kept as
  // it is.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

bool ReplaceFile(const std::filesystem::path& file, const std::vector<std::string>& lines) {
  std::string text;
  // Every line is written back with CRLF, whatever endings the file had before.
  for (const auto& line : lines) text += line + "\r\n";
  const std::filesystem::path temp = file.string() + ".new";
  // The text goes to a .new file beside the target, which is then renamed over it, so a reader
  // sees either the whole old file or the whole new one. O_NOFOLLOW refuses a symbolic link at the
  // temp path.
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return false;
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = ::rename(temp.c_str(), file.c_str()) == 0;
  // On any failure, including a short write or a failed close, the temp file is removed and the
  // original stays untouched.
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

}  // namespace

std::optional<std::string> ReadString(const std::filesystem::path& file, std::string_view section,
                                      std::string_view key) {
  bool exists = false;
  const auto lines = ReadLines(file, exists);
  bool inside = false;
  for (const auto& line : lines) {
    // Each section header decides whether the entries after it count. A section name that appears
    // twice is searched in both places, and the first matching key wins.
    if (const auto name = SectionOf(line)) {
      inside = SameName(*name, Trim(section));
      continue;
    }
    if (!inside) continue;
    if (const auto entry = EntryOf(line); entry && SameName(entry->first, Trim(key))) {
      return std::string(Unquote(entry->second));
    }
  }
  return std::nullopt;
}

std::uint32_t GetPrivateProfileString(std::string_view section, std::string_view key, std::string_view fallback,
                                      char* buffer, std::uint32_t size, const std::filesystem::path& file) {
  // Nothing is written when the buffer has no room even for the terminator.
  if (buffer == nullptr || size == 0) return 0;
  const auto value = ReadString(file, section, key);
  const std::string_view text = value ? std::string_view(*value) : Trim(fallback);
  // One byte is kept for the NUL. With size 7, "Letter - 8.5 x 11 in" is cut to "Letter" and 6 is
  // returned.
  const std::size_t count = std::min<std::size_t>(text.size(), size - 1);
  std::memcpy(buffer, text.data(), count);
  buffer[count] = '\0';
  return static_cast<std::uint32_t>(count);
}

std::uint32_t GetPrivateProfileInt(std::string_view section, std::string_view key, std::int32_t fallback,
                                   const std::filesystem::path& file) {
  const auto value = ReadString(file, section, key);
  // A negative fallback comes back as its two's-complement value, so -1 gives 0xFFFFFFFF.
  if (!value) return static_cast<std::uint32_t>(fallback);
  std::string_view text = *value;
  const bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  std::uint32_t number = 0;
  for (char c : text) {
    // Digits are read up to the first other character, so "42abc" gives 42. "abc" gives 0 rather
    // than the fallback, because the key exists. Large numbers wrap modulo 2^32.
    if (c < '0' || c > '9') break;
    number = number * 10 + static_cast<std::uint32_t>(c - '0');
  }
  // Negation is done in unsigned arithmetic, so "-3" gives 0u - 3, which is 4294967293.
  return negative ? 0u - number : number;
}

bool WritePrivateProfileString(std::string_view section, std::string_view key, std::string_view value,
                               const std::filesystem::path& file) {
  section = Trim(section);
  key = Trim(key);
  if (section.empty() || key.empty() || HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value) ||
      key.find('=') != std::string_view::npos) {
    return false;
  }
  bool exists = false;
  auto lines = ReadLines(file, exists);
  const std::string entry = std::string(key) + "=" + std::string(value);
  std::optional<std::size_t> section_end;  // index after the last line of the section
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (const auto name = SectionOf(lines[i])) {
      if (section_end) break;
      // Only the first matching section is used: the loop stops at the next header after it.
      if (SameName(*name, section)) section_end = i + 1;
      continue;
    }
    if (!section_end) continue;
    if (const auto found = EntryOf(lines[i]); found && SameName(found->first, key)) {
      // The whole line is replaced, so the key takes the caller's spelling, as with "X=10" in the
      // tests.
      lines[i] = entry;
      return ReplaceFile(file, lines);
    }
    // Blank lines do not move section_end, so a new key goes after the last entry and before any
    // trailing blank line. For the lines "[a]", "x=1", "", "[b]", it is inserted at index 2.
    if (!Trim(lines[i]).empty()) section_end = i + 1;
  }
  if (section_end) {
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(*section_end), entry);
  } else {
    // If the section is absent, or the file is missing, the section header and the entry are
    // appended at the end.
    lines.push_back("[" + std::string(section) + "]");
    lines.push_back(entry);
  }
  return ReplaceFile(file, lines);
}

}  // namespace pw::platform::profile
