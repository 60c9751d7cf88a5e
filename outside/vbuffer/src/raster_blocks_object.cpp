// Raster blocks in a shared buffer: every size comes from the checked geometry, never from the buffer's own words.
#include "raster_blocks_object.h"

#include "platform/com/activation.h"
#include "vbuffer_object.h"

namespace pw::vbuffer {

// Checks the geometry before creating anything. Both arguments must be positive, and one block,
// count times size, and the whole file must each stay within kMaxRasterBytes. The count is
// compared against the limit divided by the size, so size * count is only computed once it is
// known not to exceed the limit. For 65536 bytes and 3 blocks, the file is RasterDataOffset(3) +
// 196608 bytes.
HRESULT RasterBlocksObject::Allocate(std::int64_t block_size, std::int32_t block_count) {
  if (block_size <= 0 || block_count <= 0) return com::E_INVALIDARG;
  const auto size = static_cast<std::uint64_t>(block_size);
  const auto count = static_cast<std::uint32_t>(block_count);
  const std::uint64_t data_offset = RasterDataOffset(count);
  if (size > kMaxRasterBytes || count > kMaxRasterBytes / size ||
      data_offset + size * count > kMaxRasterBytes) {
    return com::E_INVALIDARG;
  }
  // A new memory file reads as zeros, so every block record after the header starts with zero
  // filled size, boundary and descriptor values.
  std::shared_ptr<SharedBuffer> made = SharedBuffer::Create(data_offset + size * count);
  if (made == nullptr) return com::E_OUTOFMEMORY;
  auto* header = reinterpret_cast<RasterHeader*>(made->Range(0, sizeof(RasterHeader)));
  *header = RasterHeader{kRasterMagic, kRasterVersion, count, 0, size, data_offset};
  // The new buffer is filed in this object's client space under a name derived from RasterBlocks.
  // It is then attached through the same checks a received buffer passes, so the cached geometry
  // is set in one place only.
  com::ComPtr<VBufferObject> vbuffer = com::MakeObject<VBufferObject>();
  vbuffer->SetClientSpace(space_);
  vbuffer->Adopt(made, u"RasterBlocks");
  return AttachBuffer(vbuffer.Get());
}

// Only buffer objects of this library qualify, because the memory is reached through
// IVBufferInternal.
HRESULT RasterBlocksObject::AttachBuffer(IVBuffer* buffer) {
  com::ComPtr<IVBufferInternal> internal;
  if (buffer == nullptr || com::FAILED(internal.QueryFrom(buffer))) return com::E_INVALIDARG;
  std::shared_ptr<SharedBuffer> shared = internal->Shared();
  if (shared == nullptr) return com::E_INVALIDARG;
  const auto* header = reinterpret_cast<const RasterHeader*>(shared->Range(0, sizeof(RasterHeader)));
  if (header == nullptr) return com::E_INVALIDARG;
  // The header is copied once, so every check and the cached fields below see the same values even
  // if another process rewrites the header meanwhile.
  const RasterHeader copy = *header;
  // A buffer another process wrote is taken only when its geometry fits the sealed size.
  if (copy.magic != kRasterMagic || copy.version != kRasterVersion || copy.block_count == 0 ||
      copy.block_size == 0 || copy.data_offset != RasterDataOffset(copy.block_count) ||
      copy.data_offset > shared->size() ||
      copy.block_size > (shared->size() - copy.data_offset) / copy.block_count) {
    // The last test divides the room after data_offset by the count, so block_size * block_count
    // is never computed. For example, an 8192-byte buffer whose header claims one block of 1 << 20
    // bytes fails it.
    return com::E_INVALIDARG;
  }
  // State changes only after every check passes, so a refused attach keeps the previous buffer and
  // position. A successful attach resets current_ to -1, so FirstBlock must come before any
  // per-block call.
  vbuffer_ = com::ComPtr<IVBuffer>(buffer);
  shared_ = std::move(shared);
  block_count_ = copy.block_count;
  block_size_ = copy.block_size;
  data_offset_ = copy.data_offset;
  current_ = -1;
  return com::S_OK;
}

// Points into the live shared header rather than the checked copy, so header_value written here is
// seen by every process mapping the buffer.
RasterHeader* RasterBlocksObject::Header() {
  return shared_ == nullptr ? nullptr : reinterpret_cast<RasterHeader*>(shared_->Range(0, sizeof(RasterHeader)));
}

// Block records follow the header directly, one per block: block i's record starts at
// sizeof(RasterHeader) + i * sizeof(BlockRecord). Range returns null if that record falls outside
// the mapping.
BlockRecord* RasterBlocksObject::Current() {
  if (shared_ == nullptr || current_ < 0) return nullptr;
  return reinterpret_cast<BlockRecord*>(
      shared_->Range(sizeof(RasterHeader) + static_cast<std::uint64_t>(current_) * sizeof(BlockRecord),
                     sizeof(BlockRecord)));
}

// Moving with FirstBlock or NextBlock switches which block the descriptor properties read and
// write.
DescriptorRecord* RasterBlocksObject::Record() {
  BlockRecord* block = Current();
  return block == nullptr ? nullptr : &block->descriptor;
}

HRESULT RasterBlocksObject::GetBlockCount(std::uint32_t* count) {
  if (count == nullptr) return com::E_POINTER;
  *count = block_count_;
  return com::S_OK;
}

// Needs only an attached buffer; an attach succeeds only with a nonzero block count, so index 0
// exists.
HRESULT RasterBlocksObject::FirstBlock() {
  if (shared_ == nullptr) return com::E_UNEXPECTED;
  current_ = 0;
  return com::S_OK;
}

// At the last block it returns S_FALSE and stays there. With 3 blocks, from index 1 it steps to 2
// and returns S_OK, then returns S_FALSE.
HRESULT RasterBlocksObject::NextBlock() {
  if (shared_ == nullptr || current_ < 0) return com::E_UNEXPECTED;
  if (static_cast<std::uint64_t>(current_) + 1 >= block_count_) return com::S_FALSE;
  ++current_;
  return com::S_OK;
}

HRESULT RasterBlocksObject::GetCurrentBlock(std::uint32_t* index) {
  if (index == nullptr) return com::E_POINTER;
  if (current_ < 0) return com::E_UNEXPECTED;
  *index = static_cast<std::uint32_t>(current_);
  return com::S_OK;
}

// Bounds come from the cached block size, written as a subtraction so offset + length cannot wrap.
// For a 65536-byte block, offset 65536 with length 0 passes, while length 1 is refused. The view
// starts at data_offset_ + current_ * block_size_ + offset.
HRESULT RasterBlocksObject::MapBlock(std::uint64_t offset, std::uint64_t length, void** view) {
  if (view == nullptr) return com::E_POINTER;
  *view = nullptr;
  if (Current() == nullptr) return com::E_UNEXPECTED;
  if (offset > block_size_ || length > block_size_ - offset) return com::E_INVALIDARG;
  std::uint8_t* range =
      shared_->Range(data_offset_ + static_cast<std::uint64_t>(current_) * block_size_ + offset, length);
  if (range == nullptr) return com::E_INVALIDARG;
  *view = range;
  return com::S_OK;
}

// The whole buffer stays mapped while the object holds it, so there is nothing to undo. This only
// checks that the pointer lies inside this buffer.
HRESULT RasterBlocksObject::UnmapBlock(void* view) {
  return shared_ != nullptr && shared_->Holds(view) ? com::S_OK : com::E_INVALIDARG;
}

// Hands out IUnknown through QueryInterface, which adds the reference the caller releases.
HRESULT RasterBlocksObject::GetBuffer(com::IUnknown** buffer) {
  if (buffer == nullptr) return com::E_POINTER;
  *buffer = nullptr;
  if (vbuffer_ == nullptr) return com::E_UNEXPECTED;
  return vbuffer_->QueryInterface(com::IUnknown::kIid, reinterpret_cast<void**>(buffer));
}

HRESULT RasterBlocksObject::GetBlockSize(std::uint64_t* size) {
  if (size == nullptr) return com::E_POINTER;
  if (Current() == nullptr) return com::E_UNEXPECTED;
  *size = block_size_;
  return com::S_OK;
}

HRESULT RasterBlocksObject::GetFilledSize(std::uint64_t* size) {
  if (size == nullptr) return com::E_POINTER;
  BlockRecord* block = Current();
  if (block == nullptr) return com::E_UNEXPECTED;
  *size = block->filled;
  return com::S_OK;
}

// The limit is inclusive: in a 65536-byte block, 65536 is accepted and 65537 refused.
HRESULT RasterBlocksObject::SetFilledSize(std::uint64_t size) {
  BlockRecord* block = Current();
  if (block == nullptr) return com::E_UNEXPECTED;
  if (size > block_size_) return com::E_INVALIDARG;
  block->filled = size;
  return com::S_OK;
}

HRESULT RasterBlocksObject::GetBoundary(LONG* boundary) {
  if (boundary == nullptr) return com::E_POINTER;
  BlockRecord* block = Current();
  if (block == nullptr) return com::E_UNEXPECTED;
  *boundary = block->boundary;
  return com::S_OK;
}

HRESULT RasterBlocksObject::SetBoundary(LONG boundary) {
  BlockRecord* block = Current();
  if (block == nullptr) return com::E_UNEXPECTED;
  block->boundary = boundary;
  return com::S_OK;
}

// The bytes are copied into this object, not into the shared buffer. A null pointer with size 0
// clears the background.
HRESULT RasterBlocksObject::SetFrontBackground(const void* data, std::uint32_t size) {
  if (data == nullptr && size != 0) return com::E_POINTER;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  front_background_.assign(bytes, bytes + size);
  return com::S_OK;
}

HRESULT RasterBlocksObject::SetBackBackground(const void* data, std::uint32_t size) {
  if (data == nullptr && size != 0) return com::E_POINTER;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  back_background_.assign(bytes, bytes + size);
  return com::S_OK;
}

HRESULT RasterBlocksObject::PutHeaderValue(LONG value) {
  RasterHeader* header = Header();
  if (header == nullptr) return com::E_UNEXPECTED;
  header->header_value = value;
  return com::S_OK;
}

// Writes 0 before returning E_UNEXPECTED, so the caller's variable is always set.
HRESULT RasterBlocksObject::GetHeaderValue(LONG* value) {
  if (value == nullptr) return com::E_POINTER;
  RasterHeader* header = Header();
  *value = header == nullptr ? 0 : header->header_value;
  return header == nullptr ? com::E_UNEXPECTED : com::S_OK;
}

// Affects only later calls to Allocate; an attached buffer keeps the space it was filed in.
HRESULT RasterBlocksObject::SetClientSpace(std::uint64_t space) {
  space_ = space;
  return com::S_OK;
}

HRESULT RasterBlocksObject::GetFileDescriptor(int* fd) {
  if (fd == nullptr) return com::E_POINTER;
  *fd = shared_ == nullptr ? -1 : shared_->fd();
  return shared_ == nullptr ? com::E_UNEXPECTED : com::S_OK;
}

// This class takes received buffers through AttachBuffer on an IVBuffer object.
HRESULT RasterBlocksObject::ImportBuffer(BSTR /*name*/, int /*fd*/) { return com::E_NOTIMPL; }

}  // namespace pw::vbuffer
