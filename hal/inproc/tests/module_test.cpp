// Configure and Produce through the module host over HAL I's scanner object and the fake LLD: sheets, background, abort, records that do not fit.
#include <algorithm>

#include "hal/meta_buffer_record.h"
#include "hal/results.h"
#include "inproc_fixture.h"
#include "lld_interface.h"
#include "modulehost/module_host.h"
#include "platform/dylib/search_path.h"
#include "recording_log.h"
#include "scanner_fixture.h"
#include "support/log/log_holder.h"
#include "support/log/log_levels.h"
#include "vbuffer/raster_layout.h"

namespace pw::hal::testing {
namespace {

// Minimal settings document, which Configure accepts.
constexpr const char16_t* kSettings = u"<Scanner><Settings/></Scanner>";

class ModuleTest : public ScannerTest {
 protected:
  void SetUp() override {
    ScannerTest::SetUp();
    ASSERT_TRUE(dylib::SetSearchFolders({PW_FAKE_LLD_FOLDER}));
    support::LookupFeatureFlag("CKELHALScannerInProc Interface")
        ->store(support::kLogError | support::kLogWarning | support::kLogInfo);
    support::ModuleLogHolder().Set(log_);
    hal_ = com::MakeObject<CKELHALPW5150InProc>();
  }
  void TearDown() override {
    support::ModuleLogHolder().Set(nullptr);
    ScannerTest::TearDown();
  }
  std::size_t LogCount(const std::string& text) const {
    const auto texts = log_->Texts();
    return static_cast<std::size_t>(std::count_if(
        texts.begin(), texts.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; }));
  }
  // Produce reads from the service, and Read needs the lock flag. Every test that produces a sheet
  // must call this first.
  void OpenAndLock(IKELHAL* hal) {
    com::Bstr out;
    Var in;
    Var none;
    ASSERT_EQ(hal->Control(14, com::Bstr(std::u16string_view(OpenDocument())).Get(), out.Put(), &in, &none),
              com::S_OK);
    com::LONG status = -1;
    ASSERT_EQ(hal->LockScanner(kClientPid, &status, 1000), com::S_OK);
  }
  // The host drives the module interface of hal_, so replacing hal_ before calling this gives a
  // host over the new object.
  modulehost::ModuleHost Host(bool with_header = true, std::int64_t block_size = 4096) {
    com::ComPtr<IKELModule> module;
    EXPECT_EQ(module.QueryFrom(static_cast<IKELHAL*>(hal_.Get())), com::S_OK);
    return modulehost::ModuleHost(module, {block_size, 4, with_header});
  }
  // 100 bytes per line times 3 lines gives 300 bytes, which matches both the 300 passed to
  // GoodRead and each block's filled count.
  static ReadAnswer SideRead(const char16_t* side, const char16_t* mode, std::uint32_t boundary, std::uint8_t seed) {
    Meta meta;
    meta.side = side;
    meta.scan_mode = mode;
    meta.bytes_per_line = 100;
    meta.lines = 3;
    return GoodRead(300, boundary, meta.Document(), seed);
  }
  // The uint8 cast wraps past 255. For example, Seeded(41, 0x40) yields 0x40 through 0x68.
  static std::vector<std::uint8_t> Seeded(std::size_t count, std::uint8_t seed) {
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i);
    return bytes;
  }

  std::vector<ScannerService*> services_;
  std::function<void(BSTR)> after_read_;
  // A new service is made for each activation and its pointer recorded. after_read reads
  // after_read_ at call time, so a test may set or replace it after the service exists.
  LocalServerScope scope_{[this] {
    auto service = com::MakeObject<ScannerService>(kDevicePath, u"libPW5150LD.so");
    service->after_read = [this](BSTR name) {
      if (after_read_) after_read_(name);
    };
    services_.push_back(service.Get());
    return com::ComPtr<IKELHAL>(service.Get());
  }};
  com::ComPtr<CKELHALPW5150InProc> hal_;
  std::shared_ptr<support::testing::RecordingLog> log_ = std::make_shared<support::testing::RecordingLog>();
};

// One duplex sheet, with and without the payload's header interface: each side
// in a block of its own, the Operation text of both reads, the background halves.
TEST_F(ModuleTest, DuplexSheetWithEveryByteAndField) {
  for (const bool with_header : {true, false}) {
    SCOPED_TRACE(with_header ? "with header" : "without header");
    // A fresh object for each pass, so the second pass does not inherit the first pass's open,
    // lock or buffer.
    hal_ = com::MakeObject<CKELHALPW5150InProc>();
    OpenAndLock(hal_.Get());
    auto host = Host(with_header);
    // Each side gets 41 / 2 = 20 bytes. Front gets 0x40 to 0x53, back gets 0x54 to 0x67, and 0x68
    // is dropped.
    Lld().background = Seeded(41, 0x40);  // odd: the last byte is handed to neither side
    ASSERT_EQ(host.Configure(kSettings), com::S_OK);
    Lld().reads = {SideRead(u"Front", u"Duplex", 2, 0x10), SideRead(u"Back", u"Duplex", 3, 0x80)};
    const modulehost::ProducedSheet sheet = host.Produce();
    ASSERT_EQ(sheet.result, com::S_OK);
    ASSERT_EQ(sheet.blocks.size(), 2u);
    const struct {
      std::int32_t side;
      std::int32_t boundary;
      std::uint8_t seed;
    } expected[] = {{0, 2, 0x10}, {1, 3, 0x80}};
    for (std::size_t i = 0; i < 2; ++i) {
      const modulehost::ProducedBlock& block = sheet.blocks[i];
      EXPECT_EQ(block.filled, 300u);
      EXPECT_EQ(block.bytes, Seeded(300, expected[i].seed));
      EXPECT_EQ(block.boundary, expected[i].boundary);
      EXPECT_EQ(block.descriptor.side, expected[i].side);
      EXPECT_EQ(block.descriptor.session_boundary, expected[i].boundary);
      EXPECT_EQ(block.descriptor.bytes_per_line, 100);
      EXPECT_EQ(block.descriptor.number_of_lines, 3);
      EXPECT_EQ(block.descriptor.line_offset, 0);
      EXPECT_EQ(block.descriptor.width, 800);
      EXPECT_EQ(block.descriptor.length, 3300);
      EXPECT_EQ(block.descriptor.x_resolution, 300);
      EXPECT_EQ(block.descriptor.bits_per_pixel, 8);
      EXPECT_EQ(block.descriptor.interleave, 0);
    }
    Meta front;
    front.side = u"Front";
    front.scan_mode = u"Duplex";
    front.lines = 3;
    Meta back = front;
    back.side = u"Back";
    EXPECT_TRUE(sheet.metadata_set);
    EXPECT_EQ(sheet.metadata, u"<Operation>" + front.Document() + back.Document() + u"</Operation>");
    EXPECT_EQ(sheet.front_background, Seeded(20, 0x40));
    EXPECT_EQ(sheet.back_background, Seeded(20, 0x40 + 20));
    EXPECT_EQ(sheet.payload_boundary, 0);
    // The pass without the header interface sends code 8 to the LLD twice, the pass with it once.
    EXPECT_EQ(Lld().CountOf(LLD_CC_SET_CURRENT), with_header ? 1u : 2u);
  }
}

TEST_F(ModuleTest, SimplexBackgroundGoesToItsSide) {
  const struct {
    const char16_t* side;
    bool front;
  } cases[] = {{u"Front", true}, {u"Back", false}};
  OpenAndLock(hal_.Get());
  auto host = Host();
  ASSERT_EQ(host.Configure(kSettings), com::S_OK);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.front ? "front" : "back");
    Lld().background = Seeded(33, 1);
    Lld().reads = {SideRead(c.side, u"Simplex", 3, 5)};
    const modulehost::ProducedSheet sheet = host.Produce();
    ASSERT_EQ(sheet.result, com::S_OK);
    EXPECT_EQ(c.front ? sheet.front_background : sheet.back_background, Seeded(33, 1));
    EXPECT_TRUE((c.front ? sheet.back_background : sheet.front_background).empty());
  }
}

TEST_F(ModuleTest, AnAbortCancelsAndEndsThePayloadAtTheJob) {
  OpenAndLock(hal_.Get());
  auto host = Host();
  ASSERT_EQ(host.Configure(kSettings), com::S_OK);
  // Configure sends a control whose text output is discarded and logged, once.
  EXPECT_EQ(LogCount("SendHALControl losing orphaned XML output: "), 1u);
  host.SetAbort(true);
  Lld().reads = {SideRead(u"Front", u"Simplex", 3, 5)};
  const modulehost::ProducedSheet sheet = host.Produce();
  EXPECT_EQ(sheet.result, com::E_ABORT);
  // With abort set, the sheet ends with E_ABORT and boundary 6, and the LLD gets exactly one
  // cancel.
  EXPECT_EQ(sheet.payload_boundary, 6);
  EXPECT_EQ(Lld().CountOf(LLD_CC_CANCEL_OPERATION), 1u);
}

// Without Configure, the abort flag causes no cancel, and neither metadata nor background is
// handed over.
TEST_F(ModuleTest, WithoutConfigureNoMetadataAndNoAbort) {
  OpenAndLock(hal_.Get());
  auto host = Host();
  host.SetAbort(true);
  Lld().background = Seeded(8, 1);
  Lld().reads = {SideRead(u"Front", u"Simplex", 3, 5)};
  const modulehost::ProducedSheet sheet = host.Produce();
  EXPECT_EQ(sheet.result, com::S_OK);
  EXPECT_FALSE(sheet.metadata_set);
  EXPECT_TRUE(sheet.front_background.empty());
  EXPECT_EQ(sheet.payload_boundary, 0);
  EXPECT_EQ(Lld().CountOf(LLD_CC_CANCEL_OPERATION), 0u);
}

TEST_F(ModuleTest, ConfigureChecksItsArgumentsAndMakesOneBuffer) {
  OpenAndLock(hal_.Get());
  com::ComPtr<IKELModule> module;
  ASSERT_EQ(module.QueryFrom(static_cast<IKELHAL*>(hal_.Get())), com::S_OK);
  com::Bstr settings(kSettings);
  com::ComPtr<com::IUnknown> precursor(static_cast<IKELHAL*>(hal_.Get()));
  // A precursor is refused, and so is a null settings text. Both are refused before any code 8
  // reaches the LLD.
  EXPECT_EQ(module->Configure(nullptr, precursor.Get(), nullptr, nullptr, settings.Get()), com::E_INVALIDARG);
  EXPECT_EQ(module->Configure(nullptr, nullptr, nullptr, nullptr, nullptr), com::E_INVALIDARG);
  EXPECT_EQ(Lld().CountOf(LLD_CC_SET_CURRENT), 0u);
  // A refused code 8 is only logged while the buffer is made; afterwards it is the answer.
  Lld().answers[LLD_CC_SET_CURRENT] = {Failing(0x8001), Failing(0x8001)};
  EXPECT_EQ(module->Configure(nullptr, nullptr, nullptr, nullptr, settings.Get()), com::S_OK);
  // Both queued failures were used, one per call, and each was logged.
  EXPECT_EQ(module->Configure(nullptr, nullptr, nullptr, nullptr, settings.Get()), KELHAL_S_LLD_FAILED);
  EXPECT_EQ(Lld().CountOf(LLD_CC_SET_CURRENT), 2u);
  EXPECT_EQ(LogCount("Source module with a Precursor is not a valid configuration"), 1u);
  EXPECT_EQ(LogCount("No configuration information provided"), 1u);
  EXPECT_EQ(LogCount("Failed setting current HAL Configuration"), 2u);
  // One buffer across calls, and each object its own.
  std::vector<std::u16string> names;
  // Records the buffer name each read is given, so the test can tell whether two reads shared one
  // buffer.
  after_read_ = [&](BSTR name) { names.emplace_back(name, com::SysStringLen(name)); };
  auto host = Host();
  for (int i = 0; i < 2; ++i) {
    Lld().reads = {SideRead(u"Front", u"Simplex", 3, 5)};
    ASSERT_EQ(host.Produce().result, com::S_OK);
  }
  // The first client's read holds the service until it unlocks.
  com::LONG status = -1;
  ASSERT_EQ(hal_->UnlockScanner(&status), com::S_OK);
  auto other = com::MakeObject<CKELHALPW5150InProc>();
  com::ComPtr<IKELModule> other_module;
  ASSERT_EQ(other_module.QueryFrom(static_cast<IKELHAL*>(other.Get())), com::S_OK);
  OpenAndLock(other.Get());
  EXPECT_EQ(other_module->Configure(nullptr, nullptr, nullptr, nullptr, settings.Get()), com::S_OK);
  Lld().reads = {SideRead(u"Front", u"Simplex", 3, 5)};
  modulehost::ModuleHost other_host(other_module, {4096, 4, true});
  ASSERT_EQ(other_host.Produce().result, com::S_OK);
  // The two reads of the first object share a name, while the second object's read has another.
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(names[0], names[1]);
  EXPECT_NE(names[0], names[2]);
  com::ComPtr<vbuffer::IVBuffer> meta;
  ASSERT_EQ(meta.CreateInstance(vbuffer::kClsidVBuffer), com::S_OK);
  ASSERT_EQ(meta->OpenBuffer(com::Bstr(std::u16string_view(names[0])).Get()), com::S_OK);
  std::uint64_t size = 0;
  ASSERT_EQ(meta->GetSize(&size), com::S_OK);
  // At least 2 × 255 × 5100 × 6 + 2^20 = 15,606,000 + 1,048,576 = 16,654,576 bytes.
  EXPECT_GE(size, 2ull * 255 * 5100 * 6 + (1u << 20));
}

// After the unlock, Produce reports KELHAL_E_NOT_LOCKED yet still hands over the same metadata and
// back background as the previous sheet.
TEST_F(ModuleTest, WithoutALockTheLastRecordIsHandedOverAgain) {
  OpenAndLock(hal_.Get());
  auto host = Host();
  ASSERT_EQ(host.Configure(kSettings), com::S_OK);
  Lld().background = Seeded(6, 9);
  Lld().reads = {SideRead(u"Back", u"Simplex", 3, 5)};
  const modulehost::ProducedSheet first = host.Produce();
  ASSERT_EQ(first.result, com::S_OK);
  com::LONG status = -1;
  ASSERT_EQ(hal_->UnlockScanner(&status), com::S_OK);
  const modulehost::ProducedSheet again = host.Produce();
  EXPECT_EQ(again.result, KELHAL_E_NOT_LOCKED);
  EXPECT_EQ(again.metadata, first.metadata);
  EXPECT_EQ(again.back_background, Seeded(6, 9));
}

// The record comes from a buffer another process writes: offsets and sizes
// outside the buffer hand nothing over.
TEST_F(ModuleTest, ARecordOutsideItsBufferHandsNothingOver) {
  // Each case overwrites one record field through a member pointer. A bad text field drops only
  // the text, and a bad data field drops only the data. The value 8 points into the record's own
  // bytes.
  const struct {
    const char* what;
    std::uint64_t MetaBufferRecord::*field;
    std::uint64_t value;
    bool text;
    bool data;
  } cases[] = {
      {"text offset past the end", &MetaBufferRecord::TextOffset, ~0ull - 8, false, true},
      {"text offset inside the record", &MetaBufferRecord::TextOffset, 8, false, true},
      {"data offset past the end", &MetaBufferRecord::DataOffset, ~0ull - 8, true, false},
      {"data size past the end", &MetaBufferRecord::DataSize, 1ull << 40, true, false},
  };
  OpenAndLock(hal_.Get());
  auto host = Host();
  ASSERT_EQ(host.Configure(kSettings), com::S_OK);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Runs after the service's read and rewrites the record in the shared buffer before the object
    // reads it. SideLayout is set to front so any data handed over lands in front_background.
    after_read_ = [&](BSTR name) {
      com::ComPtr<vbuffer::IVBuffer> meta;
      ASSERT_EQ(meta.CreateInstance(vbuffer::kClsidVBuffer), com::S_OK);
      ASSERT_EQ(meta->OpenBuffer(name), com::S_OK);
      void* view = nullptr;
      ASSERT_EQ(meta->MapView(0, sizeof(MetaBufferRecord), &view), com::S_OK);
      auto* record = static_cast<MetaBufferRecord*>(view);
      record->SideLayout = kSideLayoutFront;
      record->*c.field = c.value;
      meta->UnmapView(view);
    };
    Lld().background = Seeded(16, 3);
    Lld().reads = {SideRead(u"Front", u"Simplex", 3, 5)};
    const modulehost::ProducedSheet sheet = host.Produce();
    EXPECT_EQ(sheet.result, com::S_OK);
    EXPECT_EQ(sheet.metadata_set && !sheet.metadata.empty(), c.text);
    EXPECT_EQ(sheet.front_background.size(), c.data ? 16u : 0u);
  }
}

// A background of the buffer's full default size cannot fit with its record, so the read fails and
// no background is handed over.
TEST_F(ModuleTest, ARecordTooLargeForTheBufferFailsTheRead) {
  OpenAndLock(hal_.Get());
  auto host = Host();
  ASSERT_EQ(host.Configure(kSettings), com::S_OK);
  Lld().background.assign(vbuffer::kDefaultBufferBytes, 7);
  Lld().reads = {SideRead(u"Front", u"Simplex", 3, 5)};
  const modulehost::ProducedSheet sheet = host.Produce();
  EXPECT_TRUE(com::FAILED(sheet.result));
  EXPECT_TRUE(sheet.front_background.empty());
}

// The buffer name contains characters that XML reserves, including "]]>". Once a service is open,
// creating, duplicating and releasing by that name must each give the expected distinct result.
TEST_F(ModuleTest, MemoryManagerSendsEscapedNamesToTheService) {
  com::ComPtr<IKELMemMgr> memory;
  ASSERT_EQ(memory.QueryFrom(static_cast<IKELHAL*>(hal_.Get())), com::S_OK);
  com::ComPtr<vbuffer::IVBuffer> buffer;
  ASSERT_EQ(buffer.CreateInstance(vbuffer::kClsidVBuffer), com::S_OK);
  ASSERT_EQ(buffer->CreateSizedBuffer(com::Bstr(u"a<b&c>]]>").Get(), 4096), com::S_OK);
  com::Bstr name;
  ASSERT_EQ(buffer->GetName(name.Put()), com::S_OK);
  // Before an open the call fails with E_NOTIMPL, whose value 0x80004001 appears in the logged
  // line.
  EXPECT_EQ(memory->CreateMMFile(name.Get(), 4096), com::E_NOTIMPL);
  EXPECT_EQ(LogCount("SendHALControl Exception caught. Error = 0x80004001"), 1u);
  OpenAndLock(hal_.Get());
  EXPECT_EQ(memory->CreateMMFile(name.Get(), 4096), com::S_OK);
  EXPECT_EQ(memory->CreateMMFile(name.Get(), 4096), KELHAL_E_VBUFFER_EXISTS);
  EXPECT_EQ(memory->ReleaseMMFile(name.Get()), com::S_OK);
  EXPECT_EQ(memory->ReleaseMMFile(name.Get()), KELHAL_E_VBUFFER_NOT_FOUND);
}

}  // namespace
}  // namespace pw::hal::testing
