// CScannerEnum: the present still-image devices whose path names the model's USB ids.
#include "lld/scanner_enum.h"

#include "lld/xml_text.h"
#include "platform/stillimage/device_enumerator.h"
#include "platform/text.h"
#include "support/util/c_locale.h"

namespace pw::lld {

// A vendor id of 0xFFFF matches nothing, and a product id of 0xFFFF accepts any product of the
// vendor. The ids are searched as lowercase four-digit hex, so vendor 0x1A2B must appear as
// "vid_1a2b"; the search is case-sensitive.
bool CScannerEnum::Matches(std::u16string_view path) const {
  if (vendor_id_ == 0xFFFF) return false;
  if (path.find(Widen(support::FormatStringC("vid_%04x", vendor_id_))) == std::u16string_view::npos) return false;
  return product_id_ == 0xFFFF ||
         path.find(Widen(support::FormatStringC("pid_%04x", product_id_))) != std::u16string_view::npos;
}

std::vector<std::u16string> CScannerEnum::FindScanners() {
  std::vector<std::u16string> found;
  const stillimage::Enumeration present = stillimage::EnumerateDeviceInterfaces(stillimage::Which::Present);
  for (const stillimage::DeviceInterface& device : present.devices) {
    // A path that does not convert to UTF-16 is skipped and logged as not recognized; matching
    // paths keep the enumeration's order.
    const std::optional<std::u16string> path = platform::Utf8ToUtf16(device.path);
    if (path && Matches(*path)) {
      LogInfo("Device %s recognized, adding to list", device.path.c_str());
      found.push_back(*path);
    } else {
      LogInfo("Device %s not recognized, skipping", device.path.c_str());
    }
  }
  LogInfo("FindScanners Exit [%s]", found.empty() ? "FALSE" : "TRUE");
  return found;
}

}  // namespace pw::lld
