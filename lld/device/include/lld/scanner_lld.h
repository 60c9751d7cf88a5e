// CScannerLLD: the PW5150's device object, with the model's constants, open and background-line alternation.
#pragma once

#include <memory>
#include <string_view>

#include "lld/kel_corvane_oem_lld.h"

namespace pw::lld {

class CScannerLLD : public CKELCorVaneOEMLLD {
 public:
  explicit CScannerLLD(std::u16string_view device_path);
  ~CScannerLLD() override;

  // The model's open: OpenScanner, then the first-use stamp.
  std::uint32_t OpenScanner() override;
  std::uint32_t Read(std::uint8_t* pbyBufferOut, std::size_t* pstActualSizeOut, com::BSTR* pstrMetaOut,
                     std::uint32_t* pdwBoundary) override;
  bool SendWindow(const WindowDescription& window) override;

  // The factory that the library hands to Control.
  static std::unique_ptr<CKELBaseLLD> Create(std::u16string_view device_path);

 protected:
  const char* FeatureLiteral() const override { return "KEL 5150 LLD"; }
};

}  // namespace pw::lld
