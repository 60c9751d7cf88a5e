// A test fixture that drives libPW5150LD.so against the simulated scanner through Control and Read alone.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lld/lld_exports.h"
#include "platform/dylib/library.h"
#include "platform/sync/named_event.h"
#include "simscanner/device_options.h"
#include "simscanner/sim_server.h"

namespace pw::lld::testing {

struct ControlAnswer {
  bool ok = false;
  std::uint32_t code = 0;  // the result document's ErrorCode
  std::optional<std::u16string> out;
};

struct ReadAnswer {
  bool ok = false;
  std::uint32_t code = 0;
  std::vector<std::uint8_t> bytes;
  std::u16string meta;  // metadata, or the result document on failure
  std::uint32_t boundary = 0;
};

class ScannerFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The HAL's part: the installed device and its online event. The lamp is
  // ready when switched on unless `warmup_reads` lamp reads say it warms.
  void StartScanner(const std::string& serial, std::uint32_t warmup_reads = 0);
  void SetOnline(bool online);

  ControlAnswer Control(void* handle, std::uint32_t code, const std::u16string* in = nullptr,
                        const void* pIn = nullptr, std::size_t sizeIn = 0, void* pOut = nullptr,
                        std::size_t* outSize = nullptr);
  ReadAnswer Read(void* handle, std::size_t capacity);
  // Read as a client reads: while the driver answers that the lamp is warming
  // up, read again (the simulator's lamp warms with each such read).
  ReadAnswer ReadPastWarmUp(void* handle, std::size_t capacity);

  // Open's handles are closed at the tear-down unless the test closed them.
  void* Open();
  std::uint32_t Lock(void* handle, std::uint32_t timeout = 1000);
  void Close(void* handle);
  // The current settings with only the feeder as document source, `duplex`
  // and the stream of `color` (else grey) at `dpi`.
  std::u16string FeederSettings(void* handle, bool duplex, bool color, int dpi);

  std::unique_ptr<simscanner::SimServer> server_;
  std::u16string path_;
  platform::sync::NamedEvent online_;
  dylib::Library library_;
  ControlFn control_ = nullptr;
  ReadFn read_ = nullptr;

 private:
  std::vector<void*> open_handles_;
};

// The number in <ErrorCode> of a result document, or the text of an element.
std::uint32_t ResultCode(std::u16string_view document);
std::string ElementText(std::u16string_view document, std::string_view element);

}  // namespace pw::lld::testing
