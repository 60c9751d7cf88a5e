// Writes the I/O thread's packets and image bytes, and counts how long the consumers held it back.
#include "threads/io_packet_writer.h"

#include <chrono>
#include <cstdio>

#include "debug_log/debug_log.h"
#include "pipe/pipe.h"

namespace pw::engine {

namespace {

constexpr std::uint32_t kRawDumpLevel = 3;

std::uint64_t NowNs() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

std::string DumpName(const char* pattern, int sheet) {
  char name[32];
  std::snprintf(name, sizeof name, pattern, sheet);
  return name;
}

}  // namespace

IoPacketWriter::IoPacketWriter(Pipe& front, Pipe* rear, std::atomic<std::uint64_t>& blocked_ns, bool grow_rear)
    : front_(front), rear_(rear), grow_rear_(grow_rear), blocked_ns_(blocked_ns) {}

void IoPacketWriter::WriteTimed(Pipe& pipe, std::uint32_t size, const void* data) {
  // Only a write that finds too little room can wait; the others are not
  // worth a clock read.
  const bool may_wait = pipe.IsBufferFull(size);
  const std::uint64_t start = may_wait ? NowNs() : 0;
  if (!pipe.Write(size, data)) {
    LogMessage(1, "IOThread: pipe write of %u bytes failed", size);
  }
  if (may_wait) blocked_ns_ += NowNs() - start;
}

void IoPacketWriter::Write(const JobPacket& packet, const std::uint8_t* front_data, const std::uint8_t* rear_data) {
  WriteTimed(front_, kPacketSize, &packet);
  if (packet.dwSize == 0) return;
  WriteTimed(front_, packet.dwSize, front_data);
  const bool image = IsType(packet, PacketType::kImage);
  if (image && DebugLevel() >= kRawDumpLevel && !front_dump_.empty()) {
    AppendDumpFile(front_dump_, front_data, packet.dwSize);
  }
  if (rear_ != nullptr && image) {
    // Waiting here would wait for a reader that is still on the front page.
    while (grow_rear_ && rear_->IsBufferFull(packet.dwSize) && rear_->Enlarge()) {
    }
    WriteTimed(*rear_, packet.dwSize, rear_data);
    if (DebugLevel() >= kRawDumpLevel && !rear_dump_.empty()) AppendDumpFile(rear_dump_, rear_data, packet.dwSize);
  }
}

void IoPacketWriter::WritePageEnd(const JobPacket& packet) {
  // Counted before it is written: a consumer that takes the packet at once
  // must find the page there to take away.
  front_.IncreasePageCount();
  Write(packet, nullptr, nullptr);
}

void IoPacketWriter::WaitWhileHighUsage() {
  if (!front_.IsHighUsage()) return;
  const std::uint64_t start = NowNs();
  front_.WaitLowUsage();
  blocked_ns_ += NowNs() - start;
}

void IoPacketWriter::StartRawDumps(int sheet) {
  front_dump_.clear();
  rear_dump_.clear();
  if (DebugLevel() < kRawDumpLevel) return;
  front_dump_ = DumpName("IORawFront%03d.raw", sheet);
  DeleteDumpFile(front_dump_);
  if (rear_ != nullptr) {
    rear_dump_ = DumpName("IORawRear%03d.raw", sheet);
    DeleteDumpFile(rear_dump_);
  }
}

}  // namespace pw::engine
