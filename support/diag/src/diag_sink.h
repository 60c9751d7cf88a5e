// The diagnostic sink: the log object that takes its levels from the diagnostic configuration and hands lines to the emitter.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <shared_mutex>
#include <string>

#include "diag_config_source.h"
#include "platform/dylib/library.h"
#include "support/log/log_interface.h"

namespace pw::support {

class LumDiagSink : public CLogInterface {
 public:
  LumDiagSink(std::string company, std::string product);
  ~LumDiagSink() override;

  // Connects to the server: company, the change event (handled by
  // `on_change`), the first refresh. A failing step leaves the later ones undone.
  void Connect(std::function<std::int32_t()> on_change);
  bool HasServer() const { return server_ != nullptr; }
  // Stops the change event; returns once no handler call runs any more.
  void Disconnect();

  LevelMask* GetFeatureFlag(const std::string& featureName) override;
  // Reads the emitter path and every level of the product again.
  void RefreshDiagConfig();

 protected:
  void EmitEntry(std::uint32_t level, std::uint32_t processId, std::uint32_t threadId, const char* timestamp,
                 const char* featureName, const char* text) override;

 private:
  void LoadEmitter(const std::string& path);  // under the sink's lock

  const std::string company_;
  const std::string product_;
  const std::u16string company16_;
  std::unique_ptr<DiagConfigSource> server_;
  std::atomic<bool> registered_{false};
  std::uint32_t advise_cookie_ = 0;
  // Held exclusively for a whole refresh, shared around every Emit, so an
  // emitter is never unloaded while a line is inside it.
  std::shared_mutex lock_;
  std::string emitter_path_;
  dylib::Library emitter_;
  EmitFunction emit_ = nullptr;
};

}  // namespace pw::support
