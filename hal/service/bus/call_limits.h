// What one client may hold in the service at once, and how a call beyond it is refused.
#pragma once

#include <cstddef>
#include <cstdint>

#include "call_pacer.h"
#include "platform/com/hresult.h"
#include "wire.h"

namespace pw::hal::service {

// A client of the HAL makes one call at a time on each of its one or two
// objects; these leave it many times that, and keep a flood from one
// connection or one account from reaching what the others need.
struct CallLimits {
  // Calls waiting for the service thread, and (apart) calls held back for their
  // connection's pace. An account's clients of the stack (a scan, the panel,
  // the button module) make one call at a time on each of their few objects:
  // two connections' full share is far beyond that, and it takes eight accounts
  // flooding together to fill the places of all.
  std::size_t queued_per_client = 16;
  std::size_t queued_per_account = 32;
  std::size_t queued_total = 256;
  // Places beyond the bound in all (each for waiting and for held calls) that
  // only an account with no call waiting or held may take: one user can be
  // many accounts (subordinate uids, rootless containers), and eight of them
  // fill every place in all, yet another account's first call still finds
  // room. Its next ones queue behind it within the bound in all.
  std::size_t queued_reserve = 16;
  // Bytes of arguments an account's calls hold in the service while they are
  // held back, wait or are served, and of all accounts together: the largest
  // call (a byte array of kMaxCallBytes and three of the longest texts) and
  // then some fit an account at once; far more would only sit in the service's
  // memory. An account with nothing in flight may pass the bound in all by
  // the reserve.
  std::uint64_t bytes_in_flight_per_account = std::uint64_t{4} << 20;
  std::uint64_t bytes_in_flight_total = std::uint64_t{32} << 20;
  std::uint64_t bytes_in_flight_reserve = std::uint64_t{4} << 20;
  // Scanner objects alive.
  std::size_t objects_per_client = 16;
  std::size_t objects_per_account = 64;
  std::size_t objects_total = 512;
  // Objects beyond the bound in all for accounts that hold fewer than
  // `objects_reserved_each` (what a client of the stack makes: one, the panel
  // beside a scan two).
  std::size_t objects_reserve = 32;
  std::size_t objects_reserved_each = 2;
  // Objects that have the device open (code 14 until code 15), each holding
  // the device's descriptors.
  std::size_t opened_per_client = 4;
  std::size_t opened_per_account = 8;
  std::size_t opened_total = 64;
  // Opens beyond the bound in all for accounts that have none open.
  std::size_t opened_reserve = 8;
  // Buffers code 20 keeps open, each a descriptor of the service's: a client
  // reads into a raster and a metadata buffer per side, so four are what a
  // scan needs. The bounds in all leave the service's 4,096 descriptors room
  // for its own, the open devices and the attachments of the calls that wait
  // (two each), with a whole message's worth (dbus-daemon passes at most 16 a
  // message on the system bus) always to spare.
  std::size_t buffers_per_object = 16;
  std::size_t buffers_per_account = 64;
  std::size_t buffers_total = 512;
  // Buffers beyond the bound in all for accounts that keep fewer than a scan's four.
  std::size_t buffers_reserve = 64;
  std::size_t buffers_reserved_each = 4;
  // Shared memory an account's objects hold through code 16: the largest one
  // allocation code 16 takes, so that no object's request that passes alone
  // is refused for want of the account's room.
  std::uint64_t pinned_per_account = std::uint64_t{1} << 30;
  // What one connection may pass through the bus in text and bytes, sent and
  // answered: its burst takes a client's whole set-up at once (the panel's
  // three readings of the supported settings and its current and new settings
  // come to about 220,000 units), its rate one of the longest texts a second.
  // The LLD takes about 25 ms of the service thread for the largest settings
  // document; at this rate four such clients hold it a tenth of the time.
  CallPacer::Rate pacing;
};

// Attachments a call keeps while it waits: a Read its raster and metadata
// buffers, a code-20 call its one buffer; every other call closes them at once.
inline constexpr std::size_t kMaxKeptAttachments = 2;

// The longest XML text a call may carry, in UTF-16 units. The largest document
// a client sends is the whole supported settings echoed back as code 8's new
// settings (about 61,000 units; the current settings, the usual input, about
// 13,000). A longer text would only tie up the bus thread and the service
// thread after it.
inline constexpr std::size_t kMaxTextUnits = 64 * 1024;

// The longest byte array a call may carry. Byte arrays travel only in codes 29
// and 30; the largest transfer of either is code 30's output, which the
// dispatcher bounds at this size, and an input gets the same room. A longer
// array would only be held in the service's memory while its call waits.
inline constexpr std::size_t kMaxCallBytes = std::size_t{1} << 20;

// The longest buffer name a call may carry, in UTF-16 units: a buffer is a
// named file mapping, and no kernel object's name is longer than MAX_PATH
// (the stack's own buffers' names are below 100). A longer name names no
// buffer, and would only be held while its call waits.
inline constexpr std::size_t kMaxNameUnits = 260;

// The most attachments a call may carry: the system bus passes at most 16
// descriptors with a message, and a call names each buffer once.
inline constexpr std::size_t kMaxAttachments = 16;

// Whether one more of something fits where `of_account` of it are the
// account's and `total` are taken in all: within the bound in all, or, for an
// account that holds fewer than `reserved_each`, within `reserve` beyond it.
inline bool FitsInAll(std::uint64_t of_account, std::uint64_t total, std::uint64_t bound, std::uint64_t reserve,
                      std::uint64_t reserved_each = 1) {
  return total < bound || (of_account < reserved_each && total < bound + reserve);
}

// A call costs the service thread one turn plus one for each this many units
// of text or bytes it carries: a client whose calls cost more is served less often.
inline constexpr std::size_t kCostUnit = 8 * 1024;

// The service holds all it may for this client now; a later call may pass.
inline constexpr com::HRESULT kBusyRefusal = bus::kRetryLater;
// The client (or its account) holds as many objects or open devices as it may.
inline constexpr com::HRESULT kQuotaRefusal = com::HRESULT_FROM_WIN32(1816);  // ERROR_NOT_ENOUGH_QUOTA

}  // namespace pw::hal::service
