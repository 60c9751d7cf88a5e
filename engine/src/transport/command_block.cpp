// Builders of the scanner's 10-byte command blocks.
#include "transport/command_block.h"

namespace pw::engine {

namespace {

// Every builder starts from a zero-filled block with only the opcode in byte 0.
CommandBlock WithOpcode(std::uint8_t code) {
  CommandBlock block{};
  block[0] = code;
  return block;
}

}  // namespace

// Writes the low 24 bits, most significant first; higher bits are dropped. For example, 0x012345
// becomes 01 23 45. The caller keeps offset + 2 inside the block.
void PutBigEndian24(CommandBlock& block, std::size_t offset, std::uint32_t value) {
  block[offset] = static_cast<std::uint8_t>(value >> 16);
  block[offset + 1] = static_cast<std::uint8_t>(value >> 8);
  block[offset + 2] = static_cast<std::uint8_t>(value);
}

CommandBlock MakeTestUnitReady(std::uint8_t control) {
  CommandBlock block = WithOpcode(opcode::kTestUnitReady);
  block[5] = control;
  return block;
}

CommandBlock MakeRequestSense(std::uint8_t allocation_length) {
  CommandBlock block = WithOpcode(opcode::kRequestSense);
  block[4] = allocation_length;
  return block;
}

CommandBlock MakeMediaCheck(std::uint8_t qualifier, std::uint8_t allocation_length) {
  CommandBlock block = WithOpcode(opcode::kMediaCheck);
  block[3] = qualifier;
  block[4] = allocation_length;
  return block;
}

CommandBlock MakeInquiry(std::uint8_t unit, std::uint8_t allocation_length) {
  CommandBlock block = WithOpcode(opcode::kInquiry);
  // The unit goes into the top three bits of byte 1: unit 1 gives 0x20. The cast drops any bits a
  // unit above 7 would push out.
  block[1] = static_cast<std::uint8_t>(unit << 5);
  block[4] = allocation_length;
  return block;
}

CommandBlock MakeReserveUnit() { return WithOpcode(opcode::kReserveUnit); }

CommandBlock MakeReleaseUnit(std::uint8_t value) {
  CommandBlock block = WithOpcode(opcode::kReleaseUnit);
  block[5] = value;
  return block;
}

CommandBlock MakeScan(bool first, bool second) {
  CommandBlock block = WithOpcode(opcode::kScan);
  // first gives 0x80 and second gives 0x40, so both give 0xC0 in byte 5.
  block[5] = static_cast<std::uint8_t>((first ? 0x80 : 0) + (second ? 0x40 : 0));
  return block;
}

// The descriptor length goes big-endian into bytes 6–8.
CommandBlock MakeSetWindow(std::uint32_t descriptor_length) {
  CommandBlock block = WithOpcode(opcode::kSetWindow);
  PutBigEndian24(block, 6, descriptor_length);
  return block;
}

// Byte 2 holds the data type and byte 3 the extra value. The qualifier goes big-endian into bytes
// 4–5, so 0x0102 becomes 01 02, and the transfer length into bytes 6–8.
CommandBlock MakeRead10(std::uint8_t data_type, std::uint8_t extra, std::uint16_t qualifier,
                        std::uint32_t transfer_length) {
  CommandBlock block = WithOpcode(opcode::kRead10);
  block[2] = data_type;
  block[3] = extra;
  block[4] = static_cast<std::uint8_t>(qualifier >> 8);
  block[5] = static_cast<std::uint8_t>(qualifier);
  PutBigEndian24(block, 6, transfer_length);
  return block;
}

// Same layout as MakeRead10, except byte 3 stays zero.
CommandBlock MakeSend10(std::uint8_t data_type, std::uint16_t qualifier, std::uint32_t transfer_length) {
  CommandBlock block = WithOpcode(opcode::kSend10);
  block[2] = data_type;
  block[4] = static_cast<std::uint8_t>(qualifier >> 8);
  block[5] = static_cast<std::uint8_t>(qualifier);
  PutBigEndian24(block, 6, transfer_length);
  return block;
}

CommandBlock MakeObjectPosition(std::uint8_t value) {
  CommandBlock block = WithOpcode(opcode::kObjectPosition);
  // Only the low three bits are kept, so a value of 9 gives 1.
  block[1] = static_cast<std::uint8_t>(value & 7);
  return block;
}

}  // namespace pw::engine
