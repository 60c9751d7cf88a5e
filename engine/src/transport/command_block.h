// The scanner's 10-byte command blocks: opcodes and builders (multi-byte numbers big-endian).
#pragma once

#include <array>
#include <cstdint>

namespace pw::engine {

inline constexpr std::size_t kCommandBlockSize = 10;
using CommandBlock = std::array<std::uint8_t, kCommandBlockSize>;

namespace opcode {
inline constexpr std::uint8_t kTestUnitReady = 0x00;
inline constexpr std::uint8_t kRequestSense = 0x03;
inline constexpr std::uint8_t kMediaCheck = 0x08;
inline constexpr std::uint8_t kInquiry = 0x12;
inline constexpr std::uint8_t kReserveUnit = 0x16;
inline constexpr std::uint8_t kReleaseUnit = 0x17;
inline constexpr std::uint8_t kScan = 0x1B;
inline constexpr std::uint8_t kSetWindow = 0x24;
inline constexpr std::uint8_t kRead10 = 0x28;
inline constexpr std::uint8_t kSend10 = 0x2A;
inline constexpr std::uint8_t kObjectPosition = 0x31;
}  // namespace opcode

// Every byte a builder does not name is 0. Lengths wider than the field keep
// their low bits (24-bit transfer lengths, 8-bit allocation lengths).
CommandBlock MakeTestUnitReady(std::uint8_t control);
CommandBlock MakeRequestSense(std::uint8_t allocation_length);
CommandBlock MakeMediaCheck(std::uint8_t qualifier, std::uint8_t allocation_length);
CommandBlock MakeInquiry(std::uint8_t unit, std::uint8_t allocation_length);  // byte 1 = unit * 32
CommandBlock MakeReserveUnit();
CommandBlock MakeReleaseUnit(std::uint8_t value);
CommandBlock MakeScan(bool first, bool second);  // byte 5: 0x80 first, + 0x40 second
CommandBlock MakeSetWindow(std::uint32_t descriptor_length);
CommandBlock MakeRead10(std::uint8_t data_type, std::uint8_t extra, std::uint16_t qualifier,
                        std::uint32_t transfer_length);
CommandBlock MakeSend10(std::uint8_t data_type, std::uint16_t qualifier, std::uint32_t transfer_length);
CommandBlock MakeObjectPosition(std::uint8_t value);  // byte 1 = value & 7

// The two fixed blocks of the enumeration and of opening a device.
inline constexpr CommandBlock kInquiry96Block = {0x12, 0, 0, 0, 0x60, 0, 0, 0, 0, 0};
inline constexpr CommandBlock kReadNvmDataBlock = {0x28, 0, 0x69, 0, 0x0A, 0x0D, 0, 0, 0x80, 0};
inline constexpr std::uint32_t kNvmDataSize = 128;

// 24-bit big-endian field at block[offset..offset+2].
void PutBigEndian24(CommandBlock& block, std::size_t offset, std::uint32_t value);

}  // namespace pw::engine
