// The host's payload over the buffer classes' raster blocks.
#include "payload.h"

namespace pw::modulehost {

using com::HRESULT;

// Holds its own reference to the wrapped raster-block object; with_header decides only whether
// QueryOtherInterface also passes on the header interface.
Payload::Payload(com::ComPtr<vbuffer::IRasterBlocks> blocks, bool with_header)
    : blocks_(std::move(blocks)), with_header_(with_header) {}

// This method and the block methods below it return whatever HRESULT the wrapped object gives.
// Nothing is checked or kept here except in the three setters that follow.
HRESULT Payload::Allocate(std::int64_t block_size, std::int32_t block_count) {
  return blocks_->Allocate(block_size, block_count);
}
HRESULT Payload::GetBlockCount(std::uint32_t* count) { return blocks_->GetBlockCount(count); }
HRESULT Payload::FirstBlock() { return blocks_->FirstBlock(); }
HRESULT Payload::NextBlock() { return blocks_->NextBlock(); }
HRESULT Payload::GetCurrentBlock(std::uint32_t* index) { return blocks_->GetCurrentBlock(index); }
HRESULT Payload::MapBlock(std::uint64_t offset, std::uint64_t length, void** view) {
  return blocks_->MapBlock(offset, length, view);
}
HRESULT Payload::UnmapBlock(void* view) { return blocks_->UnmapBlock(view); }
HRESULT Payload::GetBuffer(com::IUnknown** buffer) { return blocks_->GetBuffer(buffer); }
HRESULT Payload::AttachBuffer(vbuffer::IVBuffer* buffer) { return blocks_->AttachBuffer(buffer); }
HRESULT Payload::GetBlockSize(std::uint64_t* size) { return blocks_->GetBlockSize(size); }
HRESULT Payload::GetFilledSize(std::uint64_t* size) { return blocks_->GetFilledSize(size); }
HRESULT Payload::SetFilledSize(std::uint64_t size) { return blocks_->SetFilledSize(size); }
HRESULT Payload::GetBoundary(com::LONG* boundary) { return blocks_->GetBoundary(boundary); }

HRESULT Payload::SetBoundary(com::LONG boundary) {
  // The value is recorded before forwarding, so LastBoundary reports what was asked for even when
  // the wrapped object's SetBoundary fails.
  last_boundary_ = boundary;
  return blocks_->SetBoundary(boundary);
}

HRESULT Payload::SetFrontBackground(const void* data, std::uint32_t size) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  // The bytes are copied, so the host keeps them after the caller's buffer is gone.
  // FrontBackground returns this copy.
  front_.assign(bytes, bytes + size);
  return blocks_->SetFrontBackground(data, size);
}

HRESULT Payload::SetBackBackground(const void* data, std::uint32_t size) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  // The same copy is made for the back background, which BackBackground returns.
  back_.assign(bytes, bytes + size);
  return blocks_->SetBackBackground(data, size);
}

HRESULT Payload::QueryOtherInterface(com::REFIID iid, void** object) {
  // Only the descriptor interface is passed on, plus the header interface when with_header_ is
  // set. The pointer handed out comes from the wrapped object's QueryInterface, and any other iid
  // gets E_NOINTERFACE.
  if (iid == vbuffer::IRasterBlockDescriptor::kIid || (with_header_ && iid == vbuffer::IRasterBlockHeader::kIid)) {
    return blocks_->QueryInterface(iid, object);
  }
  return com::E_NOINTERFACE;
}

}  // namespace pw::modulehost
