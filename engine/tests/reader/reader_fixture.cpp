// The reader fixture's request helper.
#include "reader_fixture.h"

#include "pw5150/scan_read.h"

namespace pw::engine::testing {

ReaderTest::Read ReaderTest::ReadInto(std::uint32_t size, std::uint32_t flags, bool with_rear) {
  Read r{};
  // A byte no step writes, so that an untouched byte shows.
  r.buffer.assign(size, 0x5A);
  if (with_rear) r.rear.assign(size, 0x5A);
  r.status.dwSize = pw5150::kIOStatus2Size;
  r.status.dwFlags = flags;
  r.status.pBuffer = r.buffer.data();
  r.status.pBufferRear = with_rear ? r.rear.data() : nullptr;
  r.status.dwBufferSize = size;
  r.result = ReadScanEx2(&r.status);
  return r;
}

}  // namespace pw::engine::testing
