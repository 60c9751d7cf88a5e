// IoObject: the endorser hooks, which no device of this transport has (their defaults).
#include <cstring>

#include "transport/io_object.h"

namespace pw::engine {

bool IoObject::ProcessEndoserData() { return true; }

// Zero-fills `length` bytes of the buffer and still reports success, so a caller reads an all-zero
// reply; a null buffer is skipped.
bool IoObject::EndorserInquiry(std::uint8_t* buffer, std::uint32_t length) {
  if (buffer) std::memset(buffer, 0, length);
  return true;
}

// Returns false, so callers that branch on an endorser take the no-endorser path.
bool IoObject::HasEndorser() { return false; }

bool IoObject::EndorserCommand(const std::uint8_t*, std::uint8_t* buffer, std::uint32_t read_length, std::uint32_t) {
  if (buffer) std::memset(buffer, 0, read_length);
  return true;
}

std::uint8_t IoObject::GetEndorserError() { return 0; }
bool IoObject::EndorserQueryA() { return false; }
int IoObject::EndorserQueryB() { return 0; }
bool IoObject::EndorserQueryC() { return false; }

// Clears exactly kEndorserStatusSize bytes of the record when one is given.
bool IoObject::ClearEndorserStatus(std::uint8_t* record) {
  if (record) std::memset(record, 0, kEndorserStatusSize);
  return true;
}

bool IoObject::IsEndorserActive() { return false; }
bool IoObject::EndorserNotify(std::uint32_t, std::uint32_t, std::uint32_t) { return true; }

// Only the read side is zeroed; write data and its length are ignored, so with read_length 0 the
// buffer is left untouched.
bool IoObject::EndorserTransfer(const std::uint8_t*, std::uint8_t* buffer, std::uint32_t read_length, std::uint32_t) {
  if (buffer) std::memset(buffer, 0, read_length);
  return true;
}

bool IoObject::EndorserSend(std::uint8_t data_type, std::uint16_t qualifier, std::uint32_t length,
                            std::uint8_t* buffer) {
  // The block goes out with read length 0 and write length `length`, so the default transfer above
  // leaves `buffer` as it was and returns true.
  const CommandBlock block = MakeSend10(data_type, qualifier, length);
  return EndorserTransfer(block.data(), buffer, 0, length);
}

// Sends with qualifier 0.
bool IoObject::EndorserSendData(std::uint8_t data_type, std::uint32_t length, std::uint8_t* buffer) {
  return EndorserSend(data_type, 0, length, buffer);
}

}  // namespace pw::engine
