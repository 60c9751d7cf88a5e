// The result document that every Control and Read call hands back.
#include "lld/result_xml.h"

#include "lld/lld_errors.h"
#include "lld/xml_text.h"
#include "support/log/api_logger.h"
#include "support/log/func_trace_holder.h"
#include "support/util/c_locale.h"

namespace pw::lld {

// The description comes first from the driver's own table, then from the device, and last from a
// fixed text; it is placed into the document as given. For example, code 0x8004 yields
// "<Result><ErrorCode>32772</ErrorCode><Description>...</Description></Result>".
std::u16string GetLastError(CKELBaseLLD* device, std::uint32_t code) {
  support::CFuncTraceHolder trace(support::ApiLogBlock(), "GetLastError");
  if (trace) {
    trace->TraceMsg("pLLD = 0x%lX, error = %d", reinterpret_cast<unsigned long>(device), static_cast<int>(code));
  }
  std::u16string description;
  if (const char* own = OwnErrorDescription(code)) {
    description = Widen(own);
  } else if (device != nullptr) {
    description = device->GetLastErrorString(code);
  } else {
    description = u"Unknown Error Code";
  }
  return Widen(support::FormatStringC("<Result><ErrorCode>%d</ErrorCode><Description>", static_cast<int>(code))) +
         description + u"</Description></Result>";
}

}  // namespace pw::lld
