// The simulated scanner and a wired scan job, for running the scan threads against real device answers.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "job_wiring.h"
#include "packet_trace.h"
#include "simscanner/page_image.h"
#include "support/opened_engine_fixture.h"

namespace pw::engine::testing {

// A model with the test's capabilities and duplex format.
class LayoutModel : public TestModel {
 public:
  LayoutModel(std::uint8_t format, std::initializer_list<std::uint32_t> capabilities)
      : TestModel(capabilities), format_(format) {}
  std::uint8_t GetDuplexFormat(const ScanParameter&) const override { return format_; }

 private:
  std::uint8_t format_;
};

inline constexpr std::uint16_t kPixels = 848;  // 8.48 inches at 100 dpi, gray: one byte per pixel
inline constexpr std::uint32_t kLine = kPixels;
inline constexpr std::uint32_t kBlockLines = 8;
inline constexpr std::uint32_t kWindowLines = 100;

class SimJobTest : public OpenedEngineTest {
 protected:
  // The lamp warmed up, as job start leaves it.
  void SetUp() override;

  // A 100-line gray window of `method`, read in blocks of 8 lines (8 per side
  // for interleaved duplex formats 1..3).
  static JobLayout Layout(std::uint8_t method, int format = 0);
  // Runs the I/O thread's body on the recording transport and drains its pipes.
  Drained RunIo(const JobLayout& layout, CScanner& model);

  // `page` holds `count` lines of `side` of `sheet` from `first` on, byte for byte.
  static void ExpectLines(const std::vector<std::uint8_t>& page, std::uint32_t sheet, simscanner::Side side,
                          std::uint32_t first, std::uint32_t count);
};

}  // namespace pw::engine::testing
