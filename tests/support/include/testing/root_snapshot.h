// A test root as text, to show that a step which failed left it as it found it.
#pragma once

#include <string>

namespace pw::testing {

// Every entry under $PW5150_ROOT, one line each in sorted order: folders with
// a trailing '/', links with their targets, and the registry's hives (.reg)
// with their text.
std::string RootSnapshot();

}  // namespace pw::testing
