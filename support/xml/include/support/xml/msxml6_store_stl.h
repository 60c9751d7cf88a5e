// MSXML6StoreSTL: the XML store with std::u16string as its string type.
#pragma once

#include <string>

#include "support/xml/msxml6_store_base.h"
#include "support/xml/msxml6_store_tmpl.h"

namespace pw::support {

// The store of the HAL service, the in-process HAL and the configuration panel.
class MSXML6StoreSTL : public MSXML6StoreTmpl<std::u16string>, public MSXML6StoreBase {
 public:
  MSXML6StoreSTL() = default;
  ~MSXML6StoreSTL() override;

  void FormatIntRaw(RawString& buffer, std::int32_t value) override;
  void AssignFromBstr(std::u16string& out, const com::CComBSTR& holder) override;
  void StringToBstr(com::CComBSTR& out, const std::u16string& text) override;
  void CharsToBstr(com::CComBSTR& out, const char16_t* text) override;
  void FreeRawString(RawString& buffer) override;
  const char16_t* RawChars(const std::u16string& text, bool& mustFree) override;

 protected:
  const char* FeatureLiteral() const override { return "MSXML6StoreSTL"; }
};

}  // namespace pw::support
