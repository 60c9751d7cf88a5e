// Flash transfers.
#include "device_functions/flash_data.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "debug_log/debug_log.h"
#include "device_functions/raw_data.h"
#include "device_functions/raw_data_state.h"
#include "host/wire_words.h"
#include "model/scanner.h"
#include "nvm/locked_transfer.h"
#include "nvm/wire_fields.h"
#include "transport/data_types.h"
#include "transport/io_object.h"

namespace pw::engine::device_functions {

namespace {

// Both the raw-data path and the device path OR this bit into Flags.
constexpr std::uint8_t kFlashInfoFlag = 0x04;
// In the calibration format reply, bytes 0–1 are the big-endian pixel count and byte 2 is the
// bytes per channel.
constexpr std::uint32_t kCalibrationFormatSize = 32;
constexpr std::size_t kFormatBytesPerChannel = 2;
// FlashSize sits at offset 6 of the description as 4 device-order bytes.
constexpr nvm::WireField kFlashSizeField[] = {{6, 4}};

// Bytes per line as the raw-data mode reports it: the pixels of the last shading
// reply, by the sensor arrangement the control block asked for.
std::uint32_t RawModeLineBytes() {
  const std::uint32_t pixels = ReplyPixelCount(RawData().shading_reply);
  // Modes 0 and 1 divide the pixel count by 8, modes 3 and 4 triple it, and any other mode uses it
  // as is. For example, 2400 pixels gives 300 in mode 0 and 7200 in mode 3.
  switch (RawData().control.Byte16) {
    case 0:
    case 1: return pixels >> 3;
    case 3:
    case 4: return pixels * 3;
    default: return pixels;
  }
}

// PrepareReadImage marks this thread's next lock as the job's; the mark must not
// outlive the flash read, whatever way it ends.
class FlashReadBracket {
 public:
  explicit FlashReadBracket(IoObject& io) : io_(io) { io_.PrepareReadImage(); }
  ~FlashReadBracket() { io_.FinishReadImage(); }
  FlashReadBracket(const FlashReadBracket&) = delete;
  FlashReadBracket& operator=(const FlashReadBracket&) = delete;

 private:
  IoObject& io_;
};

}  // namespace

// The device is not asked. Fields other than these four keep whatever the caller left in them.
void FillRawModeFlashInfo(pw5150::FlashRAMInfo& info) {
  info.BytesPerChannel = 1;
  info.Flags |= kFlashInfoFlag;
  info.FlashSize = kRawModeFlashSize;
  info.BytesPerLine = RawModeLineBytes();
}

bool ReadFlashInfo(IoObject& io, pw5150::FlashRAMInfo& info) {
  // Raw-data mode answers before the lock is taken.
  if (RawData().raw_mode) {
    FillRawModeFlashInfo(info);
    return true;
  }
  auto* bytes = reinterpret_cast<std::uint8_t*>(&info);
  std::array<std::uint8_t, kCalibrationFormatSize> format{};
  // The lock covers both reads and is released on every return.
  nvm::IoLockHold hold(io);
  // Either read failing records the transport error. The first read may already have overwritten
  // info.
  if (!hold.ok() ||
      !io.Read(bytes, sizeof info, data_type::kFlashInfo, data_type::kDefaultQualifier, 0) ||
      !io.Read(format.data(), kCalibrationFormatSize, data_type::kFlashInfo2, data_type::kDefaultQualifier, 0)) {
    return RecordTransportFailure(io);
  }
  const std::uint32_t pixels = GetBe16(format.data());
  const std::uint8_t per_channel = format[kFormatBytesPerChannel];
  info.BytesPerChannel = per_channel;
  info.Flags |= kFlashInfoFlag;
  // The swap must come before FlashSize is read on the next lines, or the logged size would be in
  // device byte order.
  nvm::SwapWireFields(bytes, kFlashSizeField);
  // Three channels; for example, 5100 pixels at 2 bytes per channel give 30600 bytes per line.
  info.BytesPerLine = pixels * per_channel * 3;
  const std::uint32_t flash_size = info.FlashSize;
  LogMessage(1, "flash size[1]=%d [2]=%d", static_cast<int>(flash_size), static_cast<int>(flash_size));
  LogMessage(1, "califormat pixelPerline=%d byteperchannel=%d", static_cast<int>(pixels), per_channel);
  return true;
}

bool ReadFlashData(const Device& device, std::uint8_t* buffer, std::uint32_t size) {
  // Zeroing first means a failed read leaves zeros after the last piece that arrived.
  std::memset(buffer, 0, size);
  if (RawData().raw_mode) return ReadRawDataInto(device.io, buffer, size);

  // The model's read type goes with every piece as the transfer's last argument.
  const std::uint8_t flash_type = device.model.GetFlashReadType();
  nvm::IoLockHold hold(device.io);
  if (!hold.ok()) return RecordTransportFailure(device.io);
  // Declared after the lock, so FinishReadImage runs before the lock is released.
  FlashReadBracket bracket(device.io);
  for (std::uint32_t done = 0; done < size;) {
    // For example, 70000 bytes go as 32768, 32768 and 4464. A size of 0 sends nothing and answers
    // true.
    const std::uint32_t piece = std::min(size - done, kFlashPieceSize);
    LogMessage(1, "read 0x6b type %d size=%d", flash_type, static_cast<int>(piece));
    if (!device.io.Read(buffer + done, piece, data_type::kFlashData, data_type::kDefaultQualifier, flash_type)) {
      // The loop stops at the first failed piece; pieces already read stay in the buffer.
      return RecordTransportFailure(device.io);
    }
    done += piece;
  }
  return true;
}

bool WriteFlashData(IoObject& io, const std::uint8_t* data, std::uint32_t length, std::uint8_t type) {
  nvm::IoLockHold hold(io);
  if (!hold.ok()) return RecordTransportFailure(io);
  // Split into pieces like ReadFlashData, but with no read-image bracket; `type` goes with every
  // piece.
  for (std::uint32_t done = 0; done < length;) {
    const std::uint32_t piece = std::min(length - done, kFlashPieceSize);
    if (!io.Send(data + done, piece, data_type::kFlashWrite, type)) return RecordTransportFailure(io);
    done += piece;
  }
  return true;
}

}  // namespace pw::engine::device_functions
