// Shared helpers of the XML store tests.
#include "store_fixture.h"

#include <gtest/gtest.h>

#include "platform/text.h"
#include "support/log/log_holder.h"

namespace pw::support::testing {

// Tests write XML as UTF-8 literals. U converts them to the UTF-16 the store takes, and N converts
// results back for comparison.
std::u16string U(const std::string& utf8) { return platform::Utf8ToUtf16(utf8).value(); }

std::string N(const std::u16string& utf16) { return platform::Utf16ToUtf8(utf16).value(); }

// A parse failure is recorded as a test failure, but the store is still returned so the test can
// go on.
std::unique_ptr<MSXML6StoreSTL> Parsed(const std::string& xml) {
  auto store = std::make_unique<MSXML6StoreSTL>();
  EXPECT_TRUE(store->ParseXML(U(xml).c_str())) << xml;
  return store;
}

std::string DocXml(MSXML6StoreSTL& store) {
  std::u16string xml;
  return store.GetDocumentXml(xml) ? N(xml) : "<none>";
}

std::string ContextText(MSXML6StoreSTL& store) {
  std::u16string text;
  return store.GetContextText(text) ? N(text) : "<none>";
}

std::string ContextName(MSXML6StoreSTL& store) {
  // Reads the current node, which every move sets together with the context.
  if (!store.SaveContext()) return "<none>";
  std::u16string name;
  return store.GetCurrentNodeName(name) ? N(name) : "<none>";
}

class LogCapture::Sink : public CLogInterface {
 public:
  std::vector<std::string> lines;

 protected:
  void EmitEntry(std::uint32_t, std::uint32_t, std::uint32_t, const char*, const char* feature,
                 const char* text) override {
    // Keeps each entry as "feature: text". Level, codes and source are dropped, so tests match on
    // feature and message alone.
    lines.push_back(std::string(feature) + ": " + text);
  }
};

// Sets the flags of both store features to kLogError and installs this sink in the module's
// holder. The destructor resets the holder, so the capture lasts only as long as the LogCapture
// object.
LogCapture::LogCapture() : sink_(std::make_shared<Sink>()) {
  for (const char* feature : {"MSXML6StoreSTL", "MSXML6StoreBSTR"}) {
    LookupFeatureFlag(feature)->store(kLogError);
  }
  ModuleLogHolder().Set(sink_);
}

LogCapture::~LogCapture() { ModuleLogHolder().Reset(); }

const std::vector<std::string>& LogCapture::Lines() const { return sink_->lines; }

}  // namespace pw::support::testing
