// The buffer classes through CoCreateInstance: names, bounds, blocks in shared memory, a forked child and the seals.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/com/bstr_holder.h"
#include "platform/com/com_ptr.h"
#include "vbuffer/raster_layout.h"
#include "vbuffer/vbuffer_interfaces.h"
#include "vbuffer_registration.h"

namespace pw::vbuffer {
namespace {

using com::ComPtr;

// Registers the server before each test; the server path comes in through PW_VBUFFER_SERVER.
class BufferClasses : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(testing::RegisterBufferClasses(PW_VBUFFER_SERVER)); }

  // These helpers return values, so they use EXPECT: gtest's ASSERT macros work only in functions
  // returning void.
  static ComPtr<IVBuffer> NewBuffer() {
    ComPtr<IVBuffer> buffer;
    EXPECT_EQ(buffer.CreateInstance(kClsidVBuffer), com::S_OK);
    return buffer;
  }
  static com::Bstr NameOf(IVBuffer* buffer) {
    com::Bstr name;
    EXPECT_EQ(buffer->GetName(name.Put()), com::S_OK);
    return name;
  }
  static ComPtr<IRasterBlocks> NewBlocks() {
    ComPtr<IRasterBlocks> blocks;
    EXPECT_EQ(blocks.CreateInstance(kClsidRasterBlocks), com::S_OK);
    return blocks;
  }
  // GetBuffer returns IUnknown, so the result is queried for IVBuffer.
  static ComPtr<IVBuffer> BufferOf(IRasterBlocks* blocks) {
    ComPtr<com::IUnknown> unknown;
    EXPECT_EQ(blocks->GetBuffer(unknown.Put()), com::S_OK);
    ComPtr<IVBuffer> buffer;
    EXPECT_EQ(buffer.QueryFrom(unknown.Get()), com::S_OK);
    return buffer;
  }
  // A second walker over the buffer that `blocks` made, found by name as a client would.
  static ComPtr<IRasterBlocks> Reopen(IRasterBlocks* blocks) {
    // Neither object sets a space, so both use space 0 and the name is found.
    ComPtr<IVBuffer> buffer = NewBuffer();
    EXPECT_EQ(buffer->OpenBuffer(NameOf(BufferOf(blocks).Get()).Get()), com::S_OK);
    ComPtr<IRasterBlocks> other = NewBlocks();
    EXPECT_EQ(other->AttachBuffer(buffer.Get()), com::S_OK);
    return other;
  }
};

// Two creates with the same base "Meta" get distinct names. Opening by name gives a third object
// over the same pages. A client in space 7 cannot see the name filed in space 0, and a null name
// is not found.
TEST_F(BufferClasses, CreateAlwaysMakesANewUniquelyNamedBufferFoundOnlyInItsSpace) {
  ComPtr<IVBuffer> first = NewBuffer();
  ComPtr<IVBuffer> second = NewBuffer();
  com::Bstr meta(u"Meta");
  ASSERT_EQ(first->CreateBuffer(meta.Get()), com::S_OK);
  ASSERT_EQ(second->CreateBuffer(meta.Get()), com::S_OK);
  EXPECT_NE(NameOf(first.Get()), NameOf(second.Get()));

  ComPtr<IVBuffer> opened = NewBuffer();
  ASSERT_EQ(opened->OpenBuffer(NameOf(first.Get()).Get()), com::S_OK);
  void* a = nullptr;
  void* b = nullptr;
  ASSERT_EQ(first->MapView(0, 8, &a), com::S_OK);
  ASSERT_EQ(opened->MapView(0, 8, &b), com::S_OK);
  // "shared!" is 7 characters plus its terminator, so all 8 bytes copied leave a terminated string
  // for STREQ in the other view.
  std::memcpy(a, "shared!", 8);
  EXPECT_STREQ(static_cast<const char*>(b), "shared!");

  ComPtr<IVBufferSpace> space;
  ComPtr<IVBuffer> foreign = NewBuffer();
  ASSERT_EQ(space.QueryFrom(foreign.Get()), com::S_OK);
  ASSERT_EQ(space->SetClientSpace(7), com::S_OK);
  EXPECT_EQ(foreign->OpenBuffer(NameOf(first.Get()).Get()), com::HRESULT_FROM_WIN32(2));
  EXPECT_EQ(foreign->OpenBuffer(nullptr), com::HRESULT_FROM_WIN32(2));
}

// Each case traced through Range on 4096 bytes: {4096, 0} passes because offset equals size and
// length is 0. {1, ~0} fails because length exceeds 4095. {~0, 2} fails because offset exceeds
// size.
TEST_F(BufferClasses, ViewsOutsideTheBufferAreRefusedNeverNull) {
  ComPtr<IVBuffer> buffer = NewBuffer();
  ASSERT_EQ(buffer->CreateSizedBuffer(com::Bstr(u"x").Get(), 4096), com::S_OK);
  std::uint64_t size = 0;
  ASSERT_EQ(buffer->GetSize(&size), com::S_OK);
  EXPECT_EQ(size, 4096u);
  const struct {
    std::uint64_t offset, length;
    bool ok;
  } cases[] = {{0, 4096, true}, {4095, 1, true}, {4096, 0, true}, {4096, 1, false},
               {0, 4097, false}, {1, ~0ull, false}, {~0ull, 2, false}};
  for (const auto& c : cases) {
    // Preset to non-null so the test sees that a refused call resets the view to null.
    void* view = reinterpret_cast<void*>(1);
    const com::HRESULT hr = buffer->MapView(c.offset, c.length, &view);
    EXPECT_EQ(hr == com::S_OK, c.ok) << c.offset << "+" << c.length;
    EXPECT_EQ(view != nullptr, c.ok);
  }
  EXPECT_EQ(buffer->CreateSizedBuffer(com::Bstr(u"x").Get(), 0), com::E_INVALIDARG);
}

// Three blocks of 65536 bytes; after FirstBlock and NextBlock, block 1 is current. MapBlock(65536,
// 1) reaches past the block end. The filled size of 110 is the written range's end, 100 + 10.
TEST_F(BufferClasses, BlocksTheirStateAndTheHeaderLiveInTheBuffer) {
  ComPtr<IRasterBlocks> blocks = NewBlocks();
  ASSERT_EQ(blocks->Allocate(65536, 3), com::S_OK);
  ASSERT_EQ(blocks->FirstBlock(), com::S_OK);
  ASSERT_EQ(blocks->NextBlock(), com::S_OK);
  std::uint64_t size = 0;
  ASSERT_EQ(blocks->GetBlockSize(&size), com::S_OK);
  EXPECT_EQ(size, 65536u);
  void* view = nullptr;
  EXPECT_EQ(blocks->MapBlock(65536, 1, &view), com::E_INVALIDARG);
  EXPECT_EQ(view, nullptr);
  ASSERT_EQ(blocks->MapBlock(100, 10, &view), com::S_OK);
  std::memset(view, 0xAB, 10);
  ASSERT_EQ(blocks->SetFilledSize(110), com::S_OK);
  EXPECT_EQ(blocks->SetFilledSize(65537), com::E_INVALIDARG);
  ASSERT_EQ(blocks->SetBoundary(3), com::S_OK);
  ComPtr<IRasterBlockDescriptor> descriptor;
  ASSERT_EQ(descriptor.QueryFrom(blocks.Get()), com::S_OK);
  ASSERT_EQ(descriptor->put_NumberOfLines(42), com::S_OK);
  ComPtr<IRasterBlockHeader> header;
  ASSERT_EQ(header.QueryFrom(blocks.Get()), com::S_OK);
  ASSERT_EQ(header->PutHeaderValue(9), com::S_OK);
  // From block 1 the walker steps to 2, the last block, so the next step returns S_FALSE.
  EXPECT_EQ(blocks->NextBlock(), com::S_OK);
  EXPECT_EQ(blocks->NextBlock(), com::S_FALSE);

  // A separate walker over the same buffer sees at block 1 everything the first wrote, because
  // filled size, boundary, descriptor and header value all live in the buffer.
  ComPtr<IRasterBlocks> other = Reopen(blocks.Get());
  ASSERT_EQ(other->FirstBlock(), com::S_OK);
  ASSERT_EQ(other->NextBlock(), com::S_OK);
  std::uint64_t filled = 0;
  com::LONG boundary = 0, lines = 0, value = 0;
  EXPECT_EQ(other->GetFilledSize(&filled), com::S_OK);
  EXPECT_EQ(filled, 110u);
  EXPECT_EQ(other->GetBoundary(&boundary), com::S_OK);
  EXPECT_EQ(boundary, 3);
  ComPtr<IRasterBlockDescriptor> other_descriptor;
  ASSERT_EQ(other_descriptor.QueryFrom(other.Get()), com::S_OK);
  EXPECT_EQ(other_descriptor->get_NumberOfLines(&lines), com::S_OK);
  EXPECT_EQ(lines, 42);
  ComPtr<IRasterBlockHeader> other_header;
  ASSERT_EQ(other_header.QueryFrom(other.Get()), com::S_OK);
  EXPECT_EQ(other_header->GetHeaderValue(&value), com::S_OK);
  EXPECT_EQ(value, 9);
  ASSERT_EQ(other->MapBlock(100, 10, &view), com::S_OK);
  EXPECT_EQ(static_cast<std::uint8_t*>(view)[9], 0xAB);

  // A stand-alone descriptor takes every value over.
  ComPtr<IRasterBlockDescriptor> scratch;
  ASSERT_EQ(scratch.CreateInstance(kClsidRasterBlockDescriptor), com::S_OK);
  ASSERT_EQ(scratch->put_Side(2), com::S_OK);
  ASSERT_EQ(scratch->put_SideOrder(1), com::S_OK);
  // Copies into other's current block, block 1. The first walker is moved back to block 1 and
  // reads the copied Side through its own descriptor.
  ASSERT_EQ(other_descriptor->CopyFrom(scratch.Get()), com::S_OK);
  com::LONG side = 0;
  ASSERT_EQ(blocks->FirstBlock(), com::S_OK);
  ASSERT_EQ(blocks->NextBlock(), com::S_OK);
  EXPECT_EQ(descriptor->get_Side(&side), com::S_OK);
  EXPECT_EQ(side, 2);
}

// Zero or negative sizes and counts are refused, and so are the last two, which are too large for
// the limits Allocate checks. With nothing allocated, FirstBlock has no buffer.
TEST_F(BufferClasses, HostileSizesAndLayoutsAreRefused) {
  ComPtr<IRasterBlocks> blocks = NewBlocks();
  const struct {
    std::int64_t size;
    std::int32_t count;
  } refused[] = {{0, 1}, {-1, 1}, {65536, 0}, {65536, -3}, {1ll << 40, 1}, {1 << 20, 2000}};
  for (const auto& r : refused) EXPECT_EQ(blocks->Allocate(r.size, r.count), com::E_INVALIDARG) << r.size;
  EXPECT_EQ(blocks->FirstBlock(), com::E_UNEXPECTED);

  // A buffer whose header claims more blocks than it holds is not attached.
  ComPtr<IVBuffer> buffer = NewBuffer();
  ASSERT_EQ(buffer->CreateSizedBuffer(com::Bstr(u"forged").Get(), 8192), com::S_OK);
  void* view = nullptr;
  ASSERT_EQ(buffer->MapView(0, sizeof(RasterHeader), &view), com::S_OK);
  *static_cast<RasterHeader*>(view) = RasterHeader{kRasterMagic, kRasterVersion, 1, 0, 1 << 20, RasterDataOffset(1)};
  EXPECT_EQ(blocks->AttachBuffer(buffer.Get()), com::E_INVALIDARG);
  static_cast<RasterHeader*>(view)->block_size = 4096;
  EXPECT_EQ(blocks->AttachBuffer(buffer.Get()), com::S_OK);

  // Received files must be sealed.
  ComPtr<IVBufferSpace> space;
  ASSERT_EQ(space.QueryFrom(NewBuffer().Get()), com::S_OK);
  // Made without MFD_ALLOW_SEALING, this file carries no seals, so the seal check in Import
  // refuses it.
  const int loose = ::memfd_create("loose", MFD_CLOEXEC);
  ASSERT_EQ(::ftruncate(loose, 4096), 0);
  EXPECT_EQ(space->ImportBuffer(com::Bstr(u"in").Get(), loose), com::E_INVALIDARG);
  ::close(loose);
}

TEST_F(BufferClasses, AForkedChildSeesTheSameBlocksAndTheSealsRefuseResizing) {
  ComPtr<IRasterBlocks> blocks = NewBlocks();
  ASSERT_EQ(blocks->Allocate(4096, 2), com::S_OK);
  // The child inherits the shared mapping and this process's name table, so Reopen finds the
  // buffer by name there.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child walks the buffer with objects of its own.
    ComPtr<IRasterBlocks> mine = Reopen(blocks.Get());
    void* view = nullptr;
    ComPtr<IRasterBlockDescriptor> descriptor;
    const bool ok = mine->FirstBlock() == com::S_OK && mine->NextBlock() == com::S_OK &&
                    mine->MapBlock(0, 4, &view) == com::S_OK && (std::memcpy(view, "kid", 4), true) &&
                    mine->SetFilledSize(4) == com::S_OK && descriptor.QueryFrom(mine.Get()) == com::S_OK &&
                    descriptor->put_Page(5) == com::S_OK;
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_EQ(blocks->FirstBlock(), com::S_OK);
  ASSERT_EQ(blocks->NextBlock(), com::S_OK);
  std::uint64_t filled = 0;
  EXPECT_EQ(blocks->GetFilledSize(&filled), com::S_OK);
  EXPECT_EQ(filled, 4u);
  ComPtr<IRasterBlockDescriptor> descriptor;
  ASSERT_EQ(descriptor.QueryFrom(blocks.Get()), com::S_OK);
  com::LONG page = 0;
  EXPECT_EQ(descriptor->get_Page(&page), com::S_OK);
  EXPECT_EQ(page, 5);
  void* view = nullptr;
  ASSERT_EQ(blocks->MapBlock(0, 4, &view), com::S_OK);
  EXPECT_STREQ(static_cast<const char*>(view), "kid");

  ComPtr<IVBufferSpace> space;
  ASSERT_EQ(space.QueryFrom(BufferOf(blocks.Get()).Get()), com::S_OK);
  int fd = -1;
  ASSERT_EQ(space->GetFileDescriptor(&fd), com::S_OK);
  // The descriptor belongs to the buffer. Both shrinking and growing fail with EPERM because of
  // the seals Create set.
  EXPECT_EQ(::ftruncate(fd, 0), -1);
  EXPECT_EQ(errno, EPERM);
  EXPECT_EQ(::ftruncate(fd, 1 << 24), -1);
  EXPECT_EQ(errno, EPERM);
}

}  // namespace
}  // namespace pw::vbuffer
