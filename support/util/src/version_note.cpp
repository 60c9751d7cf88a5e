// The module's file version as an ELF note, compiled into every module that links the utilities.
#include <cstdint>

#ifndef PW5150_FILE_VERSION
#error "PW5150_FILE_VERSION must name the module's version, e.g. \"1, 0, 0, 0\""
#endif

namespace {

constexpr char kVersion[] = PW5150_FILE_VERSION;

// An ELF note: name and description sizes, type, then the name and the
// description, each padded to four bytes.
struct alignas(4) VersionNote {
  std::uint32_t name_size;
  std::uint32_t desc_size;
  std::uint32_t type;
  char name[8];
  char desc[(sizeof(kVersion) + 3) / 4 * 4];
};
static_assert(sizeof(VersionNote) == 12 + 8 + (sizeof(kVersion) + 3) / 4 * 4);

[[gnu::section(".note.pw5150.version"), gnu::used]] constexpr VersionNote kVersionNote = []() constexpr {
  VersionNote note{7, sizeof(kVersion), 1, {'P', 'W', '5', '1', '5', '0', '\0', '\0'}, {}};
  for (std::size_t i = 0; i < sizeof(kVersion); ++i) note.desc[i] = kVersion[i];
  return note;
}();

}  // namespace
