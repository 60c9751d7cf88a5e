// The NVM serial check and self test.
#include "nvm/nvm_self_test.h"

#include <cstring>

#include "nvm/nvm_record_io.h"
#include "nvm/write_qualifier.h"
#include "status/status_pair.h"

namespace pw::engine::nvm {

namespace {

constexpr StatusPair kPairMismatch{123, 2999};

bool SameTestDate(const pw5150::NVMData& a, const pw5150::NVMData& b) {
  return a.BornMonth == b.BornMonth && a.BornDay == b.BornDay && a.BornYear == b.BornYear &&
         a.FirstScanMonth == b.FirstScanMonth && a.FirstScanDay == b.FirstScanDay &&
         a.FirstScanYear == b.FirstScanYear;
}

}  // namespace

bool CheckNvm(const NvmDevice& device, const pw5150::NVMInitRecord& record) {
  pw5150::NVMData nvm{};
  if (!ReadNvmRecord(device.io, nvm)) return false;
  // Neither serial needs a NUL when it fills its 24 bytes.
  if (std::strncmp(record.SerialNumber, nvm.SN, sizeof nvm.SN) == 0) return true;
  SetStatusPair(kPairMismatch);
  return false;
}

bool TestNvm(const NvmDevice& device) {
  const std::uint16_t qualifier = NvmWriteQualifier(device.model);
  pw5150::NVMData original{};
  if (!ReadNvmRecord(device.io, original)) return false;

  pw5150::NVMData test = original;
  test.BornMonth = 1;
  test.BornDay = 2;
  test.BornYear = 3;
  test.FirstScanMonth = 4;
  test.FirstScanDay = 5;
  test.FirstScanYear = 6;
  bool ok = WriteNVMDataWithQualifier(device.io, test, qualifier);
  if (ok) {
    pw5150::NVMData back{};
    ok = ReadNvmRecord(device.io, back);
    if (ok && !SameTestDate(back, test)) {
      SetStatusPair(kPairMismatch);
      ok = false;
    }
  }
  // The test dates must not stay in the scanner: a failed restore fails the test.
  if (!WriteNVMDataWithQualifier(device.io, original, qualifier)) ok = false;
  return ok;
}

}  // namespace pw::engine::nvm
