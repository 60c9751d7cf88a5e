// The HAL over the real libPW5150LD.so and the simulated scanner: connect, lock, settings, a duplex job read into raster blocks.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "console_session.h"
#include "hal/control_codes.h"
#include "lld_feeder_settings.h"
#include "hal/meta_buffer_record.h"
#include "lld/tests/page_check.h"
#include "lld/tests/scanner_fixture.h"
#include "platform/dylib/search_path.h"
#include "scanner_fixture.h"
#include "simscanner/sheet.h"
#include "vbuffer_registration.h"

namespace pw::hal::testing {
namespace {

using lld::testing::Block;
using lld::testing::BlockFromMeta;
using lld::testing::CheckImage;

constexpr std::uint32_t kLampWarming = 0x800B;

// The LLD's side of the stack comes from its own tests' fixture: the installed
// simulated scanner and the online event the HAL's service would create.
class WholeStackTest : public lld::testing::ScannerFixture {
 protected:
  void SetUp() override {
    ScannerFixture::SetUp();
    ASSERT_TRUE(vbuffer::testing::RegisterBufferClasses(PW_VBUFFER_SERVER));
    SetActiveConsoleSessionForTesting(kSession);
  }
  void TearDown() override {
    SetActiveConsoleSessionForTesting(std::nullopt);
    ScannerFixture::TearDown();
  }

  HRESULT Control(CKELHALScanner& scanner, std::int32_t code, const std::u16string& text_in = u"") {
    Var in;
    Var out;
    com::Bstr text(text_in.c_str());
    out_.Clear();
    return scanner.raw_Control(code, text.Get(), out_.Put(), &in, &out);
  }

  // The Operation document of the metadata buffer, after checking its record.
  static std::u16string Operation(ClientBuffers& buffers) {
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

  RecordingHolder holder_;
  com::Bstr out_;
};

TEST_F(WholeStackTest, DuplexGreyJobOfTwoSheetsReadsEveryByteIntoRasterBlocks) {
  StartScanner("HALWS001");
  const std::vector<std::uint32_t> tags = server_->LoadSheets({simscanner::SheetSpec{}, simscanner::SheetSpec{}});
  ASSERT_TRUE(dylib::SetSearchFolders({PW_LLD_FOLDER}));
  CKELHALScanner scanner(&holder_, path_, u"libPW5150LD.so", u"", false);

  Var pid(com::VT_UI4, kClientPid);
  Var none;
  ASSERT_EQ(scanner.raw_Control(KELHAL_CC_SET_PROCESS_ID, nullptr, out_.Put(), &pid, &none), com::S_OK);
  ASSERT_EQ(Control(scanner, KELHAL_CC_OPEN_SCANNER), com::S_OK);
  com::LONG status = -1;
  ASSERT_EQ(scanner.raw_LockScanner(static_cast<com::LONG>(kClientPid), &status, 1000), com::S_OK);

  ASSERT_EQ(Control(scanner, KELHAL_CC_GET_CURRENT), com::S_OK);
  EXPECT_FALSE(out_.ToU16String().empty());
  ASSERT_EQ(Control(scanner, KELHAL_CC_GET_SUPPORTED), com::S_OK);
  const auto settings = scan::FeederOnlySettings(out_.ToU16String(), true, false, 300);
  ASSERT_TRUE(settings);
  ASSERT_EQ(Control(scanner, KELHAL_CC_SET_CURRENT, *settings), com::S_OK);

  // One Read per image; a call whose blocks run out is followed by another for
  // the rest. The metadata buffer holds the reads' documents and the job's
  // background raster.
  ClientBuffers buffers = MakeClientBuffers(1 << 20, 8, 32 << 20);
  std::vector<std::uint8_t> image;
  std::vector<std::pair<com::LONG, std::string>> ends;
  com::LONG boundary = 0;
  for (int call = 0; call < 1000 && boundary != SESSION_BOUNDARY_JOB; ++call) {
    const HRESULT hr = scanner.raw_Read(buffers.raster_name.Get(), buffers.meta_name.Get(), SESSION_BOUNDARY_IMAGE);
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
    const std::u16string operation = Operation(buffers);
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
    const Block block = BlockFromMeta(std::u16string_view(operation).substr(last), boundary, 0);
    CheckImage(image, block, false, tags);
    if (HasFatalFailure()) return;
    ends.emplace_back(boundary, block.page + "/" + block.side);
    image.clear();
  }
  EXPECT_EQ(ends, (std::vector<std::pair<com::LONG, std::string>>{
                      {SESSION_BOUNDARY_IMAGE, "1/Front"},
                      {SESSION_BOUNDARY_PAGE, "1/Back"},
                      {SESSION_BOUNDARY_IMAGE, "2/Front"},
                      {SESSION_BOUNDARY_JOB, "2/Back"}}));

  EXPECT_EQ(scanner.raw_UnlockScanner(&status), com::S_OK);
  EXPECT_EQ(Control(scanner, KELHAL_CC_CLOSE_SCANNER), com::S_OK);
}

}  // namespace
}  // namespace pw::hal::testing
