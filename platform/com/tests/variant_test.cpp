// VARIANT copy and clear with the ownership of BSTRs, arrays and interfaces; the Variant holder.
#include <gtest/gtest.h>

#include <atomic>

#include "platform/com/variant.h"
#include "platform/com/variant_holder.h"
#include "probe_object.h"

namespace pw::platform::com {
namespace {

TEST(Variant, CopyOfBstrIsDeepAndClearFreesIt) {
  VARIANT source;
  VariantInit(&source);
  source.vt = VT_BSTR;
  source.bstrVal = SysAllocString(u"scan");

  VARIANT copy;
  VariantInit(&copy);
  ASSERT_EQ(VariantCopy(&copy, &source), S_OK);
  EXPECT_EQ(copy.vt, VT_BSTR);
  // Different pointers show the copy has its own string.
  EXPECT_NE(copy.bstrVal, source.bstrVal);
  // The copy outlives the source's string.
  ASSERT_EQ(VariantClear(&source), S_OK);
  EXPECT_EQ(source.vt, VT_EMPTY);
  // The copy still reads "scan" after the source is cleared.
  EXPECT_EQ(std::u16string_view(copy.bstrVal), u"scan");
  EXPECT_EQ(VariantClear(&copy), S_OK);

  // A null BSTR stays null.
  source.vt = VT_BSTR;
  // vt is still VT_BSTR from before, and the value is now a null string.
  source.bstrVal = nullptr;
  ASSERT_EQ(VariantCopy(&copy, &source), S_OK);
  // A null string is copied as null rather than allocated.
  EXPECT_EQ(copy.bstrVal, nullptr);
}

TEST(Variant, CopyIntoAHeldValueFreesTheOldOne) {
  Variant target = Variant::String(u"old text");
  Variant source = Variant::UI4(0xAA);
  ASSERT_EQ(VariantCopy(target.Get(), source.Get()), S_OK);  // the old BSTR must not leak
  EXPECT_EQ(target.As4Bytes(), 0xAAu);
  // Copying a variant onto itself returns S_OK and leaves the value unchanged.
  EXPECT_EQ(VariantCopy(target.Get(), target.Get()), S_OK);
  EXPECT_EQ(target.As4Bytes(), 0xAAu);
}

TEST(Variant, InterfacesAreCountedByCopyAndClear) {
  std::atomic<int> deaths{0};
  {
    ComPtr<testing::Probe> probe = MakeObject<testing::Probe>(&deaths);
    // Unknown adds a reference and the copy adds another, so the object outlives both the ComPtr
    // and the cleared held.
    Variant held = Variant::Unknown(probe->UnknownThis());
    Variant copy = held;
    probe = nullptr;
    EXPECT_EQ(deaths.load(), 0);
    held.Clear();
    EXPECT_EQ(deaths.load(), 0);
  }
  // The copy's reference, given back at the scope's end, is the last one.
  EXPECT_EQ(deaths.load(), 1);
}

TEST(Variant, ByteArraysAreCopiedAndFreed) {
  const std::uint8_t bytes[] = {1, 2, 3};
  Variant original = Variant::Bytes(bytes);
  EXPECT_EQ(original.Type(), VT_ARRAY | VT_UI1);
  Variant copy = original;
  ASSERT_NE(copy.AsByteArray(), nullptr);
  // Different array pointers show the copy has its own array.
  EXPECT_NE(copy.AsByteArray(), original.AsByteArray());
  SafeArrayData data(copy.AsByteArray());
  ASSERT_TRUE(data.Ok());
  EXPECT_EQ(std::vector<std::uint8_t>(data.Bytes().begin(), data.Bytes().end()),
            (std::vector<std::uint8_t>{1, 2, 3}));
  data.Bytes()[0] = 9;  // the original keeps its own bytes
  SafeArrayData first(original.AsByteArray());
  EXPECT_EQ(first.Bytes()[0], 1);
}

TEST(Variant, UnknownTypesAreRefusedAndLeaveTheTargetAlone) {
  VARIANT odd;
  VariantInit(&odd);
  odd.vt = 0x0FFE;
  Variant target = Variant::String(u"kept");
  // The refusal comes before the target is cleared, so it keeps "kept".
  EXPECT_EQ(VariantCopy(target.Get(), &odd), DISP_E_BADVARTYPE);
  EXPECT_EQ(target.AsString(), u"kept");
  // Clearing an unknown type is refused too.
  EXPECT_EQ(VariantClear(&odd), DISP_E_BADVARTYPE);
  EXPECT_EQ(VariantClear(nullptr), E_INVALIDARG);
}

TEST(Variant, ByRefValuesAreNeverOwned) {
  LONG storage = 7;
  VARIANT ref;
  // vt is set directly; plVal points into the caller's storage.
  ref.vt = VT_BYREF | VT_I4;
  ref.plVal = &storage;
  VARIANT copy;
  VariantInit(&copy);
  ASSERT_EQ(VariantCopy(&copy, &ref), S_OK);
  // A by-reference copy shares the pointer instead of copying the value.
  EXPECT_EQ(copy.plVal, &storage);
  EXPECT_EQ(VariantClear(&copy), S_OK);
  EXPECT_EQ(VariantClear(&ref), S_OK);
  // Clearing either variant neither frees the storage nor changes it.
  EXPECT_EQ(storage, 7);
}

TEST(VariantHolder, TypedReadsAcceptOnlyTheirTypes) {
  struct Case {
    const char* name;
    Variant value;
    std::optional<std::uint32_t> four_bytes;
  };
  Case cases[] = {
      {"I4", Variant::I4(-1), 0xFFFFFFFFu},
      {"UI4", Variant::UI4(170), 170u},
      {"I2", Variant::I2(3), std::nullopt},
      {"I8", Variant::I8(5), std::nullopt},
      {"BSTR", Variant::String(u"5"), std::nullopt},
      {"empty", Variant(), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.value.As4Bytes(), c.four_bytes);
  }
  EXPECT_EQ(Variant::I8(-5).AsI8(), -5);
  EXPECT_EQ(Variant::Bool(true).Get()->boolVal, VARIANT_TRUE);
  EXPECT_EQ(Variant::Bool(false).AsBool(), false);
  // An empty Bstr reads back as an empty view.
  EXPECT_EQ(Variant::String(Bstr()).AsString(), u"");
  EXPECT_EQ(Variant::Null().Type(), VT_NULL);
}

TEST(VariantLayout, MatchesWindowsForEachWidth) {
  EXPECT_EQ(offsetof(VARIANT, vt), 0u);
  // The value sits at offset 8, after vt and three reserved 16-bit fields.
  EXPECT_EQ(offsetof(VARIANT, lVal), 8u);
  EXPECT_EQ(sizeof(VARIANT), sizeof(void*) == 8 ? 24u : 16u);
}

}  // namespace
}  // namespace pw::platform::com
