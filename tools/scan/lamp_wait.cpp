// How the scan client waits for a warming lamp: at once, then every interval, up to a bound.
#include "lamp_wait.h"

#include <thread>
#include <utility>

#include "lld/lld_errors.h"

namespace pw::scan {

namespace {

constexpr long long kIntervalsInBound = LampWait::kBound / LampWait::kInterval;

}  // namespace

LampWait::LampWait(Pause pause)
    : pause_(pause ? std::move(pause) : Pause([](Clock::duration due) { std::this_thread::sleep_for(due); })) {}

bool LampWait::ReadAgain() {
  if (!waiting_) {
    waiting_ = true;
  } else {
    if (intervals_ == kIntervalsInBound) return false;
    // The next read begins one interval after the last one began: the time a
    // read takes does not stretch the pace.
    const Clock::duration due = last_read_ + kInterval - Clock::now();
    if (due > Clock::duration::zero()) pause_(due);
    ++intervals_;
  }
  last_read_ = Clock::now();
  return true;
}

void LampWait::Reset() {
  waiting_ = false;
  intervals_ = 0;
}

std::string LampWait::Failure(const std::string& where) const {
  return where + ": the lamp did not warm up within " + std::to_string(kBound.count()) + " seconds (driver code " +
         std::to_string(lld::LLD_E_LAMP_WARMING) + ")";
}

}  // namespace pw::scan
