// The diagnostic sink: the log object that takes its levels from the diagnostic configuration and hands lines to the emitter.
#include "diag_sink.h"

#include <mutex>
#include <utility>

#include "emitter_trust.h"
#include "platform/log/event_log.h"
#include "platform/text.h"

namespace pw::support {
namespace {

// Text that is not valid UTF-8 (a caller's raw bytes) still leaves as a line:
// every byte that does not decode becomes U+FFFD.
std::u16string Wide(std::string_view text) {
  if (auto wide = platform::Utf8ToUtf16(text)) return std::move(*wide);
  std::u16string wide;
  for (unsigned char c : text) wide.push_back(c < 0x80 ? char16_t(c) : char16_t(0xFFFD));
  return wide;
}

void Report(const std::string& text) {
  platform::EventSource("PW5150 diagnostics").Report(platform::EventType::Warning, text);
}

}  // namespace

LumDiagSink::LumDiagSink(std::string company, std::string product)
    : company_(std::move(company)), product_(std::move(product)), company16_(Wide(company_)) {}

LumDiagSink::~LumDiagSink() {
  Disconnect();
  // The emitter stays loaded: it may keep threads or data of its own.
  emitter_.Leak();
}

void LumDiagSink::Connect(std::function<std::int32_t()> on_change) {
  server_ = ConnectDiagConfigServer();
  if (!server_) return;
  if (!server_->SetCompany(company_)) return;
  registered_ = true;
  advise_cookie_ = server_->Advise(std::move(on_change));
  if (advise_cookie_ == 0) return;
  RefreshDiagConfig();
}

void LumDiagSink::Disconnect() {
  if (server_ && advise_cookie_ != 0) server_->Unadvise(std::exchange(advise_cookie_, 0));
}

LevelMask* LumDiagSink::GetFeatureFlag(const std::string& featureName) {
  std::uint32_t level = 0;
  if (registered_.load() && (!server_->SetProduct(product_) || !server_->GetLevel(featureName, level))) {
    level = 0;
  }
  LevelMask* entry = LookupFeatureFlag(featureName);
  entry->store(level);
  return entry;
}

void LumDiagSink::LoadEmitter(const std::string& path) {
  if (path == emitter_path_) return;
  emit_ = nullptr;
  emitter_.Close();
  // A failed load keeps no path, so a later refresh that names the library
  // again (perhaps fixed in the meantime) loads it.
  emitter_path_.clear();
  if (path.empty()) return;
  std::string why;
  const auto trusted = detail::TrustedEmitterPath(path, why);
  if (!trusted) {
    Report("refused to load the log emitter: " + why);
    return;
  }
  dylib::Library library = dylib::Library::Open(*trusted);
  if (!library) {
    Report("cannot load the log emitter " + trusted->string() + ": " + library.Error());
    return;
  }
  const auto emit = library.Function<EmitFunction>(kEmitExport);
  if (emit == nullptr) {
    Report("the log emitter " + trusted->string() + " has no \"Emit\"");
    return;
  }
  emitter_ = std::move(library);
  emit_ = emit;
  emitter_path_ = path;
}

void LumDiagSink::RefreshDiagConfig() {
  if (!server_) return;
  std::unique_lock lock(lock_);
  std::vector<std::string> features;
  if (!server_->GetFeatures(product_, features)) return;
  std::string path;
  if (!server_->GetEmitterPath(path)) return;
  LoadEmitter(path);
  for (const std::string& feature : features) {
    std::uint32_t level = 0;
    if (!server_->SetProduct(product_) || !server_->GetLevelForRefresh(feature, level)) return;
    LookupFeatureFlag(feature)->store(level);
  }
}

void LumDiagSink::EmitEntry(std::uint32_t level, std::uint32_t processId, std::uint32_t threadId,
                             const char* timestamp, const char* featureName, const char* text) {
  std::shared_lock lock(lock_);
  if (emit_ == nullptr) return;
  const std::u16string stamp = Wide(timestamp);
  const std::u16string feature = Wide(product_ + "." + featureName);
  const std::u16string line = Wide(text);
  emit_(company16_.c_str(), level, processId, threadId, stamp.c_str(), feature.c_str(), line.c_str());
}

}  // namespace pw::support
