// IoObject: the engine's transport to one scanner (command set, sense decoding, device access lock).
//
// A command is one exchange: the 10-byte block, an optional data phase (read or
// write) and one status byte; status 2 (CHECK CONDITION) is followed by REQUEST
// SENSE and its decoding. Every command operation answers true on success and
// leaves the reason of a failure in error() (transport_errors.h).
//
// The device access lock is a named auto-reset event shared by every process and
// both widths ("Global\CVDrv2006ACCESS" + the letters and digits of the device
// file name). Who holds it:
// - A bracket IoLockStart ... IoLockEnd held by the thread that opened it. A
//   bracket the holding thread opens inside its own nests (the lock goes back
//   when the outermost one ends). Brackets from other threads of this process and
//   from other processes wait up to 10000 ms and then fail with 2000; a failed or
//   timed-out IoLockStart holds nothing, and the IoLockEnd that follows it
//   releases nothing.
// - The scan job: PrepareReadImage followed by IoLockStart on the same thread makes
//   the job the holder, from job start until IoLockEnd on that thread or
//   FinishReadImage on any thread (the job's end). Every exchange made while the
//   job holds the lock, from any thread (the job's I/O thread), is the job's own
//   and does not wait for the lock.
// - Every exchange (DoIo) made outside a bracket takes the lock for itself.
// Exchanges of one object are serialised within the process, so the command
// blocks of two threads never interleave.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "platform/sync/named_event.h"
#include "transport/command_block.h"
#include "transport/data_types.h"
#include "transport/device_record.h"
#include "transport/transport_errors.h"

namespace pw::engine {

inline constexpr std::size_t kSenseDataSize = 32;
inline constexpr std::size_t kButtonReportSize = 8;
inline constexpr std::size_t kEndorserStatusSize = 12;

class IoObject {
 public:
  IoObject();
  virtual ~IoObject();  // 0: IoLockEnd, TerminateDevice
  IoObject(const IoObject&) = delete;
  IoObject& operator=(const IoObject&) = delete;

  // Slots 1..41, in order.
  virtual bool InitializeDevice(const DeviceRecord& record);                  // 1
  virtual bool TerminateDevice();                                             // 2
  virtual bool CheckDevice();                                                 // 3
  virtual bool TestUnitReady(std::uint8_t control);                           // 4
  virtual bool TestUnitReady();                                               // 5
  // Length 1..255, unit 0..7 (else 2005 and nothing is sent). Probes 5 bytes,
  // then reads byte 4 + 5 (8-bit arithmetic) bytes, at most `length`.
  virtual bool Inquiry(std::uint8_t* buffer, std::uint32_t length, std::uint32_t unit);  // 6
  virtual bool Inquiry(std::uint8_t* buffer, std::uint32_t length);                      // 7
  virtual bool RequestSense();                                                            // 8
  virtual bool MediaCheck(std::uint8_t qualifier, std::uint8_t length, std::uint8_t* buffer);  // 9
  virtual bool ReleaseUnit(std::uint8_t value);                               // 10
  virtual bool ReserveUnit();                                                 // 11
  virtual bool Scan(bool first, bool second);                                 // 12
  virtual bool SetWindow(const std::uint8_t* descriptor, std::uint32_t length);  // 13
  // READ(10) with the default qualifier 0x0A0D.
  virtual bool Read(std::uint8_t* buffer, std::uint32_t length, std::uint8_t data_type,
                    std::uint8_t extra);                                      // 14
  virtual bool Read(std::uint8_t* buffer, std::uint32_t length, std::uint8_t data_type,
                    std::uint16_t qualifier, std::uint8_t extra);             // 15
  // Image read of one or both sides (either buffer may be null); end of page
  // sets error 2022 (2027 with a multifeed) with out_length = the bytes of the page end.
  virtual bool ReadImage(std::uint8_t* front, std::uint8_t* rear, std::uint32_t length,
                         std::uint8_t data_type, std::uint32_t* out_length);  // 16
  virtual bool Send(const std::uint8_t* buffer, std::uint32_t length, std::uint8_t data_type,
                    std::uint16_t qualifier);                                 // 17
  virtual bool ObjectPosition(std::uint8_t value);                            // 18
  virtual bool ProcessSense();                                                // 19
  virtual bool ProcessEndoserData();                                          // 20
  virtual bool EndorserInquiry(std::uint8_t* buffer, std::uint32_t length);   // 21
  virtual bool HasEndorser();                                                 // 22
  virtual bool EndorserCommand(const std::uint8_t* block, std::uint8_t* buffer, std::uint32_t read_length,
                               std::uint32_t write_length);                   // 23
  virtual std::uint8_t GetEndorserError();                                    // 24
  virtual bool EndorserQueryA();                                              // 25
  virtual int EndorserQueryB();                                               // 26
  virtual bool EndorserQueryC();                                              // 27
  virtual bool ClearEndorserStatus(std::uint8_t* record);                     // 28 (12 bytes)
  virtual bool IsEndorserActive();                                            // 29
  virtual bool EndorserNotify(std::uint32_t a, std::uint32_t b, std::uint32_t c);  // 30
  virtual bool EndorserTransfer(const std::uint8_t* block, std::uint8_t* buffer, std::uint32_t read_length,
                                std::uint32_t write_length);                  // 31
  virtual bool EndorserSend(std::uint8_t data_type, std::uint16_t qualifier, std::uint32_t length,
                            std::uint8_t* buffer);                            // 32
  virtual bool EndorserSendData(std::uint8_t data_type, std::uint32_t length, std::uint8_t* buffer);  // 33
  // The bus exchange: the block, read_length bytes into buffer or write_length
  // bytes from it (at most one of them non-zero), the status byte.
  virtual bool DoIo(const std::uint8_t* block, std::uint8_t* buffer, std::uint32_t read_length,
                    std::uint32_t write_length) = 0;                          // 34
  virtual void FilterBeforeIo(const std::uint8_t* block, std::uint8_t* buffer, std::uint32_t read_length,
                              std::uint32_t write_length);                    // 35
  virtual void FilterAfterIo(const std::uint8_t* block, std::uint8_t* buffer, std::uint32_t read_length,
                             std::uint32_t write_length, bool& result);       // 36
  // The 8-byte interrupt report of the buttons (all zero when none); no lock.
  virtual bool GetButtonStatus(std::uint8_t* report) = 0;                     // 37
  virtual bool PrepareReadImage();                                            // 38: marks the next IoLockStart of this thread as the job's
  virtual bool FinishReadImage();                                             // 39
  virtual bool IoLockStart();                                                 // 40
  virtual bool IoLockEnd();                                                   // 41

  // Fields.
  std::uint32_t error() const { return error_; }
  void set_error(std::uint32_t error) { error_ = error; }
  const DeviceRecord& device_record() const { return record_; }
  const std::uint8_t* sense_data() const { return sense_; }
  std::uint32_t sense_information() const { return sense_information_; }
  std::uint32_t sense_value1() const { return sense_value1_; }
  std::uint32_t sense_value2() const { return sense_value2_; }
  std::uint32_t sense_value3() const { return sense_value3_; }
  bool scan_running() const { return scan_running_; }
  bool multifeed_check_window() const { return multifeed_check_window_; }
  bool long_sense_window() const { return long_sense_window_; }
  bool first_read_pending() const { return first_read_pending_; }
  bool multifeed_deferred() const { return multifeed_deferred_; }
  const std::string& port_type() const { return port_type_; }
  const std::string& port_address() const { return port_address_; }
  // Whether this object (any of its holders) holds the access event now.
  bool lock_held() const;
  // Whether the current holder is the scan job.
  bool job_holds_lock() const;

  // "Global\CVDrv2006ACCESS" + the letters and digits of the device file name.
  static std::string GetLockName(std::string_view device_path);

 protected:
  // The exchange bracket of DoIo: takes the access lock for this exchange unless
  // the calling thread's bracket or the job holds it, then serialises the
  // exchange within the process. ok() false: error 2000 is set.
  class ExchangeGuard {
   public:
    explicit ExchangeGuard(IoObject& io);
    ~ExchangeGuard();
    ExchangeGuard(const ExchangeGuard&) = delete;
    ExchangeGuard& operator=(const ExchangeGuard&) = delete;
    bool ok() const { return ok_; }

   private:
    IoObject& io_;
    bool ok_ = false;
    bool own_hold_ = false;
    std::unique_lock<std::recursive_mutex> exchange_;
  };

  // Creates or opens the access event of `name` (lock-like, open to every
  // account); an invalid handle when neither works.
  static platform::sync::NamedEvent CreateAccessEvent(std::string_view name);
  bool HasAccessEvent() const;
  void CloseAccessEvent();

  void set_port_type(std::string text) { port_type_ = std::move(text); }
  void set_port_address(std::string text) { port_address_ = std::move(text); }
  DeviceRecord& mutable_record() { return record_; }

 private:
  enum class HolderKind { None, Thread, Job };
  struct Holder {
    HolderKind kind = HolderKind::None;
    std::thread::id thread;
    int depth = 0;  // brackets of the holding thread still open
  };

  bool IoObjectInitializeDevice(const DeviceRecord& record);
  bool RunCommand(const CommandBlock& block, std::uint8_t* buffer, std::uint32_t read_length,
                  std::uint32_t write_length);
  // Waits (in-process, then the named event) up to the lock time-out; true when taken.
  bool Acquire(HolderKind kind);
  void Release();
  // Whether the calling thread's bracket or the job holds the lock (under state_mutex_).
  bool CallerMayExchange() const;

  // Threads of one job share the object; each reads the error its own command left.
  std::atomic<std::uint32_t> error_{0};
  DeviceRecord record_{};
  std::uint8_t sense_[kSenseDataSize] = {};
  bool multifeed_check_window_ = false;
  bool multifeed_deferred_ = false;
  bool first_read_pending_ = false;
  std::uint32_t sense_information_ = 0;
  std::uint32_t sense_value1_ = 0;
  std::uint32_t sense_value2_ = 0;
  std::uint32_t sense_value3_ = 0;
  bool long_sense_window_ = false;
  bool scan_running_ = false;
  std::string port_type_ = "Unknown";
  std::string port_address_ = "Unknown";

  // The access lock.
  std::shared_ptr<platform::sync::NamedEvent> access_event_;
  mutable std::mutex state_mutex_;
  std::condition_variable state_changed_;
  Holder holder_;
  bool acquiring_ = false;  // one thread of this process waits on the named event at a time
  std::optional<std::thread::id> job_start_thread_;
  std::set<std::thread::id> refused_threads_;  // their IoLockStart failed; their IoLockEnd releases nothing
  std::recursive_mutex exchange_mutex_;        // serialises exchanges within the process
};

}  // namespace pw::engine
