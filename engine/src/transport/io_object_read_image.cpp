// IoObject::ReadImage: image reads of one or both sides with page-end and multifeed accounting.
#include <cinttypes>

#include "debug_log/debug_log.h"
#include "transport/io_object.h"

namespace pw::engine {

namespace {

// What one side's read came to.
struct SideResult {
  // A side that is not read keeps these defaults: good, no end of page, size 0.
  bool good = true;
  bool end_of_page = false;
  bool multifeed = false;
  std::uint32_t recorded_error = 0;  // 64002 / 64003: the data is good, the error is reported later
  std::uint32_t failed_error = 0;    // the error of a read that failed
  std::uint32_t size = 0;
};

}  // namespace

bool IoObject::ReadImage(std::uint8_t* front, std::uint8_t* rear, std::uint32_t length, std::uint8_t type,
                         std::uint32_t* out_length) {
  LogMessage(1, "=>IoObject::ReadImage()");
  LogMessage(1, "Front=%" PRIxPTR " Rear=%" PRIxPTR " Read type=%d size=%d", reinterpret_cast<std::uintptr_t>(front),
             reinterpret_cast<std::uintptr_t>(rear), type, static_cast<int>(length));
  std::uint32_t out = length;

  // A successful read reports the full `length`; a failed one is sorted by the error the read left
  // in error_.
  const auto read_side = [&](std::uint8_t* buffer, bool is_rear) {
    SideResult side;
    side.size = length;
    if (Read(buffer, length, type, 0)) return side;
    side.failed_error = error_;
    switch (error_) {
      case kErrorMultifeed:
        side.multifeed = true;
        // A multifeed passes as good only while multifeed_check_window_ is set; otherwise this
        // side fails.
        side.good = multifeed_check_window_;
        break;
      case kErrorEndOfPage:
      case kErrorEndOfPageFlagged:
        side.end_of_page = true;
        // At end of page, the side's size becomes sense_information_ instead of the requested
        // length.
        side.size = sense_information_;
        break;
      case kErrorEndOfPageMultifeed:
        side.end_of_page = true;
        side.multifeed = true;
        side.good = multifeed_check_window_;
        side.size = sense_information_;
        break;
      case kErrorRecorded1:
      case kErrorRecorded2:
        side.recorded_error = error_;
        break;
      default:
        // 2010 too: it passes only with an endorser, which no USB device has.
        side.good = false;
        break;
    }
    // Clamps the size to the request, e.g. length 4096 with sense_information_ 5000 gives 4096.
    if (side.size > length) {
      if (is_rear) {
        LogMessage(1, "IoObject::ReadImage() detect error : Rear EOP size=%d exceed transfer size, change to %d",
                   static_cast<int>(side.size), static_cast<int>(length));
      } else {
        LogMessage(1, "IoObject::ReadImage() detect error : Front EOP size=%d exceed transfer size, change to %d",
                   static_cast<int>(side.size), static_cast<int>(length));
      }
      side.size = length;
    }
    return side;
  };

  SideResult front_side;
  SideResult rear_side;
  if (front) {
    front_side = read_side(front, false);
  }
  // The rear is read only when the front is good; with no front buffer, front_side keeps its good
  // default.
  if (rear && front_side.good) {
    rear_side = read_side(rear, true);
  }
  // The front's size wins when both are read; with no buffer at all, out stays `length`.
  if (front) {
    out = front_side.size;
  } else if (rear) {
    out = rear_side.size;
  }

  bool result = true;
  const int front_error = static_cast<int>(front_side.failed_error);
  const int rear_error = static_cast<int>(rear_side.failed_error);
  if (front_side.good && rear_side.good) {
    // End of page outranks multifeed and recorded errors. The call returns false even though the
    // data counts as good, and a front/rear mismatch is only logged.
    if (front_side.end_of_page || rear_side.end_of_page) {
      result = false;
      if (front && rear && front_side.end_of_page != rear_side.end_of_page) {
        LogMessage(1, "IoObject::ReadImage() detect error : Front EOP=%d RearEOP=%d, not both page have EOP",
                   front_side.end_of_page ? 1 : 0, rear_side.end_of_page ? 1 : 0);
      } else if (front && rear && front_side.size != rear_side.size) {
        LogMessage(1,
                   "IoObject::ReadImage() detect error : Front EOP size=%d RearEOP size=%d, both page does "
                   "different EOP size",
                   static_cast<int>(front_side.size), static_cast<int>(rear_side.size));
      }
      // If either side also saw a multifeed, the combined end-of-page-with-multifeed error is
      // reported instead of plain end of page.
      error_ = (front_side.multifeed || rear_side.multifeed) ? kErrorEndOfPageMultifeed : kErrorEndOfPage;
    } else if (front_side.multifeed || rear_side.multifeed) {
      result = false;
      error_ = kErrorMultifeed;
    } else if (front_side.recorded_error != 0 || rear_side.recorded_error != 0) {
      result = false;
      // When both sides recorded an error, the front's error is the one kept.
      error_ = front_side.recorded_error != 0 ? front_side.recorded_error : rear_side.recorded_error;
      LogMessage(1, "IoObject::ReadImage() Error Code Front=%d, Rear=%d", front_error, rear_error);
    }
  } else {
    // The failing read's error stays in the error field.
    result = false;
    // A failed side means no usable data, so the reported length is 0.
    out = 0;
    LogMessage(1, "IoObject::ReadImage() Error Code Front=%d, Rear=%d", front_error, rear_error);
  }
  // out_length may be null.
  if (out_length) *out_length = out;
  LogMessage(1, "<=IoObject::ReadImage() ret=%d", result ? 1 : 0);
  return result;
}

}  // namespace pw::engine
