// Calls to a HAL service that is busy with other clients' calls: sent again after a pause instead of failing.
#include "hal_busy_retry.h"

#include <algorithm>
#include <thread>

namespace pw::scan {

com::HRESULT RetryWhileBusy(const std::function<com::HRESULT()>& call, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  std::chrono::milliseconds pause{20};
  for (;;) {
    const com::HRESULT hr = call();
    const auto now = std::chrono::steady_clock::now();
    if (hr != kServerCallRetryLater || now >= until) return hr;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, until - now));
    pause = std::min(pause * 2, std::chrono::milliseconds(500));
  }
}

}  // namespace pw::scan
