// The intelligent-multifeed exports: reset, read or write the device's learned data, save its state.
//
// They answer 1 even when the device refuses: the caller reads the status pair.
#include <array>
#include <cstring>
#include <new>
#include <vector>

#include "debug_log/debug_log.h"
#include "device_session/export_frame.h"
#include "host/wire_words.h"
#include "platform/export.h"
#include "pw5150/multifeed.h"
#include "status/status_pair.h"
#include "transport/data_types.h"
#include "transport/io_object.h"

using namespace pw::engine;

namespace {

constexpr std::size_t kCommandBytes = 8;
// A first value of 4 or less announces no data.
constexpr std::uint32_t kEmptyDataSize = 4;

// The frame with a body whose failed command leaves the result at 1.
template <typename Body>
int RunReportingExport(ExportFrame& frame, Body&& body) {
  if (frame.Lock()) {
    try {
      if (!body(frame.io())) SetErrorStatus(frame.io().error());
    } catch (const std::bad_alloc&) {
      frame.Fail(kPairNoMemory);
    }
  }
  return frame.Finish();
}

bool ReadLearnedData(IoObject& io, std::uint32_t size, std::uint8_t* data) {
  if (size > 0) std::memset(data, 0, size);
  std::vector<std::uint8_t> copy(size);
  if (!io.Read(copy.data(), size, data_type::kIntelligentMultifeed, 0)) return false;
  if (size >= 4) {
    std::uint32_t announced = GetBe32(copy.data());
    if (announced <= kEmptyDataSize) announced = 0;
    LogMessage(1, "Read Size = %d", static_cast<int>(announced));
    std::memcpy(copy.data(), &announced, sizeof announced);
  }
  if (size > 0) std::memcpy(data, copy.data(), size);
  return true;
}

bool SendLearnedData(IoObject& io, std::uint32_t size, const std::uint8_t* data) {
  // The caller's buffer stays as given: the wire order is made in a copy.
  std::vector<std::uint8_t> copy(data, data + size);
  if (size >= 4) {
    std::uint32_t value = 0;
    std::memcpy(&value, data, sizeof value);
    PutBe32(copy.data(), value);
  }
  return io.Send(copy.data(), size, data_type::kIntelligentMultifeed, 0);
}

}  // namespace

PW_EXPORT int PW_STDCALL ResetIntelligentMultiFeedData() {
  ExportFrame frame("ResetIntelligentMultiFeedData");
  return RunReportingExport(frame, [](IoObject& io) {
    const std::array<std::uint8_t, kCommandBytes> zeros{};
    return io.Send(zeros.data(), zeros.size(), data_type::kResetIntelligentMultifeed, 0);
  });
}

PW_EXPORT int PW_STDCALL ManageIntelligentMultiFeedData(std::uint8_t mode, std::uint32_t size, void* data) {
  ExportFrame frame("ManageIntelligentMultiFeedData");
  LogMessage(1, "Mode = %d Size = %d", mode, static_cast<int>(size));
  auto* bytes = static_cast<std::uint8_t*>(data);
  if (!bytes && size > 0) {
    frame.Fail(kPairParameter);
    return frame.Finish();
  }
  return RunReportingExport(frame, [&](IoObject& io) {
    switch (mode) {
      case pw5150::kMultiFeedDataRead: return ReadLearnedData(io, size, bytes);
      case pw5150::kMultiFeedDataWrite: return SendLearnedData(io, size, bytes);
      default: return true;
    }
  });
}

PW_EXPORT int PW_STDCALL SaveIntelligentMultiFeedState() {
  ExportFrame frame("SaveIntelligentMultiFeedState");
  return RunReportingExport(frame, [](IoObject& io) {
    const std::array<std::uint8_t, kCommandBytes> zeros{};
    return io.Send(zeros.data(), zeros.size(), data_type::kSaveIntelligentMultifeed, 1);
  });
}
