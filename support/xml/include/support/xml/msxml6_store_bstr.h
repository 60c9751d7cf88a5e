// MSXML6StoreBSTR: the XML store with BSTR holders as its string type.
#pragma once

#include "platform/com/bstr_holder.h"
#include "support/xml/msxml6_store_base.h"
#include "support/xml/msxml6_store_tmpl.h"

namespace pw::support {

// The store of the low-level driver, whose documents cross its exports as BSTRs.
class MSXML6StoreBSTR : public MSXML6StoreTmpl<com::CComBSTR>, public MSXML6StoreBase {
 public:
  MSXML6StoreBSTR() = default;
  ~MSXML6StoreBSTR() override;

  void FormatIntRaw(RawString& buffer, std::int32_t value) override;
  // An empty holder gives a null BSTR.
  void AssignFromBstr(com::CComBSTR& out, const com::CComBSTR& holder) override;
  void StringToBstr(com::CComBSTR& out, const com::CComBSTR& text) override;
  void CharsToBstr(com::CComBSTR& out, const char16_t* text) override;
  void FreeRawString(RawString& buffer) override;
  const char16_t* RawChars(const com::CComBSTR& text, bool& mustFree) override;

 protected:
  const char* FeatureLiteral() const override { return "MSXML6StoreBSTR"; }
};

}  // namespace pw::support
