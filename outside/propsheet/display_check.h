// Whether the sheet has a screen to show on, asked before Qt starts (Qt ends a program it cannot give one).
#pragma once

#include <string>

namespace pw::propsheet {

// The platform to draw on when the sheet is only drawn into a file
// (--screenshot): none is needed then.
inline constexpr const char* kDrawingPlatform = "offscreen";

// What keeps a sheet from showing: empty when QT_QPA_PLATFORM picks a
// platform or DISPLAY or WAYLAND_DISPLAY names a display, else the message
// that says what to do instead.
std::string MissingDisplay();

// For a run that only draws into a file: picks the drawing platform when no
// display is there and no platform is picked, so that it runs anywhere.
void DrawWithoutDisplayIfNeeded();

}  // namespace pw::propsheet
