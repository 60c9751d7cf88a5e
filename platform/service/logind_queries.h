// What the relay asks of the bus and of logind directly: the name's owner, the sessions and seat0's console.
#pragma once

#include <sdbus-c++/sdbus-c++.h>

#include <atomic>
#include <map>
#include <optional>
#include <string>

namespace pw::platform::service::logind {

inline constexpr const char* kName = "org.freedesktop.login1";
inline constexpr const char* kManagerPath = "/org/freedesktop/login1";
inline constexpr const char* kManagerInterface = "org.freedesktop.login1.Manager";
inline constexpr const char* kSeatPath = "/org/freedesktop/login1/seat/seat0";
inline constexpr const char* kSeatInterface = "org.freedesktop.login1.Seat";
inline constexpr const char* kSessionInterface = "org.freedesktop.login1.Session";

// The unique name that owns `name` now; empty when nobody does. Throws
// sdbus::Error only when the bus itself fails.
std::string NameOwner(sdbus::IConnection& connection, const std::string& name);

// A session's Remote property, asked of `owner`; nullopt when it cannot be read.
std::optional<bool> SessionRemote(sdbus::IConnection& connection, const std::string& owner,
                                  const sdbus::ObjectPath& session);

// Every session logind knows, with its Remote property (false when unreadable);
// stops early, with what it has, when `stopping` turns true.
std::map<std::string, bool> Sessions(sdbus::IConnection& connection, const std::string& owner,
                                     const std::atomic<bool>& stopping);

// The id of the session on seat0's console; empty when none or unreadable.
std::string ActiveSession(sdbus::IConnection& connection, const std::string& owner);

// The session id in seat0's ActiveSession value; empty when it holds something else.
std::string ActiveSessionId(const sdbus::Variant& value);

}  // namespace pw::platform::service::logind
