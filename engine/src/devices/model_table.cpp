// The model table (one model, the PW5150 on USB) and the USB transport's registration.
#include "devices/model_table.h"

#include "devices/device_address.h"
#include "model/pw5150_model.h"
#include "transport/usb_io.h"

namespace pw::engine {

namespace {

// Describes the single supported model: USB kind with the PW5150 ids and its factory, texts empty
// and serial empty, so a device of any serial matches.
DeviceDescriptor PW5150Descriptor() {
  DeviceDescriptor d;
  d.name = "CPW5150";
  d.kind = pw5150::kDeviceKindUsb;
  d.vendor_id = kPW5150VendorId;
  d.product_id = kPW5150ProductId;
  d.factory = &CreatePW5150Model;
  return d;
}

const TransportRegistration kTransports[] = {
    {&CUsbIO::GetDeviceList, &CreateUsbTransport},
};

}  // namespace

std::span<const DeviceDescriptor> SupportedModels() {
  // The array is built once, on the first call; the span covers exactly its one element.
  static const DeviceDescriptor models[] = {PW5150Descriptor()};
  return models;
}

const DeviceDescriptor* FindSupportedModel(const DeviceRecord& record) {
  for (const DeviceDescriptor& model : SupportedModels()) {
    // Kind-None entries are skipped, and the first model that matches the record is returned.
    if (model.kind != pw5150::kDeviceKindNone && MatchDevice(model, record)) return &model;
  }
  return nullptr;
}

bool IsSupportedDevice(const DeviceRecord& record) { return FindSupportedModel(record) != nullptr; }

std::span<const TransportRegistration> Transports() { return kTransports; }

}  // namespace pw::engine
