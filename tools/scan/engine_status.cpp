// The engine's status pair as the scan client reads it after a failed call, and how it tells the user.
#include "engine_status.h"

#include <array>

namespace pw::scan {

namespace {

struct KnownError {
  std::uint32_t error;
  const char* text;
};

// The engine errors a feeder scan can meet, in words a user acts on.
constexpr std::array kKnownErrors{
    KnownError{kScannerInUseError, kScannerInUse},
    KnownError{2004, "the scanner does not answer"},
    KnownError{2005, "the scanner refuses the scan settings"},
    KnownError{2006, "out of memory"},
    KnownError{2007, "lamp failure"},
    KnownError{2009, "the lamp is still warming up"},
    KnownError{2010, "the scan was aborted"},
    KnownError{2013, "paper jam"},
    KnownError{2014, "the feeder cover is open"},
    KnownError{2015, "no paper in the feeder"},
    KnownError{2019, "the scanner is no longer attached"},
    // The transport's catch-all: the device file could not be opened or an
    // exchange with it broke off. Whether the scanner went away is told by
    // the caller, which can ask the device layer.
    KnownError{2023, "the connection to the scanner failed"},
    KnownError{2027, "multifeed at the end of the page: more than one sheet was fed at once"},
    KnownError{2033, "the item has been fed through at too great of an angle"},
    KnownError{3101, "multifeed: more than one sheet was fed at once"},
};

}  // namespace

EngineStatus ReadEngineStatus(const EngineExports& engine) {
  EngineStatus out;
  std::uint8_t unused = 0;
  engine.GetScannerStatus(&unused, &unused, &unused, &out.status);
  engine.GetScannerStatusEx(nullptr, nullptr, nullptr, &out.error);
  return out;
}

std::string DescribeDisconnect(const EngineStatus& status) {
  return "the scanner was disconnected (status " + std::to_string(status.status) + ", error " +
         std::to_string(status.error) + "): connect it again and scan the remaining sheets";
}

bool MayMeanDisconnected(const EngineStatus& status) { return status.error == 2023 || status.error == 2019; }

std::string DescribeStatus(const EngineStatus& status) {
  const std::string numbers =
      "status " + std::to_string(status.status) + ", error " + std::to_string(status.error);
  for (const KnownError& known : kKnownErrors) {
    if (known.error == status.error) return std::string(known.text) + " (" + numbers + ")";
  }
  return "the engine reports " + numbers;
}

}  // namespace pw::scan
