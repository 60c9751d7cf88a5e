// The diagnostic-configuration server: log levels per product and feature, the emitter path, a change event.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pw::diagconfig {

class ServerState;  // internal

// The server of this machine. It exists while its configuration file exists
// (diag_config.h); it follows the file, and tells advised handlers when the file
// changed. Every operation answers false when it failed (the caller treats that
// as the server's error); all may be called from any thread.
class DiagConfigServer {
 public:
  // Creates a connection to the server; null when the server is not installed
  // (no configuration file).
  static std::unique_ptr<DiagConfigServer> Create();
  explicit DiagConfigServer(std::shared_ptr<ServerState> state);
  ~DiagConfigServer();
  DiagConfigServer(const DiagConfigServer&) = delete;
  DiagConfigServer& operator=(const DiagConfigServer&) = delete;

  bool SetCompany(const std::string& company);
  bool SetProduct(const std::string& product);

  // The level of a feature of the current product; 0 for a feature the
  // configuration does not name. The second form serves the refresh.
  bool GetLevel(const std::string& feature, std::uint32_t& level);
  bool GetLevelForRefresh(const std::string& feature, std::uint32_t& level);

  // The features the configuration names for a product, in file order.
  bool GetFeatures(const std::string& product, std::vector<std::string>& features);

  // The emitter library's path; empty when none is configured.
  bool GetEmitterPath(std::string& path);

  // The change event. The handler runs on the server's own thread after the file
  // changed (its answer is not used). Answers a cookie, 0 when the file cannot be
  // watched. Unadvise returns once no call of the handler runs any more (unless
  // the handler itself unadvises).
  std::uint32_t Advise(std::function<std::int32_t()> handler);
  void Unadvise(std::uint32_t cookie);

 private:
  std::shared_ptr<ServerState> state_;
};

}  // namespace pw::diagconfig
