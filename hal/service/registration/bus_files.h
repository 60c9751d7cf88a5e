// The D-Bus activation file and bus policy of a program copy's bus name.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/com/guid.h"
#include "platform/com/hresult.h"

namespace pw::hal::service {

// The switch with which the bus itself starts a copy registered as a service.
inline constexpr const char* kStartedByBusSwitch = "Embedding";

// The activation file of bus name `name`: the bus starts `exec`; on the
// system bus as root, and through the service manager's `systemd_service`
// when one is given (a copy registered as a service). A service copy that the
// bus starts itself gets kStartedByBusSwitch.
std::string ActivationFileText(const std::string& name, const std::string& exec, const std::string& systemd_service,
                               bool system_bus);

// A bus configuration snippet that adds `folder` to the folders the bus reads
// activation files from (the system bus reads none of its own below /etc or
// /var/lib); it goes beside the policies as ServiceFolderConfigFile().
std::string ServiceFolderConfigText(const std::filesystem::path& folder);
std::filesystem::path ServiceFolderConfigFile();

// The policy of bus name `name`: only root may own it; everyone may call it.
// Registration writes PolicyText; the package ships PackagePolicyText, which
// says so, so that registration neither replaces nor removes the package's.
std::string PolicyText(const std::string& name);
std::string PackagePolicyText(const std::string& name);

// Writes the activation file (Exec = the program copy; SystemdService = the
// copy's service unit when given and the files go to the system bus) and the
// policy, unless a policy of the name that registration did not write is
// there already (the package's). E_FAIL when a file cannot be written. For the system bus the snippet that names the
// activation folder is written too when missing.
com::HRESULT WriteBusFiles(const com::CLSID& clsid, const std::u16string& program_path,
                           const std::string& systemd_service = {});
// Removes them (the policy only when registration wrote it), and the snippet
// once no activation file is left.
void RemoveBusFiles(const com::CLSID& clsid);

// Every file WriteBusFiles may write for the coclass: its activation file and
// policy, and on the system bus the snippet that names their folder.
std::vector<std::filesystem::path> BusFilesOf(const com::CLSID& clsid);

// The program the activation file of the coclass's bus name starts; empty when
// there is none.
std::string ActivationProgram(const com::CLSID& clsid);

}  // namespace pw::hal::service
