// The image-transfer interfaces of the virtual-buffer and raster-block classes, and their class identifiers.
#pragma once

#include <cstdint>

#include "platform/com/guid.h"
#include "platform/com/hresult.h"
#include "platform/com/types.h"
#include "platform/com/unknown.h"

namespace pw::vbuffer {

using com::BSTR;
using com::HRESULT;
using com::LONG;

// These interfaces are numbered as the outside classes number them: method n
// is the (n + 7)-th entry of the method table. A method this system never
// calls keeps its place with this stand-in, which answers E_NOTIMPL.
#define PW_UNCALLED_METHOD(n) \
  virtual HRESULT UncalledMethod##n() { return com::E_NOTIMPL; }

inline constexpr com::CLSID kClsidVBuffer = com::GuidLiteral("{C289EC9A-8AE8-4068-8DF3-D45BE383F8FD}");
inline constexpr com::CLSID kClsidRasterBlocks = com::GuidLiteral("{8B4AE5ED-4BC2-4F21-8BCC-75B66F8F954F}");
inline constexpr com::CLSID kClsidRasterBlockDescriptor = com::GuidLiteral("{1760550B-E0AB-45DD-89F8-CC018A39AB61}");

// A named, fixed-size shared memory buffer.
struct IVBuffer : com::IDispatch {
  static constexpr com::IID kIid = com::GuidLiteral("{9CE93572-5035-42B7-8CA1-167896CFF395}");
  using Base = com::IDispatch;
  // The buffer's unique name, which OpenBuffer of another object of the same
  // client accepts.
  virtual HRESULT GetName(BSTR* name) = 0;
  // Refers the object to an existing buffer of its client; HRESULT_FROM_WIN32(2)
  // when the client has none of that name.
  virtual HRESULT OpenBuffer(BSTR name) = 0;
  // Always a new buffer of the default size, named after `name` and unique.
  virtual HRESULT CreateBuffer(BSTR name) = 0;
  // The same with a size of the caller's choice.
  virtual HRESULT CreateSizedBuffer(BSTR name, std::uint64_t size) = 0;
  // A writable view of [offset, offset + length); E_INVALIDARG outside the buffer.
  virtual HRESULT MapView(std::uint64_t offset, std::uint64_t length, void** view) = 0;
  virtual HRESULT UnmapView(void* view) = 0;
  virtual HRESULT GetSize(std::uint64_t* size) = 0;

 protected:
  ~IVBuffer() = default;
};

// Allocator and walker of raster blocks; the block table, filled sizes,
// boundaries, descriptors and the header value live in the buffer itself.
struct IRasterBlocks : com::IDispatch {
  static constexpr com::IID kIid = com::GuidLiteral("{2F15DFE8-4E39-42D9-9EEA-9B3E2811EF50}");
  using Base = com::IDispatch;
  virtual HRESULT Allocate(std::int64_t block_size, std::int32_t block_count) = 0;
  virtual HRESULT GetBlockCount(std::uint32_t* count) = 0;
  virtual HRESULT FirstBlock() = 0;
  virtual HRESULT NextBlock() = 0;
  virtual HRESULT GetCurrentBlock(std::uint32_t* index) = 0;
  virtual HRESULT MapBlock(std::uint64_t offset, std::uint64_t length, void** view) = 0;
  virtual HRESULT UnmapBlock(void* view) = 0;
  virtual HRESULT GetBuffer(com::IUnknown** buffer) = 0;
  virtual HRESULT AttachBuffer(IVBuffer* buffer) = 0;
  virtual HRESULT GetBlockSize(std::uint64_t* size) = 0;
  virtual HRESULT GetFilledSize(std::uint64_t* size) = 0;
  virtual HRESULT SetFilledSize(std::uint64_t size) = 0;
  virtual HRESULT GetBoundary(LONG* boundary) = 0;
  virtual HRESULT SetBoundary(LONG boundary) = 0;
  PW_UNCALLED_METHOD(15)
  PW_UNCALLED_METHOD(16)
  virtual HRESULT SetFrontBackground(const void* data, std::uint32_t size) = 0;
  PW_UNCALLED_METHOD(18)
  PW_UNCALLED_METHOD(19)
  virtual HRESULT SetBackBackground(const void* data, std::uint32_t size) = 0;

 protected:
  ~IRasterBlocks() = default;
};

// The image description of a block: LONG properties, each a get and a put.
#define PW_RBD_PROPERTY(Name)              \
  virtual HRESULT get_##Name(LONG* value) = 0; \
  virtual HRESULT put_##Name(LONG value) = 0;

struct IRasterBlockDescriptor : com::IDispatch {
  static constexpr com::IID kIid = com::GuidLiteral("{74C40AE0-274B-49AF-99BA-F3DFCC744A8D}");
  using Base = com::IDispatch;
  PW_RBD_PROPERTY(Compression)
  PW_RBD_PROPERTY(Pixels)
  PW_RBD_PROPERTY(Interleave)
  PW_RBD_PROPERTY(Alignment)
  PW_RBD_PROPERTY(LineOrder)
  PW_RBD_PROPERTY(PixelOrder)
  PW_RBD_PROPERTY(PixelGender)
  PW_RBD_PROPERTY(BitOrder)
  PW_RBD_PROPERTY(BytesPerLine)
  PW_RBD_PROPERTY(Page)
  PW_RBD_PROPERTY(Image)
  PW_RBD_PROPERTY(Side)
  PW_RBD_PROPERTY(LineOffset)
  PW_RBD_PROPERTY(NumberOfLines)
  PW_RBD_PROPERTY(Left)
  PW_RBD_PROPERTY(Top)
  PW_RBD_PROPERTY(Width)
  PW_RBD_PROPERTY(Length)
  PW_RBD_PROPERTY(XResolution)
  PW_RBD_PROPERTY(YResolution)
  PW_RBD_PROPERTY(ErrorCode)
  PW_RBD_PROPERTY(SessionBoundary)
  PW_UNCALLED_METHOD(45)
  virtual HRESULT CopyFrom(IRasterBlockDescriptor* other) = 0;
  PW_RBD_PROPERTY(BitsPerPixel)
  virtual HRESULT get_MetaData(BSTR* value) = 0;
  virtual HRESULT put_MetaData(BSTR value) = 0;
  PW_RBD_PROPERTY(LinesPerSide)
  PW_RBD_PROPERTY(SideOrder)

 protected:
  ~IRasterBlockDescriptor() = default;
};
#undef PW_RBD_PROPERTY

struct IRasterBlockHeader : com::IDispatch {
  static constexpr com::IID kIid = com::GuidLiteral("{0FB2B54B-11D5-43E1-ACD5-6AA93AF404CF}");
  using Base = com::IDispatch;
  virtual HRESULT PutHeaderValue(LONG value) = 0;
  virtual HRESULT GetHeaderValue(LONG* value) = 0;

 protected:
  ~IRasterBlockHeader() = default;
};

struct IVBufferName : com::IDispatch {
  static constexpr com::IID kIid = com::GuidLiteral("{27A951DB-DDA0-4EC8-9CA7-B5A1D444897D}");
  using Base = com::IDispatch;
  PW_UNCALLED_METHOD(1)
  PW_UNCALLED_METHOD(2)
  PW_UNCALLED_METHOD(3)
  PW_UNCALLED_METHOD(4)
  PW_UNCALLED_METHOD(5)
  PW_UNCALLED_METHOD(6)
  PW_UNCALLED_METHOD(7)
  PW_UNCALLED_METHOD(8)
  PW_UNCALLED_METHOD(9)
  PW_UNCALLED_METHOD(10)
  virtual HRESULT BufferName(BSTR* name) = 0;

 protected:
  ~IVBufferName() = default;
};

// The seam of the cross-process face: which client's name space a buffer object
// files and finds names in (0, the default, is the process's own), and the
// sealed memory file behind a buffer.
struct IVBufferSpace : com::IUnknown {
  static constexpr com::IID kIid = com::GuidLiteral("{B1D7E0A4-52C6-4F0B-9E13-6A2C8D4F7E91}");
  using Base = com::IUnknown;
  virtual HRESULT SetClientSpace(std::uint64_t space) = 0;
  // The buffer's file descriptor, owned by the buffer (dup it to keep it).
  virtual HRESULT GetFileDescriptor(int* fd) = 0;
  // Files a received memory file under `name` in the object's space and refers
  // the object to it; refused unless it is sealed against shrinking and growing.
  virtual HRESULT ImportBuffer(BSTR name, int fd) = 0;

 protected:
  ~IVBufferSpace() = default;
};

}  // namespace pw::vbuffer
