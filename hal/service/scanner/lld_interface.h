// What the HAL binds of the low-level driver: its two exports by name and the control codes it sends.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/com/bstr.h"

namespace pw::hal {

// Both exports use the caller-cleans C convention and answer nonzero on success.
using LldControlFunction = std::int32_t (*)(void* device, std::uint32_t code, const char16_t* text_in,
                                            com::BSTR* text_out, const void* bytes_in, std::size_t size_in,
                                            void* bytes_out, std::size_t* size_out, com::BSTR* result);
using LldReadFunction = std::int32_t (*)(void* device, std::uint8_t* buffer, std::size_t* size,
                                         com::BSTR* metadata, std::uint32_t* boundary);
inline constexpr const char* kLldControlName = "Control";
inline constexpr const char* kLldReadName = "Read";

enum LldControlCode : std::uint32_t {
  LLD_CC_LOCK_SCANNER = 0x90000001,
  LLD_CC_UNLOCK_SCANNER = 0x80000002,
  LLD_CC_GET_DEVICE_LIST = 0x20000003,
  LLD_CC_OPEN_DEVICE = 0x48000004,
  LLD_CC_CLOSE_DEVICE = 0x80000005,
  LLD_CC_GET_STATUS = 0x88000008,
  LLD_CC_GET_SCANNER_INFO = 0xA0000009,
  LLD_CC_POLL_SENSOR = 0xC800000A,
  LLD_CC_GET_SUPPORTED = 0xA000000B,
  LLD_CC_GET_CURRENT = 0xA000000C,
  LLD_CC_SET_CURRENT = 0xC000000D,
  LLD_CC_RESET_CURRENT = 0xA000000E,
  LLD_CC_RESET_HARDWARE = 0x8000000F,
  LLD_CC_CANCEL_OPERATION = 0x80000010,
  LLD_CC_GET_FIRMWARE_VERSION = 0xA0000011,
  LLD_CC_WRITE_FIRMWARE = 0xD0000012,
  LLD_CC_POLL_BUTTON = 0xC8000013,
  LLD_CC_EXEC_CONTROL = 0xD0000016,
  LLD_CC_RESET_SCANNER_COUNTER = 0xD0000017,
  LLD_CC_SESSION_STATE_CHANGED = 0x90000018,
  LLD_CC_GET_CALIBRATION_STATUS = 0xB8000019,
  LLD_CC_START_CALIBRATION = 0xA000001A,
  LLD_CC_POLL_BUTTONS = 0xA000001B,
  LLD_CC_GET_BACKGROUND_DATA = 0xA000001D,
  LLD_CC_WRITE_FIRMWARE_2 = 0x8000001E,
  LLD_CC_GET_CLEANING_STATUS = 0xB800001F,
  LLD_CC_START_CLEANING = 0xA0000020,
  LLD_CC_LCD_SPLASH = 0x80000021,
  LLD_CC_SET_LCD_COLORS = 0x90000022,
  LLD_CC_WRITE_TO_LCD = 0x90000023,
  LLD_CC_PASS_THROUGH = 0xE0000024,
};

// The LLD's "in use" error in its result document.
inline constexpr std::int32_t kLldErrorInUse = 0x8008;
// Event code announcing that the device is closed next.
inline constexpr std::uint32_t kLldEventDisconnect = 0x8024;

}  // namespace pw::hal
