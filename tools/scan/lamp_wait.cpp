// How the scan client waits for a warming lamp: at once, then every interval, up to a bound.
#include "lamp_wait.h"

#include <thread>

#include "lld/lld_errors.h"

namespace pw::scan {

namespace {

constexpr long long kPausesInBound = LampWait::kBound / LampWait::kInterval;

}  // namespace

LampWait::LampWait(Pause pause)
    : pause_(pause ? std::move(pause) : Pause([](std::chrono::milliseconds interval) {
        std::this_thread::sleep_for(interval);
      })) {}

bool LampWait::ReadAgain() {
  if (!waiting_) {
    waiting_ = true;
    return true;
  }
  if (pauses_ == kPausesInBound) return false;
  pause_(kInterval);
  ++pauses_;
  return true;
}

void LampWait::Reset() {
  waiting_ = false;
  pauses_ = 0;
}

std::string LampWait::Failure(const std::string& where) const {
  return where + ": the lamp did not warm up within " + std::to_string(kBound.count()) +
         " seconds (driver code " +
         std::to_string(lld::LLD_E_LAMP_WARMING) + ")";
}

}  // namespace pw::scan
