// Event-log writes, which go to syslog.
#include "platform/log/event_log.h"

#include <syslog.h>

#include "lenient_utf8.h"

namespace pw::platform {

int SyslogPriority(EventType type) {
  switch (type) {
    case EventType::Error: return LOG_ERR;
    case EventType::Warning: return LOG_WARNING;
    case EventType::Information: return LOG_INFO;
  }
  return LOG_NOTICE;
}

void EventSource::Report(EventType type, std::string_view text) const {
  // The process's ident and options stay as they are: openlog is process-wide,
  // and several sources may report from one process.
  syslog(LOG_USER | SyslogPriority(type), "%s: %.*s", source_.c_str(), static_cast<int>(text.size()), text.data());
}

void EventSource::Report(EventType type, std::u16string_view text) const {
  Report(type, std::string_view(log_detail::LenientUtf8(text)));
}

}  // namespace pw::platform
