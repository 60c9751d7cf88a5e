// Text rules of device discovery.
#include "discovery_rules.h"

#include "support/util/strings.h"

namespace pw::qppw5150::discovery {

// Lowercases ASCII letters only; every other byte stays as it is, so multi-byte UTF-8 sequences
// pass through unchanged.
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The same ASCII-only rule applied to each UTF-16 unit: a non-ASCII letter such as 'Ä' keeps its
// case.
std::u16string Lower(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return out;
}

// The key is uppercased first, so the class GUID matches in any case and at any position in the
// key.
bool IsImageClassDriverKey(std::string_view driver_key) {
  return support::ToUpperCopy(driver_key).find("6BDD1FC6-810F-11D0-BEC7-08002BE2092F") != std::string::npos;
}

}  // namespace pw::qppw5150::discovery
