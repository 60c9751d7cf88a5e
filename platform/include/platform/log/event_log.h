// The Windows event log as the stack uses it: events under a source name, written to syslog.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pw::platform {

// The Windows event types, with their Windows values.
enum class EventType : std::uint16_t {
  Error = 0x0001,
  Warning = 0x0002,
  Information = 0x0004,
};

// The syslog priority an event type is written with.
int SyslogPriority(EventType type);

// An event source (RegisterEventSource): every event goes to syslog (facility
// user) as one message "<source>: <text>", with the priority of its type. The
// text is passed as data, never as a format, and is written as it stands;
// keeping secrets out of it is the caller's business.
class EventSource {
 public:
  explicit EventSource(std::string source_name) : source_(std::move(source_name)) {}

  void Report(EventType type, std::string_view text) const;
  // UTF-16 text; unpaired surrogates become U+FFFD.
  void Report(EventType type, std::u16string_view text) const;

  const std::string& source() const { return source_; }

 private:
  std::string source_;
};

}  // namespace pw::platform
