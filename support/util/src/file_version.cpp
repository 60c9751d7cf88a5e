// The file version of a module, read from its ELF version note.
#include "support/util/file_version.h"

#include <cstdint>
#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/unique_fd.h"

namespace pw::support {
namespace {

constexpr const char* kUnknownVersion = "X, X, X, X";
constexpr std::string_view kSectionName = ".note.pw5150.version";
constexpr std::string_view kOwner = "PW5150";
constexpr std::uint32_t kNoteType = 1;
// Notes and section-name tables are small; anything larger is no note of ours.
constexpr std::uint64_t kMaxSectionBytes = 1 << 20;

// pread leaves the file offset alone; short reads continue where they stopped, and end of file (0)
// or an error fails the whole read rather than leaving part of the buffer unfilled.
bool ReadAt(int fd, std::uint64_t offset, void* data, std::size_t size) {
  auto* bytes = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t got = ::pread(fd, bytes, size, static_cast<off_t>(offset));
    if (got <= 0) return false;
    bytes += got;
    offset += static_cast<std::uint64_t>(got);
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

std::optional<std::vector<char>> ReadBlock(int fd, std::uint64_t offset, std::uint64_t size) {
  if (size > kMaxSectionBytes) return std::nullopt;
  std::vector<char> block(static_cast<std::size_t>(size));
  if (!ReadAt(fd, offset, block.data(), block.size())) return std::nullopt;
  return block;
}

// Walks note records: a 12-byte header (name size, description size, type), then the name and the
// description, each padded to four bytes. Example: name size 7 pads to 8, so the description
// starts at at+20.
std::optional<std::string> VersionFromNotes(const std::vector<char>& notes) {
  std::size_t at = 0;
  while (at + 12 <= notes.size()) {
    std::uint32_t header[3];
    std::memcpy(header, notes.data() + at, sizeof(header));
    const std::uint64_t name_size = header[0], desc_size = header[1];
    const std::uint64_t name_at = at + 12;
    const std::uint64_t desc_at = name_at + (name_size + 3) / 4 * 4;
    const std::uint64_t end = desc_at + (desc_size + 3) / 4 * 4;
    // A record whose description runs past the block ends the search with no version.
    if (desc_at + desc_size > notes.size()) return std::nullopt;
    const std::string_view name(notes.data() + name_at, name_size);
    // The name must be exactly the owner plus its terminating zero (7 bytes).
    if (header[2] == kNoteType && name_size == kOwner.size() + 1 && name.substr(0, kOwner.size()) == kOwner) {
      std::string version(notes.data() + desc_at, desc_size);
      // Cuts at the first zero byte, which drops the terminator and any padding copied from the
      // description.
      version.resize(std::strlen(version.c_str()));
      return version;
    }
    at = static_cast<std::size_t>(end);
  }
  return std::nullopt;
}

// Ehdr/Shdr: the ELF32 or ELF64 records; the file's class picks them.
template <typename Ehdr, typename Shdr>
std::optional<std::string> VersionFromElf(int fd) {
  Ehdr header;
  if (!ReadAt(fd, 0, &header, sizeof(header))) return std::nullopt;
  if (header.e_shentsize != sizeof(Shdr) || header.e_shnum == 0 || header.e_shstrndx >= header.e_shnum) {
    return std::nullopt;
  }
  // The whole section header table is read in one block, which is subject to the same cap.
  const auto sections = ReadBlock(fd, header.e_shoff, std::uint64_t{header.e_shnum} * sizeof(Shdr));
  if (!sections) return std::nullopt;
  // Each header is copied out with memcpy rather than cast, so the char buffer's alignment does
  // not matter.
  auto section = [&](std::size_t i) {
    Shdr shdr;
    std::memcpy(&shdr, sections->data() + i * sizeof(Shdr), sizeof(Shdr));
    return shdr;
  };
  const Shdr names_header = section(header.e_shstrndx);
  const auto names = ReadBlock(fd, names_header.sh_offset, names_header.sh_size);
  if (!names) return std::nullopt;
  for (std::size_t i = 0; i < header.e_shnum; ++i) {
    const Shdr shdr = section(i);
    if (shdr.sh_name >= names->size()) continue;
    const char* name = names->data() + shdr.sh_name;
    // strnlen stops at the end of the name table, so a name without a terminator cannot be read
    // past it.
    if (std::string_view(name, strnlen(name, names->size() - shdr.sh_name)) != kSectionName) continue;
    const auto notes = ReadBlock(fd, shdr.sh_offset, shdr.sh_size);
    // The first section with the right name decides; if it cannot be read, later sections are not
    // tried.
    if (!notes) return std::nullopt;
    return VersionFromNotes(*notes);
  }
  return std::nullopt;
}

}  // namespace

std::string GetFileVersionString(const std::filesystem::path& path) {
  // UniqueFd closes the descriptor on every return path.
  const platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return kUnknownVersion;
  unsigned char ident[EI_NIDENT];
  // Only little-endian files pass, since header fields are copied without byte swapping.
  if (!ReadAt(fd.get(), 0, ident, sizeof(ident)) || std::memcmp(ident, ELFMAG, SELFMAG) != 0 ||
      ident[EI_DATA] != ELFDATA2LSB) {
    return kUnknownVersion;
  }
  std::optional<std::string> version;
  // Any other file class leaves version empty, which gives the unknown answer.
  if (ident[EI_CLASS] == ELFCLASS32) version = VersionFromElf<Elf32_Ehdr, Elf32_Shdr>(fd.get());
  if (ident[EI_CLASS] == ELFCLASS64) version = VersionFromElf<Elf64_Ehdr, Elf64_Shdr>(fd.get());
  return version.value_or(kUnknownVersion);
}

}  // namespace pw::support
