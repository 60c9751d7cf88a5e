// ParseError: where and why a document or a schema was refused.
#pragma once

#include <string>

namespace pw::support::xml {

// The first error only: later ones are mostly echoes of it.
struct ParseError {
  int line = 0;
  std::string reason;  // UTF-8, no trailing line break

  // Keeps the first reason given.
  void Record(int at_line, std::string text);
};

}  // namespace pw::support::xml
