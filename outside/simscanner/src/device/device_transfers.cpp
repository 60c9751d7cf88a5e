// READ(10) and SEND(10) of the simulated PW5150, by data type.
#include <algorithm>
#include <cstring>

#include "device/big_endian.h"
#include "device/scanner_device.h"
#include "device/inquiry.h"
#include "device/transfer_table.h"

namespace pw::simscanner {

namespace {

constexpr std::uint16_t kSkewAngle = 0x0023;  // 3.5 degrees, in tenths
constexpr std::uint16_t kSensorPixels = 5160; // 8.6 inches at 600 dpi

// Network data types are accepted only for these qualifiers, in both Read and Send of data type
// 0xA7. Any other qualifier gives an invalid-field condition before the store is touched.
bool IsNetworkType(std::uint16_t type) {
  switch (type) {
    case 1: case 2: case 3: case 4: case 6: case 9: case 10: case 12: case 16: case 19: case 22: case 23:
      return true;
    default:
      return false;
  }
}

// Turns the transfer table's verdict into a sense condition: an unknown type and a bad qualifier
// both report an invalid field, a bad length reports a length error, and Ok reports none. The last
// return covers an enum value outside the listed cases.
std::optional<Condition> RuleFailure(RuleMatch match) {
  switch (match) {
    case RuleMatch::Ok: return std::nullopt;
    case RuleMatch::UnknownType:
    case RuleMatch::BadQualifier: return conditions::kInvalidField;
    case RuleMatch::BadLength: return conditions::kLengthError;
  }
  return conditions::kInvalidField;
}

// Fills the buffer with a repeatable byte sequence where byte i is (i × 13 + seed) mod 251. With
// seed 7 the first bytes are 7, 20 and 33. Since 251 is below 256, the cast never truncates.
void Pattern(std::uint8_t* out, std::uint32_t size, std::uint32_t seed) {
  for (std::uint32_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>((i * 13 + seed) % 251);
}

}  // namespace

// Every read first passes the transfer table. On failure the whole buffer is zeroed and no valid
// count is reported. After the check, each data type fills only the bytes it knows, and the rest
// stay as the caller left them.
ScannerDevice::Outcome ScannerDevice::Read(std::uint8_t type, std::uint16_t qualifier, std::uint8_t* out,
                                           std::uint32_t length) {
  if (auto failure = RuleFailure(CheckTransfer(type, Direction::Read, qualifier, length))) {
    if (length > 0) std::memset(out, 0, length);
    return {failure, 0};
  }
  switch (type) {
    // Image data goes through ReadImage, which also records jams, multifeeds and a pulled cable.
    case 0x00: return ReadImage(out, length);
    case 0x9B: return ReadBackground(out, length);
    case 0x9A: Pattern(out, length, 7); return {};
    case 0x9C: Pattern(out, length, 91); return {};
    case 0x42: return {};  // no status to report during a scan
    case 0xAD:
      if (qualifier == 4) {
        // The angle is reported when the sheet released last was skewed or the sheet still in the
        // paper path is skewed; otherwise the value is 0.
        PutBe16(out, last_sheet_skewed_ || (stream_ && stream_->skewed()) ? kSkewAngle : 0);
      } else {
        // Byte 25 is the calibration-data flag that INQUIRY byte 156 announces.
        out[25] = nvram_.calibrated() ? 1 : 0;
      }
      return {};
    case 0x60: {
      const auto format = calibration_.Format();
      std::memcpy(out, format.data(), format.size());
      return {};
    }
    case 0x61:
    case 0x62:
      // The size is checked here and not in the table because it depends on the width that SET
      // WINDOW gave the calibration.
      if (length != calibration_.ImageBytes()) return {conditions::kLengthError, 0};
      calibration_.Image(out, length);
      return {};
    case 0x6D: {
      bool finished = false;
      // Polling advances the calibration. The poll that reports it finished marks the NVRAM
      // calibrated, and the NVRAM keeps that flag on disk.
      out[0] = calibration_.Poll(finished);
      if (finished) nvram_.SetCalibrated(true);
      return {};
    }
    case 0x99:
      PutBe16(out, kSensorPixels);  // pixels per line
      PutBe16(out + 2, 1);          // lines
      PutBe16(out + 4, 1);          // bytes per channel
      PutBe16(out + 6, 3);          // channels
      return {};
    case 0x69:
      // Qualifier 240 selects the OEM block and any other qualifier the main NVRAM image.
      if (qualifier == 240) std::memcpy(out, nvram_.oem().data(), nvram_.oem().size());
      else std::memcpy(out, nvram_.bytes().data(), nvram_.bytes().size());
      return {};
    case 0x64: out[0] = 0x01; return {};  // the feeder is attached and usable
    case 0xA0: out[0] = lamp_.ReadStatus(); return {};
    case 0xA1: {
      std::uint8_t led[8] = {};
      // Byte 6 reflects the first byte last sent with data type 0xA4. Before any such send it
      // reads 0, because ReadRegister zero-pads.
      stores_.ReadRegister(0xA4, 0, led, sizeof led);
      out[6] = led[0];
      return {};
    }
    case 0x6A:
      out[0] = 1;  // bytes per channel
      PutBe32(out + 6, kFlashSize);
      return {};
    case 0x70:
      PutBe16(out, kSensorPixels);
      out[2] = 1;
      return {};
    case 0x6B:
      // A flash read that DataStores refuses is reported as an invalid field.
      if (!stores_.ReadFlash(out, length)) return {conditions::kInvalidField, 0};
      return {};
    case 0xA6:
      // Qualifier 0 gives the 12-byte information record; any other qualifier reads the profile
      // list itself.
      if (qualifier == 0) stores_.ProfileInfo(out);
      else stores_.ReadProfiles(out, length);
      return {};
    case 0xA7:
      if (!IsNetworkType(qualifier)) return {conditions::kInvalidField, 0};
      stores_.ReadRegister(type, qualifier, out, length);
      return {};
    case 0xA8:
    case 0xA9: return {};  // no scan-to request is waiting
    case 0x8D:
      // The first read creates the default 8-byte value and stores it, so later reads and sends
      // work on the same register.
      if (stores_.Register(type, 0) == nullptr) {
        const std::uint8_t initial[8] = {0, 0, 0, 8, 0, 0, 0, 0};
        stores_.WriteRegister(type, 0, initial, sizeof initial);
      }
      stores_.ReadRegister(type, 0, out, length);
      return {};
    case 0xB3:
      // Button registers exist only for qualifiers 0 and 1, that is, below kButtonCount.
      if (qualifier >= kButtonCount) return {conditions::kInvalidField, 0};
      stores_.ReadRegister(type, qualifier, out, length);
      return {};
    case kJpegTablesType: {
      // Returns the host's tables when a full 128-byte set was sent, else the Annex K ones; a
      // shorter read gets the start.
      const JpegTables tables = JpegTablesInForce();
      std::memcpy(out, tables.data(), std::min<std::size_t>(length, tables.size()));
      return {};
    }
    default:  // 0xAA, 0xAC, 0xD2: what was last sent
      // Only tagged transfers (0xD2) keep one value per qualifier. Other types all use qualifier
      // 0, so a read returns the last value sent whatever qualifier it names.
      stores_.ReadRegister(type, type == 0xD2 ? qualifier : 0, out, length);
      return {};
  }
}

// Send mirrors Read: the transfer table check comes first, then each type either changes device
// state or is kept in the stores for Read to return.
ScannerDevice::Outcome ScannerDevice::Send(std::uint8_t type, std::uint16_t qualifier, const std::uint8_t* data,
                                           std::uint32_t length) {
  if (auto failure = RuleFailure(CheckTransfer(type, Direction::Send, qualifier, length))) return {failure, 0};
  switch (type) {
    // Sending this type starts a calibration run, and its data is not stored.
    case 0x60: calibration_.Start(); return {};
    case 0x81:
      if (qualifier > 2) return {conditions::kInvalidField, 0};
      stores_.WriteRegister(type, qualifier, data, length);
      return {};
    case 0x82:
      if (qualifier > 2) return {conditions::kInvalidField, 0};
      // Shading data is kept per qualifier 0 to 2, and the calibration rejects a size it does not
      // expect.
      if (!calibration_.StoreShading(qualifier, data, length)) return {conditions::kLengthError, 0};
      return {};
    case 0x85:
      if (qualifier == 240) nvram_.WriteOem(data);
      else nvram_.Write(data);
      return {};
    case 0x86:
      if (!stores_.WriteFlash(data, length)) return {conditions::kInvalidField, 0};
      return {};
    case 0xA0:
      if (!lamp_.Command(data[0])) return {conditions::kInvalidField, 0};
      return {};
    // Both timers are big-endian 16-bit words written into the NVRAM image, which saves them to
    // disk at once.
    case 0xA2: nvram_.SetWord(nvram::kPowerSavingTime, Be16(data)); return {};
    case 0xA9: nvram_.SetWord(nvram::kPowerOffTime, Be16(data)); return {};
    case 0xA6:
      // Qualifier 2 empties the profile list; any other qualifier replaces it with the data sent.
      if (qualifier == 2) stores_.ClearProfiles();
      else stores_.WriteProfiles(data, length);
      return {};
    case 0xA7:
      if (!IsNetworkType(qualifier)) return {conditions::kInvalidField, 0};
      stores_.WriteRegister(type, qualifier, data, length);
      return {};
    case 0x8C:
      // A concern-area record: index, count, then 2 × count 32-bit positions.
      if (length != 4u + 8u * Be16(data + 2)) return {conditions::kLengthError, 0};
      // The record is stored under its own index from its first two bytes, not under the command's
      // qualifier. For example, index 3 with count 2 must be 4 + 16 = 20 bytes long.
      stores_.WriteRegister(type, Be16(data), data, length);
      return {};
    case 0xB3:
      if (qualifier >= kButtonCount) return {conditions::kInvalidField, 0};
      stores_.WriteRegister(type, qualifier, data, length);
      return {};
    default:  // set-up values kept as sent
      // Uses the same keying as the default read case, so Read returns exactly what was sent here.
      stores_.WriteRegister(type, type == 0xD2 ? qualifier : 0, data, length);
      return {};
  }
}

}  // namespace pw::simscanner
