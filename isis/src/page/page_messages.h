// The page loop's messages: page start, data, end of page and zone, stack test, end of stack, scan-ahead clear.
#pragma once

#include <cstdint>

#include "isishost/host_record.h"

namespace pw::isis {

std::int32_t StartPage(HostRecord* host, std::uint32_t wparam);                       // 1314
std::int32_t DeliverData(HostRecord* host, std::uint32_t count, std::intptr_t lparam);  // 1538
std::int32_t EndPage(HostRecord* host, std::uint32_t wparam, std::intptr_t lparam);     // 1330
std::int32_t EndZone(HostRecord* host, std::uint32_t wparam, std::intptr_t lparam);     // 1331
std::int32_t StackTest(HostRecord* host, std::intptr_t lparam);                         // 1540
std::int32_t EndStack(HostRecord* host, std::uint32_t wparam, std::intptr_t lparam);    // 1329
std::int32_t ScanAheadClear();                                                          // 1542

}  // namespace pw::isis
