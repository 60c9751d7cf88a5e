// Where the data source's images come from: a job's pages in order, each side of a sheet one image.
#pragma once

#include <cstdint>
#include <vector>

namespace pw::twainds {

struct SourcePage {
  std::int32_t width = 0;
  std::int32_t length = 0;
  std::int16_t bits_per_pixel = 8;
  std::int16_t pixel_type = 1;
  std::uint16_t compression = 0;
  std::uint32_t document = 1;
  std::uint32_t page = 1;
  std::uint16_t side = 1;  // TWCS_TOP or TWCS_BOTTOM
  std::vector<std::uint8_t> rows;  // whole rows, each padded to 4 bytes
  std::uint32_t overstate = 0;     // a faulty source: BytesWritten claims this much more

  std::uint32_t RowBytes() const {
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(width) * bits_per_pixel + 31) / 32 * 4);
  }
};

// What the source's capabilities ask of a job.
struct JobSettings {
  std::uint16_t pixel_type = 1;   // TWPT_BW, TWPT_GRAY, TWPT_RGB
  std::uint16_t dpi = 300;
  bool feeder = true;
  bool duplex = true;
  // The frame in inches as 16.16 values; all 0 means the whole page.
  std::int64_t left = 0, top = 0, right = 0, bottom = 0;
  std::uint16_t threshold = 128;  // line art: grey levels below become black
};

class PageFeed {
 public:
  virtual ~PageFeed() = default;
  // Starts a job; false with a TWAIN condition code when it cannot start.
  virtual bool Start(const JobSettings& settings, std::uint16_t* condition) = 0;
  // The job's next page (blocking); false at the end of the job, with a
  // condition code when a fault ended it.
  virtual bool Next(SourcePage* page, std::uint16_t* condition) = 0;
  // Ends the job now (also mid-page).
  virtual void Stop() = 0;
};

}  // namespace pw::twainds
