// Whether the sheet has a screen to show on, asked before Qt starts (Qt ends a program it cannot give one).
#pragma once

#include <string>

namespace pw::propsheet {

// The platform to draw on when the sheet is only drawn into a file
// (--screenshot): none is needed then.
inline constexpr const char* kDrawingPlatform = "offscreen";

// What keeps a sheet from showing: empty when one of the platforms Qt will try
// can be reached (the X display DISPLAY names answers, a Wayland compositor
// listens on WAYLAND_DISPLAY's socket, or QT_QPA_PLATFORM picks a platform
// that needs no display server), else the message that says why not and what
// to do instead.
std::string MissingDisplay();

// For a run that only draws into a file: picks the drawing platform when no
// display can be reached, so that it runs anywhere.
void DrawWithoutDisplayIfNeeded();

}  // namespace pw::propsheet
