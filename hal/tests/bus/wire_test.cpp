// Marshalling of IKELHAL's arguments: what each supported type becomes on the bus and back.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/com/bstr.h"
#include "platform/com/safearray.h"
#include "platform/com/variant.h"
#include "wire.h"

namespace pw::hal::bus {
namespace {

// A VARIANT through the wire and back, as D-Bus would carry it.
com::HRESULT RoundTrip(const com::VARIANT& in, com::VARIANT& out) {
  // A conversion failure returns before anything is carried. Wrapping the result in an
  // sdbus::Variant and reading it back puts it through the bus library's own typing, not just a
  // struct copy.
  WireVariant wire;
  if (const auto hr = ToWire(&in, wire); com::FAILED(hr)) return hr;
  sdbus::Variant carried(wire);
  return FromWire(carried.get<WireVariant>(), &out);
}

// Each case checks one edge: the VT_UI4 value 0xFFFFFFF0 must come back unsigned, not
// sign-extended, and -(2^40) needs all 64 bits of VT_I8.
TEST(WireTest, VariantsKeepTypeAndValue) {
  struct Case {
    com::VARTYPE vt;
    std::int64_t value;
  };
  for (const Case c : {Case{com::VT_EMPTY, 0}, Case{com::VT_I4, -5}, Case{com::VT_UI4, 0xFFFFFFF0ll},
                       Case{com::VT_I8, -(1ll << 40)}}) {
    com::VARIANT in;
    com::VARIANT out;
    com::VariantInit(&in);
    com::VariantInit(&out);
    in.vt = c.vt;
    if (c.vt == com::VT_I4) in.lVal = static_cast<com::LONG>(c.value);
    if (c.vt == com::VT_UI4) in.ulVal = static_cast<std::uint32_t>(c.value);
    if (c.vt == com::VT_I8) in.llVal = c.value;
    ASSERT_EQ(RoundTrip(in, out), com::S_OK) << c.vt;
    EXPECT_EQ(out.vt, c.vt);
    // Reads the field that matches the type; VT_EMPTY has no field, so it reads 0, the value its
    // case expects.
    const std::int64_t back = c.vt == com::VT_I4    ? out.lVal
                              : c.vt == com::VT_UI4 ? static_cast<std::int64_t>(out.ulVal)
                              : c.vt == com::VT_I8  ? out.llVal
                                                    : 0;
    EXPECT_EQ(back, c.value) << c.vt;
  }
}

// Null, empty and "a\0b" (length 3) are three distinct texts: null must come back null, not empty,
// and the embedded NUL must not cut the length to 1.
TEST(WireTest, TextsKeepNullEmptyAndEmbeddedNuls) {
  const std::u16string with_nul(u"a\0b", 3);
  for (const com::BSTR text : {static_cast<com::BSTR>(nullptr), com::SysAllocString(u""),
                               com::SysAllocStringLen(with_nul.data(), 3)}) {
    const com::BSTR back = FromWire(ToWire(text));
    EXPECT_EQ(back == nullptr, text == nullptr);
    EXPECT_EQ(com::SysStringLen(back), com::SysStringLen(text));
    if (text != nullptr) {
      // Compares by byte length, so for the empty text nothing is compared, and bytes after the
      // NUL are checked too.
      EXPECT_EQ(std::memcmp(back, text, com::SysStringByteLen(text)), 0);
    }
    com::SysFreeString(back);
    com::SysFreeString(text);
  }
  // The same text must also survive when it travels inside a VARIANT as VT_BSTR.
  com::VARIANT in;
  com::VARIANT out;
  com::VariantInit(&in);
  com::VariantInit(&out);
  in.vt = com::VT_BSTR;
  in.bstrVal = com::SysAllocString(u"<x/>");
  ASSERT_EQ(RoundTrip(in, out), com::S_OK);
  EXPECT_EQ(std::u16string(out.bstrVal), u"<x/>");
  com::VariantClear(&in);
  com::VariantClear(&out);
}

// The bytes include 0x00 and 0xff, so the array must travel by its element count, not stop at a
// zero byte.
TEST(WireTest, ByteArraysTravelWholeAndOtherTypesAreRefused) {
  com::VARIANT in;
  com::VARIANT out;
  com::VariantInit(&in);
  com::VariantInit(&out);
  in.vt = com::VT_ARRAY | com::VT_UI1;
  in.parray = com::SafeArrayCreateVector(com::VT_UI1, 0, 3);
  void* data = nullptr;
  ASSERT_EQ(com::SafeArrayAccessData(in.parray, &data), com::S_OK);
  std::memcpy(data, "\x01\x00\xff", 3);
  com::SafeArrayUnaccessData(in.parray);
  ASSERT_EQ(RoundTrip(in, out), com::S_OK);
  EXPECT_EQ(out.vt, com::VT_ARRAY | com::VT_UI1);
  ASSERT_EQ(com::SafeArrayAccessData(out.parray, &data), com::S_OK);
  EXPECT_EQ(std::memcmp(data, "\x01\x00\xff", 3), 0);
  com::SafeArrayUnaccessData(out.parray);
  com::VariantClear(&out);
  // An array trimmed to its count in place, as code 30 does, travels as its count.
  in.parray->rgsabound[0].cElements = 2;
  ASSERT_EQ(RoundTrip(in, out), com::S_OK);
  EXPECT_EQ(out.parray->rgsabound[0].cElements, 2u);
  com::VariantClear(&in);
  com::VariantClear(&out);

  // Each type outside the supported set is refused with DISP_E_BADVARTYPE, whatever its value.
  for (const com::VARTYPE vt : {com::VT_R8, com::VT_DISPATCH, com::VT_UNKNOWN, com::VT_BOOL}) {
    com::VARIANT odd;
    com::VariantInit(&odd);
    odd.vt = vt;
    WireVariant wire;
    EXPECT_EQ(ToWire(&odd, wire), com::DISP_E_BADVARTYPE) << vt;
  }
  // A null VARIANT pointer is not an error: it succeeds with the first field of the wire variant
  // left false.
  WireVariant absent;
  ASSERT_EQ(ToWire(nullptr, absent), com::S_OK);
  EXPECT_FALSE(std::get<0>(absent));
}

}  // namespace
}  // namespace pw::hal::bus
