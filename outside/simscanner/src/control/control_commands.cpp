// Parses control lines and applies them to a simulated device.
#include <charconv>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "device/sense.h"
#include "simscanner/control.h"
#include "simscanner/sim_server.h"

namespace pw::simscanner {

namespace {

struct Args {
  std::vector<std::string> words;                          // without key=value pairs
  std::vector<std::pair<std::string, std::string>> named;  // key=value pairs
};

// Splits on whitespace. A word with '=' is split at its first '=', so "a=b=c" gives key "a" and
// value "b=c", and "=5" gives an empty key that every settings loop rejects as unknown. Repeated
// keys stay in order, so when they are applied the last one wins.
Args Split(const std::string& line) {
  Args args;
  std::istringstream in(line);
  std::string word;
  while (in >> word) {
    const auto eq = word.find('=');
    if (eq == std::string::npos) args.words.push_back(word);
    else args.named.emplace_back(word.substr(0, eq), word.substr(eq + 1));
  }
  return args;
}

// Decimal, or hexadecimal with 0x; anything else, or above 32 bits, is named.
std::uint32_t Number(const std::string& text) {
  // Needs more than two characters, so a bare "0x" is parsed as decimal and fails at the 'x'.
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const char* first = text.data() + (hex ? 2 : 0);
  const char* last = text.data() + text.size();
  std::uint32_t value = 0;
  // from_chars accepts no sign and no leading blanks. "0x1F" parses "1F" in base 16 to 31; an
  // empty string sets an error code and throws "not a number".
  const auto [end, ec] = std::from_chars(first, last, value, hex ? 16 : 10);
  // Anything above 0xFFFFFFFF lands here, e.g. "4294967296".
  if (ec == std::errc::result_out_of_range) throw std::invalid_argument("number too large: " + text);
  // The check on end rejects trailing characters, so "12k" fails even though "12" parsed.
  if (ec != std::errc() || end != last) throw std::invalid_argument("not a number: " + text);
  return value;
}

// Goes through Number first, so "0x100" parses to 256 and is then refused as wider than one byte.
std::uint8_t Byte(const std::string& text) {
  const std::uint32_t v = Number(text);
  if (v > 0xFF) throw std::invalid_argument("not a byte: " + text);
  return static_cast<std::uint8_t>(v);
}

// Reads sheet settings only from key=value pairs, and any unrecognised key throws rather than
// being ignored.
SheetSpec SheetFrom(const Args& args) {
  SheetSpec sheet;
  for (const auto& [key, value] : args.named) {
    if (key == "length") sheet.length = Number(value);
    else if (key == "jam") sheet.jam_at = Number(value);
    else if (key == "multifeed") sheet.multifeed_at = Number(value);
    else if (key == "skew") sheet.skew_at = Number(value);
    else if (key == "unplug") sheet.unplug_at = Number(value);
    else if (key == "oddend") sheet.odd_end_bytes = Number(value);
    else throw std::invalid_argument("unknown setting: " + key);
  }
  // Starts at 1 to skip the verb. Any other bare word, such as the count given to load, is ignored
  // here.
  for (std::size_t i = 1; i < args.words.size(); ++i) {
    if (args.words[i] == "misfeed") sheet.misfeed = true;
  }
  // Throws when the length is still zero after the settings are applied, including an explicit
  // length=0.
  if (sheet.length == 0) throw std::invalid_argument("a sheet needs a length");
  return sheet;
}

// words[1] names the kind. Settings are applied before the kind, so for the named conditions (jam,
// cover and so on) the lambda overwrites any key= or asc=; only kind "sense" keeps them.
ControlReply Fault(SimServer& server, const Args& args) {
  if (args.words.size() < 2) throw std::invalid_argument("fault needs a kind");
  const std::string& kind = args.words[1];
  CommandFault fault;
  // Lamp polls for "fault lamp"; no other kind reads this value.
  std::uint32_t reads = 4;
  for (const auto& [key, value] : args.named) {
    if (key == "opcode") fault.opcode = Byte(value);
    else if (key == "type") fault.data_type = Byte(value);
    else if (key == "count") fault.count = Number(value);
    else if (key == "bytes") fault.bytes = Number(value);
    else if (key == "ms") fault.delay_ms = Number(value);
    else if (key == "key") fault.sense_key = Byte(value);
    else if (key == "asc") fault.asc = static_cast<std::uint16_t>(Number(value));
    else if (key == "reads") reads = Number(value);
    else throw std::invalid_argument("unknown setting: " + key);
  }
  const auto sense = [&](Condition c) {
    fault.kind = CommandFault::Kind::Sense;
    fault.sense_key = c.key;
    fault.asc = c.asc;
  };
  if (kind == "jam") sense(conditions::kJam);
  else if (kind == "multifeed") sense(conditions::kMultifeed);
  else if (kind == "skew") sense(conditions::kSkew);
  else if (kind == "cover") sense(conditions::kCoverOpen);
  else if (kind == "nopaper") sense(conditions::kNoPaper);
  else if (kind == "lamperror") sense(conditions::kLampError);
  else if (kind == "sense") fault.kind = CommandFault::Kind::Sense;
  else if (kind == "short") fault.kind = CommandFault::Kind::Short;
  else if (kind == "slow") fault.kind = CommandFault::Kind::Slow;
  else if (kind == "hold") fault.kind = CommandFault::Kind::Hold;
  else if (kind == "lamp") {
    // Returns before InjectFault, so any fault settings parsed above are discarded for this kind.
    server.ForceLampWarmup(reads);
    return {true, "ok lamp warming", false};
  } else {
    throw std::invalid_argument("unknown fault: " + kind);
  }
  server.InjectFault(fault);
  return {true, "ok fault " + kind, false};
}

std::string StatusLine(const DeviceStatus& s) {
  std::ostringstream out;
  out << "ok plugged=" << s.plugged << " sleeping=" << s.sleeping << " feeder=" << s.feeder_sheets
      << " flatbed=" << s.flatbed_loaded << " cover_open=" << s.cover_open << " jammed=" << s.jammed
      << " scanning=" << s.scanning << " lamp=" << s.lamp << " idle=" << s.idle_minutes
      << " buttons=" << s.pending_buttons << " commands=" << s.commands << " simplex=" << s.simplex_count
      << " duplex=" << s.duplex_count << " flatbed_scans=" << s.flatbed_count << " roller=" << s.roller_count
      << " multifeeds=" << s.multifeed_count << " jams=" << s.jam_count
      << " power_saving=" << s.power_saving_minutes << " power_off=" << s.power_off_minutes
      << " calibrated=" << s.calibrated << " nvram_kept=" << s.nvram_kept << " held=" << s.held;
  return out.str();
}

ControlReply Run(SimServer& server, const Args& args) {
  if (args.words.empty()) throw std::invalid_argument("empty command");
  const std::string& verb = args.words[0];
  // Past the end this returns an empty string, so optional positions compare against "" instead of
  // indexing out of range.
  const auto word = [&](std::size_t i) { return i < args.words.size() ? args.words[i] : std::string(); };
  if (verb == "load") {
    std::uint32_t count = 1;
    // "load misfeed" keeps the count at 1, while "load 5 length=100" loads five sheets.
    if (args.words.size() > 1 && args.words[1] != "misfeed") count = Number(args.words[1]);
    if (count == 0 || count > 10000) throw std::invalid_argument("load takes 1 to 10000 sheets");
    // Every sheet is a copy of one SheetSpec. The reply gives the first and last ids from
    // LoadSheets, as "ok sheets A..B".
    const std::vector<std::uint32_t> ids = server.LoadSheets(std::vector<SheetSpec>(count, SheetFrom(args)));
    return {true, "ok sheets " + std::to_string(ids.front()) + ".." + std::to_string(ids.back()), false};
  }
  if (verb == "flatbed") {
    if (word(1) == "none") {
      server.ClearFlatbed();
      return {true, "ok", false};
    }
    return {true, "ok sheet " + std::to_string(server.SetFlatbed(SheetFrom(args))), false};
  }
  if (verb == "clear") {
    if (word(1) == "feeder") server.ClearFeeder();
    else if (word(1) == "jam") server.ClearJam();
    else throw std::invalid_argument("clear feeder|jam");
    return {true, "ok", false};
  }
  if (verb == "press") {
    // Binds to the temporary returned by word, which the const reference keeps alive to the end of
    // this block.
    const std::string& name = word(1);
    // "simplex" maps to 2 and "duplex" to 3, no name maps to 0, and anything else must parse as a
    // byte. PressButton then decides whether the code is a real button, and word(2) == "long"
    // selects a long press.
    const std::uint8_t code = name == "simplex" ? 2 : name == "duplex" ? 3 : name.empty() ? 0 : Byte(name);
    if (!server.PressButton(code, word(2) == "long")) throw std::invalid_argument("no such button: " + name);
    return {true, "ok", false};
  }
  if (verb == "cover") {
    if (word(1) != "open" && word(1) != "close") throw std::invalid_argument("cover open|close");
    server.SetCoverOpen(word(1) == "open");
    return {true, "ok", false};
  }
  if (verb == "fault") return Fault(server, args);
  if (verb == "release") {
    server.ReleaseHold();
    return {true, "ok", false};
  }
  if (verb == "unplug") {
    server.Unplug();
    return {true, "ok", false};
  }
  if (verb == "replug") {
    server.Replug();
    return {true, "ok", false};
  }
  if (verb == "idle") {
    // With no argument, word(1) is empty and Number throws "not a number".
    server.AdvanceIdle(Number(word(1)));
    return {true, "ok", false};
  }
  if (verb == "status") return {true, StatusLine(server.Status()), false};
  // Only this reply sets the third field, which tells the caller to stop.
  if (verb == "quit") return {true, "ok", true};
  throw std::invalid_argument("unknown command: " + verb);
}

}  // namespace

// Every std::exception from parsing or from the server becomes a failed reply that starts with
// "error ", so callers never see it thrown.
ControlReply RunControlCommand(SimServer& server, const std::string& line) {
  try {
    return Run(server, Split(line));
  } catch (const std::exception& e) {
    return {false, std::string("error ") + e.what(), false};
  }
}

}  // namespace pw::simscanner
