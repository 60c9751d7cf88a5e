// CScannerEnum: the present still-image devices whose path names the model's USB ids.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lld/lld_log_block.h"

namespace pw::lld {

class CScannerEnum : public LldLogBlock {
 public:
  CScannerEnum(std::uint16_t vendor_id, std::uint16_t product_id) : vendor_id_(vendor_id), product_id_(product_id) {}

  // The matching device paths in the order the device layer lists them. A path
  // matches when it holds "vid_" and the vendor id in four lower-case
  // hexadecimal digits and, unless the product id is 0xFFFF, "pid_" and the
  // product id the same way; a vendor id of 0xFFFF matches nothing.
  std::vector<std::u16string> FindScanners();
  bool Matches(std::u16string_view path) const;

 protected:
  const char* FeatureLiteral() const override { return "Scanner Enumerator"; }

 private:
  std::uint16_t vendor_id_;
  std::uint16_t product_id_;
};

}  // namespace pw::lld
