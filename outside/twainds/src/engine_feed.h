// The engine backend's pages: a batch scanned through the engine by the scan client's session code.
#pragma once

#include <memory>
#include <string>

#include "page_feed.h"

namespace pw::twainds {

// Binds the engine library (absolute path) when a job starts; the device is the
// engine's address ("usb:0x...:0x...:SERIAL").
std::unique_ptr<PageFeed> MakeEngineFeed(const std::string& engine_library, const std::string& device_address);

// The TWAIN condition that tells the application about an engine error.
std::uint16_t ConditionForEngineError(std::uint32_t error);

}  // namespace pw::twainds
