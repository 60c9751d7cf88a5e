// The model's background chains (front id 2, rear id 3), built for one background run.
#include <memory>

#include "background/background_attempt.h"
#include "debug_log/debug_log.h"
#include "imaging/chain/stage_list_log.h"
#include "model/scanner.h"

namespace pw::engine {

namespace {

// A plan the model does not report, or one with no stages, is not an error: it returns true with
// the chain left empty, and that side is later copied unprocessed. Only a failed Create returns
// false, and the half-built chain is dropped first so completion never runs it.
bool BuildOne(CScanner& model, std::uint32_t plan, const char* count_text, std::unique_ptr<ImageProcessChain>& chain) {
  std::uint32_t count = 0;
  const ImageStage* stages = nullptr;
  if (!model.GetImagePlan(plan, &count, &stages) || count == 0 || stages == nullptr) return true;
  LogMessage(1, count_text, static_cast<int>(count));
  LogImageProcessList(1, count, stages);
  chain = std::make_unique<ImageProcessChain>();
  if (!chain->Create(count, stages)) {
    LogMessage(1, "Background: chain %u failed (%u/%u)", plan, chain->Status(), chain->Error());
    chain.reset();
    return false;
  }
  return true;
}

}  // namespace

bool BuildBackgroundChains(BackgroundAttempt& a) {
  if (!BuildOne(*a.model, kFrontBackgroundPlan, "Background Front Page Image Process Count = %i", a.front_chain)) {
    return false;
  }
  // The rear chain is built only when the caller asked for feeder duplex; a rear-only job runs
  // through the front chain.
  if (a.user.ScanMethod == pw5150::kScanMethodFeederDuplex &&
      !BuildOne(*a.model, kRearBackgroundPlan, "Background Rear Page Image Process Count = %i", a.rear_chain)) {
    return false;
  }
  return true;
}

}  // namespace pw::engine
