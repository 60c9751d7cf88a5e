// The simulated scanner of the transport tests and the window descriptors they scan with.
#include "sim_transport_fixture.h"

#include "platform/registry/key.h"
#include "platform/stillimage/class_key.h"
#include "platform/stillimage/device_path.h"
#include "platform/win_error.h"
#include "simscanner/device_options.h"

namespace pw::engine::testing {

namespace {

// Writes the low 16 bits big-endian: 71 becomes 0x00, 0x47.
void Put16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 8);
  p[1] = static_cast<std::uint8_t>(v);
}

// The high half goes first, so the four bytes are big-endian.
void Put32(std::uint8_t* p, std::uint32_t v) {
  Put16(p, v >> 16);
  Put16(p + 2, v);
}

}  // namespace

// On failure an empty record is returned after a non-fatal failure, so the caller goes on and its
// InitializeDevice call then fails.
DeviceRecord FindRecord(const std::string& serial) {
  for (const DeviceRecord& record : CUsbIO::GetDeviceList()) {
    if (record.SerialText() == serial) return record;
  }
  ADD_FAILURE() << "no enumerated device with serial " << serial;
  return DeviceRecord{};
}

// The buffer is an 8-byte header and a 71-byte window block; bytes 6 and 7 hold that block length,
// 79 − 8.
std::vector<std::uint8_t> WindowDescriptor(const WindowShape& shape) {
  std::vector<std::uint8_t> data(79, 0);
  Put16(&data[6], 71);
  std::uint8_t* d = data.data() + 8;
  Put16(d + 2, shape.dpi);
  Put16(d + 4, shape.dpi);
  // With 1000 pixels at 300 dpi the width is 1000 × 1200 / 300 = 4000; integer division drops any
  // remainder.
  Put32(d + 14, shape.pixels * 1200 / shape.dpi);  // width in 1/1200 inch
  Put32(d + 18, shape.lines * 1200 / shape.dpi);   // length in 1/1200 inch
  d[22] = d[23] = d[24] = 0x80;
  d[25] = 2;  // grey
  d[26] = 8;
  d[29] = 0x03;
  d[40] = 0xFF;
  d[41] = 0x1D;
  d[42] = 0x80 | 0x40;  // feeder
  d[43] = 0xFF;
  // Pixel and line counts are split, with the low 16 bits at 45 and 47 and bits 16 to 23 in bytes
  // 59 and 60.
  Put16(d + 45, shape.pixels & 0xFFFF);
  d[59] = static_cast<std::uint8_t>(shape.pixels >> 16);
  // Duplex doubles the count, so 300 lines per side are written as 600.
  const std::uint32_t lines = shape.duplex ? shape.lines * 2 : shape.lines;
  Put16(d + 47, lines & 0xFFFF);
  d[60] = static_cast<std::uint8_t>(lines >> 16);
  // Bit 4 marks duplex and bit 6 asks for the multifeed check.
  d[57] = static_cast<std::uint8_t>((shape.duplex ? 0x10 : 0) | (shape.multifeed_check ? 0x40 : 0));
  return data;
}

simscanner::CommandFault SenseFault(std::uint8_t opcode, std::uint8_t key, std::uint16_t asc) {
  simscanner::CommandFault fault;
  fault.kind = simscanner::CommandFault::Kind::Sense;
  fault.opcode = opcode;
  fault.sense_key = key;
  fault.asc = asc;
  return fault;
}

// The base SetUp installs the simulated scanner before FindRecord enumerates devices.
void SimTransportTest::SetUp() {
  SimScannerTest::SetUp();
  record_ = FindRecord(kSerial);
  io_ = std::make_unique<CUsbIO>();
  ASSERT_TRUE(io_->InitializeDevice(record_)) << "error " << io_->error();
}

void SimTransportTest::StartScan(const WindowShape& shape) {
  const std::vector<std::uint8_t> window = WindowDescriptor(shape);
  ASSERT_TRUE(io().SetWindow(window.data(), static_cast<std::uint32_t>(window.size()))) << io().error();
  const std::uint8_t on = 1;
  ASSERT_TRUE(io().Send(&on, 1, data_type::kLamp, 0)) << io().error();
  std::uint8_t lamp = 0;
  // The lamp is polled up to ten times until it reads 1; the unit is then reserved and the scan
  // started on the first side only.
  for (int i = 0; i < 10 && lamp != 1; ++i) {
    ASSERT_TRUE(io().Read(&lamp, 1, data_type::kLamp, 0)) << io().error();
  }
  ASSERT_EQ(lamp, 1);
  ASSERT_TRUE(io().ReserveUnit()) << io().error();
  ASSERT_TRUE(io().Scan(true, false)) << io().error();
}

}  // namespace pw::engine::testing
