// CUsbIO: the transport over the still-image USB device file, and the USB enumeration.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "transport/interrupt_reader.h"
#include "transport/io_object.h"

namespace pw::engine {

// Data-phase reads on full- and low-speed connections go in pieces of at most this.
inline constexpr std::uint32_t kSlowSpeedReadChunk = 204800;

class CUsbIO : public IoObject {
 public:
  CUsbIO();
  ~CUsbIO() override;

  bool InitializeDevice(const DeviceRecord& record) override;
  bool TerminateDevice() override;
  bool CheckDevice() override;
  bool DoIo(const std::uint8_t* block, std::uint8_t* buffer, std::uint32_t read_length,
            std::uint32_t write_length) override;
  bool GetButtonStatus(std::uint8_t* report) override;

  // The attached scanners, one record each (the caller owns the vector).
  // `busy`, when given, receives the scanners that were not probed because
  // another process kept their access lock, each named from its device path.
  static std::vector<DeviceRecord> GetDeviceList(std::vector<DeviceRecord>* busy = nullptr);
  // The exchange on a device file the caller opened: no time-outs, no sense
  // handling (status 2 fails), no recovery.
  // `system_error`, when given, receives the device layer's error of a failed exchange.
  static bool DoSimpleIo(stillimage::DeviceFile& file, const std::uint8_t* block, std::uint8_t* buffer,
                         std::uint32_t read_length, std::uint32_t write_length,
                         std::uint32_t* system_error = nullptr);

  // 1, 12 or 480 Mbit/s from the hub probe; 0 when unknown.
  std::uint32_t connection_speed() const { return connection_speed_; }
  bool long_timeouts() const { return long_timeouts_; }
  const std::string& device_path() const { return device_path_; }
  // The pipe time-out of every exchange: 30000 ms with long time-outs, else 0
  // (the device layer's default). Tests shorten it to reach a time-out quickly.
  std::uint32_t pipe_timeout_ms() const { return pipe_timeout_ms_; }
  // How long DoIo keeps retrying a command of a running scan while another
  // program holds the interface: the command's own time-out.
  std::uint32_t BusyRetryLimitMs() const;
  void set_pipe_timeout_ms(std::uint32_t ms) { pipe_timeout_ms_ = ms; }

 private:
  bool InitializeOnce(DeviceRecord& record, bool& search_again);
  void ProbeConnectionSpeed();
  void WaitTestHandleFail(stillimage::DeviceFile& file);

  bool windows2000_ = true;
  bool long_timeouts_ = false;
  std::string device_path_;
  std::uint32_t connection_speed_ = 0;
  std::uint32_t pipe_timeout_ms_ = 0;
  InterruptReader interrupt_;
};

// Makes a CUsbIO and opens it with the record; null when that fails.
std::unique_ptr<IoObject> CreateUsbTransport(const DeviceRecord& record);

}  // namespace pw::engine
