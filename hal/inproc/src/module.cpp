// IKELModule: Configure (settings and the metadata buffer) and Produce (one sheet into the host's payload).
#include <string>

#include "hal/control_codes.h"
#include "hal/meta_buffer_record.h"
#include "kel_hal_scanner_inproc.h"
#include "platform/com/activation.h"
#include "platform/com/bstr_holder.h"
#include "platform/com/com_error.h"
#include "support/log/func_trace_holder.h"
#include "vbuffer/raster_layout.h"

namespace pw::hal {

namespace {

using vbuffer::IRasterBlockDescriptor;
using vbuffer::IRasterBlockHeader;
using vbuffer::IRasterBlocks;
using vbuffer::IVBuffer;

// Keeps only the low 32 bits of the pointer for the 0x%08X trace. On a 64-bit build the high half
// is not shown.
unsigned PointerWord(const void* pointer) { return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(pointer)); }

// The metadata buffer holds one sheet's record: the Operation text of its reads
// and both sides' background lines (at most 255 lines each) of a 600 dpi scan
// 8.5 inches wide at 48 bits per pixel, with a megabyte left for the text.
constexpr std::uint64_t kSheetBackgroundBytes = 2ull * 255 * (85 * 600 / 10) * 6;
// Worked out: 85*600/10 = 5100 pixels per line, times 6 bytes = 30600 bytes per line, times 255
// lines = 7,803,000 bytes, times 2 sides = 15,606,000 bytes. Adding 1,048,576 gives 16,654,576
// bytes, which the default buffer must hold.
static_assert(vbuffer::kDefaultBufferBytes >= kSheetBackgroundBytes + (1ull << 20));

// The payload hands its buffer over as IUnknown, which is then queried for IVBuffer. A GetBuffer
// failure is returned unchanged, and a failed query leaves buffer null.
HRESULT PayloadBuffer(IRasterBlocks* payload, com::ComPtr<IVBuffer>& buffer) {
  com::ComPtr<com::IUnknown> unknown;
  const HRESULT hr = payload->GetBuffer(unknown.Put());
  if (com::FAILED(hr)) return hr;
  return buffer.QueryFrom(unknown.Get());
}

}  // namespace

HRESULT CKELHALScannerInProc::Configure(com::IUnknown* modPrecursor, com::IUnknown* host, BSTR strSettings) {
  support::CFuncTraceHolder trace(*this, "Configure");
  if (trace) trace->TraceMsg("modPrecursor = 0x%08X, strSettings = 0x%08X", PointerWord(modPrecursor), PointerWord(strSettings));
  auto error = [&](const char* text) {
    if ((_getFeatureFlag() & support::kLogError) && GetLogObject()) LogFmtError("%s", text);
  };
  // The host is recorded before the arguments are checked, so even a Configure that is refused
  // below replaces or clears consumer_.
  if (host == nullptr) {
    consumer_ = nullptr;
  } else if (consumer_ == nullptr || static_cast<com::IUnknown*>(consumer_.Get()) != host) {
    com::ComPtr<IModuleConsumer> fresh;
    // A host without IModuleConsumer leaves consumer_ null, and Produce then checks no abort flag.
    static_cast<void>(fresh.QueryFrom(host));
    consumer_ = fresh;
  }
  // A precursor is refused because this module is a source of pages.
  if (modPrecursor != nullptr) {
    error("Source module with a Precursor is not a valid configuration");
    return com::E_INVALIDARG;
  }
  if (strSettings == nullptr) {
    error("No configuration information provided");
    return com::E_INVALIDARG;
  }
  // The copy gives SendHALControl a null-terminated text of exactly the BSTR's length.
  const std::u16string settings(strSettings, com::SysStringLen(strSettings));
  const HRESULT result = SendHALControl(KELHAL_CC_SET_CURRENT, settings.c_str());
  // The settings result is returned only once the metadata buffer exists; on the call that creates
  // the buffer, the buffer steps decide the result.
  if (result != com::S_OK) error("Failed setting current HAL Configuration");
  // The metadata buffer is made once, by the first Configure that gets this far; later calls keep
  // it.
  if (meta_buffer_ != nullptr) return result;

  com::ComPtr<IVBuffer> buffer;
  HRESULT hr = buffer.CreateInstance(vbuffer::kClsidVBuffer, nullptr, com::CLSCTX_ALL);
  if (com::FAILED(hr)) {
    error("Problem creating Meta Data Buffer");
    return hr;
  }
  // A buffer of this object's own: the class names every new buffer uniquely.
  hr = com::CatchAtBoundary([&] { return buffer->CreateBuffer(com::Bstr(u"Meta").Get()); });
  if (hr != com::S_OK) {
    error("Problem allocating buffer");
    return hr;
  }
  // The buffer is stored only after both steps succeed, so a failed attempt is retried on the next
  // Configure.
  meta_buffer_ = buffer;
  return com::S_OK;
}

HRESULT CKELHALScannerInProc::Produce(com::IUnknown* plData) {
  support::CFuncTraceHolder trace(*this, "Produce");
  if (trace) trace->TraceMsg("plData = 0x%08X", PointerWord(plData));
  com::ComPtr<IRasterBlocks> payload;
  com::ComPtr<IRasterBlockDescriptor> descriptor;
  com::ComPtr<IRasterBlockHeader> header;
  // Each of the three interfaces is optional at this point; only the payload is required below.
  if (plData != nullptr) {
    static_cast<void>(payload.QueryFrom(plData));
    static_cast<void>(descriptor.QueryFrom(plData));
    static_cast<void>(header.QueryFrom(plData));
  }
  auto error = [&](const char* text) {
    if ((_getFeatureFlag() & support::kLogError) && GetLogObject()) LogFmtError("%s", text);
  };
  if (payload == nullptr) {
    error("The Payload is invalid");
    return com::E_INVALIDARG;
  }
  com::ComPtr<IVBuffer> raster;
  if (com::FAILED(PayloadBuffer(payload.Get(), raster)) || raster == nullptr) {
    error("The Payload contains an invalid virtual buffer");
    return com::E_INVALIDARG;
  }
  // When no metadata buffer exists, the service is sent the name "None" in its place.
  com::Bstr meta_name(u"None");
  if (meta_buffer_ != nullptr) {
    // The default text is cleared before Put hands out the slot for the real name.
    meta_name.Clear();
    static_cast<void>(meta_buffer_->GetName(meta_name.Put()));
  }
  com::Bstr raster_name;
  // If GetName fails, raster_name stays empty and the service gets an empty raster name.
  static_cast<void>(raster->GetName(raster_name.Put()));

  // The read's result is kept, but the steps below run whether it failed or not.
  HRESULT result = raw_Read(raster_name.Get(), meta_name.Get(), SESSION_BOUNDARY_PAGE);

  // When the payload also has a header interface, its buffer is fetched again and reattached after
  // the read.
  if (header != nullptr) {
    com::ComPtr<IVBuffer> again;
    if (com::SUCCEEDED(PayloadBuffer(payload.Get(), again)) && again != nullptr) payload->AttachBuffer(again.Get());
  }
  if (meta_buffer_ != nullptr) HandOverMetadata(payload.Get(), descriptor.Get());
  if (consumer_ != nullptr) {
    com::VARIANT_BOOL abort = com::VARIANT_FALSE;
    // The abort flag is checked after the read. When it is set, the operation is cancelled, the
    // payload is marked as the job's end, and E_ABORT replaces the read's result.
    if (com::SUCCEEDED(consumer_->GetAbortFlag(&abort)) && abort != com::VARIANT_FALSE) {
      SendHALControl(KELHAL_CC_CANCEL_OPERATION, nullptr);
      payload->SetBoundary(SESSION_BOUNDARY_JOB);
      result = com::E_ABORT;
    }
  }
  return result;
}

void CKELHALScannerInProc::HandOverMetadata(IRasterBlocks* payload, IRasterBlockDescriptor* descriptor) {
  std::uint64_t size = 0;
  void* view = nullptr;
  // The whole buffer is mapped from offset 0; if the size or the mapping fails, nothing is handed
  // over.
  if (com::FAILED(meta_buffer_->GetSize(&size)) ||
      com::FAILED(meta_buffer_->MapView(0, size, &view)) || view == nullptr) {
    return;
  }
  // The buffer is shared with the service: nothing the record says is used
  // unless it lies inside the buffer.
  const MetaBufferContents contents = ReadMetaBufferRecord(static_cast<const std::uint8_t*>(view), size);
  if (descriptor != nullptr && contents.text) descriptor->put_MetaData(com::Bstr(std::u16string_view(*contents.text)).Get());
  const MetaBufferRecord& record = contents.record;
  // A DataSize above UINT32_MAX is skipped because the background setters take a 32-bit count.
  if (contents.data != nullptr && record.DataSize <= UINT32_MAX) {
    const auto count = static_cast<std::uint32_t>(record.DataSize);
    if (record.SideLayout == kSideLayoutBoth) {
      // Both sides split the data in half. For example, 61200 bytes give 30600 to each side; an
      // odd count leaves its last byte unused.
      payload->SetFrontBackground(contents.data, count / 2);
      payload->SetBackBackground(contents.data + count / 2, count / 2);
    } else if (record.SideLayout == kSideLayoutBack) {
      payload->SetBackBackground(contents.data, count);
    } else if (record.SideLayout == kSideLayoutFront) {
      payload->SetFrontBackground(contents.data, count);
    }
  }
  if ((!contents.within || record.DataSize > UINT32_MAX) && (_getFeatureFlag() & support::kLogError) && GetLogObject()) {
    LogFmtError("Produce found a metadata record that does not lie within its buffer");
  }
  // Each successful map is unmapped here, whatever the record held.
  meta_buffer_->UnmapView(view);
}

}  // namespace pw::hal
