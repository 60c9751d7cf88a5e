// How the scan client tells the user a failure the low-level driver reported: its own words, its code, and an unplug.
#include "lld_failure.h"

#include <cctype>

#include "engine_status.h"
#include "lld/lld_errors.h"

namespace pw::scan {

namespace {

std::string Numbers(std::uint32_t code) { return "(driver code " + std::to_string(code) + ")"; }

}  // namespace

std::string DescribeDriverFailure(std::uint32_t code, const std::string& description) {
  // Whatever the driver calls it, a held scanner reads as on every other way a scan takes.
  if (code == lld::LLD_E_IN_USE) return std::string(kScannerInUse) + " " + Numbers(code);
  // The driver writes sentences for a dialog; here they continue a line.
  std::string words = description.empty() ? "the driver gives no reason" : description;
  while (!words.empty() && (words.back() == '.' || words.back() == ' ')) words.pop_back();
  if (words.size() > 1 && std::isupper(static_cast<unsigned char>(words[0])) != 0 &&
      std::islower(static_cast<unsigned char>(words[1])) != 0) {
    words[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(words[0])));
  }
  return words + " " + Numbers(code);
}

// The driver folds the transport's failures and a scanner that left the bus
// into "cannot connect"; one that stops answering may have left as well.
bool DriverCodeMayMeanDisconnected(std::uint32_t code) {
  return code == lld::LLD_E_CANNOT_CONNECT || code == lld::LLD_E_NO_RESPONSE;
}

std::string DescribeDriverDisconnect(std::uint32_t code) {
  return "the scanner was disconnected " + Numbers(code) + ": connect it again and scan the remaining sheets";
}

std::string DescribeEmptyFeeder(std::uint32_t code) {
  return "the feeder is empty: load paper and scan again " + Numbers(code);
}

void FailAt(BatchResult& result, const std::string& where, std::uint32_t code, const std::string& description) {
  result.failure = where + ": " + DescribeDriverFailure(code, description);
  if (DriverCodeMayMeanDisconnected(code)) result.disconnected = where + ": " + DescribeDriverDisconnect(code);
}

}  // namespace pw::scan
