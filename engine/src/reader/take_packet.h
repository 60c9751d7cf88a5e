// The common part of taking a packet: read it from pipes.front.read and update the reader's view of the stream.
#pragma once

#include "scan/job_packet.h"

namespace pw::engine {

struct ScanJobState;

// Reads the next packet, logs it, records its message as the pending one and
// moves the reader's packet types, pending count and ADF status on. A JPEG
// information packet's data is consumed here. False when the pipe failed (the
// pair is set); the packet's own status is left to the caller.
bool TakePacket(ScanJobState& job, JobPacket& packet);

}  // namespace pw::engine
