// Reading a scanner object's call on the bus thread, before it waits for the service thread.
#include "call_arguments.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <span>

#include "call_limits.h"
#include "hal/control_codes.h"

namespace pw::hal::service {

namespace {

[[noreturn]] void NotWhatTheMemberTakes() {
  throw sdbus::Error("org.freedesktop.DBus.Error.InvalidArgs", "the call's arguments are not what the method takes");
}

// An array as the message holds it: weighed in place, copied only when taken.
// Where the bus library has no in-place read it is copied as it is read.
template <typename Element>
class ArrayRead {
 public:
  ArrayRead() = default;
  ArrayRead(const ArrayRead&) = delete;
  ArrayRead& operator=(const ArrayRead&) = delete;

  void Read(sdbus::Message& message) {
    constexpr char kType = sizeof(Element) == 1 ? 'y' : 'q';
    if (const auto in_place = bus::ReadArrayInPlace(message, kType)) {
      data_ = *in_place;
      return;
    }
    message >> copied_;
    data_ = std::as_bytes(std::span<const Element>(copied_));
  }
  std::size_t Count() const { return data_.size() / sizeof(Element); }
  std::vector<Element> Take() const {
    std::vector<Element> taken(Count());
    if (!taken.empty()) std::memcpy(taken.data(), data_.data(), taken.size() * sizeof(Element));
    return taken;
  }

 private:
  std::span<const std::byte> data_;
  std::vector<Element> copied_;
};

struct TextRead {
  bool null = true;
  ArrayRead<std::uint16_t> units;

  void Read(sdbus::Message& message) {
    if (!message.enterStruct("baq")) NotWhatTheMemberTakes();
    message >> null;
    units.Read(message);
    message.exitStruct();
  }
  bus::WireBstr Take() const { return bus::WireBstr{null, units.Take()}; }
};

struct VariantRead {
  bool present = false;
  std::uint16_t vt = 0;
  std::int64_t number = 0;
  TextRead text;
  ArrayRead<std::uint8_t> bytes;

  void Read(sdbus::Message& message) {
    if (!message.enterStruct("bqx(baq)ay")) NotWhatTheMemberTakes();
    message >> present >> vt >> number;
    text.Read(message);
    bytes.Read(message);
    message.exitStruct();
  }
  // Units of text and bytes.
  std::size_t Units() const { return text.units.Count() + bytes.Count() / 2; }
  bus::WireVariant Take() const { return bus::WireVariant{present, vt, number, text.Take(), bytes.Take()}; }
};

struct AttachmentRead {
  ArrayRead<std::uint16_t> name;
  std::uint64_t size = 0;
  sdbus::UnixFd file;

  bus::WireBuffer Take() { return bus::WireBuffer{name.Take(), size, std::move(file)}; }
};

// The attachments of a call, up to one more than a message may carry (which refuses the call).
struct AttachmentsRead {
  // A deque: its reads stay where they were made.
  std::deque<AttachmentRead> entries;

  void Read(sdbus::Message& message) {
    if (!message.enterContainer("(aqth)")) NotWhatTheMemberTakes();
    while (message.enterStruct("aqth")) {
      auto& entry = entries.emplace_back();
      entry.name.Read(message);
      message >> entry.size >> entry.file;
      message.exitStruct();
      // Nothing follows the attachments: the rest of the message is left unread.
      if (entries.size() > kMaxAttachments) return;
    }
    message.clearFlags();
    message.exitContainer();
  }
  bool TooMany() const { return entries.size() > kMaxAttachments; }
  std::size_t NameUnits() const {
    std::size_t units = 0;
    for (const auto& entry : entries) units += entry.name.Count();
    return units;
  }
  std::size_t LongestName() const {
    std::size_t longest = 0;
    for (const auto& entry : entries) longest = std::max(longest, entry.name.Count());
    return longest;
  }
  // The first attachment named by each of `names`, at most kMaxKeptAttachments;
  // the others are closed as they go.
  std::vector<bus::WireBuffer> TakeNamed(const std::vector<std::vector<std::uint16_t>>& names) {
    std::vector<bus::WireBuffer> kept;
    std::vector<std::vector<std::uint16_t>> taken_names;
    for (auto& entry : entries) {
      auto name = entry.name.Take();
      const bool wanted = std::find(names.begin(), names.end(), name) != names.end();
      const bool duplicate = std::find(taken_names.begin(), taken_names.end(), name) != taken_names.end();
      if (!wanted || duplicate || kept.size() >= kMaxKeptAttachments) continue;
      taken_names.push_back(name);
      kept.push_back(entry.Take());
    }
    return kept;
  }
  std::vector<bus::WireBuffer> TakeFirst() {
    std::vector<bus::WireBuffer> kept;
    if (!entries.empty()) kept.push_back(entries.front().Take());
    return kept;
  }
};

std::uint64_t CostOf(std::uint64_t units) { return 1 + units / kCostUnit; }

// Weighs the call as measured; the arguments are taken only when it is admitted.
bool Admit(ParsedCall& parsed, bool over_bounds, const AdmitCall& admit) {
  parsed.cost = CostOf(parsed.units);
  // What the kept arguments hold: texts and names in two bytes a unit, byte arrays as they are.
  parsed.bytes = parsed.units * 2;
  parsed.refusal = over_bounds ? com::E_INVALIDARG : admit(parsed);
  return com::SUCCEEDED(parsed.refusal);
}

}  // namespace

ParsedCall ParseCall(sdbus::MethodCall& call, const std::string& member, const AdmitCall& admit) {
  ParsedCall parsed;
  if (member == "LockScanner") {
    LockArguments arguments;
    call >> arguments.pid >> arguments.timeout >> arguments.with_status;
    parsed.arguments = arguments;
    Admit(parsed, false, admit);
  } else if (member == "UnlockScanner") {
    UnlockArguments arguments;
    call >> arguments.with_status;
    parsed.arguments = arguments;
    Admit(parsed, false, admit);
  } else if (member == "Control") {
    ControlArguments arguments;
    TextRead text_in;
    VariantRead in;
    VariantRead out;
    AttachmentsRead attachments;
    call >> arguments.code;
    text_in.Read(call);
    call >> arguments.with_text_out;
    in.Read(call);
    out.Read(call);
    attachments.Read(call);
    const std::size_t text =
        std::max({text_in.units.Count(), in.text.units.Count(), out.text.units.Count()});
    const std::size_t bytes = std::max(in.bytes.Count(), out.bytes.Count());
    parsed.units = text_in.units.Count() + in.Units() + out.Units() + attachments.NameUnits();
    const bool over_bounds = text > kMaxTextUnits || bytes > kMaxCallBytes || attachments.TooMany() ||
                             attachments.LongestName() > kMaxNameUnits;
    if (Admit(parsed, over_bounds, admit)) {
      arguments.text_in = text_in.Take();
      arguments.in = in.Take();
      arguments.out = out.Take();
      // Only code 20 opens a buffer it is given, and it is given one; the
      // mapping is checked against the document's name when the call is served.
      if (bus::CommandOf(arguments.code) == KELHAL_CC_ALLOCATEVBUFF) arguments.buffers = attachments.TakeFirst();
    }
    parsed.arguments = std::move(arguments);
  } else if (member == "Read") {
    ReadArguments arguments;
    TextRead raster;
    TextRead meta;
    AttachmentsRead attachments;
    raster.Read(call);
    meta.Read(call);
    call >> arguments.boundary;
    attachments.Read(call);
    parsed.units = raster.units.Count() + meta.units.Count() + attachments.NameUnits();
    const bool over_bounds = std::max({raster.units.Count(), meta.units.Count(), attachments.LongestName()}) >
                                 kMaxNameUnits ||
                             attachments.TooMany();
    if (Admit(parsed, over_bounds, admit)) {
      arguments.raster = raster.Take();
      arguments.meta = meta.Take();
      arguments.buffers = attachments.TakeNamed({std::get<1>(arguments.raster), std::get<1>(arguments.meta)});
    }
    parsed.arguments = std::move(arguments);
  } else {
    parsed.arguments = ReleaseArguments{};
    Admit(parsed, false, admit);
  }
  return parsed;
}

}  // namespace pw::hal::service
