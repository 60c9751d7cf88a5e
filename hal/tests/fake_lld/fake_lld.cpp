// The fake LLD's Control and Read exports over its scripted state.
#include "fake_lld.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "hal/results.h"
#include "lld_interface.h"
#include "platform/com/bstr.h"
#include "platform/export.h"
#include "platform/sync/message_queue.h"
#include "platform/sync/named_event.h"
#include "platform/win_error.h"

namespace {

using pw::hal::testing::FakeLld;
using pw::hal::testing::LldAnswer;
using pw::hal::testing::LldCall;
using pw::hal::testing::ReadAnswer;
using pw::hal::testing::ResultDocument;
namespace psync = pw::platform::sync;

// The one state that Control, Read and the default answers all use. A test reaches it through
// PwFakeLld, so whatever it scripts or changes there is what the next export call sees.
FakeLld g_state;

// The length is passed explicitly, so a u16string_view that is not null-terminated is copied
// exactly.
pw::com::BSTR Allocate(std::u16string_view text) {
  return pw::com::SysAllocStringLen(text.data(), static_cast<pw::com::UINT>(text.size()));
}

// A null target means the caller did not ask for that output, so callers can pass any out pointer
// without checking it.
void Write(pw::com::BSTR* target, std::u16string_view text) {
  if (target != nullptr) *target = Allocate(text);
}

// Set whenever the lock is given back, so that a waiting lock looks again.
psync::NamedEvent& Released() {
  // The event resets automatically, so each Set wakes one waiting TakeLock. That call then checks
  // lock_holder again itself.
  static psync::NamedEvent event = psync::NamedEvent::Create(std::u16string_view(), psync::EventOptions{psync::ResetMode::Auto});
  return event;
}

// What a wait that only lets time pass waits on.
psync::NamedEvent& NeverSet() {
  // Nothing here sets this event, so a wait on it lasts its full timeout while dispatching posted
  // messages.
  static psync::NamedEvent event = psync::NamedEvent::Create(std::u16string_view(), psync::EventOptions{});
  return event;
}

// The real LLD waits for a held device with the pumping wait, so posted work runs meanwhile.
bool TakeLock(void* device, std::uint32_t timeout) {
  // The deadline is computed once, so each wake-up shrinks the remaining time instead of
  // restarting the full timeout.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout);
  for (;;) {
    // The lock is re-entrant: it is taken when free, and a device that already holds it gets it
    // again.
    if (g_state.lock_holder == nullptr || g_state.lock_holder == device) {
      g_state.lock_holder = device;
      return true;
    }
    // With a timeout of 0 the deadline is already past, so a held lock fails on the first pass.
    // With 1000 and a wake-up after 300 ms, the next wait gets about 700.
    std::uint32_t left = pw::win::INFINITE;
    if (timeout != pw::win::INFINITE) {
      const auto now = std::chrono::steady_clock::now();
      if (now >= deadline) return false;
      left = static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count());
    }
    // Messages posted to this thread run during the wait. A posted unlock by the holder therefore
    // sets Released and ends the wait.
    psync::WaitDispatchingMessages(Released(), left);
  }
}

// This gives the answer for codes without a scripted answer. It returns false with error set on
// failure. Codes that break out of the switch get the generic Answer text.
bool Default(const LldCall& call, pw::com::BSTR* text_out, void* bytes_out, std::size_t* size_out,
             std::int32_t& error) {
  using namespace pw::hal;
  switch (call.code) {
    case LLD_CC_OPEN_DEVICE: {
      // The handle is written as raw bytes, so the buffer needs room for a whole pointer.
      if (bytes_out == nullptr || size_out == nullptr || *size_out < sizeof(void*)) {
        error = 0x8005;
        return false;
      }
      while (g_state.hold_opens) psync::WaitDispatchingMessages(NeverSet(), 5);
      // Handles are plain counters and are never dereferenced. Starting from 0x1000, the first
      // open yields 0x1000 and the next 0x1001.
      void* handle = reinterpret_cast<void*>(static_cast<std::uintptr_t>(g_state.next_handle++));
      std::memcpy(bytes_out, &handle, sizeof(handle));
      *size_out = sizeof(handle);
      return true;
    }
    case LLD_CC_LOCK_SCANNER: {
      std::uint32_t timeout = 0;
      // The timeout is the first four input bytes in host order. Without them it is 0, so the lock
      // makes only a single attempt.
      if (call.bytes_in.size() >= 4) std::memcpy(&timeout, call.bytes_in.data(), 4);
      if (TakeLock(call.device, timeout)) return true;
      error = 0x8008;
      return false;
    }
    case LLD_CC_UNLOCK_SCANNER:
      // Only the holder's unlock frees the lock. An unlock from any other device succeeds and
      // changes nothing.
      if (g_state.lock_holder == call.device) {
        g_state.lock_holder = nullptr;
        Released().Set();
      }
      return true;
    // The checks run in this order: no data, then a short buffer, then the failure flag. For
    // example, 3 bytes of background with *size_out 0 sets *size_out to 3 with 0x8005. Only a
    // buffer that is big enough reaches the failure flag.
    case LLD_CC_GET_BACKGROUND_DATA:
      if (g_state.background.empty()) {
        error = 0x8007;
        return false;
      }
      if (bytes_out == nullptr || size_out == nullptr || *size_out < g_state.background.size()) {
        if (size_out != nullptr) *size_out = g_state.background.size();
        error = 0x8005;
        return false;
      }
      if (g_state.background_data_fails) {
        error = 0x8002;
        return false;
      }
      std::memcpy(bytes_out, g_state.background.data(), g_state.background.size());
      *size_out = g_state.background.size();
      // This case returns here with its own text, skipping the generic Answer document.
      Write(text_out, u"<Background/>");
      return true;
    case LLD_CC_GET_STATUS:
    case LLD_CC_POLL_SENSOR:
    case LLD_CC_POLL_BUTTON:
    case LLD_CC_GET_CALIBRATION_STATUS:
    case LLD_CC_GET_CLEANING_STATUS: {
      // These codes all get the same four bytes, but only when the buffer has room for them.
      const std::uint32_t value = 0x0000ABCD;
      if (bytes_out != nullptr && size_out != nullptr && *size_out >= 4) {
        std::memcpy(bytes_out, &value, 4);
        *size_out = 4;
      }
      break;
    }
    default:
      break;
  }
  if (text_out != nullptr) {
    char hex[16];
    // For example, code 0x23 becomes "00000023", giving <Answer Code="00000023"/>.
    std::snprintf(hex, sizeof hex, "%08X", call.code);
    const std::string code(hex);
    Write(text_out, u"<Answer Code=\"" + std::u16string(code.begin(), code.end()) + u"\"/>");
  }
  return true;
}

}  // namespace

// The state is exported with C linkage and default visibility, so the test can look it up by the
// name in kPwFakeLldStateName.
extern "C" __attribute__((visibility("default"))) FakeLld* PwFakeLld() { return &g_state; }

PW_EXPORT std::int32_t Control(void* device, std::uint32_t code, const char16_t* text_in, pw::com::BSTR* text_out,
                               const void* bytes_in, std::size_t size_in, void* bytes_out, std::size_t* size_out,
                               pw::com::BSTR* result) {
  // Without a result pointer, nothing is recorded or answered.
  if (result == nullptr) return 0;
  // capacity keeps *size_out as it was on entry, before any answer overwrites it.
  LldCall call{device, code, std::nullopt, {}, size_out == nullptr ? 0 : *size_out, text_out != nullptr,
               bytes_out != nullptr};
  if (text_in != nullptr) call.text_in = std::u16string(text_in);
  if (bytes_in != nullptr) {
    const auto* bytes = static_cast<const std::uint8_t*>(bytes_in);
    call.bytes_in.assign(bytes, bytes + size_in);
  }
  // The call is recorded before it is answered, so CountOf also counts calls that fail or wait.
  if (g_state.record_calls) g_state.calls.push_back(call);
  std::int32_t error = 0;
  bool ok = true;
  // Scripted answers for a code are used front first. Once that queue is empty, the code falls
  // back to Default. Two scripted lock failures are followed by a lock that Default grants.
  auto scripted = g_state.answers.find(code);
  if (scripted != g_state.answers.end() && !scripted->second.empty()) {
    const LldAnswer answer = scripted->second.front();
    scripted->second.pop_front();
    ok = answer.ok;
    // A scripted error is ignored when the answer succeeds.
    error = answer.ok ? 0 : answer.error;
    if (answer.text_out.has_value()) Write(text_out, *answer.text_out);
    if (bytes_out != nullptr && size_out != nullptr) {
      // For example, with 4 bytes of room and 10 scripted bytes, 4 are copied and *size_out
      // becomes 4 unless reported_size gives another value.
      const std::size_t n = std::min(*size_out, answer.bytes_out.size());
      if (n != 0) std::memcpy(bytes_out, answer.bytes_out.data(), n);
      *size_out = answer.reported_size.value_or(n);
    }
  } else {
    ok = Default(call, text_out, bytes_out, size_out, error);
  }
  // Every answered call writes a result document, with ErrorCode 0 and "No Error" on success.
  Write(result, ResultDocument(error, ok ? u"No Error" : u"Scripted failure"));
  return ok ? 1 : 0;
}

#ifndef PW_FAKE_LLD_NO_READ
PW_EXPORT std::int32_t Read(void* /*device*/, std::uint8_t* buffer, std::size_t* size, pw::com::BSTR* metadata,
                            std::uint32_t* boundary) {
  ++g_state.read_calls;
  ReadAnswer answer;
  // Queued reads are consumed first. endless_read is then replayed without being used up. With
  // neither, the read fails with 0x8007.
  if (!g_state.reads.empty()) {
    answer = g_state.reads.front();
    g_state.reads.pop_front();
  } else if (g_state.endless_read.has_value()) {
    answer = *g_state.endless_read;
  } else {
    answer.ok = false;
    answer.error = 0x8007;
  }
  if (!answer.ok) {
    *size = 0;
    *boundary = 6;
    Write(metadata, ResultDocument(answer.error, u"Scripted read failure"));
    return 0;
  }
  // The copy is limited to the caller's buffer. The byte pattern wraps through the uint8 cast:
  // with seed 250, byte 10 is 4.
  const std::size_t n = std::min<std::size_t>(*size, answer.bytes);
  if (answer.fill) {
    for (std::size_t i = 0; i < n; ++i) buffer[i] = static_cast<std::uint8_t>(answer.seed + i);
  }
  *size = answer.reported_size.value_or(n);
  *boundary = answer.boundary;
  Write(metadata, answer.metadata);
  return 1;
}
#endif
