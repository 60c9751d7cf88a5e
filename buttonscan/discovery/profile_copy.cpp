// Profile paths and the exclusive, link-refusing copy of the base profile.
#include "profile_copy.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/text.h"
#include "platform/unique_fd.h"
#include "support/util/search_path.h"

namespace pw::qppw5150::discovery {

// An empty optional here also stops the copy in the friendly-name list, since both the target and
// the base path must exist before any copy.
std::optional<std::filesystem::path> ProfilePath(const std::u16string& name) {
  if (name.empty()) return std::nullopt;
  for (char16_t c : name) {
    // A '/' would add a folder level under Profiles; code units below 0x20 and 0x7F are control
    // characters.
    if (c == u'/' || c < 0x20 || c == 0x7F) return std::nullopt;
  }
  const std::optional<std::string> narrow = platform::Utf16ToUtf8(name);
  if (!narrow) return std::nullopt;
  return support::ProgramFilesFolder() / "Lumora" / "Quickpress 4.0" / "Profiles" / (*narrow + ".qp");
}

bool CopyProfile(const std::filesystem::path& base, const std::filesystem::path& target) {
  // O_CLOEXEC keeps both descriptors out of any child process started while the copy runs.
  platform::UniqueFd in(::open(base.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in) return false;
  // O_EXCL with O_CREAT fails on any existing name, a dangling link included.
  platform::UniqueFd out(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (!out) return false;
  char block[8192];
  for (;;) {
    // Only end of file gives 0, so a complete copy leaves here with true; an EINTR read is simply
    // repeated.
    const ssize_t got = ::read(in.get(), block, sizeof block);
    if (got == 0) return true;
    if (got < 0 && errno == EINTR) continue;
    bool written = got > 0;
    // A write may take fewer bytes than asked: with got 8192 and put 5000, the next write sends
    // the remaining 3192 from block + 5000.
    for (ssize_t done = 0; written && done < got;) {
      const ssize_t put = ::write(out.get(), block + done, static_cast<std::size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      // A zero-byte write counts as failure so that the loop cannot spin without progress.
      if (put <= 0) written = false;
      else done += put;
    }
    // A failed read lands here too, because written starts false for a negative got; the partial
    // target is unlinked.
    if (!written) {
      ::unlink(target.c_str());
      return false;
    }
  }
}

}  // namespace pw::qppw5150::discovery
