// PIXDFLTN, the ISIS host's default-driver library: default processing and the per-user stored settings.
#include <cstdint>
#include <cstring>
#include <string>

#include "isishost/host_record.h"
#include "isishost/messages.h"
#include "platform/export.h"
#include "platform/profile/private_profile.h"
#include "support/util/search_path.h"

namespace {

// The settings drivers keep through the host: one INI file per user.
std::filesystem::path SettingsFile() { return pw::support::UserAppDataFolder() / "pixdfltn.ini"; }

bool IsTagWork(std::uint32_t message) { return message >= 768 && message <= 1059; }

}  // namespace

// Default processing: tag and constraint messages go to the host's store, the
// driver life-cycle messages need nothing more from the host.
PW_EXPORT std::int32_t PW_STDCALL PixDefault23(pw::isis::HostRecord* host, std::uint32_t message,
                                               std::uint32_t wparam, std::intptr_t lparam) {
  if (host == nullptr || host->callback == nullptr || !IsTagWork(message)) return 0;
  return host->callback(host->callback_context, message, wparam, lparam);
}

PW_EXPORT std::int32_t PW_STDCALL PixDefault47(std::uint32_t, const char* section, const char* entry, char* buffer,
                                               std::uint32_t size) {
  if (section == nullptr || entry == nullptr || buffer == nullptr || size == 0) return 0;
  const std::string fallback(buffer, strnlen(buffer, size));
  return static_cast<std::int32_t>(
      pw::platform::profile::GetPrivateProfileString(section, entry, fallback, buffer, size, SettingsFile()));
}

PW_EXPORT std::int32_t PW_STDCALL PixDefault48(std::uint32_t, const char* section, const char* entry,
                                               const char* value) {
  if (section == nullptr || entry == nullptr || value == nullptr) return 0;
  std::error_code ignored;
  std::filesystem::create_directories(SettingsFile().parent_path(), ignored);
  return pw::platform::profile::WritePrivateProfileString(section, entry, value, SettingsFile()) ? 1 : 0;
}
