// The engine's public headers on their own: the umbrella header compiles with the engine's include folder alone, and every export has its one declaration and type.
#include <type_traits>

#include "export_names.h"
#include "pw5150/pw5150.h"

namespace {

// A caller that binds an export by name takes its type from the public header;
// the type is that of the declaration the engine's definition is checked against.
#define PW5150_CHECK_EXPORT(name) static_assert(std::is_same_v<pw5150::name##Fn, decltype(&::name)>, #name);
PW5150_EXPORT_NAMES(PW5150_CHECK_EXPORT)
#undef PW5150_CHECK_EXPORT

#define PW5150_COUNT_EXPORT(name) +1
static_assert(0 PW5150_EXPORT_NAMES(PW5150_COUNT_EXPORT) == 106);
#undef PW5150_COUNT_EXPORT

// The records keep one layout in both widths, except IOStatus2, whose pointers widen it.
static_assert(sizeof(void*) == 4 ? sizeof(pw5150::IOStatus2) == 75 : sizeof(pw5150::IOStatus2) == 87);

}  // namespace

int main() { return 0; }
