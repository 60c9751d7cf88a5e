// Asking the bus and logind: every call is short, so that stopping the relay never waits long on a stuck peer.
#include "logind_queries.h"

#include <chrono>
#include <tuple>
#include <vector>

namespace pw::platform::service::logind {

namespace {

// One second per call bounds how long a stuck logind or bus can hold any query here. Sessions
// makes one ListSessions call plus one call per session, so its worst case grows with the number
// of sessions.
constexpr auto kCallTimeout = std::chrono::seconds(1);
constexpr const char* kPropertiesInterface = "org.freedesktop.DBus.Properties";

// Reads one property through the standard Properties.Get method on a fresh proxy. A failed or
// timed-out call throws sdbus::Error, which each caller turns into its own empty answer.
sdbus::Variant Property(sdbus::IConnection& connection, const std::string& owner, const sdbus::ObjectPath& path,
                        const char* interface, const char* property) {
  auto proxy = sdbus::createProxy(connection, owner, path);
  sdbus::Variant value;
  proxy->callMethod("Get")
      .onInterface(kPropertiesInterface)
      .withTimeout(kCallTimeout)
      .withArguments(std::string(interface), std::string(property))
      .storeResultsTo(value);
  return value;
}

}  // namespace

std::string NameOwner(sdbus::IConnection& connection, const std::string& name) {
  auto proxy = sdbus::createProxy(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus");
  std::string owner;
  try {
    proxy->callMethod("GetNameOwner")
        .onInterface("org.freedesktop.DBus")
        .withTimeout(kCallTimeout)
        .withArguments(name)
        .storeResultsTo(owner);
  } catch (const sdbus::Error& error) {
    // Only a missing owner becomes an answer, the empty string. Any other bus error goes on to the
    // caller.
    if (error.getName() != "org.freedesktop.DBus.Error.NameHasNoOwner") throw;
    owner.clear();
  }
  return owner;
}

std::optional<bool> SessionRemote(sdbus::IConnection& connection, const std::string& owner,
                                  const sdbus::ObjectPath& session) {
  try {
    return Property(connection, owner, session, kSessionInterface, "Remote").get<bool>();
  } catch (const sdbus::Error&) {
    return std::nullopt;
  }
}

std::map<std::string, bool> Sessions(sdbus::IConnection& connection, const std::string& owner,
                                     const std::atomic<bool>& stopping) {
  using Listed = sdbus::Struct<std::string, std::uint32_t, std::string, std::string, sdbus::ObjectPath>;
  std::vector<Listed> listed;
  try {
    auto proxy = sdbus::createProxy(connection, owner, kManagerPath);
    proxy->callMethod("ListSessions").onInterface(kManagerInterface).withTimeout(kCallTimeout).storeResultsTo(listed);
  } catch (const sdbus::Error&) {
    // A failed listing yields no sessions rather than an error, so the caller starts from an empty
    // picture.
    return {};
  }
  std::map<std::string, bool> sessions;
  for (const auto& session : listed) {
    // Checked between the per-session calls, so stopping waits for at most one more call timeout.
    // The map then holds only the sessions read so far.
    if (stopping) break;
    // Field 0 of each listed struct is the session id and field 4 its object path. A session whose
    // Remote property cannot be read counts as local.
    sessions[std::get<0>(session)] = SessionRemote(connection, owner, std::get<4>(session)).value_or(false);
  }
  return sessions;
}

std::string ActiveSession(sdbus::IConnection& connection, const std::string& owner) {
  try {
    return ActiveSessionId(Property(connection, owner, sdbus::ObjectPath(kSeatPath), kSeatInterface, "ActiveSession"));
  } catch (const sdbus::Error&) {
    return {};
  }
}

std::string ActiveSessionId(const sdbus::Variant& value) {
  using Session = sdbus::Struct<std::string, sdbus::ObjectPath>;
  // A value of any other type gives an empty id, just as when no session is active.
  if (!value.containsValueOfType<Session>()) return {};
  return std::get<0>(value.get<Session>());
}

}  // namespace pw::platform::service::logind
