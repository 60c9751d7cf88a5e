// The service thread's side of the scanner objects' methods: unmarshal, call the coclass, marshal the answer.
#include "hal/control_codes.h"
#include "hal/documents.h"
#include "buffer_files.h"
#include "hal_bus_server.h"
#include "platform/com/bstr_holder.h"
#include "vbuffer/raster_layout.h"

namespace pw::hal::service {

namespace {

using bus::WireBstr;
using bus::WireBuffer;
using bus::WireVariant;

// A VARIANT argument as the call had it: absent, or a value the call may change.
struct VariantArg {
  explicit VariantArg(const WireVariant& wire) : present(std::get<0>(wire)) {
    com::VariantInit(&value);
    if (present) result = bus::FromWire(wire, &value);
  }
  ~VariantArg() { com::VariantClear(&value); }
  VariantArg(const VariantArg&) = delete;
  VariantArg& operator=(const VariantArg&) = delete;
  com::VARIANT* Pointer() { return present ? &value : nullptr; }

  bool present;
  com::HRESULT result = com::S_OK;
  com::VARIANT value;
};

// Files the attachments the call names in the client's space for the call's length.
com::HRESULT ImportNamed(const std::vector<WireBuffer>& buffers, const std::u16string& name, std::uint64_t space,
                         std::uint64_t minimum_size, std::vector<com::ComPtr<vbuffer::IVBuffer>>& kept) {
  for (const auto& buffer : buffers) {
    if (bus::TextOf(std::get<0>(buffer)) != name) continue;
    com::ComPtr<vbuffer::IVBuffer> keep;
    if (const auto hr = bus::ImportBuffer(buffer, space, minimum_size, keep); com::FAILED(hr)) return hr;
    kept.push_back(std::move(keep));
  }
  return com::S_OK;
}

}  // namespace

void HalBusServer::ServeLock(Instance& instance, const Call& call) {
  std::int32_t pid = 0;
  std::uint32_t timeout = 0;
  bool with_status = false;
  call->message >> pid >> timeout >> with_status;
  com::LONG status = 0;
  // A zero still meets the lock's own check; any other id is the caller's real one.
  const auto caller = pid == 0 ? 0 : static_cast<com::LONG>(instance.caller_pid);
  const com::HRESULT hr = instance.coclass->LockScanner(caller, with_status ? &status : nullptr, timeout);
  Reply(call, static_cast<std::int32_t>(hr), static_cast<std::int32_t>(status));
}

void HalBusServer::ServeUnlock(Instance& instance, const Call& call) {
  bool with_status = false;
  call->message >> with_status;
  com::LONG status = 0;
  const com::HRESULT hr = instance.coclass->UnlockScanner(with_status ? &status : nullptr);
  Reply(call, static_cast<std::int32_t>(hr), static_cast<std::int32_t>(status));
}

void HalBusServer::ServeControl(Instance& instance, const Call& call) {
  std::int32_t code = 0;
  WireBstr text_in;
  bool with_text_out = false;
  WireVariant wire_in;
  WireVariant wire_out;
  std::vector<WireBuffer> buffers;
  call->message >> code >> text_in >> with_text_out >> wire_in >> wire_out >> buffers;
  const com::Bstr in = com::Bstr::TakeOwnership(bus::FromWire(text_in));
  VariantArg buf_in(wire_in);
  VariantArg buf_out(wire_out);
  // Codes that record the client's process get the one the bus reports; a value
  // of another type still meets the scanner's own type check.
  if ((code == KELHAL_CC_DISABLE_BUTTON_THREAD || code == KELHAL_CC_SET_PROCESS_ID) && buf_in.present &&
      buf_in.value.vt == com::VT_UI4) {
    buf_in.value.ulVal = instance.caller_pid;
  }
  com::Bstr out;
  std::vector<com::ComPtr<vbuffer::IVBuffer>> kept;
  com::HRESULT hr = com::FAILED(buf_in.result) ? buf_in.result : buf_out.result;
  if (com::SUCCEEDED(hr) && code == KELHAL_CC_ALLOCATEVBUFF) {
    const std::int64_t requested = bus::DocumentNumber(in.Get(), kXPathReqSize);
    hr = ImportNamed(buffers, bus::DocumentValue(in.Get(), kXPathMmfName), instance.space,
                     requested > 0 ? static_cast<std::uint64_t>(requested) : 1, kept);
  }
  if (com::SUCCEEDED(hr)) {
    hr = instance.coclass->Control(code, in.Get(), with_text_out ? out.Put() : nullptr, buf_in.Pointer(),
                                   buf_out.Pointer());
  }
  std::vector<WireBuffer> returned;
  // The allocator's buffer was made here; its memory file goes back with the answer.
  if (code == KELHAL_CC_ALLOCATE_RBLOCKS && com::SUCCEEDED(hr) && !out.IsNull()) {
    if (auto buffer = bus::ExportBuffer(bus::DocumentValue(out.Get(), u"/Buffer/Name"), instance.space)) {
      returned.push_back(std::move(*buffer));
    }
  }
  WireVariant out_wire;
  if (com::FAILED(bus::ToWire(buf_out.Pointer(), out_wire))) bus::ToWire(nullptr, out_wire);
  Reply(call, static_cast<std::int32_t>(hr), bus::ToWire(out.Get()), out_wire, returned);
}

void HalBusServer::ServeRead(Instance& instance, const Call& call) {
  WireBstr raster_wire;
  WireBstr meta_wire;
  std::int32_t boundary = 0;
  std::vector<WireBuffer> buffers;
  call->message >> raster_wire >> meta_wire >> boundary >> buffers;
  const com::Bstr raster = com::Bstr::TakeOwnership(bus::FromWire(raster_wire));
  const com::Bstr meta = com::Bstr::TakeOwnership(bus::FromWire(meta_wire));
  std::vector<com::ComPtr<vbuffer::IVBuffer>> kept;
  com::HRESULT hr = ImportNamed(buffers, std::u16string(raster.View()), instance.space,
                                sizeof(vbuffer::RasterHeader), kept);
  if (com::SUCCEEDED(hr)) hr = ImportNamed(buffers, std::u16string(meta.View()), instance.space, 1, kept);
  if (com::SUCCEEDED(hr)) hr = instance.coclass->Read(raster.Get(), meta.Get(), boundary);
  Reply(call, static_cast<std::int32_t>(hr));
}

}  // namespace pw::hal::service
