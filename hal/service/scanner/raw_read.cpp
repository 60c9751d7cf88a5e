// Read: image data from the LLD into the client's raster blocks, metadata into their descriptors, and the metadata record.
#include <cstring>
#include <vector>

#include "copy_meta.h"
#include "hal/control_codes.h"
#include "hal/meta_buffer_record.h"
#include "hal/results.h"
#include "kel_hal_scanner_base.h"
#include "log_text.h"
#include "platform/com/activation.h"
#include "reading_flag.h"
#include "support/log/func_trace_holder.h"

namespace pw::hal {

namespace {

using vbuffer::IRasterBlockDescriptor;
using vbuffer::IRasterBlockHeader;
using vbuffer::IRasterBlocks;
using vbuffer::IVBuffer;

// A metadata name equal to this makes no record: the metadata buffer object is still created, but
// it is never opened or written.
constexpr std::u16string_view kNoMetaBuffer = u"None";
// Lines per side assumed when a back-side result gives no LinesPerSide; it is used only to size
// the room a pair of sides needs.
constexpr std::int32_t kDefaultLinesPerSide = 16;

// A buffer object of the caller's client, referring to the named buffer.
HRESULT OpenClientBuffer(com::ComPtr<IVBuffer>& buffer, std::uint64_t space) {
  // Only a failed creation is returned. A buffer without the space interface still comes back as
  // success, with no client space set on it.
  HRESULT hr = buffer.CreateInstance(vbuffer::kClsidVBuffer, nullptr, com::CLSCTX_ALL);
  if (com::FAILED(hr)) return hr;
  com::ComPtr<vbuffer::IVBufferSpace> spaced;
  if (com::SUCCEEDED(spaced.QueryFrom(buffer.Get()))) spaced->SetClientSpace(space);
  return com::S_OK;
}

}  // namespace

HRESULT CKELHALScannerBase::raw_Read(BSTR strMMRasterName, BSTR strMMMetaData, LONG lSessionBoundary) {
  HRESULT hr = com::E_FAIL;  // read by the trace's exit line, so it outlives the trace
  support::CFuncTraceHolder trace(*this, "raw_Read");
  if (trace) {
    trace->TraceMsg("strMMRasterName = %s, strMMMetaData = %s, lSessionBoundary = 0x%08X",
                    LogText(strMMRasterName).c_str(), LogText(strMMMetaData).c_str(),
                    static_cast<unsigned>(lSessionBoundary));
    trace->RegisterOutParams("hr = 0x%08X", &hr, support::kOutInt32, nullptr);
  }
  hr = ReadIntoBlocks(strMMRasterName, strMMMetaData, lSessionBoundary);
  return hr;
}

HRESULT CKELHALScannerBase::ReadIntoBlocks(BSTR strMMRasterName, BSTR strMMMetaData, LONG lSessionBoundary) {
  const bool logs_errors = (_getFeatureFlag() & support::kLogError) && GetLogObject();
  // The Operation document is rebuilt at the start of every call, even one refused below, so each
  // read's metadata starts from an empty /Operation node.
  meta_store_->Uninitialize();
  meta_store_->Initialize();
  meta_store_->CreateNode(u"Operation");
  meta_store_->SetContext(u"/Operation");
  if (!locked_) {
    if (logs_errors) LogFmtError("raw_Read HAL is not locked");
    return KELHAL_E_NOT_LOCKED;
  }
  // The level asked for is also the boundary the block loop reads up to, so only levels from
  // SESSION_BOUNDARY_DATA to SESSION_BOUNDARY_JOB are accepted.
  if (lSessionBoundary < SESSION_BOUNDARY_DATA || lSessionBoundary > SESSION_BOUNDARY_JOB) {
    if (logs_errors) LogFmtError("raw_Read Unknown session level 0x%08X", static_cast<unsigned>(lSessionBoundary));
    return KELHAL_E_BAD_SESSION_LEVEL;
  }
  if (read_ == nullptr) return com::E_FAIL;
  // Held only through this call unless the job goes on past it.
  const std::array<JobBuffers, 2> previous = std::move(job_buffers_);
  // The earlier buffers stay alive in previous until return. On success the newest pair goes first
  // and the earlier first pair second, so at most two reads' buffers are kept.
  job_buffers_ = {};
  // A null name is read as empty, which differs from "None", so a record is still attempted.
  const std::u16string_view meta_name(strMMMetaData == nullptr ? u"" : strMMMetaData, com::SysStringLen(strMMMetaData));
  const bool with_record = meta_name != kNoMetaBuffer;

  // Every name is looked up among this client's own buffers only.
  com::ComPtr<IVBuffer> raster;
  HRESULT hr = OpenClientBuffer(raster, client_space_);
  if (com::FAILED(hr)) {
    if (logs_errors) LogFmtError("raw_Read failed to create VBuffer");
    return hr;
  }
  hr = raster->OpenBuffer(strMMRasterName);
  if (com::FAILED(hr)) return hr;
  com::ComPtr<IVBuffer> meta;
  hr = OpenClientBuffer(meta, client_space_);
  if (com::FAILED(hr)) {
    if (logs_errors) LogFmtError("raw_Read failed to create Meta VBuffer");
    return hr;
  }
  if (with_record) {
    hr = meta->OpenBuffer(strMMMetaData);
    if (com::FAILED(hr)) return hr;
  }
  com::ComPtr<IRasterBlocks> blocks;
  hr = blocks.CreateInstance(vbuffer::kClsidRasterBlocks, nullptr, com::CLSCTX_ALL);
  if (com::FAILED(hr)) {
    if (logs_errors) LogFmtError("raw_Read failed to create RasterBlocks");
    return hr;
  }
  // The process-wide reading flag is set for this object before the blocks are attached, and
  // nothing in this function clears it, on success or failure.
  ReadingFlag::MarkReading(this);
  hr = blocks->AttachBuffer(raster.Get());
  if (com::FAILED(hr)) return hr;
  com::ComPtr<IRasterBlockDescriptor> scratch;
  hr = scratch.CreateInstance(vbuffer::kClsidRasterBlockDescriptor, nullptr, com::CLSCTX_ALL);
  if (com::FAILED(hr)) {
    if (logs_errors) LogFmtError("raw_Read failed to create RasterBlock Descriptor");
    return hr;
  }
  com::ComPtr<IRasterBlockDescriptor> block_descriptor;
  if (com::FAILED(block_descriptor.QueryFrom(blocks.Get()))) return com::E_FAIL;
  com::ComPtr<IRasterBlockHeader> header;
  LONG header_extra = 0;
  // The header interface is optional. When present, its value is the extra bytes each line carries
  // once a header is pending.
  if (com::SUCCEEDED(header.QueryFrom(blocks.Get()))) header->GetHeaderValue(&header_extra);

  // Any answer other than S_OK, S_FALSE included, ends the read here with both stores emptied, and
  // that answer is returned as it is.
  hr = blocks->FirstBlock();
  if (hr != com::S_OK) {
    meta_store_->Uninitialize();
    result_store_->Uninitialize();
    return hr;
  }

  HRESULT result = com::S_OK;
  bool duplex = false;
  // -1 is the boundary handed to the first LLD read; after that, each read overwrites it with the
  // boundary the LLD reports.
  std::int32_t boundary = -1;
  std::int32_t line_bytes = 0;
  bool header_pending = false;
  bool background_fetched = false;
  std::vector<std::uint8_t> background;
  LONG side = -1;

  // A failed LLD call's result document joins the Operation document and the block's descriptor.
  auto record_failure = [&](const com::Bstr& text) {
    result_store_->Uninitialize();
    // Failure text that is null or does not parse leaves only an emptied result store. Otherwise
    // the block's error code comes from /Result/ErrorCode, which defaults to 1.
    if (text.IsNull() || !result_store_->Initialize() || !result_store_->ParseXML(text.ToU16String().c_str()) ||
        !result_store_->SeekRootNode()) {
      return;
    }
    meta_store_->AppendNodeCopy(result_store_.get());
    meta_store_->SetContext(u"..");
    block_descriptor->put_ErrorCode(result_store_->GetInt(u"/Result/ErrorCode", 1));
    if (logs_errors) {
      LONG code = 0;
      block_descriptor->get_ErrorCode(&code);
      std::u16string description;
      result_store_->GetString(u"/Result/Description", description);
      LogFmtError("raw_Read failed to read from the LLD: Error=0x%08X Description=%s", static_cast<unsigned>(code),
                   LogText(description).c_str());
    }
  };

  for (;;) {
    std::uint64_t block_size = 0;
    if (com::FAILED(blocks->GetBlockSize(&block_size))) return com::E_OUTOFMEMORY;
    // Each block starts empty and offers its whole size as room; remaining shrinks as reads fill
    // it.
    std::uint32_t remaining = static_cast<std::uint32_t>(block_size);
    blocks->SetFilledSize(0);
    bool first_in_block = true;
    for (;;) {
      void* view = nullptr;
      if (com::FAILED(blocks->GetBlockSize(&block_size)) ||
          com::FAILED(blocks->MapBlock(block_size - remaining, remaining, &view))) {
        return com::E_OUTOFMEMORY;
      }
      if (view == nullptr) {
        result = com::E_OUTOFMEMORY;
        if (logs_errors) LogFmtError("raw_Read failed to map the current RasterBlock");
        break;
      }
      std::size_t size = remaining;
      com::Bstr text;
      std::uint32_t reported = static_cast<std::uint32_t>(boundary);
      // The LLD writes straight into the mapped view. size goes in as the room and comes back as
      // the bytes written, and reported goes in as the last boundary.
      const bool read_ok = read_(device_, static_cast<std::uint8_t*>(view), &size, text.Put(), &reported) != 0;
      boundary = static_cast<std::int32_t>(reported);
      if (!read_ok) {
        result = com::E_FAIL;
        record_failure(text);
        // Even on failure, the boundary the LLD reported is recorded on both the descriptor and
        // the blocks before the view is unmapped.
        block_descriptor->put_SessionBoundary(boundary);
        blocks->SetBoundary(boundary);
        blocks->UnmapBlock(view);
        break;
      }
      blocks->UnmapBlock(view);
      // More bytes than the room it was given is a broken read, never a count to trust.
      if (size > remaining) {
        result = com::E_FAIL;
        if (logs_errors) LogFmtError("raw_Read LLD reported %zu bytes for %u", size, remaining);
        blocks->SetBoundary(boundary);
        break;
      }
      std::uint64_t filled = 0;
      blocks->GetFilledSize(&filled);
      // The filled size grows with each read, so one block can gather several LLD reads.
      blocks->SetFilledSize(filled + size);
      result_store_->Uninitialize();
      if (text.IsNull() || !result_store_->Initialize() || !result_store_->ParseXML(text.ToU16String().c_str()) ||
          !result_store_->SeekRootNode()) {
        result = com::E_FAIL;
        if (logs_errors) LogFmtError("raw_Read failed to parse LLD meta data");
        break;
      }
      meta_store_->AppendNodeCopy(result_store_.get());
      meta_store_->SetContext(u"..");
      text.Clear();
      // first_in_block is true only for the first chunk of each block; every later chunk of the
      // same block passes false.
      if (!CopyMetaToRasterBlock(*this, *result_store_, scratch.Get(), first_in_block, duplex)) {
        result = com::E_FAIL;
        if (logs_errors) LogFmtError("raw_Read failed to copy the meta data to a RasterBlock Descriptor");
        break;
      }
      remaining -= static_cast<std::uint32_t>(size);
      first_in_block = false;

      scratch->get_Side(&side);
      LONG bytes_per_line = 0;
      scratch->get_BytesPerLine(&bytes_per_line);
      // A back side needs room for a whole pair of sides. With 2400 bytes per line and 16 lines
      // per side, fewer than 76800 bytes left closes the block.
      if (side == 2) {
        const std::int32_t lines_per_side = result_store_->GetInt(u"/Result/Address/LinesPerSide", kDefaultLinesPerSide);
        const std::uint32_t pair = static_cast<std::uint32_t>(bytes_per_line) *
                                   static_cast<std::uint32_t>(lines_per_side) * 2u;
        if (remaining < pair) remaining = 0;
      }
      if (bytes_per_line > 0) {
        line_bytes = bytes_per_line;
      } else {
        LONG width = 0;
        LONG bits = 0;
        scratch->get_Width(&width);
        scratch->get_BitsPerPixel(&bits);
        // Without a bytes-per-line value, the width and bit depth give it: 2550 pixels at 24 bits
        // make 7650 bytes.
        line_bytes = width * bits / 8;
      }
      if (header_pending) line_bytes += header_extra;
      // Room for less than one line closes the block; once a header is pending, the line includes
      // the header's extra bytes.
      if (remaining < static_cast<std::uint32_t>(line_bytes)) remaining = 0;

      scratch->put_SessionBoundary(boundary);
      const HRESULT copied = block_descriptor->CopyFrom(scratch.Get());
      // Only S_OK counts as a copied descriptor. Any other answer, even another success code, ends
      // the block and becomes the result.
      if (copied != com::S_OK) {
        result = copied;
        if (logs_errors) LogFmtError("raw_Read failed to copy the RasterBlock Descriptor");
        break;
      }
      blocks->SetBoundary(boundary);

      // Background data is fetched until a nonzero size has come back, and only after chunks whose
      // metadata leaves ImageFromTheStream at its default of 1.
      if (!background_fetched && result_store_->GetInt(u"/Result/Address/ImageFromTheStream", 1) == 1) {
        std::size_t data_size = 0;
        com::Bstr kept;
        com::Bstr outcome;
        // This first call passes no output buffer and only learns the size. A size of zero skips
        // the fetch, so it is tried again after the next chunk.
        CallLld(device_, LLD_CC_GET_BACKGROUND_DATA, nullptr, kept.Put(), nullptr, 0, nullptr, &data_size, outcome);
        if (data_size != 0) {
          background.assign(data_size, 0);
          kept.Clear();
          if (!CallLld(device_, LLD_CC_GET_BACKGROUND_DATA, nullptr, kept.Put(), nullptr, 0, background.data(),
                       &data_size, outcome)) {
            background.clear();
            result = com::E_FAIL;
            record_failure(outcome);
            break;
          }
          // The buffer is cut to what the second call says it wrote, but never grown past the size
          // the first call reported.
          background.resize(std::min(background.size(), data_size));
          background_fetched = true;
        }
      }
      // The same block keeps filling only while the LLD stays at a data boundary, room is left,
      // and the side is 2 or the scan is not duplex. Otherwise the block is done.
      if (!(boundary == SESSION_BOUNDARY_DATA && remaining > 0 && (side == 2 || !duplex))) break;
    }

    // In duplex, when a block other than side 2 ends below the level asked for, its line length is
    // written as the next block's header value, and later lines add the header's extra bytes.
    if (header != nullptr && side != 2 && duplex && result == com::S_OK && boundary < lSessionBoundary) {
      header->PutHeaderValue(line_bytes);
      header_pending = true;
    }
    // Blocks go on while every step succeeded and the LLD's boundary is still below the level
    // asked for. Any answer from NextBlock other than S_OK becomes the result.
    if (result == com::S_OK && boundary < lSessionBoundary) {
      hr = blocks->NextBlock();
      if (hr == com::S_OK) continue;
      result = hr;
    }
    break;
  }

  if (with_record) {
    std::u16string operation;
    if (meta_store_->GetDocumentXml(operation) && meta_store_->SeekRootNode()) {
      MetaBufferRecord record{};
      record.TextOffset = kMetaTextOffset;
      // The record is laid out as: the record itself at 0, then the document's UTF-16 text with
      // its terminator at kMetaTextOffset, then the background bytes. A 1000-unit document takes
      // 2002 bytes of text.
      record.TextSize = (operation.size() + 1) * sizeof(char16_t);
      record.DataOffset = kMetaTextOffset + record.TextSize;
      record.DataSize = background.size();
      record.SideLayout = kSideLayoutBoth;
      std::u16string scan_mode;
      std::u16string first_side;
      // Only a Simplex scan narrows the layout, to the front or, when Side says Back, to the back.
      // Any other mode keeps both.
      if (meta_store_->SetContext(u"/Operation/Result/Address") && meta_store_->GetString(u"ScanMode", scan_mode) &&
          scan_mode == u"Simplex") {
        record.SideLayout = kSideLayoutFront;
        if (meta_store_->GetString(u"Side", first_side) && first_side == u"Back") record.SideLayout = kSideLayoutBack;
      }
      void* view = nullptr;
      // The view has to span the record, the text and the background together, so its size is
      // where the background ends.
      const HRESULT mapped = meta->MapView(0, record.DataOffset + record.DataSize, &view);
      if (com::SUCCEEDED(mapped) && view != nullptr) {
        auto* bytes = static_cast<std::uint8_t*>(view);
        std::memcpy(bytes, &record, sizeof(record));
        std::memcpy(bytes + record.TextOffset, operation.c_str(), record.TextSize);
        if (!background.empty()) std::memcpy(bytes + record.DataOffset, background.data(), background.size());
        meta->UnmapView(view);
      } else if (com::SUCCEEDED(result)) {
        // A record that could not be written is never reported as read.
        result = com::FAILED(mapped) ? mapped : com::E_OUTOFMEMORY;
      }
    }
  }
  // S_FALSE from the block sequence counts as a successful read.
  if (result == com::S_FALSE) result = com::S_OK;
  // Buffers are kept only when the read succeeded short of the job boundary, so the next read of
  // the same job still finds them; a finished job keeps none.
  if (result == com::S_OK && boundary < SESSION_BOUNDARY_JOB) job_buffers_ = {JobBuffers{raster, meta}, previous[0]};
  // On this path both stores are emptied whether the read succeeded or not.
  meta_store_->Uninitialize();
  result_store_->Uninitialize();
  return result;
}

}  // namespace pw::hal
