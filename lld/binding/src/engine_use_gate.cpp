// The gate that keeps the engine loaded while any thread is inside one of its exports.
#include "lld/engine_use_gate.h"

namespace pw::lld {
namespace {

// The uses this thread holds, so that nested uses and an exclusive holder's own
// uses are not waited for.
thread_local int t_depth = 0;

}  // namespace

bool EngineUseGate::Enter() {
  std::unique_lock lock(mutex_);
  if (t_depth == 0) changed_.wait(lock, [this] { return !exclusive_; });
  if (!open_) return false;
  ++inside_;
  ++t_depth;
  return true;
}

void EngineUseGate::Leave() {
  {
    std::lock_guard lock(mutex_);
    --inside_;
    --t_depth;
  }
  changed_.notify_all();
}

void EngineUseGate::SetOpen(bool open) {
  std::lock_guard lock(mutex_);
  open_ = open;
}

bool EngineUseGate::ExclusiveWanted() const {
  std::lock_guard lock(mutex_);
  return exclusive_;
}

EngineUseGate::Exclusive::Exclusive(EngineUseGate& gate) : gate_(gate) {
  std::unique_lock lock(gate_.mutex_);
  gate_.changed_.wait(lock, [this] { return !gate_.exclusive_; });
  gate_.exclusive_ = true;
  gate_.changed_.wait(lock, [this] { return gate_.inside_ == t_depth; });
}

EngineUseGate::Exclusive::~Exclusive() {
  {
    std::lock_guard lock(gate_.mutex_);
    gate_.exclusive_ = false;
  }
  gate_.changed_.notify_all();
}

}  // namespace pw::lld
