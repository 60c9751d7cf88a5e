// SendUltraSonicConcernArea: keeps the concern areas of one index for the next scan's I/O thread.
#include "debug_log/debug_log.h"
#include "device_session/engine_state.h"
#include "optional_hardware/concern_area.h"
#include "platform/export.h"
#include "pw5150/multifeed.h"
#include "status/status_pair.h"

using namespace pw::engine;

namespace {

constexpr std::size_t kAreasByte = 128;       // bit 0: the unit takes concern areas
constexpr std::uint8_t kAreasBit = 0x01;
constexpr std::size_t kAreaSlotsByte = 133;   // bit 2: it keeps them per index
constexpr std::uint8_t kAreaSlotsBit = 0x04;

bool Accepts(const EngineState& engine, const pw5150::UltraSonicConcernArea* area) {
  if (!(engine.inquiry[kAreasByte] & kAreasBit) || !(engine.inquiry[kAreaSlotsByte] & kAreaSlotsBit)) return false;
  if (!area) return false;
  if (area->Index >= engine.concern_area_count || area->Index >= engine.concern_areas.size()) return false;
  // The positions travel with an 8-bit counter: a larger count cannot be sent whole.
  return area->ItemCount <= pw5150::kMaxConcernAreaItems;
}

}  // namespace

PW_EXPORT int PW_STDCALL SendUltraSonicConcernArea(const pw5150::UltraSonicConcernArea* area) {
  LogMessage(1, "=> SendUltraSonicConcernArea");
  EngineState& engine = Engine();
  int result = 1;
  if (!Accepts(engine, area)) {
    SetStatusPair(kPairParameter);
    result = 0;
  } else if (!StoreConcernArea(*area, engine.concern_areas[area->Index])) {
    SetStatusPair(kPairNoMemory);
    result = 0;
  }
  LogMessage(1, "<=SendUltraSonicConcernArea out = %i", result);
  return result;
}
