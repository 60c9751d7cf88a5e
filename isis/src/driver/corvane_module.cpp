// The CORVANE plug-in's one export, PixMain; the driver's code and the string table come with it.
#include <cstdint>

#include "driver/pixmain.h"
#include "platform/export.h"

PW_EXPORT std::int32_t PW_STDCALL PixMain(pw::isis::HostRecord* host, std::uint32_t message, std::uint32_t wparam,
                                          std::intptr_t lparam) {
  return pw::isis::DispatchMessage(host, message, wparam, lparam);
}
