// A duplex feeder batch through the low-level driver's Control and Read, as the HAL drives it.
#include "lld_session.h"

#include <optional>
#include <vector>

#include "image_metadata.h"
#include "lamp_wait.h"
#include "lld/control_codes.h"
#include "lld/lld_exports.h"
#include "lld_failure.h"
#include "lld_feeder_settings.h"
#include "page_position.h"
#include "page_receiver.h"
#include "platform/com/bstr_holder.h"
#include "platform/dylib/library.h"
#include "platform/text.h"
#include "scan_shared_objects.h"

namespace pw::scan {
namespace {

// Codes this loop acts on: a read failing with kLampWarming goes to LampWait, and kFeederEmpty
// before any page is reported as an empty feeder instead of a driver failure.
constexpr std::uint32_t kLampWarming = 0x800B;
constexpr std::uint32_t kFeederEmpty = 7;
// Each Read fills at most this many bytes of the one buffer reused for the whole batch.
constexpr std::size_t kBlock = 1 << 20;

// A text that does not convert becomes "?" so the metadata helpers always get a string.
std::string Utf8(std::u16string_view text) { return platform::Utf16ToUtf8(text).value_or("?"); }

std::string Element(std::u16string_view document, const std::string& element) {
  return MetadataElement(Utf8(document), element);
}

std::uint32_t Number(std::u16string_view document, const std::string& element) {
  return MetadataNumber(Utf8(document), element);
}

// One call's outcome: the code of its result document and the document itself.
struct Outcome {
  // ok is the driver's own return value; Control fills code and description from the result
  // document even when ok is true, Read only when it is false.
  bool ok = false;
  std::uint32_t code = 0;
  std::string description;
  std::u16string out;
};

class LldClient {
 public:
  // Loading and both exports are checked here, and a failure throws, so Control and Read call
  // through the pointers without checks.
  explicit LldClient(const std::filesystem::path& file) : library_(dylib::Library::Open(file)) {
    if (!library_) throw std::runtime_error("cannot load " + file.string() + ": " + library_.Error());
    control_ = library_.Function<lld::ControlFn>(lld::kControlExport);
    read_ = library_.Function<lld::ReadFn>(lld::kReadExport);
    if (control_ == nullptr || read_ == nullptr) throw std::runtime_error(file.string() + " lacks Control or Read");
  }

  Outcome Control(void* handle, std::uint32_t code, const std::u16string* in = nullptr, const void* pIn = nullptr,
                  std::size_t size_in = 0, void* pOut = nullptr, std::size_t* out_size = nullptr) {
    // Both returned strings are taken into Bstr holders, so they are released whether the call
    // succeeded or not.
    com::BSTR out = nullptr;
    com::BSTR result = nullptr;
    Outcome outcome;
    outcome.ok = control_(handle, code, in != nullptr ? in->c_str() : nullptr, &out, const_cast<void*>(pIn), size_in,
                          pOut, out_size, &result) != 0;
    const com::Bstr document = com::Bstr::TakeOwnership(result);
    outcome.code = Number(document.View(), "ErrorCode");
    outcome.description = Element(document.View(), "Description");
    if (out != nullptr) outcome.out = com::Bstr::TakeOwnership(out).ToU16String();
    return outcome;
  }

  // One block: ok with the bytes and metadata, or the failure's code.
  Outcome Read(void* handle, std::vector<std::uint8_t>& buffer, std::size_t* size, std::uint32_t* boundary) {
    com::BSTR meta = nullptr;
    *size = buffer.size();
    Outcome outcome;
    // size enters as the buffer's capacity and comes back as the bytes filled; boundary is the
    // marker the batch loop reads after each block.
    outcome.ok = read_(handle, buffer.data(), size, &meta, boundary) != 0;
    // The metadata is kept on success too: it describes the block's image and goes to the
    // receiver.
    outcome.out = com::Bstr::TakeOwnership(meta).ToU16String();
    if (!outcome.ok) {
      outcome.code = Number(outcome.out, "ErrorCode");
      outcome.description = Element(outcome.out, "Description");
    }
    return outcome;
  }

 private:
  dylib::Library library_;
  lld::ControlFn control_ = nullptr;
  lld::ReadFn read_ = nullptr;
};

}  // namespace

BatchResult ScanBatchThroughLld(const std::filesystem::path& lld_library, const std::string& device_path,
                                const ScanSettings& settings, StripSink& sink, const ReadProgress& progress) {
  BatchResult result;
  // The conversion is dereferenced unchecked, so device_path must be valid UTF-8.
  const std::u16string path = *platform::Utf8ToUtf16(device_path);
  // A lock the driver would refuse is named before the driver says only "out of memory".
  if (std::string refused = MissingSharedObjects(device_path); !refused.empty()) {
    result.failure = std::move(refused);
    return result;
  }
  // The HAL's device-online event, held while the scan runs.
  const OnlineEvent online = HoldOnlineEvent(device_path);
  if (!online.event) {
    result.failure = online.failure;
    return result;
  }

  LldClient lld(lld_library);
  void* handle = nullptr;
  // OPEN_DEVICE writes the handle through the output pointer; handle_size gives it the room for
  // one pointer.
  std::size_t handle_size = sizeof handle;
  const Outcome opened = lld.Control(nullptr, lld::LLD_CC_OPEN_DEVICE, &path, nullptr, 0, &handle, &handle_size);
  if (!opened.ok) {
    FailAt(result, "opening the scanner failed", opened.code, opened.description);
    return result;
  }
  // Every return after a successful open goes through done, so the device is closed once on each
  // path.
  const auto done = [&](BatchResult&& batch) {
    lld.Control(handle, lld::LLD_CC_CLOSE_DEVICE);
    return std::move(batch);
  };
  const std::uint32_t timeout = 10000;
  if (const Outcome locked = lld.Control(handle, lld::LLD_CC_LOCK_SCANNER, nullptr, &timeout, sizeof timeout);
      !locked.ok) {
    FailAt(result, "locking the scanner failed", locked.code, locked.description);
    return done(std::move(result));
  }
  const Outcome supported = lld.Control(handle, lld::LLD_CC_GET_SUPPORTED);
  // Duplex is always requested; ColorMode::Color picks the colour stream, any other mode the grey
  // one.
  const auto current = supported.ok ? FeederOnlySettings(supported.out, true, settings.mode == ColorMode::Color,
                                                         settings.dpi)
                                    : std::nullopt;
  // Reached both when GET_SUPPORTED fails and when its document cannot be turned into feeder
  // settings.
  if (!current) {
    FailAt(result, "reading the supported settings failed", supported.code, supported.description);
    return done(std::move(result));
  }
  // 0x800C: the driver adjusted a value and kept the settings.
  if (const Outcome set = lld.Control(handle, lld::LLD_CC_SET_CURRENT, &*current); !set.ok && set.code != 0x800C) {
    FailAt(result, "sending the current settings failed", set.code, set.description);
    return done(std::move(result));
  }

  // State for the whole batch: receiver holds the page being built, position names that page in
  // messages, and lamp times the warm-up retries.
  std::vector<std::uint8_t> buffer(kBlock);
  PageReceiver receiver(sink);
  PagePosition position;
  LampWait lamp;
  for (;;) {
    std::size_t size = 0;
    std::uint32_t boundary = 0;
    const Outcome read = lld.Read(handle, buffer, &size, &boundary);
    // A warming lamp is no failure while the bound lasts: ReadAgain has already paused when it
    // returns true, and progress(0) reports activity without bytes.
    if (!read.ok && read.code == kLampWarming) {
      if (lamp.ReadAgain()) {
        if (progress) progress(0);
        continue;
      }
      // Once the bound is spent, any partly received page is dropped and the message names the
      // page that was waited for.
      receiver.Abandon();
      result.failure = lamp.Failure(position.Name());
      break;
    }
    // Any other answer, success or failure, restarts the bound, so each warm-up in a batch gets
    // all of it.
    lamp.Reset();
    if (!read.ok) {
      // An empty feeder counts only before the first page and with no page open; the same code
      // after, say, two pages reads as a driver failure at that page.
      result.feeder_empty = read.code == kFeederEmpty && result.pages == 0 && !receiver.open();
      receiver.Abandon();
      if (result.feeder_empty) {
        result.failure = DescribeEmptyFeeder(read.code);
      } else {
        FailAt(result, position.Name(), read.code, read.description);
      }
      break;
    }
    const std::string meta = Utf8(read.out);
    std::string why = receiver.Take(meta, buffer.data(), size);
    if (progress) progress(receiver.bytes());
    // Any boundary other than 1 closes the page after its bytes are taken, and pages counts only
    // pages End accepted.
    if (why.empty() && boundary != 1) {
      why = receiver.End(meta, position);
      if (why.empty()) ++result.pages;
    }
    if (!why.empty()) {
      receiver.Abandon();
      result.failure = why;
      // A page the client cannot take or write cancels the driver's job before the scanner is
      // unlocked below.
      lld.Control(handle, lld::LLD_CC_CANCEL_OPERATION);
      break;
    }
    // Boundary 6 is the only success exit; its page was already closed above, since 6 is not 1.
    if (boundary == 6) {
      result.ok = true;
      break;
    }
  }
  // Reached after every break in the loop, success or failure, before the device is closed.
  lld.Control(handle, lld::LLD_CC_UNLOCK_SCANNER);
  return done(std::move(result));
}

}  // namespace pw::scan
