// The diagnostic-configuration server: log levels per product and feature, the emitter path, a change event.
#include "diagconfig/diag_config_server.h"

#include "diagconfig/diag_config.h"
#include "server_state.h"

namespace pw::diagconfig {

// The file is read once here. A readable file, even an empty one, gives a connection; the watcher
// that follows later changes starts only at the first Advise.
std::unique_ptr<DiagConfigServer> DiagConfigServer::Create() {
  auto config = LoadDiagConfig(ConfigFilePath());
  if (!config) return nullptr;
  return std::make_unique<DiagConfigServer>(std::make_shared<ServerState>(std::move(*config)));
}

DiagConfigServer::DiagConfigServer(std::shared_ptr<ServerState> state) : state_(std::move(state)) {}

// Stops the watcher before `state_` is released. A running watcher thread holds its own reference,
// so the state outlives this connection until that thread ends.
DiagConfigServer::~DiagConfigServer() { state_->Stop(); }

// The state's setters and queries cannot fail, so this method and the ones below answer true.
bool DiagConfigServer::SetCompany(const std::string& company) {
  state_->SetCompany(company);
  return true;
}

bool DiagConfigServer::SetProduct(const std::string& product) {
  state_->SetProduct(product);
  return true;
}

bool DiagConfigServer::GetLevel(const std::string& feature, std::uint32_t& level) {
  level = state_->Level(feature);
  return true;
}

// Answers exactly what GetLevel answers for the current product.
bool DiagConfigServer::GetLevelForRefresh(const std::string& feature, std::uint32_t& level) {
  return GetLevel(feature, level);
}

bool DiagConfigServer::GetFeatures(const std::string& product, std::vector<std::string>& features) {
  features = state_->Features(product);
  return true;
}

bool DiagConfigServer::GetEmitterPath(std::string& path) {
  path = state_->EmitterPath();
  return true;
}

std::uint32_t DiagConfigServer::Advise(std::function<std::int32_t()> handler) {
  return state_->Advise(std::move(handler));
}

void DiagConfigServer::Unadvise(std::uint32_t cookie) { state_->Unadvise(cookie); }

}  // namespace pw::diagconfig
