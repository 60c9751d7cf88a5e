// The maker's utility library: ExtractHELP, which here only reports what it was asked.
#include <string>

#include "platform/export.h"
#include "platform/log/debug_output.h"

// The HAL service runs as root and both texts come from its client, so nothing
// is written anywhere: the call is reported to the debugger output and ends.
PW_EXPORT void PW_STDCALL ExtractHELP(const char16_t* source, const char16_t* destination) {
  std::u16string line = u"KELUtils ExtractHELP ignored: source \"";
  line += source == nullptr ? u"" : source;
  line += u"\", destination \"";
  line += destination == nullptr ? u"" : destination;
  line += u"\"";
  pw::platform::OutputDebugString(line);
}
