// What the still-image device layer sees of the attached scanners, printed before the engine is asked.
#pragma once

#include <string>

namespace pw::scan {

// Lists the present scanners and prints the USB identity of the one at
// `path`; false (after a message on stderr) when the layer finds no scanner or
// that one does not answer.
bool PrintDeviceLayerReport(const std::string& path);

}  // namespace pw::scan
