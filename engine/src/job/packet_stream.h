// Reading and writing job packets and their data in the pipes, for the caller-side steps of a job.
#pragma once

#include <cstdint>

#include "scan/job_packet.h"

namespace pw::engine {

class Pipe;

// The next packet of `pipe`; false when the pipe could not give it whole.
bool ReadPacket(Pipe& pipe, JobPacket& packet);
// Drops `size` bytes of `pipe` (nothing for a null pipe or 0 bytes).
bool DiscardBytes(Pipe* pipe, std::uint32_t size);
// The release-unit packet that ends a thread reading `pipe` (bLast = 1, all else 0).
bool WriteLastReleaseUnit(Pipe& pipe);
// " Get Packet type=%d " and the other lines every taken packet logs.
void LogPacket(const JobPacket& packet);

}  // namespace pw::engine
