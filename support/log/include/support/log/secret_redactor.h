// Secrets (network passwords and keys) that must never reach a log line or a dump.
#pragma once

#include <string>
#include <string_view>

namespace pw::support {

// Code that learns a secret registers it before it may log anything that holds
// it; every log entry and every dump then shows kRedactedText in its place. An
// empty value is ignored. Registration counts: ForgetSecret undoes one
// RegisterSecret of the same value.
void RegisterSecret(std::string_view value);
void ForgetSecret(std::string_view value);

inline constexpr std::string_view kRedactedText = "********";

// Replaces every registered secret in text (longest first, so a secret that holds
// another is masked whole).
void RedactSecrets(std::string& text);

}  // namespace pw::support
