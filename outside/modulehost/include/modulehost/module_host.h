// ModuleHost: drives a source module (IKELModule) as a processing chain's host does, one payload per sheet.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "hal/inproc/module_interfaces.h"
#include "platform/com/com_ptr.h"
#include "vbuffer/raster_layout.h"

namespace pw::modulehost {

class Consumer;

// One raster block of a produced sheet, as the block table records it.
struct ProducedBlock {
  std::uint64_t filled = 0;
  std::int32_t boundary = 0;
  vbuffer::DescriptorRecord descriptor{};
  std::vector<std::uint8_t> bytes;  // the filled part
};

struct ProducedSheet {
  com::HRESULT result = 0;
  // The blocks up to the last one the module filled.
  std::vector<ProducedBlock> blocks;
  // What the module handed to the payload besides the blocks.
  std::u16string metadata;
  bool metadata_set = false;
  std::vector<std::uint8_t> front_background;
  std::vector<std::uint8_t> back_background;
  std::int32_t payload_boundary = 0;  // the last SetBoundary on the payload itself, 0 without one
};

class ModuleHost {
 public:
  struct Options {
    std::int64_t block_size = 1 << 20;
    std::int32_t block_count = 8;
    // Whether the payload answers IRasterBlockHeader.
    bool with_header = true;
  };

  ModuleHost(com::ComPtr<hal::IKELModule> module, Options options);
  ~ModuleHost();
  ModuleHost(const ModuleHost&) = delete;
  ModuleHost& operator=(const ModuleHost&) = delete;

  // Configure with this host as the consumer and no precursor.
  com::HRESULT Configure(std::u16string_view settings);
  // A fresh payload, Produce, and what the payload holds afterwards.
  ProducedSheet Produce();
  // The abort switch the module reads through GetAbortFlag.
  void SetAbort(bool abort);

 private:
  com::ComPtr<hal::IKELModule> module_;
  Options options_;
  com::ComPtr<Consumer> consumer_;
};

}  // namespace pw::modulehost
