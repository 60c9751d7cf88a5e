// LoadScannerData: what the engine keeps of the newly opened scanner (INQUIRY, accessory status, NVM, concern areas).
#pragma once

namespace pw::engine {

// Holds the device access lock from its first step to its last. False with the
// status pair recorded when a step fails (155/2004 without an open scanner).
bool LoadScannerData();

// Makes the device exports record their failures in the status pair and load a
// newly selected scanner with LoadScannerData. Runs at load and at InitializeDriver.
void InstallFrameHooks();

}  // namespace pw::engine
