// The low-level driver's control codes: five demand flags over an operation number, always compared whole.
#pragma once

#include <cstdint>

namespace pw::lld {

// Flags that Control checks before it does anything.
inline constexpr std::uint32_t LLD_CC_DEVICE = 0x80000000u;   // names an open device that is not in use
// Each code below is flag bits in the top five bits over an operation number in the low bits.
inline constexpr std::uint32_t LLD_CC_XML_IN = 0x40000000u;   // strIn is required
inline constexpr std::uint32_t LLD_CC_XML_OUT = 0x20000000u;  // pstrOut is required
inline constexpr std::uint32_t LLD_CC_BUF_IN = 0x10000000u;   // pIn and a non-zero stSizeIn are required
inline constexpr std::uint32_t LLD_CC_BUF_OUT = 0x08000000u;  // pOut, pstOutBuffSize and a non-zero capacity

// 0x90000001 is LLD_CC_DEVICE | LLD_CC_BUF_IN with operation 1, so locking needs an open device
// and an input buffer.
inline constexpr std::uint32_t LLD_CC_LOCK_SCANNER = 0x90000001u;
inline constexpr std::uint32_t LLD_CC_UNLOCK_SCANNER = 0x80000002u;
// XML_OUT alone: listing devices needs no open device.
inline constexpr std::uint32_t LLD_CC_GET_DEVICE_LIST = 0x20000003u;
// 0x48000004 is XML_IN | BUF_OUT, so opening takes XML and fills a buffer without naming a device
// yet.
inline constexpr std::uint32_t LLD_CC_OPEN_DEVICE = 0x48000004u;
inline constexpr std::uint32_t LLD_CC_CLOSE_DEVICE = 0x80000005u;
inline constexpr std::uint32_t LLD_CC_GET_NAMESPACE_LIST = 0x20000006u;
// 0x60 is XML_IN | XML_OUT, with no device.
inline constexpr std::uint32_t LLD_CC_GET_SCHEMA = 0x60000007u;
// 0x88 is DEVICE | BUF_OUT: status comes back in a buffer.
inline constexpr std::uint32_t LLD_CC_GET_STATUS = 0x88000008u;
inline constexpr std::uint32_t LLD_CC_GET_SCANNER_INFO = 0xA0000009u;
inline constexpr std::uint32_t LLD_CC_POLL_SENSOR = 0xC800000Au;
inline constexpr std::uint32_t LLD_CC_GET_SUPPORTED = 0xA000000Bu;
inline constexpr std::uint32_t LLD_CC_GET_CURRENT = 0xA000000Cu;
inline constexpr std::uint32_t LLD_CC_SET_CURRENT = 0xC000000Du;
inline constexpr std::uint32_t LLD_CC_RESET_CURRENT = 0xA000000Eu;
inline constexpr std::uint32_t LLD_CC_RESET_HARDWARE = 0x8000000Fu;
inline constexpr std::uint32_t LLD_CC_CANCEL_OPERATION = 0x80000010u;
inline constexpr std::uint32_t LLD_CC_GET_FIRMWARE_VERSION = 0xA0000011u;
// 0xD0 is DEVICE | XML_IN | BUF_IN: the firmware image travels in the input buffer.
inline constexpr std::uint32_t LLD_CC_WRITE_FIRMWARE = 0xD0000012u;
inline constexpr std::uint32_t LLD_CC_POLL_BUTTON = 0xC8000013u;
inline constexpr std::uint32_t LLD_CC_EXEC_CONTROL = 0xD0000016u;
inline constexpr std::uint32_t LLD_CC_RESET_SCANNER_COUNTER = 0xD0000017u;
inline constexpr std::uint32_t LLD_CC_SESSION_STATE_CHANGED = 0x90000018u;
// 0xB8 is DEVICE | XML_OUT | BUF_IN | BUF_OUT, so four flags must all pass.
inline constexpr std::uint32_t LLD_CC_GET_CALIBRATION_STATUS = 0xB8000019u;
inline constexpr std::uint32_t LLD_CC_START_CALIBRATION = 0xA000001Au;
inline constexpr std::uint32_t LLD_CC_POLL_BUTTONS = 0xA000001Bu;
inline constexpr std::uint32_t LLD_CC_GET_BACKGROUND_DATA = 0xA000001Du;
// Unlike LLD_CC_WRITE_FIRMWARE, only the device flag is set, so Control requires no buffers.
inline constexpr std::uint32_t LLD_CC_WRITE_FIRMWARE_2 = 0x8000001Eu;
inline constexpr std::uint32_t LLD_CC_GET_CLEANING_STATUS = 0xB800001Fu;
inline constexpr std::uint32_t LLD_CC_START_CLEANING = 0xA0000020u;
inline constexpr std::uint32_t LLD_CC_LCD_SPLASH = 0x80000021u;
inline constexpr std::uint32_t LLD_CC_SET_LCD_COLORS = 0x90000022u;
inline constexpr std::uint32_t LLD_CC_WRITE_TO_LCD = 0x90000023u;
// 0xE0 is DEVICE | XML_IN | XML_OUT.
inline constexpr std::uint32_t LLD_CC_PASS_THROUGH = 0xE0000024u;
inline constexpr std::uint32_t LLD_CC_WRITE_LCD_PROFILES = 0xD0000025u;

}  // namespace pw::lld
