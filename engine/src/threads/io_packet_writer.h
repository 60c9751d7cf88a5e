// IoPacketWriter: the I/O thread's end of its pipes — job packets, image bytes, page counts and raw dumps.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "scan/job_packet.h"

namespace pw::engine {

class Pipe;

class IoPacketWriter {
 public:
  // `rear` is null unless the job reads both sides into two pipes. Time spent
  // waiting for room goes to `blocked_ns`.
  // `grow_rear`: the reader takes a whole front page before its rear page, so
  // the rear pipe must take a whole page without waiting (it grows instead).
  IoPacketWriter(Pipe& front, Pipe* rear, std::atomic<std::uint64_t>& blocked_ns, bool grow_rear = false);

  // The packet, then dwSize bytes of `front_data` (and of `rear_data` to the rear
  // pipe). Data pointers may be null only when dwSize is 0.
  void Write(const JobPacket& packet, const std::uint8_t* front_data, const std::uint8_t* rear_data);
  // A page-end packet, counted as a page of the front pipe.
  void WritePageEnd(const JobPacket& packet);
  // Holds the thread back while the front pipe's consumers lag.
  void WaitWhileHighUsage();

  // Raw dumps of what goes into the pipes (debug level 3 and above).
  void StartRawDumps(int sheet);

  bool has_rear() const { return rear_ != nullptr; }

 private:
  void WriteTimed(Pipe& pipe, std::uint32_t size, const void* data);

  Pipe& front_;
  Pipe* rear_;
  bool grow_rear_;
  std::atomic<std::uint64_t>& blocked_ns_;
  std::string front_dump_;
  std::string rear_dump_;
};

}  // namespace pw::engine
