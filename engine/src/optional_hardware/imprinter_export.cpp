// SetImprinterParameter: keeps the imprinter's texts, graphic and date for the next scan's I/O thread.
#include <algorithm>
#include <cstring>
#include <new>

#include "debug_log/debug_log.h"
#include "optional_hardware/date_format_check.h"
#include "optional_hardware/imprinter_blocks.h"
#include "platform/export.h"
#include "pw5150/imprinter.h"
#include "scan/scan_job_state.h"
#include "status/status_pair.h"
#include "tagged_data/endorser_page_settings.h"

using namespace pw::engine;

PW_EXPORT int PW_STDCALL SetImprinterParameter(const pw5150::ImprinterParameter* parameter, const void* text,
                                               const void* graphic, const void* date) {
  LogMessage(1, "=> SetImprinterParameter");
  int result = 1;
  ImprinterState& kept = Job().features.imprinter;
  pw5150::ImprinterParameter record{};
  if (parameter) {
    // Callers of older, shorter records fill only dwSize bytes; the rest reads as 0.
    std::memcpy(&record, parameter, std::min<std::size_t>(parameter->dwSize, sizeof record));
  }
  // A missing record or data pointer changes nothing: the imprint set before stays.
  if (!parameter || !HasImprinterData(record, text, graphic)) {
    SetStatusPair(kPairParameter);
    result = 0;
  } else {
    kept = ImprinterState{};
    try {
      kept = BuildImprinterState(record, static_cast<const std::uint8_t*>(text),
                                 static_cast<const std::uint8_t*>(graphic), static_cast<const std::uint8_t*>(date));
      if (record.CheckDateFormat && kept.ImprinterFlags[0] &&
          !DateModeSuitsFormats(tagged_data::EndorserPageSettings(), record)) {
        LogMessage(1, "The datetime setting is out of the scope of the SetImprinterParameter defined.");
        kept.ImprinterFlags.fill(0);
        SetStatusPair(kPairParameter);
        result = 0;
      }
    } catch (const std::bad_alloc&) {
      kept = ImprinterState{};
      SetStatusPair(kPairNoMemory);
      result = 0;
    }
  }
  LogMessage(1, "<= SetImprinterParameter ret=%d", result);
  return result;
}
