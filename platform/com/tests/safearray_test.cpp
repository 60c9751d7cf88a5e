// SAFEARRAY of bytes: bounds, element access, access locks and the holders.
#include <gtest/gtest.h>

#include "platform/com/com_error.h"
#include "platform/com/safearray.h"
#include "platform/com/safearray_holder.h"
#include "platform/com/variant.h"

namespace pw::platform::com {
namespace {

TEST(SafeArray, BoundsFollowTheLowerBound) {
  struct Case {
    LONG lower;
    ULONG count;
    LONG upper;
  };
  // The upper bound is lower + count - 1: {5, 2} gives 6, and an empty array gives one below its
  // lower bound, so {10, 0} gives 9.
  const Case cases[] = {{0, 4, 3}, {5, 2, 6}, {-3, 3, -1}, {0, 0, -1}, {10, 0, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "lower " << c.lower << " count " << c.count);
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, c.lower, c.count);
    ASSERT_NE(array, nullptr);
    // Both start at 99 so the test sees the bounds actually written.
    LONG lower = 99;
    LONG upper = 99;
    EXPECT_EQ(SafeArrayGetLBound(array, 1, &lower), S_OK);
    EXPECT_EQ(SafeArrayGetUBound(array, 1, &upper), S_OK);
    EXPECT_EQ(lower, c.lower);
    EXPECT_EQ(upper, c.upper);
    EXPECT_EQ(SafeArrayGetDim(array), 1u);
    EXPECT_EQ(SafeArrayGetElemsize(array), 1u);
    // Only dimension 1 exists.
    EXPECT_EQ(SafeArrayGetLBound(array, 0, &lower), DISP_E_BADINDEX);
    // Dimension 2 is out of range just as dimension 0 is.
    EXPECT_EQ(SafeArrayGetUBound(array, 2, &upper), DISP_E_BADINDEX);
    EXPECT_EQ(SafeArrayDestroy(array), S_OK);
  }
}

TEST(SafeArray, ElementsOutsideTheBoundsAreRefused) {
  SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 5, 2);
  ASSERT_NE(array, nullptr);
  const BYTE value = 0x42;
  // Indexes 5 and 6 are the only ones inside an array of 2 starting at 5.
  for (LONG index : {5, 6}) EXPECT_EQ(SafeArrayPutElement(array, &index, &value), S_OK);
  // 4 is just below the bounds, 7 just above, and -5 far below.
  for (LONG index : {4, 7, -5}) {
    BYTE read = 0;
    EXPECT_EQ(SafeArrayGetElement(array, &index, &read), DISP_E_BADINDEX);
    EXPECT_EQ(SafeArrayPutElement(array, &index, &value), DISP_E_BADINDEX);
  }
  LONG index = 6;
  BYTE read = 0;
  EXPECT_EQ(SafeArrayGetElement(array, &index, &read), S_OK);
  EXPECT_EQ(read, 0x42);
  SafeArrayDestroy(array);
}

TEST(SafeArray, OnlyOneDimensionOfBytesIsMade) {
  // Each bound holds 4 elements starting at 0.
  const SAFEARRAYBOUND bounds[2] = {{4, 0}, {4, 0}};
  // A 4-byte element type, two dimensions and missing bounds are all refused.
  EXPECT_EQ(SafeArrayCreate(VT_I4, 1, bounds), nullptr);
  EXPECT_EQ(SafeArrayCreate(VT_UI1, 2, bounds), nullptr);
  EXPECT_EQ(SafeArrayCreate(VT_UI1, 1, nullptr), nullptr);
  // An upper bound beyond a LONG could not be reported.
  EXPECT_EQ(SafeArrayCreateVector(VT_UI1, 0x7FFFFFFF, 2), nullptr);
  // Signed bytes are accepted, and their type is kept as VT_I1.
  SAFEARRAY* signed_bytes = SafeArrayCreate(VT_I1, 1, bounds);
  ASSERT_NE(signed_bytes, nullptr);
  VARTYPE vt = 0;
  EXPECT_EQ(SafeArrayGetVartype(signed_bytes, &vt), S_OK);
  EXPECT_EQ(vt, VT_I1);
  SafeArrayDestroy(signed_bytes);
}

TEST(SafeArray, AccessLocksTheArrayAgainstDestruction) {
  SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, 3);
  void* data = nullptr;
  ASSERT_EQ(SafeArrayAccessData(array, &data), S_OK);
  EXPECT_EQ(data, array->pvData);
  // While data access holds its lock, destruction is refused and the array survives.
  EXPECT_EQ(SafeArrayDestroy(array), DISP_E_ARRAYISLOCKED);
  EXPECT_EQ(SafeArrayUnaccessData(array), S_OK);
  // A second release of access, with no access left to release, gives E_UNEXPECTED.
  EXPECT_EQ(SafeArrayUnaccessData(array), E_UNEXPECTED);
  EXPECT_EQ(SafeArrayDestroy(array), S_OK);
  // Destroying a null array succeeds and does nothing.
  EXPECT_EQ(SafeArrayDestroy(nullptr), S_OK);
}

TEST(SafeArrayHolder, CopiesBytesAndAccessesThemInPlace) {
  const std::uint8_t bytes[] = {0xDE, 0xAD, 0xBE, 0xEF};
  SafeArray array = SafeArray::FromBytes(bytes);
  EXPECT_EQ(array.Count(), 4u);
  EXPECT_EQ(array.LowerBound(), 0);
  {
    // The holder keeps access for its lifetime: one lock while it lives, none after.
    SafeArrayData data(array.Get());
    ASSERT_TRUE(data.Ok());
    // Bytes points into the array's own data, so the write changes the array in place.
    data.Bytes()[3] = 0x00;
    EXPECT_EQ(array.Get()->cLocks, 1u);
  }
  EXPECT_EQ(array.Get()->cLocks, 0u);
  // The copy shows the changed last byte: DE AD BE 00.
  SafeArray copy = array;
  EXPECT_EQ(copy.ToVector(), (std::vector<std::uint8_t>{0xDE, 0xAD, 0xBE, 0x00}));
  // A holder given no array is not Ok.
  EXPECT_FALSE(SafeArrayData(nullptr).Ok());
  EXPECT_TRUE(SafeArray::CreateBytes(0).ToVector().empty());
}

TEST(SafeArrayHolder, RefusesCountsBeyondThirtyTwoBits) {
  // Only where size_t is wider than 32 bits can 2^32 be passed at all; elsewhere the test checks
  // nothing.
  if constexpr (sizeof(std::size_t) > 4) {
    try {
      (void)SafeArray::CreateBytes(std::size_t{1} << 32);
      FAIL() << "a count beyond 32 bits was accepted";
    } catch (const ComError& error) {
      EXPECT_EQ(error.Error(), E_INVALIDARG);
    }
  }
}

TEST(SafeArrayLayout, MatchesWindowsForEachWidth) {
  // 64-bit builds expect 32 bytes with the bounds at offset 24; 32-bit builds expect 24 bytes and
  // offset 16.
  EXPECT_EQ(sizeof(SAFEARRAY), sizeof(void*) == 8 ? 32u : 24u);
  EXPECT_EQ(offsetof(SAFEARRAY, rgsabound), sizeof(void*) == 8 ? 24u : 16u);
}

}  // namespace
}  // namespace pw::platform::com
