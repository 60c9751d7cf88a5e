// How the scan client waits for a warming lamp: at once, then every interval, up to a bound.
#include "lamp_wait.h"

#include <algorithm>
#include <thread>
#include <utility>

#include "lld/lld_errors.h"

namespace pw::scan {

LampWait::LampWait(Pause pause, Now now)
    : pause_(pause ? std::move(pause) : Pause([](Clock::duration due) { std::this_thread::sleep_for(due); })),
      now_(now ? std::move(now) : Now([] { return Clock::now(); })) {}

bool LampWait::ReadAgain() {
  const Clock::time_point now = now_();
  if (!waiting_) {
    waiting_ = true;
    started_ = now;
  } else {
    // The next read begins one interval after the last one began: the time a
    // read takes does not stretch the pace. None begins past the bound.
    const Clock::time_point next = std::max(last_read_ + kInterval, now);
    if (next - started_ > kBound) return false;
    if (next > now) pause_(next - now);
  }
  last_read_ = now_();
  return true;
}

void LampWait::Reset() { waiting_ = false; }

std::string LampWait::Failure(const std::string& where) const {
  return where + ": the lamp did not warm up within " + std::to_string(kBound.count()) + " seconds (driver code " +
         std::to_string(lld::LLD_E_LAMP_WARMING) + ")";
}

}  // namespace pw::scan
