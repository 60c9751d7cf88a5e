// A small shared library for the loading tests: two exports and its own view of which module it is.
#include <string>

#include "platform/dylib/module.h"
#include "platform/export.h"

PW_EXPORT int PwDylibTestAdd(int a, int b) { return a + b; }

// The module this library's copy of the layer reports: the library's own file.
PW_EXPORT const char* PwDylibTestOwnPath() {
  static const std::string path = pw::dylib::CurrentModule().path.string();
  return path.c_str();
}
