// The machine an ISIS host needs around a simulated scanner: the still-image device entry and the engine in the system folder.
#pragma once

#include <filesystem>
#include <string>

namespace pw::isis {

// The still-image class key `instance` (e.g. "0003") for the simulated scanner of `serial`.
void InstallSimulatedDevice(const std::string& serial, const std::string& instance, const std::string& friendly_name);

// The system folder's libPW5150.so as a link to `library`.
void LinkEngineIntoSystemFolder(const std::filesystem::path& library);

// The driver's advui.ini (labels, halftone and paper names), as its installer writes it.
void WriteDriverLabels(const std::string& text);

}  // namespace pw::isis
