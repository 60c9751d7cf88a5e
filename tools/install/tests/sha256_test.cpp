// The record's checksum: SHA-256 as sha256sum prints it, of bytes and of files, and nothing from what is no file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "sha256.h"

namespace pw::install {
namespace {

namespace fs = std::filesystem;

TEST(Sha256Test, KnownDigestsOfOneAndTwoBlocksAndOfAFileReadInPieces) {
  EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // 56 bytes: the length no longer fits the first block.
  EXPECT_EQ(Sha256Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  const fs::path file = fs::path(std::getenv("PW5150_ROOT")) / "million";
  std::ofstream(file) << std::string(1000000, 'a');
  EXPECT_EQ(FileSha256Hex(file), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(Sha256Test, ALinkAPipeAndAMissingFileHaveNoDigest) {
  const fs::path root = std::getenv("PW5150_ROOT");
  std::ofstream(root / "file") << "abc";
  fs::create_symlink("file", root / "link");
  ASSERT_EQ(::mkfifo((root / "pipe").c_str(), 0600), 0);
  EXPECT_EQ(FileSha256Hex(root / "link"), std::nullopt);
  // Read without waiting for a writer that never comes.
  EXPECT_EQ(FileSha256Hex(root / "pipe"), std::nullopt);
  EXPECT_EQ(FileSha256Hex(root / "missing"), std::nullopt);
  EXPECT_EQ(FileSha256Hex(root / "file"), Sha256Hex("abc"));
}

}  // namespace
}  // namespace pw::install
