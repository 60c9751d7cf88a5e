// The virtual-buffer object: one client's reference to a named shared buffer.
#pragma once

#include <memory>
#include <string>

#include "platform/com/object.h"
#include "shared_buffer.h"
#include "vbuffer/vbuffer_interfaces.h"

namespace pw::vbuffer {

// How the raster blocks reach the memory behind a buffer object of this library.
struct IVBufferInternal : com::IUnknown {
  static constexpr com::IID kIid = com::GuidLiteral("{B1D7E0A4-52C6-4F0B-9E13-6A2C8D4F7E92}");
  using Base = com::IUnknown;
  virtual std::shared_ptr<SharedBuffer> Shared() = 0;
  virtual std::uint64_t Space() = 0;
  // Refers the object to a buffer this library made, filing it under a new name.
  virtual void Adopt(std::shared_ptr<SharedBuffer> buffer, std::u16string_view base) = 0;

 protected:
  ~IVBufferInternal() = default;
};

class VBufferObject final
    : public com::ComObject<com::DispatchNotImplemented<IVBuffer>, com::DispatchNotImplemented<IVBufferName>,
                            IVBufferSpace, IVBufferInternal> {
 public:
  HRESULT GetName(BSTR* name) override;
  HRESULT OpenBuffer(BSTR name) override;
  HRESULT CreateBuffer(BSTR name) override;
  HRESULT CreateSizedBuffer(BSTR name, std::uint64_t size) override;
  HRESULT MapView(std::uint64_t offset, std::uint64_t length, void** view) override;
  HRESULT UnmapView(void* view) override;
  HRESULT GetSize(std::uint64_t* size) override;
  HRESULT BufferName(BSTR* name) override { return GetName(name); }
  HRESULT SetClientSpace(std::uint64_t space) override;
  HRESULT GetFileDescriptor(int* fd) override;
  HRESULT ImportBuffer(BSTR name, int fd) override;
  std::shared_ptr<SharedBuffer> Shared() override { return buffer_; }
  std::uint64_t Space() override { return space_; }
  void Adopt(std::shared_ptr<SharedBuffer> buffer, std::u16string_view base) override;

 private:
  std::uint64_t space_ = 0;
  std::shared_ptr<SharedBuffer> buffer_;
  std::u16string name_;
};

}  // namespace pw::vbuffer
