// What logind gives a login, laid out in a test's root: an account's runtime folder and the seat's active session.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>

namespace pw::testing {

// Makes the runtime folder of `uid` under $PW5150_ROOT as logind makes
// /run/user/<uid> at a login: run/user root's, 0755; the account's folder its
// own, 0700. The root and its parent must let the account through (tests
// that act as other accounts open them). Throws std::filesystem::filesystem_error
// when it cannot.
std::filesystem::path MakeRuntimeFolder(uid_t uid);

// Writes logind's file of seat0 under $PW5150_ROOT: the session `session` of
// `account` active, or (nullopt) no active session. logind names a session by
// its audit session id ("2"), or "c1", "c2" ... where it has none.
void SetActiveSeat(std::optional<uid_t> account, const std::string& session = "2");

// The same file with just these of its fields: ACTIVE (the active session's
// name) and ACTIVE_UID (its account), each only when given.
void WriteSeatFile(const std::optional<std::string>& active, std::optional<uid_t> active_uid);

}  // namespace pw::testing
