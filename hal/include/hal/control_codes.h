// The HAL control-code word and the standard control codes 0 to 36.
#pragma once

#include <cstdint>

namespace pw::hal {

// The standard commands, named by the low byte of a control-code word. The in-process raw_Control
// answers 0 itself, opens the service with 14, and refuses 35 and any command above 36. Other
// commands go to the service. The two RESERVED values hold their places in the numbering.
enum KelHalControlCode : std::uint32_t {
  KELHAL_CC_GET_SCANNERS = 0,
  KELHAL_CC_RESERVED_1 = 1,
  KELHAL_CC_RESERVED_2 = 2,
  KELHAL_CC_STATUS = 3,
  KELHAL_CC_INFO = 4,
  KELHAL_CC_POLL_SENSOR = 5,
  KELHAL_CC_GET_SUPPORTED = 6,
  KELHAL_CC_GET_CURRENT = 7,
  KELHAL_CC_SET_CURRENT = 8,
  KELHAL_CC_RESET_SETTINGS = 9,
  KELHAL_CC_RESET_HARDWARE = 10,
  KELHAL_CC_CANCEL_OPERATION = 11,
  KELHAL_CC_GET_FIRMWARE_VERSION = 12,
  KELHAL_CC_WRITE_FIRMWARE = 13,
  KELHAL_CC_OPEN_SCANNER = 14,
  KELHAL_CC_CLOSE_SCANNER = 15,
  KELHAL_CC_ALLOCATE_RBLOCKS = 16,
  KELHAL_CC_RELEASE_RBLOCKS = 17,
  KELHAL_CC_CONTROL = 18,
  KELHAL_CC_RESET_SCANNER_COUNTER = 19,
  KELHAL_CC_ALLOCATEVBUFF = 20,
  KELHAL_CC_RELEASEVBUFF = 21,
  KELHAL_CC_WRITE_FIRMWARE_2 = 22,
  KELHAL_CC_START_CALIBRATION = 23,
  KELHAL_CC_GET_CALIBRATION_STATUS = 24,
  KELHAL_CC_START_CLEANING = 25,
  KELHAL_CC_GET_CLEANING_STATUS = 26,
  KELHAL_CC_LCD_SPLASH = 27,
  KELHAL_CC_SET_LCD_COLORS = 28,
  KELHAL_CC_WRITE_TO_LCD = 29,
  KELHAL_CC_PASS_THROUGH = 30,
  KELHAL_CC_POLL_BUTTON = 31,
  KELHAL_CC_POLL_BUTTONS = 32,
  KELHAL_CC_DISABLE_BUTTON_THREAD = 33,
  KELHAL_CC_ENABLE_BUTTON_THREAD = 34,
  KELHAL_CC_SET_PROCESS_ID = 35,
  KELHAL_CC_EXTRACT_HELP = 36,
};

// The fields of the 32-bit word: CC (bits 0-7) is dispatched; Value (8-23) and
// Flags (24-30) are only logged; bit 31 marks a non-standard code.
constexpr std::uint32_t ControlCodeCommand(std::int32_t word) { return static_cast<std::uint32_t>(word) & 0xFFu; }
// Worked example: the word 0x0A123414 gives command 0x14 (20, ALLOCATEVBUFF), value 0x1234 and
// flags 0x0A.
constexpr std::uint32_t ControlCodeValue(std::int32_t word) { return (static_cast<std::uint32_t>(word) >> 8) & 0xFFFFu; }
// The 0x7F mask leaves out bit 31, so a non-standard word such as 0x80000005 gives flags 0, not
// 0x80.
constexpr std::uint32_t ControlCodeFlags(std::int32_t word) { return (static_cast<std::uint32_t>(word) >> 24) & 0x7Fu; }
// Bit 31 is the sign bit of the signed word, so a negative word is exactly one with that bit set.
constexpr bool IsNonStandardControlCode(std::int32_t word) { return word < 0; }

// Session boundary levels of Read.
enum SessionBoundary : std::int32_t {
  // The levels are not contiguous: 4 and 5 have no name here.
  SESSION_BOUNDARY_DATA = 1,
  SESSION_BOUNDARY_IMAGE = 2,
  SESSION_BOUNDARY_PAGE = 3,
  SESSION_BOUNDARY_JOB = 6,
};

}  // namespace pw::hal
