// The simulated scanner opened through the engine's life-cycle exports, and a recording transport beside it.
#include "support/opened_engine_fixture.h"

#include <cstring>

#include "pw5150/pw5150.h"
#include "pw5150/scan_job.h"
#include "status/status_pair.h"
#include "transport/data_types.h"

namespace pw::engine::testing {

namespace {

// The command block is copied whole, the sent bytes are copied only for a write, and for a read
// only the requested length is kept.
RecordingUsbIO::Exchange Recorded(const std::uint8_t* block, const std::uint8_t* buffer, std::uint32_t read_length,
                                  std::uint32_t write_length) {
  RecordingUsbIO::Exchange exchange{};
  std::memcpy(exchange.block.data(), block, kCommandBlockSize);
  if (write_length > 0) exchange.sent.assign(buffer, buffer + write_length);
  exchange.read_length = read_length;
  return exchange;
}

}  // namespace

bool RecordingUsbIO::DoIo(const std::uint8_t* block, std::uint8_t* buffer, std::uint32_t read_length,
                          std::uint32_t write_length) {
  // The exchange is recorded before any answer, so commands that answer_locally handles without
  // the device are listed too.
  const Exchange exchange = Recorded(block, buffer, read_length, write_length);
  exchanges.push_back(exchange);
  if (answer_locally && answer_locally(exchange.block)) return true;
  const bool ok = CUsbIO::DoIo(block, buffer, read_length, write_length);
  // after_read is called only for a successful read that asked for bytes; it receives the buffer
  // the device filled.
  if (ok && read_length > 0 && after_read) after_read(exchange.block, buffer, read_length);
  return ok;
}

// Endorser commands never reach the device. Each read gets a zeroed buffer with endorser_reply
// copied in, cut to the read length.
bool RecordingUsbIO::EndorserCommand(const std::uint8_t* block, std::uint8_t* buffer, std::uint32_t read_length,
                                     std::uint32_t write_length) {
  endorser.push_back(Recorded(block, buffer, read_length, write_length));
  if (read_length > 0) {
    std::memset(buffer, 0, read_length);
    std::memcpy(buffer, endorser_reply.data(), std::min<std::size_t>(endorser_reply.size(), read_length));
  }
  return true;
}

std::vector<RecordingUsbIO::Exchange> RecordingUsbIO::Of(std::uint8_t opcode, int data_type) const {
  std::vector<Exchange> found;
  for (const Exchange& e : exchanges) {
    // A negative data_type matches any value in block byte 2.
    if (e.block[0] == opcode && (data_type < 0 || e.block[2] == data_type)) found.push_back(e);
  }
  return found;
}

void OpenedEngineTest::SetUp() {
  SimEngineTest::SetUp();
  OpenScanner();
}

void OpenedEngineTest::TearDown() {
  // The recorder is released before the base TearDown.
  recorder_.reset();
  SimEngineTest::TearDown();
}

// The recorder is made on first use and opens the last listed device whose serial matches kSerial.
// Its exchanges are cleared, so the opening traffic is not counted.
RecordingUsbIO& OpenedEngineTest::recorder() {
  if (!recorder_) {
    recorder_ = std::make_unique<RecordingUsbIO>();
    DeviceRecord found{};
    for (const DeviceRecord& record : CUsbIO::GetDeviceList()) {
      if (record.SerialText() == kSerial) found = record;
    }
    EXPECT_TRUE(recorder_->InitializeDevice(found)) << recorder_->error();
    recorder_->exchanges.clear();
  }
  return *recorder_;
}

std::vector<std::uint8_t> OpenedEngineTest::WireNvm() {
  std::vector<std::uint8_t> nvm(128);
  RecordingUsbIO& io = recorder();
  EXPECT_TRUE(io.Read(nvm.data(), 128, data_type::kNvmData, data_type::kDefaultQualifier, 0)) << io.error();
  // The NVM read's own exchange is removed, so the list shows only what the test does.
  io.exchanges.pop_back();
  return nvm;
}

// Up to 20 attempts are made while the error is kErrorWarmingUp. The function returns 0 at once on
// any other error, and also after the last attempt.
int OpenedEngineTest::SetScanParameterWhenWarm(const pw5150::ScanParameter& p) {
  for (int attempt = 0; attempt < 20; ++attempt) {
    if (SetScanParameter(&p) == 1) return 1;
    if (LastError() != kErrorWarmingUp) return 0;
    std::int32_t code = 0;
    GetLastStatusCode(0, &code);
  }
  return 0;
}

pw5150::ScanParameter GrayWindow(std::uint16_t pixels, std::uint16_t lines, std::uint8_t method) {
  pw5150::ScanParameter p{};
  p.Width = pixels;  // 1/300 inch: at 300 dpi the device scans it as it is
  p.Length = lines;
  p.PixelNum = pixels;
  p.LineNum = lines;
  p.ScanMode = 2;
  p.ScanMethod = method;
  p.BitPerPixel = 8;
  p.XRes = p.YRes = 300;
  p.RExposure = p.GExposure = p.BExposure = 100;
  return p;
}

}  // namespace pw::engine::testing
