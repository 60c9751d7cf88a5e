// ScannerList: the attached supported scanners, each with its open transport and its model object.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "pw5150/device_list_entry.h"
#include "transport/device_record.h"

namespace pw::engine {

class CScanner;
class IoObject;

struct DevicePair {
  IoObject* transport = nullptr;
  CScanner* model = nullptr;
};

class ScannerList {
 public:
  ScannerList() = default;
  ~ScannerList();
  ScannerList(const ScannerList&) = delete;
  ScannerList& operator=(const ScannerList&) = delete;

  // Enumerates every transport afresh and opens each supported device found.
  // Every transport and model object of the list before is destroyed.
  void RefreshList();
  // Destroys every node, closing its device.
  void ClearList();
  // Appends a node; false (and both objects destroyed) when it cannot be made.
  bool AddDevice(std::unique_ptr<IoObject> transport, std::unique_ptr<CScanner> model,
                 const DeviceRecord& record);
  // The device an address names: the first one for an empty address, the first
  // matching one otherwise; both null when none.
  DevicePair FindDevice(std::string_view address) const;
  // Whether the address (empty: any device) names a device that the last
  // refresh found attached but could not open, because another process kept
  // its access lock.
  bool NamesBusyDevice(std::string_view address) const;
  // One entry per node in list order (the record's first 1024 bytes and its
  // address); throws std::bad_alloc.
  std::vector<pw5150::DeviceListEntry> ExportList() const;

  std::uint32_t count() const { return static_cast<std::uint32_t>(nodes_.size()); }
  const DeviceRecord& record(std::size_t index) const { return nodes_[index]->record; }
  DevicePair pair(std::size_t index) const;

 private:
  struct Node {
    std::unique_ptr<IoObject> transport;
    std::unique_ptr<CScanner> model;
    DeviceRecord record;
    ~Node();
  };
  std::vector<std::unique_ptr<Node>> nodes_;
  std::vector<DeviceRecord> busy_;
};

}  // namespace pw::engine
