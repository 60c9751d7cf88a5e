// The records of a scanner as the simulated one reports itself, for tests and benchmarks of the driver.
#include "test_records.h"

#include <cstring>

namespace pw::lld::testing {

// Value-initialised, so fields not named here, DriverFunctionSupport2 among them, are zero. The
// vendor and firmware copies carry no terminator.
pw5150::ScannerAbilityEx TestAbility() {
  pw5150::ScannerAbilityEx ability{};
  std::memcpy(ability.Vendor, "LUMORA  ", 8);
  std::memcpy(ability.FirmwareVersion, "1.07", 4);
  ability.FlatbedMaxWidth = 2550;
  ability.FlatbedMaxLength = 3532;
  ability.OpticalRes = 600;
  ability.HalftoneNum = 3;
  ability.LineartPixelBound = 8;
  ability.HalftonePixelBound = 8;
  ability.ErrorDiffusionPixelBound = 16;
  ability.GrayPixelBound = 4;
  ability.ColorPixelBound = 8;
  return ability;
}

// Counters and dates are fixed, so snapshots of the NVRAM copy taken from this record are
// repeatable. The serial number takes 13 bytes with no terminator.
pw5150::NVMData TestNvm() {
  pw5150::NVMData nvm{};
  nvm.PadScanCount = 11;
  nvm.ADFSingleModeScanCount = 20;
  nvm.ADFDuplexModeScanCount = 30;
  nvm.FlatbedScanCount = 40;
  nvm.RollerCount = 50;
  nvm.JamCount = 2;
  nvm.BornYear = 2012;
  nvm.BornMonth = 3;
  nvm.BornDay = 1;
  nvm.FirstScanYear = 2013;
  nvm.FirstScanMonth = 11;
  nvm.FirstScanDay = 24;
  std::memcpy(nvm.SN, "PW5150SIM0001", 13);
  nvm.PowerSavingTime = 15;
  nvm.PowerOffTime = 0;
  return nvm;
}

}  // namespace pw::lld::testing
