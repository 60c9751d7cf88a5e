// The I/O thread's body on a given transport and model, apart from the thread's entry so that tests can pick the model.
#pragma once

#include <atomic>
#include <cstdint>

namespace pw::engine {

class CScanner;
class IoObject;
struct ScanJobState;

// Runs `job` on `io` and `model`; time spent waiting for the
// consumers is added to `blocked_ns`.
void RunIoThreadBody(ScanJobState& job, IoObject& io, CScanner& model, std::atomic<std::uint64_t>& blocked_ns);

// Without a scanner to run on: the job's last packets, reporting no scanner,
// so that whoever waits for them is not left waiting.
void EndIoThreadWithoutScanner(ScanJobState& job);

}  // namespace pw::engine
