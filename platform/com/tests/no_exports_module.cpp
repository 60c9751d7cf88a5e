// A shared library that exports no class objects, for activation's refusal of it.
#include "platform/export.h"

PW_EXPORT int PwComTestUnrelated() { return 1; }
