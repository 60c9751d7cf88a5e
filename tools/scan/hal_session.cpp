// A duplex feeder batch through the HAL interface of the in-process HAL.
#include "hal_session.h"

#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "hal/control_codes.h"
#include "hal/documents.h"
#include "hal/meta_buffer_record.h"
#include "hal/results.h"
#include "hal_busy_retry.h"
#include "hal_read_ahead.h"
#include "hal_read_failure.h"
#include "image_metadata.h"
#include "installed_scanner.h"
#include "lamp_wait.h"
#include "lld_feeder_settings.h"
#include "page_position.h"
#include "page_receiver.h"
#include "platform/com/activation.h"
#include "platform/com/bstr_holder.h"
#include "platform/com/com_ptr.h"
#include "platform/com/variant.h"
#include "platform/text.h"
#include "vbuffer/vbuffer_interfaces.h"

namespace pw::scan {
namespace {

// Each of the two sets: 16 MiB a read, 32 MiB in all; fewer, larger reads cost
// the service and the bus less processor time per page.
constexpr std::int64_t kBlockSize = 1 << 20;
constexpr std::int32_t kBlockCount = 16;
constexpr com::DWORD kLockTimeout = 10000;

std::string Hex(com::HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
  return text;
}

class Session {
 public:
  explicit Session(hal::IKELHAL& hal) : hal_(hal) {}

  com::HRESULT Control(std::uint32_t code, const std::u16string& text = {}) {
    com::VARIANT in;
    com::VARIANT out;
    com::VariantInit(&in);
    com::VariantInit(&out);
    out_.Clear();
    const com::Bstr text_in{std::u16string_view(text)};
    return RetryWhileBusy([&] {
      com::VariantClear(&in);
      com::VariantClear(&out);
      out_.Clear();
      const com::HRESULT hr =
          hal_.Control(static_cast<com::LONG>(code), text.empty() ? nullptr : text_in.Get(), out_.Put(), &in, &out);
      com::VariantClear(&in);
      com::VariantClear(&out);
      return hr;
    });
  }
  const com::Bstr& Out() const { return out_; }

 private:
  hal::IKELHAL& hal_;
  com::Bstr out_;
};

// The client's raster blocks and metadata buffer, named for the service.
struct Buffers {
  com::ComPtr<vbuffer::IRasterBlocks> blocks;
  com::Bstr raster_name;
  com::ComPtr<vbuffer::IVBuffer> meta;
  com::Bstr meta_name;
};

std::optional<Buffers> MakeBuffers(std::string& why) {
  Buffers buffers;
  com::ComPtr<com::IUnknown> unknown;
  com::ComPtr<vbuffer::IVBuffer> raster;
  com::HRESULT hr = buffers.blocks.CreateInstance(vbuffer::kClsidRasterBlocks, nullptr, com::CLSCTX_ALL);
  if (com::SUCCEEDED(hr)) hr = buffers.blocks->Allocate(kBlockSize, kBlockCount);
  if (com::SUCCEEDED(hr)) hr = buffers.blocks->GetBuffer(unknown.Put());
  if (com::SUCCEEDED(hr)) hr = raster.QueryFrom(unknown.Get());
  if (com::SUCCEEDED(hr)) hr = raster->GetName(buffers.raster_name.Put());
  if (com::SUCCEEDED(hr)) hr = buffers.meta.CreateInstance(vbuffer::kClsidVBuffer, nullptr, com::CLSCTX_ALL);
  if (com::SUCCEEDED(hr)) hr = buffers.meta->CreateBuffer(com::Bstr(u"Meta").Get());
  if (com::SUCCEEDED(hr)) hr = buffers.meta->GetName(buffers.meta_name.Put());
  if (com::FAILED(hr)) {
    why = "cannot make the raster and metadata buffers (" + Hex(hr) + ")";
    return std::nullopt;
  }
  return buffers;
}

// The last Result of the call's Operation record, as UTF-8 text.
std::string LastResult(vbuffer::IVBuffer& meta) {
  std::uint64_t size = 0;
  void* view = nullptr;
  if (com::FAILED(meta.GetSize(&size)) || com::FAILED(meta.MapView(0, size, &view)) || view == nullptr) return {};
  const hal::MetaBufferContents contents = hal::ReadMetaBufferRecord(static_cast<const std::uint8_t*>(view), size);
  meta.UnmapView(view);
  if (!contents.text) return {};
  const std::string text = platform::Utf16ToUtf8(*contents.text).value_or("");
  const std::size_t at = text.rfind("<Result>");
  return at == std::string::npos ? std::string() : text.substr(at);
}

// Hands this call's blocks on to the page; the boundary of the last block it
// filled, or the reason the page did not take them.
std::int32_t TakeBlocks(vbuffer::IRasterBlocks& blocks, const std::string& meta, PageReceiver& receiver,
                        std::string& why) {
  std::int32_t boundary = 0;
  for (com::HRESULT hr = blocks.FirstBlock(); hr == com::S_OK; hr = blocks.NextBlock()) {
    std::uint64_t filled = 0;
    com::LONG block_boundary = 0;
    if (com::FAILED(blocks.GetFilledSize(&filled)) || com::FAILED(blocks.GetBoundary(&block_boundary)) ||
        block_boundary == 0) {
      break;
    }
    void* view = nullptr;
    if (filled != 0 && com::SUCCEEDED(blocks.MapBlock(0, filled, &view)) && view != nullptr) {
      why = receiver.Take(meta, static_cast<const std::uint8_t*>(view), filled);
      blocks.UnmapBlock(view);
      if (!why.empty()) return boundary;
    }
    boundary = block_boundary;
    if (block_boundary != hal::SESSION_BOUNDARY_DATA) break;
  }
  return boundary;
}

// The service fills blocks from the first one on; what the call did not reach
// must not be read as this call's.
void ClearBlocks(vbuffer::IRasterBlocks& blocks) {
  for (com::HRESULT hr = blocks.FirstBlock(); hr == com::S_OK; hr = blocks.NextBlock()) {
    blocks.SetFilledSize(0);
    blocks.SetBoundary(0);
  }
}

std::string InUseOr(com::HRESULT hr, const std::string& step) {
  if (hr == hal::KELHAL_ERROR_BUSY) return "the scanner is in use by another program: wait for it to finish and scan again";
  if (hr == kServerCallRetryLater) {
    return step + " failed: the scanner service stayed busy with other programs' calls (" + Hex(hr) + "); try again later";
  }
  if (hr == com::RPC_E_DISCONNECTED) {
    return step + " failed: the scanner service cannot be reached on the bus (" + Hex(hr) +
           "): check that it runs and that the bus lets your account call it";
  }
  if (hr == com::REGDB_E_CLASSNOTREG) {
    return step + " failed: the scanner's HAL service copy is not registered (" + Hex(hr) + ")";
  }
  return step + " failed (" + Hex(hr) + ")";
}

// The record of an earlier call must not be read as this call's: a call that
// writes none (the service or the bus gone) leaves the buffer without one.
void ClearRecord(vbuffer::IVBuffer& meta) {
  std::uint64_t size = 0;
  void* view = nullptr;
  if (com::FAILED(meta.GetSize(&size)) || size < sizeof(hal::MetaBufferRecord) ||
      com::FAILED(meta.MapView(0, sizeof(hal::MetaBufferRecord), &view)) || view == nullptr) {
    return;
  }
  std::memset(view, 0, sizeof(hal::MetaBufferRecord));
  meta.UnmapView(view);
}

// The boundary of the last block the read filled, without taking its bytes.
std::int32_t LastBoundary(vbuffer::IRasterBlocks& blocks) {
  std::int32_t boundary = 0;
  for (com::HRESULT hr = blocks.FirstBlock(); hr == com::S_OK; hr = blocks.NextBlock()) {
    com::LONG block_boundary = 0;
    if (com::FAILED(blocks.GetBoundary(&block_boundary)) || block_boundary == 0) break;
    boundary = block_boundary;
    if (block_boundary != hal::SESSION_BOUNDARY_DATA) break;
  }
  return boundary;
}

// Reads into the two sets of buffers by turns: while the pages take what one
// read brought, the service fills the other set, so the client's encoding and
// the service's read overlap instead of waiting on each other. The reads are
// the same, in the same order, as one set would make them; only the next is
// asked for before this one is encoded (none after the job's last).
void ReadBatch(Session& session, hal::IKELHAL& hal, const std::array<Buffers, 2>& sets, StripSink& sink,
               const ReadProgress& progress, BatchResult& result) {
  PageReceiver receiver(sink);
  PagePosition position;
  ReadAhead reader;
  const auto start = [&](const Buffers& buffers) {
    ClearBlocks(*buffers.blocks);
    ClearRecord(*buffers.meta);
    reader.Start([&hal, &buffers] {
      return RetryWhileBusy(
          [&] { return hal.Read(buffers.raster_name.Get(), buffers.meta_name.Get(), hal::SESSION_BOUNDARY_IMAGE); });
    });
  };
  LampWait lamp;
  std::size_t current = 0;
  start(sets[current]);
  for (;;) {
    const Buffers& buffers = sets[current];
    const com::HRESULT hr = reader.Wait();
    const std::string meta = LastResult(*buffers.meta);
    if (com::FAILED(hr)) {
      const HalReadVerdict verdict = JudgeFailedRead(hr, meta, position, !receiver.open(), result);
      if (verdict == HalReadVerdict::WaitForLamp && lamp.ReadAgain()) {
        if (progress) progress(0);
        start(buffers);
        continue;
      }
      if (verdict == HalReadVerdict::WaitForLamp) result.failure = lamp.Failure(position.Name());
      receiver.Abandon();
      return;
    }
    lamp.Reset();
    if (LastBoundary(*buffers.blocks) != hal::SESSION_BOUNDARY_JOB) start(sets[1 - current]);
    std::string why;
    const std::int32_t boundary = TakeBlocks(*buffers.blocks, meta, receiver, why);
    if (progress) progress(receiver.bytes());
    if (why.empty() && boundary > hal::SESSION_BOUNDARY_DATA) {
      why = receiver.End(meta, position);
      if (why.empty()) ++result.pages;
    }
    if (!why.empty()) {
      receiver.Abandon();
      result.failure = why;
      // The read asked for ahead is answered before the job is cancelled.
      if (reader.InFlight()) reader.Wait();
      session.Control(hal::KELHAL_CC_CANCEL_OPERATION);
      return;
    }
    if (boundary == hal::SESSION_BOUNDARY_JOB) {
      result.ok = true;
      return;
    }
    current = 1 - current;
  }
}

}  // namespace

BatchResult ScanBatchThroughHal(hal::IKELHAL& hal, const com::CLSID& service, const ScanSettings& settings,
                                const PageSink& sink, const ReadProgress& progress) {
  WholePages pages(sink);
  return ScanBatchThroughHal(hal, service, settings, pages, progress);
}

BatchResult ScanBatchThroughHal(hal::IKELHAL& hal, const com::CLSID& service, const ScanSettings& settings,
                                StripSink& sink, const ReadProgress& progress) {
  BatchResult result;
  Session session(hal);
  if (const com::HRESULT opened = session.Control(hal::KELHAL_CC_OPEN_SCANNER, hal::HalClsidDocument(service));
      opened != com::S_OK) {
    // The copy cannot say why its driver found no scanner; the device-online event can.
    const std::string offline = opened == com::E_FAIL ? OfflineToServiceCopy(service) : std::string();
    result.failure = offline.empty() ? InUseOr(opened, "connecting to the HAL service") : offline;
    session.Control(hal::KELHAL_CC_CLOSE_SCANNER);
    return result;
  }
  com::LONG status = 0;
  if (const com::HRESULT locked =
          RetryWhileBusy([&] { return hal.LockScanner(static_cast<com::LONG>(::getpid()), &status, kLockTimeout); });
      locked != com::S_OK) {
    result.failure = InUseOr(locked, "locking the scanner");
    RetryWhileBusy([&] { return hal.UnlockScanner(&status); });
    session.Control(hal::KELHAL_CC_CLOSE_SCANNER);
    return result;
  }
  std::optional<std::u16string> current;
  if (session.Control(hal::KELHAL_CC_GET_SUPPORTED) == com::S_OK) {
    current = FeederOnlySettings(session.Out().View(), true, settings.mode == ColorMode::Color, settings.dpi);
  }
  std::string why;
  std::optional<Buffers> first;
  std::optional<Buffers> second;
  if (!current) {
    result.failure = "reading the supported settings failed";
  } else if (const com::HRESULT set = session.Control(hal::KELHAL_CC_SET_CURRENT, *current); set != com::S_OK) {
    result.failure = InUseOr(set, "sending the current settings");
  } else if (first = MakeBuffers(why), second = first ? MakeBuffers(why) : std::nullopt; !second) {
    result.failure = why;
  } else {
    ReadBatch(session, hal, {std::move(*first), std::move(*second)}, sink, progress, result);
  }
  RetryWhileBusy([&] { return hal.UnlockScanner(&status); });
  session.Control(hal::KELHAL_CC_CLOSE_SCANNER);
  return result;
}

}  // namespace pw::scan
