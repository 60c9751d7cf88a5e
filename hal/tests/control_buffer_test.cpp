// Codes 16, 20 and 21: the allocator and the client's buffers, with hostile names and sizes.
#include "hal/documents.h"
#include "hal/results.h"
#include "scanner_fixture.h"

namespace pw::hal::testing {
namespace {

// A MemSize of 1000000 in 65536-byte blocks gives 15 whole blocks: 1000000 / 65536 is about 15.26,
// and the remainder is dropped. The answer names the buffer, which the test then opens itself to
// count and measure the blocks.
TEST_F(ScannerTest, AllocateMakesWholeBlocksAndNamesTheirBuffer) {
  auto scanner = MakeScanner();
  ASSERT_EQ(Control(*scanner, 16, u"<Allocate><MemSize>1000000</MemSize><BlockSize>65536</BlockSize></Allocate>"),
            com::S_OK);
  const std::u16string answer(out_.View());
  ASSERT_EQ(answer.rfind(u"<Buffer><Name>", 0), 0u);
  // The name sits between the 14 characters of "<Buffer><Name>" and the 16 characters of
  // "</Name></Buffer>".
  const std::u16string name = answer.substr(14, answer.size() - 14 - 16);
  com::ComPtr<vbuffer::IVBuffer> buffer;
  ASSERT_EQ(buffer.CreateInstance(vbuffer::kClsidVBuffer), com::S_OK);
  ASSERT_EQ(buffer->OpenBuffer(com::Bstr(std::u16string_view(name)).Get()), com::S_OK);
  com::ComPtr<vbuffer::IRasterBlocks> blocks;
  ASSERT_EQ(blocks.CreateInstance(vbuffer::kClsidRasterBlocks), com::S_OK);
  ASSERT_EQ(blocks->AttachBuffer(buffer.Get()), com::S_OK);
  std::uint32_t count = 0;
  std::uint64_t size = 0;
  EXPECT_EQ(blocks->GetBlockCount(&count), com::S_OK);
  EXPECT_EQ(count, 15u);
  ASSERT_EQ(blocks->FirstBlock(), com::S_OK);
  EXPECT_EQ(blocks->GetBlockSize(&size), com::S_OK);
  EXPECT_EQ(size, 65536u);

  // Without BlockSize the call still answers S_OK, but it returns no buffer document.
  EXPECT_EQ(Control(*scanner, 16, u"<Allocate><MemSize>1000000</MemSize></Allocate>"), com::S_OK);
  EXPECT_TRUE(out_.IsNull());
  // Each is refused: a block size of zero or below, memory smaller than one block, memory too
  // large, negative memory, a cut-off document, and a null text.
  const char16_t* refused[] = {
      u"<Allocate><MemSize>1000000</MemSize><BlockSize>0</BlockSize></Allocate>",
      u"<Allocate><MemSize>1000000</MemSize><BlockSize>-5</BlockSize></Allocate>",
      u"<Allocate><MemSize>100</MemSize><BlockSize>65536</BlockSize></Allocate>",
      u"<Allocate><MemSize>2147483647</MemSize><BlockSize>65536</BlockSize></Allocate>",
      u"<Allocate><MemSize>-7</MemSize><BlockSize>65536</BlockSize></Allocate>",
      u"<Allocate><MemSize>", nullptr};
  for (const char16_t* text : refused) EXPECT_EQ(Control(*scanner, 16, text), com::E_INVALIDARG);
  // Code 17 answers S_OK on a repeated call just as on the first.
  EXPECT_EQ(Control(*scanner, 17), com::S_OK);
  EXPECT_EQ(Control(*scanner, 17), com::S_OK);
}

// With client buffer space 9, the test's own process cannot find the allocated buffer by name, yet
// raw_Read with that name succeeds. So code 16 files the blocks among that client's buffers.
TEST_F(ScannerTest, AllocatedBlocksAreFiledAmongTheClientsOwnBuffersForItsRead) {
  auto scanner = MakeScanner();
  scanner->SetClientBufferSpace(9);
  ConnectAndLock(*scanner);
  ASSERT_EQ(Control(*scanner, 16, u"<Allocate><MemSize>8192</MemSize><BlockSize>4096</BlockSize></Allocate>"),
            com::S_OK);
  const std::u16string answer(out_.View());
  const com::Bstr name(std::u16string_view(answer).substr(14, answer.size() - 14 - 16));
  com::ComPtr<vbuffer::IVBuffer> process_own;
  ASSERT_EQ(process_own.CreateInstance(vbuffer::kClsidVBuffer), com::S_OK);
  EXPECT_EQ(process_own->OpenBuffer(name.Get()), KELHAL_E_VBUFFER_NOT_FOUND);
  Lld().reads.push_back(GoodRead(100, 6, Meta{}.Document()));
  EXPECT_EQ(scanner->raw_Read(name.Get(), com::Bstr(u"None").Get(), 6), com::S_OK);
}

// Code 20 opens a client's buffer by name only once. A second open answers EXISTS until code 21
// releases the buffer, and a second release answers NOT_FOUND.
TEST_F(ScannerTest, VirtualBuffersOpenOnceByNameAmongTheClientsOwn) {
  auto scanner = MakeScanner();
  com::ComPtr<vbuffer::IVBuffer> mine;
  ASSERT_EQ(mine.CreateInstance(vbuffer::kClsidVBuffer), com::S_OK);
  ASSERT_EQ(mine->CreateSizedBuffer(com::Bstr(u"Raster").Get(), 4096), com::S_OK);
  com::Bstr name;
  ASSERT_EQ(mine->GetName(name.Put()), com::S_OK);
  const std::u16string open = AllocateVBufferParameters(name.View(), 4096);
  const std::u16string release = ReleaseVBufferParameters(name.View());
  EXPECT_EQ(Control(*scanner, 20, open.c_str()), com::S_OK);
  EXPECT_EQ(Control(*scanner, 20, open.c_str()), KELHAL_E_VBUFFER_EXISTS);
  EXPECT_EQ(Control(*scanner, 21, release.c_str()), com::S_OK);
  EXPECT_EQ(Control(*scanner, 21, release.c_str()), KELHAL_E_VBUFFER_NOT_FOUND);
  EXPECT_EQ(Control(*scanner, 20, open.c_str()), com::S_OK);

  const struct {
    std::u16string text;
    HRESULT expected;
  } cases[] = {
      {AllocateVBufferParameters(u"NoSuchBuffer", 10), KELHAL_E_VBUFFER_NOT_FOUND},
      {AllocateVBufferParameters(u"../../etc/passwd", 10), KELHAL_E_VBUFFER_NOT_FOUND},
      {AllocateVBufferParameters(std::u16string(10000, u'A'), 10), KELHAL_E_VBUFFER_NOT_FOUND},
      {AllocateVBufferParameters(u"", 10), KELHAL_E_VBUFFER_NOT_FOUND},
      {AllocateVBufferParameters(u"x", -1), com::E_INVALIDARG},
      {u"<Parameters><MMFName>x</MMFName></Parameters>", com::E_INVALIDARG},
      {u"<Parameters><ReqSize>1</ReqSize></Parameters>", com::E_INVALIDARG},
      {u"<Parameters>", com::E_INVALIDARG},
  };
  // Names not among the client's buffers (unknown, path-like, 10000 characters long, or empty) are
  // not found. A negative size, a missing MMFName or ReqSize, or a cut-off document is refused as
  // invalid.
  for (const auto& c : cases) EXPECT_EQ(Control(*scanner, 20, c.text.c_str()), c.expected);
  EXPECT_EQ(Control(*scanner, 20, nullptr), com::E_INVALIDARG);
  EXPECT_EQ(Control(*scanner, 21, u"<Parameters/>"), com::E_INVALIDARG);

  // Another client's scanner object does not find this client's buffer.
  auto stranger = MakeScanner();
  stranger->SetClientBufferSpace(77);
  // A scanner in client space 77 finds nothing under the same name, even with a different
  // requested size.
  EXPECT_EQ(Control(*stranger, 20, AllocateVBufferParameters(name.View(), 1).c_str()), KELHAL_E_VBUFFER_NOT_FOUND);
}

}  // namespace
}  // namespace pw::hal::testing
