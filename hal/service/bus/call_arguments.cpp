// Reading a scanner object's call on the bus thread, before it waits for the service thread.
#include "call_arguments.h"

#include <algorithm>

#include "call_limits.h"
#include "hal/control_codes.h"

namespace pw::hal::service {

namespace {

std::size_t TextSize(const bus::WireBstr& text) { return std::get<1>(text).size(); }

// Units of text and bytes a variant carries.
std::size_t VariantSize(const bus::WireVariant& value) {
  return TextSize(std::get<3>(value)) + std::get<4>(value).size() / 2;
}

std::uint64_t CostOf(std::size_t units) { return 1 + units / kCostUnit; }

// Keeps the attachments named `names` (the first of each), closes the rest.
void KeepNamed(std::vector<bus::WireBuffer>& buffers, const std::vector<std::u16string>& names) {
  std::vector<bus::WireBuffer> kept;
  for (auto& buffer : buffers) {
    const std::u16string name = bus::TextOf(std::get<0>(buffer));
    const bool wanted = std::find(names.begin(), names.end(), name) != names.end();
    const bool duplicate = std::any_of(kept.begin(), kept.end(),
                                       [&](const auto& other) { return bus::TextOf(std::get<0>(other)) == name; });
    if (wanted && !duplicate && kept.size() < kMaxKeptAttachments) kept.push_back(std::move(buffer));
  }
  buffers = std::move(kept);
}

}  // namespace

ParsedCall ParseCall(sdbus::MethodCall& call, const std::string& member) {
  ParsedCall parsed;
  if (member == "LockScanner") {
    LockArguments arguments;
    call >> arguments.pid >> arguments.timeout >> arguments.with_status;
    parsed.arguments = arguments;
  } else if (member == "UnlockScanner") {
    UnlockArguments arguments;
    call >> arguments.with_status;
    parsed.arguments = arguments;
  } else if (member == "Control") {
    ControlArguments arguments;
    call >> arguments.code;
    bus::ReadWireBstr(call, arguments.text_in);
    call >> arguments.with_text_out >> arguments.in >> arguments.out >> arguments.buffers;
    // Only code 20 opens a buffer it is given, and it is given one; the mapping
    // is checked against the document's name when the call is served.
    if (bus::CommandOf(arguments.code) == KELHAL_CC_ALLOCATEVBUFF && !arguments.buffers.empty()) {
      arguments.buffers.resize(1);
    } else {
      arguments.buffers.clear();
    }
    const std::size_t text = std::max({TextSize(arguments.text_in), TextSize(std::get<3>(arguments.in)),
                                       TextSize(std::get<3>(arguments.out))});
    const std::size_t bytes = std::max(std::get<4>(arguments.in).size(), std::get<4>(arguments.out).size());
    if (text > kMaxTextUnits || bytes > kMaxCallBytes) parsed.refusal = com::E_INVALIDARG;
    parsed.units = TextSize(arguments.text_in) + VariantSize(arguments.in) + VariantSize(arguments.out);
    parsed.cost = CostOf(parsed.units);
    parsed.arguments = std::move(arguments);
  } else if (member == "Read") {
    ReadArguments arguments;
    call >> arguments.raster >> arguments.meta >> arguments.boundary >> arguments.buffers;
    parsed.units = TextSize(arguments.raster) + TextSize(arguments.meta);
    if (std::max(TextSize(arguments.raster), TextSize(arguments.meta)) > kMaxTextUnits) {
      parsed.refusal = com::E_INVALIDARG;
      arguments.buffers.clear();
    } else {
      KeepNamed(arguments.buffers, {bus::TextOf(std::get<1>(arguments.raster)), bus::TextOf(std::get<1>(arguments.meta))});
    }
    parsed.arguments = std::move(arguments);
  } else {
    parsed.arguments = ReleaseArguments{};
  }
  return parsed;
}

}  // namespace pw::hal::service
