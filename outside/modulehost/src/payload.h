// The host's payload: raster blocks of the buffer classes, with what a module hands over beside them kept for the host.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/com/com_ptr.h"
#include "platform/com/object.h"
#include "vbuffer/vbuffer_interfaces.h"

namespace pw::modulehost {

// Forwards the block walk to a raster-block object of the buffer classes; its
// descriptor (the current block's) and, when asked for, its header interface
// are answered by that object.
class Payload final : public com::ComObject<com::DispatchNotImplemented<vbuffer::IRasterBlocks>> {
 public:
  Payload(com::ComPtr<vbuffer::IRasterBlocks> blocks, bool with_header);

  com::HRESULT Allocate(std::int64_t block_size, std::int32_t block_count) override;
  com::HRESULT GetBlockCount(std::uint32_t* count) override;
  com::HRESULT FirstBlock() override;
  com::HRESULT NextBlock() override;
  com::HRESULT GetCurrentBlock(std::uint32_t* index) override;
  com::HRESULT MapBlock(std::uint64_t offset, std::uint64_t length, void** view) override;
  com::HRESULT UnmapBlock(void* view) override;
  com::HRESULT GetBuffer(com::IUnknown** buffer) override;
  com::HRESULT AttachBuffer(vbuffer::IVBuffer* buffer) override;
  com::HRESULT GetBlockSize(std::uint64_t* size) override;
  com::HRESULT GetFilledSize(std::uint64_t* size) override;
  com::HRESULT SetFilledSize(std::uint64_t size) override;
  com::HRESULT GetBoundary(com::LONG* boundary) override;
  com::HRESULT SetBoundary(com::LONG boundary) override;
  com::HRESULT SetFrontBackground(const void* data, std::uint32_t size) override;
  com::HRESULT SetBackBackground(const void* data, std::uint32_t size) override;

  vbuffer::IRasterBlocks* Blocks() const { return blocks_.Get(); }
  const std::vector<std::uint8_t>& FrontBackground() const { return front_; }
  const std::vector<std::uint8_t>& BackBackground() const { return back_; }
  std::int32_t LastBoundary() const { return last_boundary_; }

 protected:
  com::HRESULT QueryOtherInterface(com::REFIID iid, void** object) override;

 private:
  com::ComPtr<vbuffer::IRasterBlocks> blocks_;
  bool with_header_;
  std::vector<std::uint8_t> front_;
  std::vector<std::uint8_t> back_;
  std::int32_t last_boundary_ = 0;
};

}  // namespace pw::modulehost
