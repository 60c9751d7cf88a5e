// One-time libxml2 set-up and the guard that keeps it from loading anything external.
#pragma once

namespace pw::support::xml {

// Initialises libxml2 once per process and installs the entity loader that
// ExternalLoadBlock switches off.
void EnsureLibxml();

// While one lives on this thread, libxml2 loads no external resource at all: no
// DTD, no external entity, no schema include or import, nothing from the
// network. Documents reach the store as text or as bytes the store read itself,
// so nothing it parses has a reason to fetch more.
class ExternalLoadBlock {
 public:
  ExternalLoadBlock();
  ~ExternalLoadBlock();
  ExternalLoadBlock(const ExternalLoadBlock&) = delete;
  ExternalLoadBlock& operator=(const ExternalLoadBlock&) = delete;
};

}  // namespace pw::support::xml
