// The translation tables of engine status bytes and error numbers into the driver's codes and texts.
#include "lld/engine_error_map.h"

#include "lld/lld_errors.h"

namespace pw::lld {
namespace {

// first and last are inclusive bounds.
struct StatusRange {
  std::uint8_t first;
  std::uint8_t last;
  std::int32_t engine_error;
};

// Rows are searched in order and the first match wins. Status bytes 3 and 129 both give 2019, 116
// to 120 all give 2005, and any byte without a row gives 2999.
constexpr StatusRange kStatusBytes[] = {
    {0, 0, 0},         {3, 3, 2019},      {129, 129, 2019},  {4, 5, 2024},
    {7, 7, 2020},      {10, 10, 2008},    {179, 179, 2008},  {103, 103, 2013},
    {104, 104, 2014},  {105, 105, 2015},  {116, 120, 2005},  {127, 127, 2006},
    {150, 150, 2000},  {159, 159, 2010},  {162, 162, 2001},  {164, 164, 2009},
    {178, 178, 2007},  {187, 187, 3101},  {253, 253, 2033},  {254, 254, -2002},
};

// Like StatusRange, an inclusive range, here mapped to a driver code.
struct EngineRange {
  std::int32_t first;
  std::int32_t last;
  std::uint32_t code;
};

// Several engine numbers share a code: 2019 and 2023 join 2000 to 2004 as LLD_E_CANNOT_CONNECT.
// Numbers without a row, 2999 among them, become 1.
constexpr EngineRange kEngineErrors[] = {
    {0, 0, LLD_OK},
    {2000, 2004, LLD_E_CANNOT_CONNECT},
    {2019, 2019, LLD_E_CANNOT_CONNECT},
    {2023, 2023, LLD_E_CANNOT_CONNECT},
    {2005, 2005, 15},
    {2006, 2006, 26},
    {2007, 2007, 40},
    {2008, 2008, 50},
    {2009, 2009, LLD_E_LAMP_WARMING},
    {2010, 2010, 31},
    {2011, 2012, 36},
    {2013, 2013, 2},
    {2029, 2029, 2},
    {2014, 2014, 4},
    {2026, 2026, 4},
    {2028, 2028, 4},
    {2030, 2030, 4},
    {2015, 2015, 7},
    {2020, 2020, 76},
    {3201, 3201, 76},
    {-2002, -2002, 76},
    {2022, 2022, 61},
    {2024, 2024, 35},
    {2027, 2027, 10},
    {3101, 3101, 10},
    {2033, 2033, 67},
};

// One driver code and its display text.
struct CodeText {
  std::uint32_t code;
  const char* text;
};

// Only exact codes match. Code 1, which MapEngineError returns for unknown numbers, has no row and
// so gets "Unknown Error".
constexpr CodeText kErrorTexts[] = {
    {0, "No Error"},
    {2, "An item is jammed in the scanner."},
    {4, "The ADF cover is open."},
    {7, "No documents are loaded in the scanner. Place a document in the scanner. Click on Retry to "
        "continue scanning."},
    {10, "Multiple pages were fed through the ADF at one time."},
    {15, "The wrong parameter has been passed to the called function."},
    {26, "The LLD cannot allocate enough memory to complete the operation."},
    {31, "The scan has been canceled by the user or by an application command."},
    {35, "Write NVM operation failed."},
    {36, "A Read/Write operation to DRAM failed."},
    {40, "The scanner lamp cannot be turned on."},
    {50, "The scanner is locked."},
    {61, "An error occured while scanning a long document."},
    {67, "The item has been fed through at too great of an angle."},
    {76, "Calibration error."},
    {LLD_E_CANNOT_CONNECT, "Cannot connect to the scanner."},
    {LLD_E_LAMP_WARMING, "The scanner lamp is warming up."},
};

}  // namespace

// For example, byte 4 falls in {4, 5} and gives 2024, which MapEngineError turns into 35.
std::int32_t MapStatusByte(std::uint8_t status) {
  for (const StatusRange& row : kStatusBytes) {
    if (status >= row.first && status <= row.last) return row.engine_error;
  }
  return 2999;
}

// Negative numbers are allowed: -2002 gives 76.
std::uint32_t MapEngineError(std::int32_t engine_error) {
  for (const EngineRange& row : kEngineErrors) {
    if (engine_error >= row.first && engine_error <= row.last) return row.code;
  }
  return 1;
}

// The returned text has static storage; callers must not free it.
const char* GetErrorText(std::uint32_t code) {
  for (const CodeText& row : kErrorTexts) {
    if (row.code == code) return row.text;
  }
  return "Unknown Error";
}

}  // namespace pw::lld
