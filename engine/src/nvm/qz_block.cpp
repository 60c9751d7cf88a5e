// OEM NVM block transfers and its factory image.
#include "nvm/qz_block.h"

#include <cstring>

#include "model/capabilities.h"
#include "model/scanner.h"
#include "nvm/locked_transfer.h"
#include "nvm/wire_fields.h"
#include "status/status_pair.h"
#include "transport/data_types.h"

namespace pw::engine::nvm {

namespace {

using pw5150::QZNVMBlock;
namespace qz = pw5150::qz;

// The block's multi-byte numbers as offset and width: nine 4-byte and five 2-byte fields. They are
// swapped after each read and before each write, so callers only ever see host order.
constexpr WireField kQzWireFields[] = {
    {0, 4}, {4, 4}, {8, 4}, {40, 4}, {44, 4}, {48, 4}, {64, 4}, {68, 4}, {72, 4},
    {52, 2}, {56, 2}, {80, 2}, {82, 2}, {84, 2},
};

constexpr char kCompany[] = "Marlowe-Siddons";
// sizeof counts the terminating NUL, so subtracting 1 gives the text's length; that length is
// stored, and only that many bytes are copied, with no terminator.
constexpr std::size_t kCompanyLength = sizeof kCompany - 1;
constexpr std::size_t kProductSize = 16;
constexpr std::size_t kSerialBytes = 14;

// Low byte first whatever the host order; bits above 16 are dropped.
void PutLittleEndian16(std::uint8_t* out, std::uint32_t value) {
  out[0] = static_cast<std::uint8_t>(value);
  out[1] = static_cast<std::uint8_t>(value >> 8);
}

}  // namespace

bool ReadQzBlock(const NvmDevice& device, QZNVMBlock& block) {
  if (!device.model.HasCapability(kCapabilityOemBlock)) return true;
  // Until the swap below, block.Data holds the device's byte order; a failed read returns before
  // that swap.
  if (!LockedReadOrRecord(device.io, block.Data, sizeof block.Data, data_type::kNvmData, kOemBlockQualifier)) {
    return false;
  }
  SwapWireFields(block.Data, kQzWireFields);
  return true;
}

bool WriteQzBlock(const NvmDevice& device, const QZNVMBlock& block) {
  if (!device.model.HasCapability(kCapabilityOemBlock)) return true;
  // The swap works on a copy, so the caller's block stays in host order.
  QZNVMBlock wire = block;
  SwapWireFields(wire.Data, kQzWireFields);
  return LockedSendOrRecord(device.io, wire.Data, sizeof wire.Data, data_type::kNvmWrite, kOemBlockQualifier);
}

QZNVMBlock BuildFactoryQzBlock(const QzFactoryFacts& facts) {
  QZNVMBlock block{};
  std::uint8_t* b = block.Data;
  // The date goes into two places, kMonth and four bytes after it; the year keeps only its last
  // two digits (year % 100).
  for (std::size_t at : {qz::kMonth, qz::kMonth + 4}) {
    b[at] = static_cast<std::uint8_t>(facts.month);
    b[at + 1] = static_cast<std::uint8_t>(facts.day);
    b[at + 2] = static_cast<std::uint8_t>(facts.year % 100);
  }
  std::memcpy(b + qz::kSerial, facts.serial, kSerialBytes);
  // The IDs and their sum are written only when both are known; otherwise those bytes stay zero
  // from the value-initialised block.
  if (facts.vendor_id && facts.product_id) {
    PutLittleEndian16(b + qz::kVendorId, *facts.vendor_id);
    PutLittleEndian16(b + qz::kProductId, *facts.product_id);
    // The sum is cut to 16 bits: 0xFFF0 + 0x0020 = 0x10010 is stored as 0x0010.
    PutLittleEndian16(b + qz::kIdSum, (*facts.vendor_id + *facts.product_id) & 0xFFFF);
  }
  PutLittleEndian16(b + qz::kCompanyLength, kCompanyLength);
  std::memcpy(b + qz::kCompany, kCompany, kCompanyLength);
  // The product name loses its trailing blanks; the length counts what is left.
  std::uint8_t* product = b + qz::kProduct;
  std::memcpy(product, facts.product, kProductSize);
  std::size_t length = kProductSize;
  // Trailing spaces and NULs are zeroed from the end. "ABC" followed by 13 spaces gives length 3,
  // and an all-blank name gives 0.
  while (length > 0 && (product[length - 1] == ' ' || product[length - 1] == 0)) {
    product[--length] = 0;
  }
  PutLittleEndian16(b + qz::kProductLength, static_cast<std::uint32_t>(length));
  std::uint32_t sum = 0;
  // The checksum is the low byte of the sum of every byte before kChecksum. It is computed last,
  // so it covers the dates, serial, IDs and names written above.
  for (std::size_t i = 0; i < qz::kChecksum; ++i) sum += b[i];
  b[qz::kChecksum] = static_cast<std::uint8_t>(sum);
  return block;
}

}  // namespace pw::engine::nvm
