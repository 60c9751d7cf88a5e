// Secrets that must never reach a log line or a dump.
#include "support/log/secret_redactor.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <vector>

namespace pw::support {
namespace {

// counts holds how many times each value was registered, so a value stays redacted until it has
// been forgotten as often; size mirrors counts.size().
struct Secrets {
  std::mutex mutex;
  std::map<std::string, int> counts;
  // Lets the common case (nothing registered) skip the lock.
  std::atomic<std::size_t> size{0};
};

Secrets& Registry() {
  static Secrets secrets;
  return secrets;
}

}  // namespace

void RegisterSecret(std::string_view value) {
  // An empty value is skipped, since find would match it at every position.
  if (value.empty()) return;
  Secrets& secrets = Registry();
  std::lock_guard lock(secrets.mutex);
  ++secrets.counts[std::string(value)];
  secrets.size.store(secrets.counts.size(), std::memory_order_release);
}

void ForgetSecret(std::string_view value) {
  Secrets& secrets = Registry();
  std::lock_guard lock(secrets.mutex);
  const auto found = secrets.counts.find(std::string(value));
  if (found == secrets.counts.end()) return;
  // Unknown values are ignored, and an entry is erased only when its count reaches zero.
  if (--found->second == 0) secrets.counts.erase(found);
  secrets.size.store(secrets.counts.size(), std::memory_order_release);
}

void RedactSecrets(std::string& text) {
  Secrets& secrets = Registry();
  if (secrets.size.load(std::memory_order_acquire) == 0 || text.empty()) return;
  std::vector<std::string> values;
  {
    std::lock_guard lock(secrets.mutex);
    // The values are copied so that the replacing below runs without holding the lock.
    for (const auto& [value, count] : secrets.counts) values.push_back(value);
  }
  // Longest values first: with "abcd" and "bc" registered, replacing "bc" first would leave "a"
  // and "d" around the marker, and "abcd" would no longer match.
  std::sort(values.begin(), values.end(),
            [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  for (const std::string& value : values) {
    for (std::size_t at = text.find(value); at != std::string::npos;
         at = text.find(value, at + kRedactedText.size())) {
      text.replace(at, value.size(), kRedactedText);
    }
  }
}

}  // namespace pw::support
