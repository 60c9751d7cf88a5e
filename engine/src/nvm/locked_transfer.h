// One device transfer inside the device access lock, and the lock's holder for a few transfers.
//
// The NVM and tag exports take the lock per transfer, never across a
// read-modify-write, so that a button poll of another thread gets its turn in
// between. A failure leaves its reason in the transport's error number.
#pragma once

#include <cstdint>

namespace pw::engine {
class IoObject;
}  // namespace pw::engine

namespace pw::engine::nvm {

// IoLockStart on construction, IoLockEnd on destruction (also after a failed
// start: the transport then releases nothing).
class IoLockHold {
 public:
  explicit IoLockHold(IoObject& io);
  ~IoLockHold();
  IoLockHold(const IoLockHold&) = delete;
  IoLockHold& operator=(const IoLockHold&) = delete;
  bool ok() const { return ok_; }

 private:
  IoObject& io_;
  bool ok_;
};

// READ(10) / SEND(10) under the lock; false when the lock or the transfer failed.
bool LockedRead(IoObject& io, std::uint8_t* buffer, std::uint32_t length, std::uint8_t data_type,
                std::uint16_t qualifier);
bool LockedSend(IoObject& io, const std::uint8_t* buffer, std::uint32_t length, std::uint8_t data_type,
                std::uint16_t qualifier);

// The same, recording the transport's error in the status pair on failure.
bool LockedReadOrRecord(IoObject& io, std::uint8_t* buffer, std::uint32_t length, std::uint8_t data_type,
                        std::uint16_t qualifier);
bool LockedSendOrRecord(IoObject& io, const std::uint8_t* buffer, std::uint32_t length, std::uint8_t data_type,
                        std::uint16_t qualifier);

}  // namespace pw::engine::nvm
