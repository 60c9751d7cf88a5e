// The log-emitter library: appends every line it receives to the diagnostics log.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "diagconfig/emitter.h"
#include "platform/root.h"
#include "platform/text.h"
#include "platform/unique_fd.h"

namespace {

std::string Narrow(const char16_t* text) {
  if (text == nullptr) return {};
  return pw::platform::Utf16ToUtf8(text).value_or("?");
}

// One entry is one line: line breaks inside the text are written as "\n".
std::string OneLine(std::string text) {
  for (std::size_t at = 0; (at = text.find_first_of("\r\n", at)) != std::string::npos;) {
    text.replace(at, 1, text[at] == '\n' ? "\\n" : "\\r");
    at += 2;
  }
  return text;
}

}  // namespace

// <Logs area>/diagnostics.log, one tab-separated line per entry:
// time stamp, process id, thread id, level, company, product.feature, text.
PW_EXPORT std::int32_t PW_STDCALL Emit(const char16_t* company, std::uint32_t level, std::uint32_t processId,
                                       std::uint32_t threadId, const char16_t* timestamp,
                                       const char16_t* productFeature, const char16_t* text) {
  try {
    const auto folder = pw::platform::EnsureAreaFolder(pw::platform::Area::Logs);
    const std::string line = Narrow(timestamp) + "\t" + std::to_string(processId) + "\t" +
                             std::to_string(threadId) + "\t" + std::to_string(level) + "\t" + Narrow(company) +
                             "\t" + Narrow(productFeature) + "\t" + OneLine(Narrow(text)) + "\n";
    const pw::platform::UniqueFd fd(
        ::open((folder / "diagnostics.log").c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0640));
    if (!fd) return -1;
    // O_APPEND keeps lines of several processes whole.
    return ::write(fd.get(), line.data(), line.size()) == static_cast<ssize_t>(line.size()) ? 0 : -1;
  } catch (...) {
    return -1;
  }
}
