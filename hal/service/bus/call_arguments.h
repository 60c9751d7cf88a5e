// A scanner object's call as the bus thread reads it: its arguments, what it keeps of its attachments, its cost.
#pragma once

#include <sdbus-c++/sdbus-c++.h>

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "platform/com/hresult.h"
#include "wire.h"

namespace pw::hal::service {

struct LockArguments {
  std::int32_t pid = 0;
  std::uint32_t timeout = 0;
  bool with_status = false;
};
struct UnlockArguments {
  bool with_status = false;
};
struct ControlArguments {
  std::int32_t code = 0;
  bus::WireBstr text_in;
  bool with_text_out = false;
  bus::WireVariant in;
  bus::WireVariant out;
  std::vector<bus::WireBuffer> buffers;
};
struct ReadArguments {
  bus::WireBstr raster;
  bus::WireBstr meta;
  std::int32_t boundary = 0;
  std::vector<bus::WireBuffer> buffers;
};
struct ReleaseArguments {};
using CallArguments = std::variant<LockArguments, UnlockArguments, ControlArguments, ReadArguments, ReleaseArguments>;

struct ParsedCall {
  CallArguments arguments;
  // In the call queue's units: one, and one more for each kCostUnit of text or bytes.
  std::uint64_t cost = 1;
  // Units of text and bytes the call carries (names of attachments too), for
  // its connection's pace.
  std::uint64_t units = 0;
  // Bytes of its arguments the service holds while the call is in flight.
  std::uint64_t bytes = 0;
  // Set when the call is refused before it is queued; its arguments are then not taken.
  com::HRESULT refusal = com::S_OK;
};

// Decides on a call whose size is known (its `units`, `bytes` and `cost` are
// set; nothing of it is copied yet): S_OK takes it, any other value refuses it.
using AdmitCall = std::function<com::HRESULT(const ParsedCall& measured)>;

// Reads the arguments of `member`. Texts and arrays are first weighed where they
// lie in the message: a text longer than any document of the stack, a byte
// array longer than any transfer, a buffer name longer than a file mapping's, or
// more attachments than a message may carry refuse the call, and so does
// `admit`; a refused call's arguments are never copied. Attachments the call
// cannot use are closed here (the message's own copies go with the message), so
// that a waiting call holds no more descriptors than it needs.
// Throws sdbus::Error when the message does not hold what the member takes.
ParsedCall ParseCall(sdbus::MethodCall& call, const std::string& member, const AdmitCall& admit);

}  // namespace pw::hal::service
