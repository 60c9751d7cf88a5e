// The HAL tests' fixture.
#include "scanner_fixture.h"

#include "console_session.h"
#include "platform/dylib/search_path.h"
#include "vbuffer_registration.h"

namespace pw::hal::testing {

// Registers the buffer classes and sets the console session first, so each scanner made later sees
// both. Any failed ASSERT ends SetUp, and gtest then skips the test body.
void ScannerTest::SetUp() {
  ASSERT_TRUE(vbuffer::testing::RegisterBufferClasses(PW_VBUFFER_SERVER));
  SetActiveConsoleSessionForTesting(kSession);
  fake_ = dylib::Library::Open(std::string(PW_FAKE_LLD_FOLDER) + "/libPW5150LD.so");
  ASSERT_TRUE(fake_.IsLoaded()) << fake_.Error();
  // Looks up the fake library's exported state function and keeps the FakeLld pointer it returns;
  // that pointer is usable only while fake_ stays loaded.
  auto state = fake_.Function<FakeLld* (*)()>(kPwFakeLldStateName);
  ASSERT_NE(state, nullptr);
  lld_ = state();
}

// Clears the session SetUp set, so the next test begins with no active console session.
void ScannerTest::TearDown() { SetActiveConsoleSessionForTesting(std::nullopt); }

std::unique_ptr<CKELHALScanner> ScannerTest::MakeScanner(const char* folder) {
  // The search folders must be set before the scanner is built, because it loads libPW5150LD.so by
  // name.
  EXPECT_TRUE(dylib::SetSearchFolders({folder}));
  return std::make_unique<CKELHALScanner>(&holder_, kDevicePath, u"libPW5150LD.so", u"", false);
}

// The in and out VARIANTs are throw-away Vars that are cleared when this overload returns.
HRESULT ScannerTest::Control(CKELHALScanner& scanner, std::int32_t code, const char16_t* text_in) {
  Var in;
  Var out;
  return Control(scanner, code, text_in, &in, &out);
}

HRESULT ScannerTest::Control(CKELHALScanner& scanner, std::int32_t code, const char16_t* text_in, com::VARIANT* in,
                             com::VARIANT* out) {
  com::Bstr text(text_in);
  // Clearing out_ first leaves it holding only this call's text output.
  out_.Clear();
  return scanner.raw_Control(code, text.Get(), out_.Put(), in, out);
}

void ScannerTest::Connect(CKELHALScanner& scanner, std::uint32_t pid) {
  Var pid_in(com::VT_UI4, pid);
  Var none;
  // An ASSERT here returns only from this helper, so a caller that must stop on failure has to
  // check HasFatalFailure itself.
  ASSERT_EQ(Control(scanner, 35, nullptr, &pid_in, &none), com::S_OK);
  ASSERT_EQ(Control(scanner, 14), com::S_OK);
}

void ScannerTest::ConnectAndLock(CKELHALScanner& scanner, std::uint32_t pid) {
  Connect(scanner, pid);
  // The status starts at -1 so a value the call never wrote stands out.
  com::LONG status = -1;
  ASSERT_EQ(scanner.raw_LockScanner(static_cast<com::LONG>(pid), &status, 1000), com::S_OK);
}

namespace {
// Widens each ASCII digit to a UTF-16 unit, so -12 gives u"-12".
std::u16string Number(std::int64_t value) {
  const std::string text = std::to_string(value);
  return std::u16string(text.begin(), text.end());
}
// Element(u"X", u"300") gives u"<X>300</X>"; the text is not escaped.
std::u16string Element(const char16_t* name, const std::u16string& text) {
  return u"<" + std::u16string(name) + u">" + text + u"</" + std::u16string(name) + u">";
}
}  // namespace

std::u16string Meta::Document() const {
  std::u16string address = Element(u"Page", u"1") + Element(u"Image", u"1") + Element(u"Side", side) +
                           Element(u"ScanMode", scan_mode) + Element(u"LineOffset", Number(line_offset)) +
                           Element(u"NumberOfLines", Number(lines));
  // Optional elements follow NumberOfLines in this fixed order and are written only when set.
  if (lines_per_side) address += Element(u"LinesPerSide", Number(*lines_per_side));
  if (side_order) address += Element(u"SideOrder", Number(*side_order));
  if (image_from_the_stream) address += Element(u"ImageFromTheStream", Number(*image_from_the_stream));
  const std::u16string format =
      Element(u"Compression", u"None") + Element(u"Pixels", u"SingleChannel") + Element(u"Interleave", interleave) +
      Element(u"Alignment", u"1") + Element(u"LineOrder", u"TopDown") + Element(u"PixelOrder", u"LeftRight") +
      Element(u"PixelGender", u"BlackIsZero") + Element(u"BitOrder", u"MSBFirst") +
      Element(u"BytesPerLine", Number(bytes_per_line)) + Element(u"BitsPerPixel", Number(bits_per_pixel));
  const std::u16string dimensions = Element(u"Left", u"0") + Element(u"Top", u"0") +
                                    Element(u"Width", Number(width)) + Element(u"Length", u"3300");
  return u"<Result>" + Element(u"Format", format) + Element(u"Address", address) +
         Element(u"ImageDimensions", dimensions) + Element(u"Resolutions", Element(u"X", u"300") + Element(u"Y", u"300")) +
         u"</Result>";
}

// These are EXPECTs rather than ASSERTs, so a failed step still returns buffers, possibly with
// empty members.
ClientBuffers MakeClientBuffers(std::int64_t block_size, std::int32_t block_count, std::int64_t meta_size) {
  ClientBuffers buffers;
  EXPECT_EQ(buffers.blocks.CreateInstance(vbuffer::kClsidRasterBlocks), com::S_OK);
  EXPECT_EQ(buffers.blocks->Allocate(block_size, block_count), com::S_OK);
  com::ComPtr<com::IUnknown> unknown;
  // The raster name comes from the blocks' underlying buffer, queried as IVBuffer.
  EXPECT_EQ(buffers.blocks->GetBuffer(unknown.Put()), com::S_OK);
  com::ComPtr<vbuffer::IVBuffer> raster;
  EXPECT_EQ(raster.QueryFrom(unknown.Get()), com::S_OK);
  EXPECT_EQ(raster->GetName(buffers.raster_name.Put()), com::S_OK);
  EXPECT_EQ(buffers.meta.CreateInstance(vbuffer::kClsidVBuffer), com::S_OK);
  EXPECT_EQ(buffers.meta->CreateSizedBuffer(com::Bstr(u"Meta").Get(), meta_size), com::S_OK);
  EXPECT_EQ(buffers.meta->GetName(buffers.meta_name.Put()), com::S_OK);
  return buffers;
}

void ScannerTest::ReadOnce(CKELHALScanner& scanner) {
  ClientBuffers buffers = MakeClientBuffers(4096, 2);
  // Queues one read on the fake LLD before raw_Read, so the scanner has data to take.
  Lld().reads.push_back(GoodRead(100, 6, Meta{}.Document()));
  ASSERT_EQ(scanner.raw_Read(buffers.raster_name.Get(), buffers.meta_name.Get(), 6), com::S_OK);
}

}  // namespace pw::hal::testing
