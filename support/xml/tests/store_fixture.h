// Shared helpers of the XML store tests: UTF-8 views of a store and a captured log.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "support/log/log_interface.h"
#include "support/xml/msxml6_store_bstr.h"
#include "support/xml/msxml6_store_stl.h"

namespace pw::support::testing {

std::u16string U(const std::string& utf8);
std::string N(const std::u16string& utf16);

// A store holding the parsed text; the test fails when the text does not parse.
std::unique_ptr<MSXML6StoreSTL> Parsed(const std::string& xml);

// The document element's XML, or "<none>".
std::string DocXml(MSXML6StoreSTL& store);
// The context node's text, name and XML, or "<none>" without a context.
std::string ContextText(MSXML6StoreSTL& store);
std::string ContextName(MSXML6StoreSTL& store);

// Collects the error lines the stores write while it lives.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // Each line as "feature: text".
  const std::vector<std::string>& Lines() const;

 private:
  class Sink;
  std::shared_ptr<Sink> sink_;
};

}  // namespace pw::support::testing
