// A job read image by image into a client's raster blocks, each image checked byte for byte against the simulated sheets.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "hal/control_codes.h"
#include "hal/meta_buffer_record.h"
#include "lld/tests/page_check.h"
#include "scanner_fixture.h"

namespace pw::hal::testing {

// Where each image ended: its boundary and "page/side".
using ImageEnds = std::vector<std::pair<com::LONG, std::string>>;

// The Operation document of the metadata buffer, after checking its record.
inline std::u16string JobOperation(ClientBuffers& buffers) {
  void* view = nullptr;
  EXPECT_EQ(buffers.meta->MapView(0, sizeof(MetaBufferRecord), &view), com::S_OK);
  MetaBufferRecord record{};
  std::memcpy(&record, view, sizeof(record));
  buffers.meta->UnmapView(view);
  EXPECT_EQ(record.TextOffset, kMetaTextOffset);
  EXPECT_EQ(record.SideLayout, kSideLayoutBoth);
  EXPECT_EQ(record.DataOffset, record.TextOffset + record.TextSize);
  EXPECT_EQ(buffers.meta->MapView(0, record.TextOffset + record.TextSize, &view), com::S_OK);
  const auto* text = reinterpret_cast<const char16_t*>(static_cast<const std::uint8_t*>(view) + record.TextOffset);
  std::u16string operation(text, record.TextSize / sizeof(char16_t) - 1);
  buffers.meta->UnmapView(view);
  return operation;
}

// One `read` per image; a call whose blocks run out is followed by another for
// the rest. The metadata buffer holds the reads' documents and the job's
// background raster.
inline void ReadWholeJob(const std::function<HRESULT()>& read, ClientBuffers& buffers,
                         const std::vector<std::uint32_t>& tags, ImageEnds& ends) {
  constexpr std::uint32_t kLampWarming = 0x800B;
  std::vector<std::uint8_t> image;
  com::LONG boundary = 0;
  for (int call = 0; call < 1000 && boundary != SESSION_BOUNDARY_JOB; ++call) {
    const HRESULT hr = read();
    com::ComPtr<vbuffer::IRasterBlockDescriptor> descriptor;
    ASSERT_EQ(descriptor.QueryFrom(buffers.blocks.Get()), com::S_OK);
    ASSERT_EQ(buffers.blocks->FirstBlock(), com::S_OK);
    if (hr != com::S_OK) {
      com::LONG code = 0;
      descriptor->get_ErrorCode(&code);
      // The lamp warms up before the first sheet: the job starts again after a pause.
      ASSERT_TRUE(static_cast<std::uint32_t>(code) == kLampWarming && ends.empty() && image.empty())
          << std::hex << hr << " " << code;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      continue;
    }
    const std::u16string operation = JobOperation(buffers);
    // Each image ends in a block of its own: gather the blocks' bytes up to it.
    do {
      std::uint64_t filled = 0;
      buffers.blocks->GetFilledSize(&filled);
      buffers.blocks->GetBoundary(&boundary);
      void* view = nullptr;
      if (filled != 0) {
        ASSERT_EQ(buffers.blocks->MapBlock(0, filled, &view), com::S_OK);
        const auto* bytes = static_cast<const std::uint8_t*>(view);
        image.insert(image.end(), bytes, bytes + filled);
        buffers.blocks->UnmapBlock(view);
      }
    } while (boundary == SESSION_BOUNDARY_DATA && buffers.blocks->NextBlock() == com::S_OK);
    if (boundary == SESSION_BOUNDARY_DATA) continue;
    // The image's length is in its last read's metadata, the last Result of the Operation.
    const std::size_t last = operation.rfind(u"<Result>");
    ASSERT_NE(last, std::u16string::npos);
    const lld::testing::Block block =
        lld::testing::BlockFromMeta(std::u16string_view(operation).substr(last), boundary, 0);
    lld::testing::CheckImage(image, block, false, tags);
    if (::testing::Test::HasFatalFailure()) return;
    ends.emplace_back(boundary, block.page + "/" + block.side);
    image.clear();
  }
}

// What a duplex job of two sheets ends with.
inline ImageEnds TwoDuplexSheets() {
  return {{SESSION_BOUNDARY_IMAGE, "1/Front"},
          {SESSION_BOUNDARY_PAGE, "1/Back"},
          {SESSION_BOUNDARY_IMAGE, "2/Front"},
          {SESSION_BOUNDARY_JOB, "2/Back"}};
}

}  // namespace pw::hal::testing
