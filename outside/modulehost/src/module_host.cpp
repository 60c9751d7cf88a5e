// ModuleHost: Configure and one Produce per sheet, with the produced blocks read back from the payload's buffer.
#include "modulehost/module_host.h"

#include <cstring>

#include "consumer.h"
#include "payload.h"
#include "platform/com/activation.h"
#include "platform/com/bstr_holder.h"

namespace pw::modulehost {

// One consumer serves Configure and every later Produce, so SetAbort reaches the module at any
// time.
ModuleHost::ModuleHost(com::ComPtr<hal::IKELModule> module, Options options)
    : module_(std::move(module)), options_(options), consumer_(com::MakeObject<Consumer>()) {}

ModuleHost::~ModuleHost() = default;

// The three nulls give the module no precursor. The settings become a BSTR held for the duration
// of the call.
com::HRESULT ModuleHost::Configure(std::u16string_view settings) {
  return module_->Configure(nullptr, nullptr, nullptr, static_cast<hal::IModuleConsumer*>(consumer_.Get()),
                            com::Bstr(settings).Get());
}

void ModuleHost::SetAbort(bool abort) { consumer_->SetAbort(abort); }

namespace {

// The blocks as the table in the buffer records them, up to the last filled one.
std::vector<ProducedBlock> ReadBlocks(vbuffer::IRasterBlocks* blocks) {
  // Maps the whole buffer and reads the header, then the block records that follow it, then each
  // block's data at data_offset + index * block_size. If any step fails, the result is empty.
  std::vector<ProducedBlock> produced;
  com::ComPtr<com::IUnknown> unknown;
  com::ComPtr<vbuffer::IVBuffer> buffer;
  std::uint64_t size = 0;
  void* view = nullptr;
  if (com::FAILED(blocks->GetBuffer(unknown.Put())) || com::FAILED(buffer.QueryFrom(unknown.Get())) ||
      com::FAILED(buffer->GetSize(&size)) || com::FAILED(buffer->MapView(0, size, &view)) || view == nullptr) {
    return produced;
  }
  const auto* bytes = static_cast<const std::uint8_t*>(view);
  vbuffer::RasterHeader header{};
  std::memcpy(&header, bytes, sizeof(header));
  for (std::uint32_t index = 0; index < header.block_count; ++index) {
    ProducedBlock block;
    vbuffer::BlockRecord record{};
    std::memcpy(&record, bytes + sizeof(header) + index * sizeof(record), sizeof(record));
    block.filled = record.filled;
    block.boundary = record.boundary;
    block.descriptor = record.descriptor;
    const std::uint64_t start = header.data_offset + index * header.block_size;
    // Bytes are copied only when the filled count fits both the block and the buffer; otherwise
    // the block is kept with no bytes.
    if (record.filled <= header.block_size && start + record.filled <= size) {
      block.bytes.assign(bytes + start, bytes + start + record.filled);
    }
    produced.push_back(std::move(block));
  }
  buffer->UnmapView(view);
  while (!produced.empty() && produced.back().filled == 0 && produced.back().boundary == 0) produced.pop_back();
  return produced;
}

}  // namespace

// Each sheet gets a fresh block set of block_size by block_count. The module's own answer stays in
// result, while blocks, metadata and backgrounds are read back even when that answer is a failure.
ProducedSheet ModuleHost::Produce() {
  ProducedSheet sheet;
  com::ComPtr<vbuffer::IRasterBlocks> blocks;
  // If creating or allocating the block set fails, the sheet holds only that result.
  sheet.result = blocks.CreateInstance(vbuffer::kClsidRasterBlocks, nullptr, com::CLSCTX_ALL);
  if (com::FAILED(sheet.result)) return sheet;
  sheet.result = blocks->Allocate(options_.block_size, options_.block_count);
  if (com::FAILED(sheet.result)) return sheet;
  auto payload = com::MakeObject<Payload>(blocks, options_.with_header);
  sheet.result = module_->Produce(static_cast<vbuffer::IRasterBlocks*>(payload.Get()));
  sheet.blocks = ReadBlocks(blocks.Get());
  com::ComPtr<vbuffer::IRasterBlockDescriptor> descriptor;
  com::Bstr metadata;
  if (com::SUCCEEDED(descriptor.QueryFrom(blocks.Get())) && com::SUCCEEDED(descriptor->get_MetaData(metadata.Put()))) {
    // A null BSTR leaves metadata_set false, which tells "never set" apart from an empty text.
    sheet.metadata_set = !metadata.IsNull();
    sheet.metadata = metadata.ToU16String();
  }
  sheet.front_background = payload->FrontBackground();
  sheet.back_background = payload->BackBackground();
  sheet.payload_boundary = payload->LastBoundary();
  return sheet;
}

}  // namespace pw::modulehost
