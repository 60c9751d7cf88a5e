// ReaderState: where the read side of a scan stands in the packet stream of the current page.
//
// Touched only on the caller's thread: by the read exports and by the page
// steps of scan job control (StartPage, EndPage), which run there too.
#pragma once

#include <array>
#include <cstdint>

#include "scan/job_packet.h"

namespace pw::engine {

class Pipe;

// Where the read of the current page stands; the numbers are those the debug log shows.
enum class ReadStep : int {
  kTakingPackets = 0,      // the next packet is taken from the front pipe
  kPageEnded = 1,          // a page end came; the next call reports it
  kAwaitingImage = 2,      // continuous scan: one call after the page end, before its image
  kNextPageStarted = 3,    // continuous scan: the next page's image has begun
  kRearPage = 4,           // page scan: the sheet's separate rear page is delivered
  kRearPageEnded = 5,      // page scan: the rear page's bytes are all delivered
};

struct ReaderState {
  // The pipes being read: pipes.front.read and pipes.rear.read, or pipes.rear.read alone
  // (as the front) while a separate rear page is delivered.
  Pipe* front = nullptr;
  Pipe* rear = nullptr;
  std::uint32_t pending = 0;          // bytes of the current packet not yet delivered
  ReadStep page_state = ReadStep::kTakingPackets;
  std::uint32_t previous_type = static_cast<std::uint32_t>(PacketType::kPageEnd);
  std::uint32_t current_type = static_cast<std::uint32_t>(PacketType::kPageEnd);
  std::uint8_t adf_status = 0;        // bADFStatus of the last packet
  bool page_ended = false;            // later bytes of the page are padding
  std::uint32_t message_status = 0;   // pending message for the caller
  std::uint32_t message_error = 0;
  std::uint64_t front_page_bytes = 0; // length of the separate rear page
  std::uint64_t page_bytes = 0;       // bytes of the current page delivered in this call
  bool rear_page = false;             // the separate rear page of a sheet is being delivered
  bool continuous = false;            // the packet steps of a continuous-scan job
  // What the model says, taken when the page or job is set up, so that the
  // packet steps never reach for the device list mid-page.
  std::uint32_t duplex_multifeed_policy = 0;
  bool next_page_after_one_read = false;  // continuous scan: capability 13
  std::uint32_t dump_number = 0;      // number of the raw dump files of the page (debug level 3)

  // A front multifeed forwarded to the rear page.
  bool forward_pending = false;
  bool forward_as_message = false;
  std::uint64_t forward_position = 0;
  bool forward_second_delivery = false;

  // JPEG information and MICR data of the last page.
  std::array<std::uint32_t, 3> jpeg_results{};
  std::array<std::uint8_t, kMicrRecordSize> micr_record{};
  std::array<std::uint8_t, kMicrDataSize> micr_data{};
};

}  // namespace pw::engine
