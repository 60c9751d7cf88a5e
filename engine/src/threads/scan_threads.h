// The bodies of the scan job's worker threads; StartJob starts them, EndJob waits for them.
//
// Each is handed the job record (scan/scan_job_state.h) that StartJob filled and
// meets the others only through the pipes, JobLock and the background lock.
#pragma once

#include <cstdint>

namespace pw::engine {

struct ScanJobState;

// Drives the scanner and writes packets and image bytes into pipes.front.io (and pipes.rear.io).
void IOThread(ScanJobState& job);
// Splits interleaved front/rear blocks of pipes.front.io into the two de-duplex pipes.
void DeMuxThread(ScanJobState& job);
// Runs every image block through the front (and rear) image-process chain.
void ImageProcessThread(ScanJobState& job);

// Nanoseconds the I/O thread of the current (or last) job spent waiting for
// room in its pipes: how far the consumers held the scanner back.
std::uint64_t IOThreadBlockedNanoseconds();

}  // namespace pw::engine
