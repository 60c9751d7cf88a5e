// A scan client that dies in the middle of a sheet: it starts a feeder page, reads its first lines and exits at once.
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "pw5150/pw5150.h"
#include "support/opened_engine_fixture.h"

namespace {

constexpr std::uint16_t kPixels = 1200;
constexpr std::uint16_t kLines = 400;
constexpr int kDied = 77;

}  // namespace

int main() {
  using namespace pw::engine;
  if (InitializeDriver() != 1 || InitializeScanner() != 1) return 10;
  const ScanParameter p = pw::engine::testing::GrayWindow(kPixels, kLines, 1);
  int set = 0;
  for (int attempt = 0; attempt < 20 && set != 1; ++attempt) {
    set = SetScanParameter(&p);
    std::int32_t code = 0;
    if (set != 1) GetLastStatusCode(0, &code);  // lets the lamp warm up
  }
  if (set != 1) return 11;
  if (StartScan() != 1) return 12;
  std::vector<std::uint8_t> lines(std::size_t{kPixels} * 16);
  if (ReadScan(nullptr, lines.data(), static_cast<std::uint32_t>(lines.size())) != 1) return 13;
  ::_exit(kDied);  // with a sheet in the paper path: nothing of the engine runs on
}
