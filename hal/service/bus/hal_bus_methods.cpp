// The service thread's side of the scanner objects' methods: unmarshal, call the coclass, marshal the answer.
#include <algorithm>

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
  const auto& arguments = std::get<LockArguments>(call->arguments);
  com::LONG status = 0;
  // A zero still meets the lock's own check; any other id is the caller's real one.
  const auto caller = arguments.pid == 0 ? 0 : static_cast<com::LONG>(instance.caller_pid);
  const com::HRESULT hr =
      instance.coclass->LockScanner(caller, arguments.with_status ? &status : nullptr, arguments.timeout);
  Reply(call, static_cast<std::int32_t>(hr), static_cast<std::int32_t>(status));
}

void HalBusServer::ServeUnlock(Instance& instance, const Call& call) {
  const bool with_status = std::get<UnlockArguments>(call->arguments).with_status;
  com::LONG status = 0;
  const com::HRESULT hr = instance.coclass->UnlockScanner(with_status ? &status : nullptr);
  Reply(call, static_cast<std::int32_t>(hr), static_cast<std::int32_t>(status));
}

void HalBusServer::ServeControl(Instance& instance, const Call& call) {
  auto& arguments = std::get<ControlArguments>(call->arguments);
  const std::int32_t code = arguments.code;
  // The bus face decides as the dispatcher does: on the command alone.
  const std::int32_t command = bus::CommandOf(code);
  const com::Bstr in = com::Bstr::TakeOwnership(bus::FromWire(arguments.text_in));
  const bool refused = (command == KELHAL_CC_OPEN_SCANNER && !instance.opened && !MayOpen(instance)) ||
                       (command == KELHAL_CC_ALLOCATEVBUFF && !MayKeepBuffer(instance)) ||
                       (command == KELHAL_CC_ALLOCATE_RBLOCKS &&
                        !MayPin(instance, static_cast<std::uint64_t>(
                                              std::max<std::int64_t>(0, bus::DocumentNumber(in.Get(), kXPathMemSize)))));
  if (refused) {
    ReplyFailure(call, kQuotaRefusal);
    return;
  }
  // An open counts against the bounds from now: while it waits for the device,
  // the service serves other calls, other opens among them.
  const bool admitted_open = command == KELHAL_CC_OPEN_SCANNER && !instance.opened;
  if (admitted_open) instances_.at(call->path).opened = true;
  VariantArg buf_in(arguments.in);
  VariantArg buf_out(arguments.out);
  // Codes that record the client's process get the one the bus reports; a value
  // of another type still meets the scanner's own type check.
  if ((command == KELHAL_CC_DISABLE_BUTTON_THREAD || command == KELHAL_CC_SET_PROCESS_ID) && buf_in.present &&
      buf_in.value.vt == com::VT_UI4) {
    buf_in.value.ulVal = instance.caller_pid;
  }
  com::Bstr out;
  std::vector<com::ComPtr<vbuffer::IVBuffer>> kept;
  com::HRESULT hr = com::FAILED(buf_in.result) ? buf_in.result : buf_out.result;
  if (com::SUCCEEDED(hr) && command == KELHAL_CC_ALLOCATEVBUFF) {
    const std::int64_t requested = bus::DocumentNumber(in.Get(), kXPathReqSize);
    hr = ImportNamed(arguments.buffers, bus::DocumentValue(in.Get(), kXPathMmfName), instance.space,
                     requested > 0 ? static_cast<std::uint64_t>(requested) : 1, kept);
  }
  // The attachment is filed (or refused) now; its descriptor need not wait for the answer.
  arguments.buffers.clear();
  if (com::SUCCEEDED(hr)) {
    hr = instance.coclass->Control(code, in.Get(), arguments.with_text_out ? out.Put() : nullptr, buf_in.Pointer(),
                                   buf_out.Pointer());
  }
  // The instance may have gone while the call ran.
  if (const auto found = instances_.find(call->path); found != instances_.end()) {
    // ERROR_BUSY is a failure that COM's test does not catch.
    if (admitted_open && hr != com::S_OK) found->second.opened = false;
    if (command == KELHAL_CC_CLOSE_SCANNER && com::SUCCEEDED(hr)) found->second.opened = false;
    found->second.buffers = instance.coclass->KeptBuffers();
    found->second.pinned = instance.coclass->PinnedBytes();
  }
  std::vector<WireBuffer> returned;
  // The allocator's buffer was made here; its memory file goes back with the answer.
  if (command == KELHAL_CC_ALLOCATE_RBLOCKS && com::SUCCEEDED(hr) && !out.IsNull()) {
    if (auto buffer = bus::ExportBuffer(bus::DocumentValue(out.Get(), u"/Buffer/Name"), instance.space)) {
      returned.push_back(std::move(*buffer));
    }
  }
  WireVariant out_wire;
  if (com::FAILED(bus::ToWire(buf_out.Pointer(), out_wire))) bus::ToWire(nullptr, out_wire);
  const WireBstr text_out = bus::ToWire(out.Get());
  // A long answer goes through the bus like a long call, and counts toward the client's pace alike.
  call->answer_units = std::get<1>(text_out).size() + std::get<1>(std::get<3>(out_wire)).size() + std::get<4>(out_wire).size() / 2;
  Reply(call, static_cast<std::int32_t>(hr), text_out, out_wire, returned);
}

void HalBusServer::ServeRead(Instance& instance, const Call& call) {
  auto& arguments = std::get<ReadArguments>(call->arguments);
  const com::Bstr raster = com::Bstr::TakeOwnership(bus::FromWire(arguments.raster));
  const com::Bstr meta = com::Bstr::TakeOwnership(bus::FromWire(arguments.meta));
  std::vector<com::ComPtr<vbuffer::IVBuffer>> kept;
  com::HRESULT hr = ImportNamed(arguments.buffers, std::u16string(raster.View()), instance.space,
                                sizeof(vbuffer::RasterHeader), kept);
  if (com::SUCCEEDED(hr)) hr = ImportNamed(arguments.buffers, std::u16string(meta.View()), instance.space, 1, kept);
  arguments.buffers.clear();
  if (com::SUCCEEDED(hr)) hr = instance.coclass->Read(raster.Get(), meta.Get(), arguments.boundary);
  Reply(call, static_cast<std::int32_t>(hr));
}

}  // namespace pw::hal::service
