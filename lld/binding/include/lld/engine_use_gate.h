// The gate that keeps the engine loaded while any thread is inside one of its exports.
#pragma once

#include <condition_variable>
#include <mutex>

namespace pw::lld {

// Every call into the engine holds a shared use; unloading and reloading hold
// the gate exclusively, which waits until no other thread is inside and keeps
// new callers out meanwhile. A thread that already holds a use may nest further
// uses without waiting, so an engine call inside a wrapper never deadlocks
// against an unload that waits for that very wrapper.
class EngineUseGate {
 public:
  // A shared use; false (nothing held) while the engine is not loaded.
  bool Enter();
  void Leave();

  // Whether the engine is there to be used; set only under Exclusive.
  void SetOpen(bool open);
  // Whether a thread holds the gate exclusively or waits to: the engine is
  // about to go, and whoever holds a use keeps it waiting.
  bool ExclusiveWanted() const;

  class Exclusive {
   public:
    explicit Exclusive(EngineUseGate& gate);
    ~Exclusive();
    Exclusive(const Exclusive&) = delete;
    Exclusive& operator=(const Exclusive&) = delete;

   private:
    EngineUseGate& gate_;
  };

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  int inside_ = 0;
  bool open_ = false;
  bool exclusive_ = false;
};

// A shared use for one scope: test it before calling the engine.
class EngineUse {
 public:
  explicit EngineUse(EngineUseGate& gate) : gate_(gate), held_(gate.Enter()) {}
  ~EngineUse() {
    if (held_) gate_.Leave();
  }
  EngineUse(const EngineUse&) = delete;
  EngineUse& operator=(const EngineUse&) = delete;
  explicit operator bool() const { return held_; }

 private:
  EngineUseGate& gate_;
  bool held_;
};

}  // namespace pw::lld
