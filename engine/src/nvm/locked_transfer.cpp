// Transfers under the device access lock.
#include "nvm/locked_transfer.h"

#include "status/status_pair.h"
#include "transport/io_object.h"

namespace pw::engine::nvm {

// ok_ keeps IoLockStart's result. The destructor calls IoLockEnd whatever that result was.
IoLockHold::IoLockHold(IoObject& io) : io_(io), ok_(io.IoLockStart()) {}

IoLockHold::~IoLockHold() { io_.IoLockEnd(); }

bool LockedRead(IoObject& io, std::uint8_t* buffer, std::uint32_t length, std::uint8_t data_type,
                std::uint16_t qualifier) {
  IoLockHold hold(io);
  // If the lock failed, the && skips the transfer. The lock is released when hold leaves scope
  // after the transfer.
  return hold.ok() && io.Read(buffer, length, data_type, qualifier, 0);
}

bool LockedSend(IoObject& io, const std::uint8_t* buffer, std::uint32_t length, std::uint8_t data_type,
                std::uint16_t qualifier) {
  IoLockHold hold(io);
  return hold.ok() && io.Send(buffer, length, data_type, qualifier);
}

bool LockedReadOrRecord(IoObject& io, std::uint8_t* buffer, std::uint32_t length, std::uint8_t data_type,
                        std::uint16_t qualifier) {
  if (LockedRead(io, buffer, length, data_type, qualifier)) return true;
  // The error is recorded after LockedRead has returned, so the lock is already released.
  SetErrorStatus(io.error());
  return false;
}

bool LockedSendOrRecord(IoObject& io, const std::uint8_t* buffer, std::uint32_t length, std::uint8_t data_type,
                        std::uint16_t qualifier) {
  if (LockedSend(io, buffer, length, data_type, qualifier)) return true;
  SetErrorStatus(io.error());
  return false;
}

}  // namespace pw::engine::nvm
