// The diagnostic sink's connection to the diagnostic-configuration server of this machine.
#include <type_traits>
#include <utility>

#include "diag_config_source.h"
#include "diagconfig/diag_config_server.h"
#include "diagconfig/emitter.h"

namespace pw::support {
namespace {

// The sink's emitter binding and the emitter the server's configuration names agree.
static_assert(std::is_same_v<EmitFunction, diagconfig::EmitFunction>);

// Each DiagConfigSource call is forwarded unchanged to the owned server, so every answer,
// including a false for failure, is the server's own.
class ServerSource : public DiagConfigSource {
 public:
  // Takes sole ownership. ConnectDiagConfigServer passes only a non-null server, so the forwarding
  // calls do no null check.
  explicit ServerSource(std::unique_ptr<diagconfig::DiagConfigServer> server) : server_(std::move(server)) {}

  bool SetCompany(const std::string& company) override { return server_->SetCompany(company); }
  bool SetProduct(const std::string& product) override { return server_->SetProduct(product); }
  bool GetLevel(const std::string& feature, std::uint32_t& level) override {
    return server_->GetLevel(feature, level);
  }
  bool GetLevelForRefresh(const std::string& feature, std::uint32_t& level) override {
    return server_->GetLevelForRefresh(feature, level);
  }
  bool GetFeatures(const std::string& product, std::vector<std::string>& features) override {
    return server_->GetFeatures(product, features);
  }
  bool GetEmitterPath(std::string& path) override { return server_->GetEmitterPath(path); }
  // The handler is moved into the server. Its cookie, or 0 when advising fails, is returned as is.
  std::uint32_t Advise(std::function<std::int32_t()> handler) override { return server_->Advise(std::move(handler)); }
  void Unadvise(std::uint32_t cookie) override { server_->Unadvise(cookie); }

 private:
  // Lives exactly as long as this source, so destroying the source ends the server connection.
  std::unique_ptr<diagconfig::DiagConfigServer> server_;
};

}  // namespace

// Returns null when Create yields no server. Callers must therefore test for null rather than
// receive a source without a server.
std::unique_ptr<DiagConfigSource> ConnectDiagConfigServer() {
  std::unique_ptr<diagconfig::DiagConfigServer> server = diagconfig::DiagConfigServer::Create();
  if (!server) return nullptr;
  return std::make_unique<ServerSource>(std::move(server));
}

}  // namespace pw::support
