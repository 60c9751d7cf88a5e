// Taking objects and sleeping on their futex words until they can be taken.
#include "wait_engine.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>

#include "futex.h"
#include "message_queue_state.h"
#include "platform/sync/last_error.h"
#include "platform/sync/wait.h"
#include "platform/win_error.h"
#include "sync_object.h"

namespace pw::platform::sync {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How often a sleep looks again when no single word tells of every change: a
// wait for any of several objects, a lock whose holder may die (the kernel
// frees its file lock without a wake-up), a queue that cannot bump the word,
// a handle whose share of its object's liveness lock waits for another
// account to let go of the lock (no wake-up either).
constexpr milliseconds kPollInterval{20};

struct Attempt {
  bool taken = false;
  std::size_t index = 0;    // taken (any) or the first that was busy (all)
  std::uint32_t error = 0;  // nonzero: failed
};

Attempt TryAll(std::span<SyncObject* const> objects) {
  Attempt attempt;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    const auto result = objects[i]->TryTake(attempt.error);
    if (result == SyncObject::TakeResult::Taken) continue;
    // Give back what this pass took, so that nothing stays taken unless all are.
    for (std::size_t j = i; j-- > 0;) objects[j]->UndoTake();
    if (result == SyncObject::TakeResult::Failed) return attempt;
    attempt.error = 0;
    attempt.index = i;
    return attempt;
  }
  attempt.taken = true;
  return attempt;
}

Attempt TryAny(std::span<SyncObject* const> objects) {
  Attempt attempt;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    const auto result = objects[i]->TryTake(attempt.error);
    if (result == SyncObject::TakeResult::Failed) return attempt;
    if (result == SyncObject::TakeResult::Taken) {
      attempt.taken = true;
      attempt.index = i;
      return attempt;
    }
  }
  attempt.error = 0;
  return attempt;
}

std::uint32_t Fail(std::uint32_t error) {
  SetLastError(error);
  return win::WAIT_FAILED;
}

}  // namespace

std::uint32_t WaitForObjects(std::span<const Waitable* const> handles, bool wait_all,
                             std::uint32_t milliseconds_to_wait, MessageQueueState* queue) {
  if (handles.size() > kMaximumWaitObjects || (handles.empty() && queue == nullptr)) {
    return Fail(win::ERROR_INVALID_PARAMETER);
  }
  std::array<SyncObject*, kMaximumWaitObjects> storage{};
  for (std::size_t i = 0; i < handles.size(); ++i) {
    if (handles[i] == nullptr || handles[i]->object() == nullptr) return Fail(win::ERROR_INVALID_HANDLE);
    storage[i] = handles[i]->object();
  }
  const std::span<SyncObject* const> objects(storage.data(), handles.size());
  if (wait_all) {
    // One object twice cannot be taken "together".
    std::array<SyncObject*, kMaximumWaitObjects> sorted = storage;
    std::sort(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(objects.size()));
    if (std::adjacent_find(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(objects.size())) !=
        sorted.begin() + static_cast<std::ptrdiff_t>(objects.size())) {
      return Fail(win::ERROR_INVALID_PARAMETER);
    }
  }

  const bool infinite = milliseconds_to_wait == win::INFINITE;
  const Clock::time_point deadline = Clock::now() + milliseconds(infinite ? 0 : milliseconds_to_wait);
  std::array<std::uint32_t, kMaximumWaitObjects> sequences{};
  for (;;) {
    // Read the words before looking, so that a change after the look ends the sleep.
    for (std::size_t i = 0; i < objects.size(); ++i) sequences[i] = objects[i]->LoadSequence();
    const std::uint32_t queue_sequence =
        queue != nullptr ? std::atomic_ref<std::uint32_t>(*queue->own_word()).load() : 0;
    bool unshared = false;
    for (SyncObject* object : objects) unshared = !object->ShareWhenFree() || unshared;

    const Attempt attempt = wait_all ? TryAll(objects) : TryAny(objects);
    if (attempt.error != 0) return Fail(attempt.error);
    if (attempt.taken && !objects.empty()) {
      SetLastError(win::ERROR_SUCCESS);
      return win::WAIT_OBJECT_0 + static_cast<std::uint32_t>(wait_all ? 0 : attempt.index);
    }

    std::optional<milliseconds> slice;
    if (!infinite) {
      const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) {
        if (queue != nullptr && queue->HasWork()) break;
        SetLastError(win::ERROR_SUCCESS);
        return win::WAIT_TIMEOUT;
      }
      slice = left;
    }

    // The word to sleep on: the busy object's (wait-all), the only object's, or
    // the queue's own; the others are looked at again every poll interval.
    std::uint32_t* word = nullptr;
    std::uint32_t expected = 0;
    bool poll = false;
    if (!objects.empty()) {
      const std::size_t index = wait_all ? attempt.index : 0;
      word = objects[index]->sequence_word();
      expected = sequences[index];
      poll = objects[index]->needs_polling() || (!wait_all && objects.size() > 1);
      if (queue != nullptr && !objects[index]->can_bump()) {
        word = queue->own_word();
        expected = queue_sequence;
        poll = true;
      }
    } else {
      word = queue->own_word();
      expected = queue_sequence;
    }
    if (poll || unshared) slice = slice ? std::min(*slice, kPollInterval) : kPollInterval;

    if (queue != nullptr && !queue->PrepareSleep(word)) break;
    FutexWait(word, expected, slice);
    if (queue != nullptr) queue->EndSleep();
  }
  SetLastError(win::ERROR_SUCCESS);
  return win::WAIT_OBJECT_0 + static_cast<std::uint32_t>(objects.size());
}

}  // namespace pw::platform::sync
