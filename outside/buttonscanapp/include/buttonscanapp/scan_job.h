// One button-scan job through a hardware module: selection of the scanner, then configure, images and finish.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "qppw5150/hardware_interface.h"

namespace pw::buttonscanapp {

struct Page {
  std::int32_t number = 0;  // as the source reports it: it counts images, not sheets
  std::int32_t sheet = 0;   // from 1: a front starts a sheet, its back follows on it
  std::int32_t side = 0;    // 0 front, 1 back
  std::int32_t x_dpi = 0;   // as configured; 0 when the source gave none
  std::int32_t y_dpi = 0;
  std::int32_t width = 0;   // pixels
  std::int32_t lines = 0;
  std::int32_t pixel_bits = 0;
  std::int32_t stride = 0;  // bytes per line in `bytes`
  std::vector<std::uint8_t> bytes;
};

using PageSink = std::function<void(Page&& page)>;

// What the application learnt of the module before scanning.
struct ModuleFacts {
  std::int32_t installed = 0;
  std::u16string friendly_names;  // the module's list, names joined by ':'
  std::u16string selected;        // the name the job scans with
};

class ScanJob {
 public:
  // Uses `guard_pages` for its low memory (tests).
  explicit ScanJob(qppw5150::IHardwareInterface& module, bool guard_pages = false);

  // IsInstalled, FriendlyName and the friendly-name commands: the first scanner
  // of the list is selected. False when no scanner of the module is attached.
  bool Select(ModuleFacts& facts);
  // The channel's customise-event, then INITIALIZE, CONFIG, each image
  // (START, SCAN until 0 bytes, FINISH) and UNINITIALIZE. The first failing
  // status, or 0 after a clean job.
  std::uint32_t Run(const std::string& channel, const PageSink& sink);

 private:
  std::uint32_t Command(qppw5150::_QPSCANCOMMAND cmd);
  std::uint32_t Images(const PageSink& sink);

  qppw5150::IHardwareInterface& module_;
  bool guard_pages_;
  qppw5150::_QPSCANINFO* info_ = nullptr;  // in low memory_
};

}  // namespace pw::buttonscanapp
