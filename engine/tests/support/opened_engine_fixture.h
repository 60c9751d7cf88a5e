// The third rung of the engine tests' fixtures: the engine opened on a simulated scanner, and a recording transport beside it for the exact command blocks.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include "model/scanner_family.h"
#include "pw5150/scan_parameter.h"
#include "simscanner/sim_server.h"
#include "support/sim_engine_fixture.h"
#include "transport/command_block.h"
#include "transport/usb_io.h"

namespace pw::engine::testing {

// The real USB transport on the simulated scanner, keeping a copy of every
// exchange. The endorser channel, which this transport lacks, is answered here.
class RecordingUsbIO : public CUsbIO {
 public:
  struct Exchange {
    CommandBlock block;
    std::vector<std::uint8_t> sent;  // the data phase of a write
    std::uint32_t read_length;
  };

  bool DoIo(const std::uint8_t* block, std::uint8_t* buffer, std::uint32_t read_length,
            std::uint32_t write_length) override;
  bool EndorserCommand(const std::uint8_t* block, std::uint8_t* buffer, std::uint32_t read_length,
                       std::uint32_t write_length) override;

  // The exchanges of one opcode (and data type, for READ(10)/SEND(10)).
  std::vector<Exchange> Of(std::uint8_t opcode, int data_type = -1) const;

  std::vector<Exchange> exchanges;
  std::vector<Exchange> endorser;
  std::vector<std::uint8_t> endorser_reply;  // what an endorser read answers
  // Changes what a read brought before the caller sees it.
  std::function<void(const CommandBlock&, std::uint8_t*, std::uint32_t)> after_read;
  // Answers a command here, as a unit the simulator does not model would
  // (true: recorded and taken as successful, never sent).
  std::function<bool(const CommandBlock&)> answer_locally;
};

// An 8-bit grey window at 300 dpi of `pixels` x `lines` from `method` (0 flatbed, 1 feeder, 4 duplex).
pw5150::ScanParameter GrayWindow(std::uint16_t pixels, std::uint16_t lines, std::uint8_t method);

// A model with the capabilities a test names.
class TestModel : public CScannerFamily {
 public:
  explicit TestModel(std::initializer_list<std::uint32_t> capabilities) : CScannerFamily(capabilities) {}
};

// The third rung: the engine opened on the simulated scanner (InitializeDriver
// and InitializeScanner passed), with a recording transport beside it.
class OpenedEngineTest : public SimEngineTest {
 protected:
  static constexpr const char* kSerial = "NVM0001";

  OpenedEngineTest() : SimEngineTest(kSerial) {}

  void SetUp() override;
  void TearDown() override;

  std::uint32_t Commands() const { return server_->Status().commands; }
  // A second transport to the same scanner that records what it sends.
  RecordingUsbIO& recorder();
  // NVMData as the scanner holds it (wire order).
  std::vector<std::uint8_t> WireNvm();
  // SetScanParameter as a caller repeats it while the lamp warms up (each
  // 2009 answer is followed by a GetLastStatusCode poll); 0 on any other failure.
  int SetScanParameterWhenWarm(const pw5150::ScanParameter& p);

 private:
  std::unique_ptr<RecordingUsbIO> recorder_;
};

// The 16-bit qualifier of a READ(10)/SEND(10) block.
inline std::uint16_t QualifierOf(const CommandBlock& block) {
  return static_cast<std::uint16_t>(block[4] << 8 | block[5]);
}

}  // namespace pw::engine::testing
