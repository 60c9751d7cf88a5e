// A shared library that is no log emitter: it exports something else.
#include <cstdint>

#include "platform/export.h"

PW_EXPORT std::int32_t NotEmit() { return 0; }
