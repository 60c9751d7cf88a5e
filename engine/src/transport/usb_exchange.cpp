// The phases of one command exchange over the device file, with the engine's log lines.
#include "transport/usb_exchange.h"

#include <algorithm>
#include <span>

#include "debug_log/debug_log.h"
#include "transport/command_block.h"

namespace pw::engine {

namespace {

// Reads that return nothing although the device answered; past this many in a
// row the data phase is given up as short rather than spinning.
constexpr int kMaxEmptyReads = 3;

// Sends the bytes in pieces of at most kMaxTransfer. It returns false only when the device layer
// reports an error, and true even after a short piece, so callers must compare written with length
// themselves.
bool WriteAll(stillimage::DeviceFile& file, const std::uint8_t* data, std::uint32_t length, std::size_t& written,
              std::uint32_t& system_error) {
  written = 0;
  while (written < length) {
    const std::size_t piece = std::min<std::size_t>(length - written, stillimage::kMaxTransfer);
    std::size_t done = 0;
    system_error = file.Write(std::span<const std::uint8_t>(data + written, piece), done);
    if (system_error != 0) return false;
    written += done;
    // A piece the device took only in part ends the write rather than retrying the remainder.
    if (done < piece) break;
  }
  return true;
}

}  // namespace

ExchangeOutcome RunExchange(stillimage::DeviceFile& file, const std::uint8_t* block, std::uint8_t* buffer,
                            std::uint32_t read_length, std::uint32_t write_length, std::uint32_t read_chunk) {
  ExchangeOutcome outcome;
  LogMessage(1, "IO Send command 10 bytes");
  std::size_t written = 0;
  if (!WriteAll(file, block, kCommandBlockSize, written, outcome.system_error)) {
    LogMessage(1, "Send scsi command error(A)");
    outcome.io_failure = true;
    return outcome;
  }
  LogMessage(1, "System Send command %d bytes", static_cast<int>(written));
  // A short command write returns with completed and io_failure both false, so callers can tell it
  // apart from a refused write.
  if (written < kCommandBlockSize) {
    LogMessage(1, "Send command only with %d bytes", static_cast<int>(written));
    return outcome;
  }

  if (read_length > 0) {
    LogMessage(1, "IO total need to receive data %d bytes", static_cast<int>(read_length));
    std::uint32_t total = 0;
    int empty_reads = 0;
    // A read that returns data resets the empty count. For example, reads of 0, 0, 5, 0, 0, 0
    // bytes move the count 1, 2, 0, 1, 2, 3, and then the loop stops short.
    while (total < read_length && empty_reads < kMaxEmptyReads) {
      const std::uint32_t remainder = read_length - total;
      LogMessage(1, "IO loop read %d bytes", static_cast<int>(remainder));
      std::uint32_t ask = remainder;
      // Each read asks for the smallest of the remainder, read_chunk when non-zero, and
      // kMaxTransfer. A remainder of 500000 with read_chunk 204800 asks for 204800 at most.
      if (read_chunk != 0) ask = std::min(ask, read_chunk);
      ask = static_cast<std::uint32_t>(std::min<std::size_t>(ask, stillimage::kMaxTransfer));
      std::size_t received = 0;
      // Data lands at buffer + total, so buffer must hold read_length bytes.
      outcome.system_error = file.Read(std::span<std::uint8_t>(buffer + total, ask), received);
      if (outcome.system_error != 0) {
        LogMessage(1, "Read data error(A)");
        outcome.io_failure = true;
        return outcome;
      }
      LogMessage(1, "System get data %d bytes", static_cast<int>(received));
      empty_reads = received == 0 ? empty_reads + 1 : 0;
      total += static_cast<std::uint32_t>(received);
    }
    LogMessage(1, "System total receive data %d bytes", static_cast<int>(total));
    // A short data phase leaves system_error 0 and io_failure false; only completed stays false.
    if (total != read_length) {
      LogMessage(1, "Read data error only %d bytes read", static_cast<int>(total));
      return outcome;
    }
  }

  if (write_length > 0) {
    LogMessage(1, "IO send data %d bytes", static_cast<int>(write_length));
    // The write phase sends from the same buffer, so with both lengths set the bytes just read are
    // the ones sent.
    if (!WriteAll(file, buffer, write_length, written, outcome.system_error)) {
      LogMessage(1, "send data error");
      outcome.io_failure = true;
      return outcome;
    }
    LogMessage(1, "System Send data %d bytes", static_cast<int>(written));
    if (written < write_length) {
      LogMessage(1, "Write data error only %d bytes written", static_cast<int>(written));
      return outcome;
    }
  }

  LogMessage(1, "IO receieve status 1 bytes");
  std::uint8_t status = 0;
  std::size_t received = 0;
  outcome.system_error = file.Read(std::span<std::uint8_t>(&status, 1), received);
  if (outcome.system_error != 0) {
    LogMessage(1, "Read status error(A)");
    outcome.io_failure = true;
    return outcome;
  }
  LogMessage(1, "System receieve status %d bytes", static_cast<int>(received));
  // Status is stored only when exactly one byte arrived; otherwise it keeps its default of 0.
  if (received != 1) {
    LogMessage(1, "Read status error, get %d bytes", static_cast<int>(received));
    return outcome;
  }
  outcome.status = status;
  outcome.completed = true;
  return outcome;
}

}  // namespace pw::engine
