// DiagConfigSource: what the diagnostic sink asks of the diagnostic-configuration server, and the emitter export it binds.
//
// The sink knows the server only through this interface; the one connection to
// the server of this machine is made in server/ (ConnectDiagConfigServer).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/export.h"

namespace pw::support {

// Every operation answers false when it failed; all may be called from any thread.
class DiagConfigSource {
 public:
  virtual ~DiagConfigSource() = default;

  virtual bool SetCompany(const std::string& company) = 0;
  virtual bool SetProduct(const std::string& product) = 0;
  // The level of a feature of the current product; the second form serves the refresh.
  virtual bool GetLevel(const std::string& feature, std::uint32_t& level) = 0;
  virtual bool GetLevelForRefresh(const std::string& feature, std::uint32_t& level) = 0;
  virtual bool GetFeatures(const std::string& product, std::vector<std::string>& features) = 0;
  // The emitter library's path; empty when none is configured.
  virtual bool GetEmitterPath(std::string& path) = 0;
  // The change event: a cookie, 0 when it cannot be had. Unadvise returns once
  // no call of the handler runs any more.
  virtual std::uint32_t Advise(std::function<std::int32_t()> handler) = 0;
  virtual void Unadvise(std::uint32_t cookie) = 0;
};

// The server of this machine; null when none is installed.
std::unique_ptr<DiagConfigSource> ConnectDiagConfigServer();

// "Emit", the export of the emitter library the configuration names: one log
// line; productFeature is "<product>.<feature>". The result is not used.
using EmitFunction = std::int32_t(PW_STDCALL*)(const char16_t* company, std::uint32_t level,
                                               std::uint32_t processId, std::uint32_t threadId,
                                               const char16_t* timestamp, const char16_t* productFeature,
                                               const char16_t* text);
inline constexpr const char* kEmitExport = "Emit";

}  // namespace pw::support
