// The raster-block class: allocator and walker of blocks whose table lives in the buffer.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "descriptor_impl.h"
#include "platform/com/com_ptr.h"
#include "shared_buffer.h"
#include "vbuffer/raster_layout.h"

namespace pw::vbuffer {

class RasterBlocksObject final
    : public com::ComObject<com::DispatchNotImplemented<IRasterBlocks>, DescriptorImpl,
                            com::DispatchNotImplemented<IRasterBlockHeader>, IVBufferSpace> {
 public:
  HRESULT Allocate(std::int64_t block_size, std::int32_t block_count) override;
  HRESULT GetBlockCount(std::uint32_t* count) override;
  HRESULT FirstBlock() override;
  HRESULT NextBlock() override;
  HRESULT GetCurrentBlock(std::uint32_t* index) override;
  HRESULT MapBlock(std::uint64_t offset, std::uint64_t length, void** view) override;
  HRESULT UnmapBlock(void* view) override;
  HRESULT GetBuffer(com::IUnknown** buffer) override;
  HRESULT AttachBuffer(IVBuffer* buffer) override;
  HRESULT GetBlockSize(std::uint64_t* size) override;
  HRESULT GetFilledSize(std::uint64_t* size) override;
  HRESULT SetFilledSize(std::uint64_t size) override;
  HRESULT GetBoundary(LONG* boundary) override;
  HRESULT SetBoundary(LONG boundary) override;
  HRESULT SetFrontBackground(const void* data, std::uint32_t size) override;
  HRESULT SetBackBackground(const void* data, std::uint32_t size) override;
  HRESULT PutHeaderValue(LONG value) override;
  HRESULT GetHeaderValue(LONG* value) override;
  // The space Allocate files its buffer in; the blocks have no file of their own.
  HRESULT SetClientSpace(std::uint64_t space) override;
  HRESULT GetFileDescriptor(int* fd) override;
  HRESULT ImportBuffer(BSTR name, int fd) override;

 protected:
  DescriptorRecord* Record() override;

 private:
  // The current block's record, or null without a buffer or a current block.
  BlockRecord* Current();
  RasterHeader* Header();

  com::ComPtr<IVBuffer> vbuffer_;
  std::shared_ptr<SharedBuffer> shared_;
  // The geometry as checked when the buffer was attached; the copy in the
  // buffer may change under us, so only this one decides where memory is.
  std::uint32_t block_count_ = 0;
  std::uint64_t block_size_ = 0;
  std::uint64_t data_offset_ = 0;
  std::int64_t current_ = -1;
  std::uint64_t space_ = 0;
  std::vector<std::uint8_t> front_background_;
  std::vector<std::uint8_t> back_background_;
};

}  // namespace pw::vbuffer
