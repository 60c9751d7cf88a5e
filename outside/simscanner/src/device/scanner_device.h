// The simulated PW5150: a state machine that takes 10-byte command blocks, runs their
// data phases and ends each with one status byte, independent of how bytes reach it.
//
// Every command goes Idle → (data in | data out) → status → Idle. A read command
// always delivers exactly the length its block names (zeros after the valid bytes
// when it fails or a page ends) before its status byte, and a write command always
// takes the length its block names, because the host reads and writes whole phases.
// Status 2 (CHECK CONDITION) leaves sense data for the next REQUEST SENSE; any other
// command discards it. A 10-byte bulk write outside a data-out phase always starts a
// new command, abandoning one in progress. A bulk read with nothing to send answers
// at once with a time-out instead of holding the host.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "device/buttons.h"
#include "device/calibration.h"
#include "device/command_faults.h"
#include "device/data_stores.h"
#include "device/jpeg_page.h"
#include "device/lamp_power.h"
#include "device/nvram.h"
#include "device/page_stream.h"
#include "device/paper_path.h"
#include "device/scan_window.h"
#include "device/sense.h"
#include "device/transfer_hold.h"
#include "simscanner/device_options.h"
#include "simscanner/device_status.h"

namespace pw::simscanner {

struct ControlRequest {
  std::uint8_t request_type = 0;  // bit 7: device to host
  std::uint8_t request = 0;
  std::uint16_t value = 0;
  std::uint16_t index = 0;
  std::uint16_t length = 0;
};

class ScannerDevice {
 public:
  explicit ScannerDevice(const DeviceOptions& options);
  ScannerDevice(const ScannerDevice&) = delete;
  ScannerDevice& operator=(const ScannerDevice&) = delete;

  // What the cable carries back: a Windows error code for the transfer, the bytes the
  // device took (bulk write) or sent (control in), and a delay that a slow transfer
  // asks the transport to wait before answering, or a held one to wait on hold().
  struct Reply {
    std::uint32_t status = 0;
    std::uint32_t taken = 0;
    std::vector<std::uint8_t> data;
    std::uint32_t delay_ms = 0;
    bool held = false;
  };
  Reply BulkWrite(const std::uint8_t* data, std::size_t size);
  // The bytes go to `data` (resized; its capacity is reused between calls).
  Reply BulkRead(std::uint32_t wanted, std::vector<std::uint8_t>& data);
  Reply Control(const ControlRequest& request, const std::uint8_t* data, std::size_t size);

  const DeviceOptions& options() const { return options_; }
  Buttons& buttons() { return buttons_; }
  TransferHold& hold() { return hold_; }

  // The control side: paper, faults, timers.
  std::vector<std::uint32_t> LoadSheets(const std::vector<SheetSpec>& sheets);
  void ClearFeeder();
  std::uint32_t SetFlatbed(const SheetSpec& sheet);
  void ClearFlatbed();
  void SetCoverOpen(bool open);
  void ClearJam();
  void InjectFault(const CommandFault& fault);
  void ForceLampWarmup(std::uint32_t reads);
  // True when the idle time reached the power-off time: the device switched itself off.
  bool AdvanceIdle(std::uint32_t minutes);
  // What a replug does: every volatile state back to power-on; NVRAM and paper stay.
  void PowerCycle();
  // Run when a sheet's unplug point pulls the cable (SheetSpec::unplug_at),
  // inside the transfer that reached it (the device's lock held): whoever
  // serves the device empties its port there, before the host hears of it.
  // The device itself fails every transfer from then on, until a replug.
  void OnCableOut(std::function<void()> pulled);
  DeviceStatus Status() const;

 private:
  enum class Phase : std::uint8_t { Idle, DataIn, DataOut, StatusPhase };
  struct Outcome {
    std::optional<Condition> failure;
    std::uint32_t information = 0;
  };

  void StartCommand(const std::uint8_t* cdb);
  void EndCommand(const Outcome& outcome);
  void FinishDataOut();
  Outcome Dispatch(const std::uint8_t* cdb, std::uint8_t* data, std::uint32_t length);

  // Commands without READ/SEND data types.
  Outcome Inquiry(const std::uint8_t* cdb, std::uint8_t* out, std::uint32_t length);
  Outcome RequestSense(std::uint8_t* out, std::uint32_t length);
  Outcome MediaCheck(std::uint8_t* out, std::uint32_t length);
  Outcome TestUnitReady();
  Outcome SetWindow(const std::uint8_t* data, std::uint32_t length);
  Outcome Scan();
  Outcome ReleaseUnit();
  // READ(10) and SEND(10) by data type.
  Outcome Read(std::uint8_t type, std::uint16_t qualifier, std::uint8_t* out, std::uint32_t length);
  Outcome Send(std::uint8_t type, std::uint16_t qualifier, const std::uint8_t* data, std::uint32_t length);
  Outcome ReadImage(std::uint8_t* out, std::uint32_t length);
  Outcome ReadBackground(std::uint8_t* out, std::uint32_t length);
  // The quantisation tables a JPEG page is compressed with.
  static constexpr std::uint8_t kJpegTablesType = 0x8B;
  JpegTables JpegTablesInForce() const;

  const DeviceOptions options_;
  mutable std::mutex mutex_;
  Buttons buttons_;  // has its own lock: presses arrive while commands run
  TransferHold hold_;  // has its own lock: released while a transfer waits on it

  Phase phase_ = Phase::Idle;
  std::array<std::uint8_t, 10> cdb_{};
  std::vector<std::uint8_t> data_;  // the data phase; kept between commands, never shrunk
  std::size_t data_length_ = 0;     // bytes of it the current command moves
  std::size_t data_done_ = 0;       // bytes of it moved so far
  std::size_t data_in_limit_ = 0;   // bytes the data-in phase delivers (short transfers)
  std::uint8_t status_byte_ = 0;
  std::uint32_t delay_ms_ = 0;
  std::optional<Condition> forced_failure_;
  std::array<std::uint8_t, kSenseSize> sense_{};
  bool sense_pending_ = false;

  std::array<std::uint8_t, 160> inquiry_;
  Nvram nvram_;
  PaperPath paper_;
  LampPower lamp_;
  Calibration calibration_;
  DataStores stores_;
  CommandFaults faults_;
  std::optional<ScanWindow> window_;
  std::optional<PageStream> stream_;
  bool reserved_ = false;
  bool last_sheet_skewed_ = false;
  bool cable_out_ = false;
  std::function<void()> cable_pulled_;
  std::uint32_t commands_ = 0;
};

}  // namespace pw::simscanner
