// The rows of the status table and the error-to-status lookup.
#include "status/status_table.h"

#include <array>

namespace pw::engine {

namespace {

// Rows in the order the first match must find them (162 and 2 appear twice,
// 2006 stands for allocation failures reported through the table).
constexpr std::array<StatusCodeRow, 58> kRows = {{
    {0, 0, "OK"},
    {150, 2000, "Driver Busy"},
    {162, 2001, "Scanner Busy"},
    {162, 2002, "IO Port busy"},
    {131, 2003, "HandShake Time Out"},
    {155, 2004, "Scanner Connect Failed"},
    {151, 2005, "Parameter Check Error"},
    {127, 2006, "Allocate Memory Failed"},
    {178, 2007, "Lamp Error"},
    {179, 2008, "Scanner locked"},
    {164, 2009, "Scanner Warm up"},
    {159, 2010, "Read Abort"},
    {2, 2011, "Register R/W Verify Failed"},
    {2, 2012, "Memory RW Verify Failed"},
    {103, 2013, "Paper Jam"},
    {104, 2014, "ADF Cover Open"},
    {105, 2015, "No paper in ADF"},
    {107, 2016, "no Transparancy kit"},
    {108, 2017, "Transparancy Kit power off"},
    {125, 2018, "not find winaspi"},
    {129, 2019, "not find scanner"},
    {7, 2020, "calibration fail"},
    {176, 2021, "Back to Home Position Failed"},
    {184, 2022, "end of page"},
    {109, 2024, "Write NVRAM error"},
    {250, 2023, "System error"},
    {123, 2999, "unknow error"},
    {5, 3004, "RAM error"},
    {189, 2027, "EOP+Multifeed"},
    {173, 173, "Read data time out"},
    {172, 172, "Send data time out"},
    {104, 2028, "Endorser ADF Cover Open"},
    {103, 2029, "Endorser Paper Jam"},
    {253, 2033, "Occur skew"},
    {190, 3001, "Flatbed Home Sensor Error"},
    {191, 3002, "ADF Home Sensor Error"},
    {192, 3003, "Flatbed DRAM Error"},
    {194, 3005, "Flatbed Lamp Error"},
    {195, 3006, "ADF Lamp Error"},
    {196, 196, "Flatbed cover open"},
    {187, 3101, "Multiple feed"},
    {7, 3201, "Manual Calibration Fail"},
    {7, 3202, "Manual Cali. Fail-Lead Edge"},
    {7, 3203, "Manual Cali. Fail-Side Edge"},
    {7, 3204, "Manual Cali. Fail-Shading"},
    {103, 3205, "Paper Jam 2"},
    {103, 3206, "Paper Jam 3"},
    {103, 3207, "Paper Jam 4"},
    {8, 3208, "Pick Up Roller"},
    {197, 3500, "IP format incorrect"},
    {198, 3501, "Invalid IP getway"},
    {199, 3502, "Invalid IP mask"},
    {200, 3503, "Invalid IP"},
    {201, 3504, "Discontinuous mask"},
    {153, 64001, "Start of page"},
    {153, 64002, "Multiple SOP and EOP"},
    {153, 64003, "Multiple EOP"},
    {kStatusTableEnd, kStatusTableEnd, "end"},
}};
// 57 rows plus the end row: the count above must grow with the table.
static_assert(kRows.back().status == kStatusTableEnd);

}  // namespace

std::span<const StatusCodeRow> StatusCodeTable() { return kRows; }

std::uint32_t StatusForError(std::uint32_t error) {
  // The device reports its further jam positions in this range.
  if (error >= 3301 && error <= 3399) return 103;
  for (const StatusCodeRow& row : kRows) {
    if (row.status == kStatusTableEnd) break;
    if (row.error == error) return row.status;
  }
  return kStatusUnknownError;
}

}  // namespace pw::engine
