// The device list: refresh from the transports, lookup by address, export as entries.
#include "devices/scanner_list.h"

#include <new>

#include "debug_log/debug_log.h"
#include "devices/device_address.h"
#include "devices/model_table.h"
#include "model/scanner.h"
#include "transport/io_object.h"
#include "transport/model_recogniser.h"

namespace pw::engine {

ScannerList::Node::~Node() {
  // The transport goes first: its destructor releases the access lock and
  // closes the device.
  transport.reset();
  model.reset();
}

ScannerList::~ScannerList() { ClearList(); }

void ScannerList::ClearList() {
  // Resetting each node in order runs the Node destructors front to back before the vector is
  // emptied. The busy records go too.
  for (auto& node : nodes_) node.reset();
  nodes_.clear();
  busy_.clear();
}

bool ScannerList::AddDevice(std::unique_ptr<IoObject> transport, std::unique_ptr<CScanner> model,
                            const DeviceRecord& record) {
  // If make_unique or push_back throws, the transport and model are destroyed with their holders,
  // so the device is closed and left out. RefreshList ignores the result.
  try {
    auto node = std::make_unique<Node>();
    node->transport = std::move(transport);
    node->model = std::move(model);
    node->record = record;
    nodes_.push_back(std::move(node));
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

void ScannerList::RefreshList() {
  ClearList();
  // The recogniser is installed before any transport enumerates, so each transport can test
  // records with IsSupportedDevice.
  SetModelRecogniser(&IsSupportedDevice);
  for (const TransportRegistration& transport : Transports()) {
    std::vector<DeviceRecord> records;
    try {
      // busy_ collects records from every transport; ClearList emptied it at the start of the
      // refresh.
      records = transport.enumerate(&busy_);
    } catch (const std::bad_alloc&) {
      LogMessage(1, "ScannerList::RefreshList: out of memory while enumerating");
      // Running out of memory skips only this transport; the ones after it are still enumerated.
      continue;
    }
    for (const DeviceRecord& record : records) {
      const DeviceDescriptor* model = FindSupportedModel(record);
      // Records with no supported model, or whose model has no factory, are not opened.
      if (!model || !model->factory) continue;
      std::unique_ptr<IoObject> io;
      std::unique_ptr<CScanner> scanner;
      try {
        io = transport.create(record);
        scanner = model->factory();
      } catch (const std::bad_alloc&) {
        LogMessage(1, "ScannerList::RefreshList: out of memory while opening a device");
      }
      // A device whose transport or model could not be made is left out; the
      // one that was made is destroyed with these holders.
      if (io && scanner) AddDevice(std::move(io), std::move(scanner), record);
    }
  }
}

DevicePair ScannerList::pair(std::size_t index) const {
  // The index must be below nodes_.size(). The returned pointers stay owned by the node.
  return {nodes_[index]->transport.get(), nodes_[index]->model.get()};
}

DevicePair ScannerList::FindDevice(std::string_view address) const {
  if (nodes_.empty()) return {};
  // An empty address selects the first node in refresh order.
  if (address.empty()) return pair(0);
  DeviceDescriptor wanted;
  try {
    // An address with an unknown kind word parses to kind None, matches no record, and so gives an
    // empty pair.
    wanted = ParseDeviceAddress(address);
  } catch (const std::bad_alloc&) {
    return {};
  }
  for (std::size_t i = 0; i < nodes_.size(); ++i) {
    if (MatchDevice(wanted, nodes_[i]->record)) return pair(i);
  }
  return {};
}

bool ScannerList::NamesBusyDevice(std::string_view address) const {
  if (busy_.empty()) return false;
  DeviceDescriptor wanted;
  try {
    // An empty address is not parsed; at the loop it counts any busy record of a supported model.
    if (!address.empty()) wanted = ParseDeviceAddress(address);
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (const DeviceRecord& record : busy_) {
    if (FindSupportedModel(record) != nullptr && (address.empty() || MatchDevice(wanted, record))) return true;
  }
  return false;
}

std::vector<pw5150::DeviceListEntry> ScannerList::ExportList() const {
  std::vector<pw5150::DeviceListEntry> entries(nodes_.size());
  for (std::size_t i = 0; i < nodes_.size(); ++i) {
    // Each entry takes the record's leading bytes, with the address still zero, and then gets its
    // address written from its kind, ids, texts and serial.
    entries[i] = EntryFromRecord(nodes_[i]->record);
    FormatDeviceAddress(entries[i]);
  }
  return entries;
}

}  // namespace pw::engine
