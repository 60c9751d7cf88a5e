// IoObject: the device access lock (named event shared by processes and widths) and the exchange bracket.
#include <chrono>

#include "debug_log/debug_log.h"
#include "platform/sync/last_error.h"
#include "platform/win_error.h"
#include "transport/access_lock_notice.h"
#include "transport/io_object.h"

namespace pw::engine {

namespace {

// A vanished device is searched for and reopened this many times per IoLockStart.
constexpr int kReopenAttempts = 3;

}  // namespace

platform::sync::NamedEvent IoObject::CreateAccessEvent(std::string_view name) {
  platform::sync::EventOptions options;
  options.reset = platform::sync::ResetMode::Auto;
  options.initially_set = true;
  options.rights = platform::sync::SignalRights::Everyone;
  // A process that dies holding the lock must not leave the device locked.
  options.lock_like = true;
  platform::sync::NamedEvent event = platform::sync::NamedEvent::Create(name, options);
  // An object under the name that is no such lock (another kind, or an event
  // that is no lock) is refused by the create; opened anyway it would let in
  // whom the lock must keep out.
  if (!event.IsValid() && platform::sync::LastError() != win::ERROR_INVALID_HANDLE) {
    const std::string text(name);
    LogMessage(1, " create fail Try to open event (%s)", text.c_str());
    event = platform::sync::NamedEvent::Open(name, platform::sync::Access::All);
    if (!event.IsValid()) ReportUnreachableAccessLock(name, platform::sync::LastError());
  }
  return event;
}

bool IoObject::HasAccessEvent() const {
  std::lock_guard lock(state_mutex_);
  return access_event_ != nullptr;
}

void IoObject::CloseAccessEvent() {
  std::lock_guard lock(state_mutex_);
  access_event_.reset();
}

bool IoObject::lock_held() const {
  std::lock_guard lock(state_mutex_);
  return holder_.kind != HolderKind::None;
}

bool IoObject::job_holds_lock() const {
  std::lock_guard lock(state_mutex_);
  return holder_.kind == HolderKind::Job;
}

bool IoObject::CallerMayExchange() const {
  return holder_.kind == HolderKind::Job ||
         (holder_.kind == HolderKind::Thread && holder_.thread == std::this_thread::get_id());
}

bool IoObject::Acquire(HolderKind kind) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAccessLockTimeoutMs);
  std::unique_lock lock(state_mutex_);
  // Within the process one thread at a time waits on the named event; the others
  // wait here for the holder of this process to let go.
  if (!state_changed_.wait_until(lock, deadline,
                                 [&] { return holder_.kind == HolderKind::None && !acquiring_; })) {
    return false;
  }
  std::shared_ptr<platform::sync::NamedEvent> event = access_event_;
  if (!event) return false;
  acquiring_ = true;
  lock.unlock();
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  const std::uint32_t wait_ms = left.count() > 0 ? static_cast<std::uint32_t>(left.count()) : 0;
  const bool taken = event->Wait(wait_ms) == win::WAIT_OBJECT_0;
  lock.lock();
  acquiring_ = false;
  if (taken && event == access_event_) {
    holder_ = Holder{kind, std::this_thread::get_id(), 1};
    return true;
  }
  // A take through a handle that was closed meanwhile went with that handle.
  state_changed_.notify_all();
  return false;
}

void IoObject::Release() {
  std::lock_guard lock(state_mutex_);
  if (holder_.kind == HolderKind::None) return;
  if (access_event_) access_event_->Set();
  holder_ = Holder{};
  state_changed_.notify_all();
}

bool IoObject::IoLockStart() {
  LogMessage(1, "=>IoObject::IoLockStart()");
  error_ = 0;
  const std::thread::id me = std::this_thread::get_id();
  HolderKind kind = HolderKind::Thread;
  bool result = false;
  bool decided = false;
  {
    std::lock_guard lock(state_mutex_);
    refused_threads_.erase(me);
    if (job_start_thread_ == me) {
      kind = HolderKind::Job;
      job_start_thread_.reset();
    }
    if (holder_.kind != HolderKind::None && holder_.thread == me &&
        (holder_.kind == HolderKind::Thread || kind == HolderKind::Job)) {
      // This thread holds the lock already: the bracket nests inside its own.
      if (kind == HolderKind::Job) holder_.kind = kind;
      ++holder_.depth;
      result = decided = true;
    }
  }
  for (int attempt = 0; !decided && attempt < kReopenAttempts; ++attempt) {
    const bool has_event = HasAccessEvent();
    if (has_event && !Acquire(kind)) {
      error_ = kErrorDeviceBusy;
      break;
    }
    if (CheckDevice()) {
      if (has_event) {
        result = decided = true;
        break;
      }
    } else {
      Release();
      TerminateDevice();
    }
    // Reopen the device the record names (it may have moved or come back).
    const DeviceRecord record = record_;
    if (!InitializeDevice(record)) break;
  }
  if (!result) {
    if (!decided && error_ == 0) error_ = kErrorDeviceGone;
    std::lock_guard lock(state_mutex_);
    refused_threads_.insert(me);
  }
  LogMessage(1, "<=IoObject::IoLockStart()");
  return result;
}

bool IoObject::IoLockEnd() {
  LogMessage(1, "=>IoObject::IoLockEnd()");
  const std::thread::id me = std::this_thread::get_id();
  bool release = false;
  {
    std::lock_guard lock(state_mutex_);
    // Only the holder gives the lock back, when its outermost bracket ends; a
    // bracket that failed holds nothing.
    if (refused_threads_.erase(me) == 0 && holder_.kind != HolderKind::None && holder_.thread == me) {
      release = --holder_.depth <= 0;
    }
  }
  if (release) Release();
  LogMessage(1, "<=IoObject::IoLockEnd()");
  return true;
}

bool IoObject::PrepareReadImage() {
  LogMessage(1, "IoObject::PrepareReadImage()");
  std::lock_guard lock(state_mutex_);
  job_start_thread_ = std::this_thread::get_id();
  return true;
}

bool IoObject::FinishReadImage() {
  LogMessage(1, "IoObject::FinishReadImage()");
  {
    std::lock_guard lock(state_mutex_);
    job_start_thread_.reset();
    if (holder_.kind != HolderKind::Job) return true;
  }
  // The job has ended: whatever thread ends it gives its lock back.
  Release();
  return true;
}

IoObject::ExchangeGuard::ExchangeGuard(IoObject& io) : io_(io) {
  bool needs_lock = false;
  {
    std::lock_guard lock(io.state_mutex_);
    needs_lock = io.access_event_ != nullptr && !io.CallerMayExchange();
  }
  if (needs_lock) {
    if (!io.Acquire(HolderKind::Thread)) {
      io.error_ = kErrorDeviceBusy;
      return;
    }
    own_hold_ = true;
  }
  exchange_ = std::unique_lock(io.exchange_mutex_);
  ok_ = true;
}

IoObject::ExchangeGuard::~ExchangeGuard() {
  if (exchange_.owns_lock()) exchange_.unlock();
  if (own_hold_) io_.Release();
}

}  // namespace pw::engine
