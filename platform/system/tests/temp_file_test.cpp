// Temporary files: reserved space, delete on close, clear errors.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/system/temp_file.h"

namespace pw::platform {
namespace {

namespace fs = std::filesystem;

fs::path TestFolder() {
  // The folder is shared by these tests, and the emptiness checks rely on no files being left in
  // it.
  const fs::path folder = fs::path(std::getenv("PW5150_ROOT")) / "tmp";
  fs::create_directories(folder);
  return folder;
}

std::string LinkOf(int fd) {
  std::error_code error;
  // For an unlinked file, the kernel's link text ends in "(deleted)"; a failed read gives an empty
  // string.
  return fs::read_symlink("/proc/self/fd/" + std::to_string(fd), error).string();
}

TEST(TempFileTest, ReservesItsSizeLeavesNoNameAndVanishesOnClose) {
  const fs::path folder = TestFolder();
  // 3 MiB plus 17 bytes, which is not a multiple of any block size.
  constexpr std::uint64_t kSize = 3 * 1024 * 1024 + 17;
  int fd = -1;
  {
    TempFile file = TempFile::Create(kSize, folder);
    fd = file.fd();
    struct stat st {};
    ASSERT_EQ(fstat(fd, &st), 0);
    EXPECT_EQ(static_cast<std::uint64_t>(st.st_size), kSize);
    // st_blocks counts 512-byte units, so blocks times 512 must cover the whole size once it is
    // reserved.
    EXPECT_GE(static_cast<std::uint64_t>(st.st_blocks) * 512, kSize);  // allocated, not sparse
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The folder stays empty while the file is open, whichever way the file was created.
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_NE(LinkOf(fd).find("(deleted)"), std::string::npos) << LinkOf(fd);

    // Moving keeps one owner of the descriptor.
    TempFile moved = std::move(file);
    EXPECT_EQ(moved.fd(), fd);
    // The moved-from object holds -1, so only one destructor closes the descriptor.
    EXPECT_EQ(file.fd(), -1);
    EXPECT_EQ(moved.size(), kSize);
  }
  // F_GETFD returns -1 once the descriptor has been closed.
  EXPECT_EQ(fcntl(fd, F_GETFD), -1);
  EXPECT_TRUE(fs::is_empty(folder));
}

TEST(TempFileTest, ReadsAndWritesAtOffsets) {
  TempFile file = TempFile::Create(8192, TestFolder());
  const std::string text = "block at the end";
  // 8192 - 16 = 8176, so the text fills the last 16 bytes of the file.
  const std::uint64_t offset = 8192 - text.size();
  EXPECT_EQ(file.WriteAt(offset, text.data(), text.size()), text.size());
  EXPECT_EQ(file.WriteAt(0, "head", 4), 4u);

  std::string back(text.size(), '\0');
  EXPECT_EQ(file.ReadAt(offset, back.data(), back.size()), back.size());
  EXPECT_EQ(back, text);

  std::vector<char> middle(16, 'x');
  EXPECT_EQ(file.ReadAt(100, middle.data(), middle.size()), middle.size());
  // Bytes that were reserved but never written read back as zeros.
  EXPECT_EQ(middle, std::vector<char>(16, '\0'));  // reserved space reads as zeros

  // Past the end a read stops short.
  std::vector<char> tail(32);
  // Reading from 8184 reaches the end after 8 bytes, so ReadAt returns 8, not 32.
  EXPECT_EQ(file.ReadAt(8192 - 8, tail.data(), tail.size()), 8u);
}

TEST(TempFileTest, ZeroSizeIsAnEmptyFile) {
  TempFile file = TempFile::Create(0, TestFolder());
  struct stat st {};
  ASSERT_EQ(fstat(file.fd(), &st), 0);
  EXPECT_EQ(st.st_size, 0);
}

TEST(TempFileTest, SizesThatCannotBeReservedFailAtCreationAndLeaveNothing) {
  const fs::path folder = TestFolder();
  // 2^62 fits in off_t but cannot be reserved on a real disk, and ~0 is beyond off_t; both must
  // fail as DiskFull.
  for (const std::uint64_t size : {std::uint64_t{1} << 62, ~std::uint64_t{0}}) {
    try {
      TempFile::Create(size, folder);
      ADD_FAILURE() << "a file of " << size << " bytes was made";
    } catch (const TempFileError& error) {
      EXPECT_EQ(error.failure(), TempFileFailure::DiskFull) << error.what();
      // The message must contain the size in decimal.
      EXPECT_NE(std::string(error.what()).find(std::to_string(size)), std::string::npos) << error.what();
    }
  }
  // A failed creation leaves nothing behind, because the file never had a name, or lost it at
  // once, and its descriptor was closed.
  EXPECT_TRUE(fs::is_empty(folder));
}

TEST(TempFileTest, MissingFolderIsNamedInTheError) {
  const fs::path missing = TestFolder() / "missing";
  try {
    // A folder that does not exist gives NoTempFolder, and the message names its path.
    TempFile::Create(16, missing);
    ADD_FAILURE() << "a file was made in a missing folder";
  } catch (const TempFileError& error) {
    EXPECT_EQ(error.failure(), TempFileFailure::NoTempFolder);
    EXPECT_NE(std::string(error.what()).find(missing.string()), std::string::npos);
  }
}

TEST(TempFileTest, TempFolderFollowsTmpdir) {
  const fs::path folder = TestFolder();
  // Setting TMPDIR changes what temp_directory_path returns.
  setenv("TMPDIR", folder.c_str(), 1);
  EXPECT_EQ(TempFolder(), folder);
  TempFile file = TempFile::Create(64);
  EXPECT_EQ(file.size(), 64u);
  // Not a folder: a clear error, not a file somewhere else.
  setenv("TMPDIR", (folder / "missing").c_str(), 1);
  // When TMPDIR names a path that does not exist, TempFolder throws instead of choosing another
  // folder.
  EXPECT_THROW(TempFolder(), TempFileError);
}

}  // namespace
}  // namespace pw::platform
