// Control codes 16, 20 and 21: the raster-block allocator and the client's virtual buffers.
#include "hal/documents.h"
#include "hal/results.h"
#include "kel_hal_scanner_base.h"
#include "log_text.h"
#include "platform/com/activation.h"

namespace pw::hal {

namespace {

// Sizes a client may ask code 16 for.
constexpr std::int64_t kMaxAllocateBytes = 1ll << 30;

// The order of the checks means a null text is refused before the store is initialized.
bool ParseRoot(support::MSXML6StoreSTL& store, BSTR text) {
  return text != nullptr && store.Initialize() && store.ParseXML(text) && store.SeekRootNode();
}

}  // namespace

// Any earlier allocator is dropped and the byte count is reset first, so allocated_bytes_ stays 0
// unless a new Allocate succeeds, even when a step after it fails.
HRESULT CKELHALScannerBase::ControlAllocateBlocks(BSTR strXMLIn, BSTR* strXMLOut) {
  allocator_ = nullptr;
  allocated_bytes_ = 0;
  HRESULT hr = allocator_.CreateInstance(vbuffer::kClsidRasterBlocks, nullptr, com::CLSCTX_ALL);
  if (com::FAILED(hr)) return hr;
  // The blocks' buffer is filed among the client's own, where its Read looks.
  com::ComPtr<vbuffer::IVBufferSpace> space;
  // A failed query is passed over, and the buffer is then not filed among the client's own.
  if (com::SUCCEEDED(space.QueryFrom(allocator_.Get()))) space->SetClientSpace(client_space_);
  support::MSXML6StoreSTL store;
  if (!ParseRoot(store, strXMLIn)) {
    if ((_getFeatureFlag() & support::kLogError) && GetLogObject()) {
      LogFmtError("KELHAL_CC_ALLOCATE_RBLOCKS problem with strXMLIn");
    }
    return com::E_INVALIDARG;
  }
  const std::int64_t mem_size = store.GetInt(kXPathMemSize, -1);
  const std::int64_t block_size = store.GetInt(kXPathBlockSize, -1);
  // When either size is missing the call succeeds after the allocator is made, with nothing
  // allocated and strXMLOut left untouched; a client that sends -1 gets the same answer.
  if (mem_size == -1 || block_size == -1) return com::S_OK;
  // A client's numbers never decide the allocation unchecked: a non-positive
  // block size would divide by zero, and no count of 0 or size beyond 1 GiB is made.
  if (block_size <= 0 || mem_size > kMaxAllocateBytes || mem_size / block_size <= 0) return com::E_INVALIDARG;
  // The count is rounded down: a mem size of 10,000,000 with blocks of 65,536 gives 152 blocks and
  // 9,961,472 counted bytes. Because mem_size is at most 2^30 and the block size is at least 1,
  // the count fits in 32 bits.
  hr = allocator_->Allocate(block_size, static_cast<std::int32_t>(mem_size / block_size));
  if (com::FAILED(hr)) return hr;
  allocated_bytes_ = static_cast<std::uint64_t>(mem_size / block_size * block_size);
  com::ComPtr<com::IUnknown> buffer;
  hr = allocator_->GetBuffer(buffer.Put());
  if (com::FAILED(hr)) return hr;
  com::ComPtr<vbuffer::IVBufferName> named;
  if (com::FAILED(named.QueryFrom(buffer.Get()))) {
    if ((_getFeatureFlag() & support::kLogError) && GetLogObject()) {
      LogFmtError("KELHAL_CC_ALLOCATE_RBLOCKS failed to extract VBuffer name");
    }
    return com::E_FAIL;
  }
  com::Bstr name;
  hr = named->BufferName(name.Put());
  if (com::FAILED(hr)) return hr;
  // The reply is the buffer document built around the buffer's name.
  return com::Bstr(std::u16string_view(BufferDocument(name.View()))).CopyTo(strXMLOut);
}

// Both the name and ReqSize must be present, though ReqSize is only checked against -1. A name
// already held here is refused with KELHAL_E_VBUFFER_EXISTS and is not opened again.
HRESULT CKELHALScannerBase::ControlOpenVBuffer(BSTR strXMLIn) {
  HRESULT hr = com::E_INVALIDARG;
  support::MSXML6StoreSTL store;
  std::u16string name;
  if (ParseRoot(store, strXMLIn) && store.GetString(kXPathMmfName, name) && store.GetInt(kXPathReqSize, -1) != -1) {
    if (vbuffers_.contains(name)) {
      hr = KELHAL_E_VBUFFER_EXISTS;
      if ((_getFeatureFlag() & support::kLogError) && GetLogObject()) {
        LogFmtError("KELHAL_CC_ALLOCATEVBUFF VBuffer already exists: \"%s\"", LogText(name).c_str());
      }
    } else {
      // The name is looked up only among this client's own buffers.
      com::ComPtr<vbuffer::IVBuffer> buffer;
      com::ComPtr<vbuffer::IVBufferSpace> space;
      hr = buffer.CreateInstance(vbuffer::kClsidVBuffer, nullptr, com::CLSCTX_ALL);
      if (com::SUCCEEDED(hr)) hr = space.QueryFrom(buffer.Get());
      if (com::SUCCEEDED(hr)) hr = space->SetClientSpace(client_space_);
      if (com::SUCCEEDED(hr)) hr = buffer->OpenBuffer(com::Bstr(std::u16string_view(name)).Get());
      if (com::SUCCEEDED(hr)) {
        // The buffer is kept by name until ControlReleaseVBuffer drops it.
        vbuffers_.emplace(name, buffer);
        hr = com::S_OK;
      } else {
        // The parse-failure log below fires on every E_INVALIDARG, so an E_INVALIDARG from
        // creating or opening the buffer is turned into E_OUTOFMEMORY to keep it out of that
        // message.
        if (hr == com::E_INVALIDARG) hr = com::E_OUTOFMEMORY;
        if ((_getFeatureFlag() & support::kLogError) && GetLogObject()) {
          LogFmtError("KELHAL_CC_ALLOCATEVBUFF Failed to create VBuffer: \"%s\", Result=0x%08X",
                       LogText(name).c_str(), static_cast<unsigned>(hr));
        }
      }
    }
  }
  // Here hr is still E_INVALIDARG only when parsing, the name or ReqSize was missing.
  if (hr == com::E_INVALIDARG && (_getFeatureFlag() & support::kLogError) && GetLogObject()) {
    LogFmtError("KELHAL_CC_ALLOCATEVBUFF Unable to parse XMLIn: \"%s\"", LogText(strXMLIn).c_str());
  }
  return hr;
}

// Erasing the entry drops this object's reference to the buffer; a name not held here gives
// KELHAL_E_VBUFFER_NOT_FOUND and changes nothing.
HRESULT CKELHALScannerBase::ControlReleaseVBuffer(BSTR strXMLIn) {
  HRESULT hr = com::E_INVALIDARG;
  support::MSXML6StoreSTL store;
  std::u16string name;
  if (ParseRoot(store, strXMLIn) && store.GetString(kXPathMmfName, name)) {
    const auto it = vbuffers_.find(name);
    if (it == vbuffers_.end()) {
      hr = KELHAL_E_VBUFFER_NOT_FOUND;
      if ((_getFeatureFlag() & support::kLogError) && GetLogObject()) {
        LogFmtError("KELHAL_CC_RELEASEVBUFF VBuffer not found: \"%s\"", LogText(name).c_str());
      }
    } else {
      vbuffers_.erase(it);
      hr = com::S_OK;
    }
  }
  if (hr == com::E_INVALIDARG && (_getFeatureFlag() & support::kLogError) && GetLogObject()) {
    LogFmtError("KELHAL_CC_RELEASEVBUFF Unable to parse XMLIn: \"%s\"", LogText(strXMLIn).c_str());
  }
  return hr;
}

}  // namespace pw::hal
