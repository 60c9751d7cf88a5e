// Finding the hardware modules through their component category and creating them by class id.
#pragma once

#include <vector>

#include "platform/com/com_ptr.h"
#include "qppw5150/hardware_interface.h"

namespace pw::buttonscanapp {

// The class ids under HKCR\CLSID (this process's width's view) that implement
// the hardware-module category, in key order.
std::vector<com::CLSID> FindHardwareModules();

// CoCreateInstance of one module for IHardwareInterface; empty on failure.
com::ComPtr<qppw5150::IHardwareInterface> CreateHardwareModule(const com::CLSID& clsid);

}  // namespace pw::buttonscanapp
