// Finding out, before Qt starts, whether the sheet can be shown.
#include "display_check.h"

#include <cstdlib>

namespace pw::propsheet {

namespace {

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

}  // namespace

std::string MissingDisplay() {
  if (IsSet("QT_QPA_PLATFORM") || IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY")) return {};
  return "no display to show the sheet on (DISPLAY and WAYLAND_DISPLAY are unset): run it in a desktop session, "
         "under xvfb-run -a, or draw the sheet into a file with --screenshot FILE";
}

void DrawWithoutDisplayIfNeeded() {
  if (!MissingDisplay().empty()) ::setenv("QT_QPA_PLATFORM", kDrawingPlatform, 1);
}

}  // namespace pw::propsheet
