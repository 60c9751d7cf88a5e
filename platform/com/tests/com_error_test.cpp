// Failed HRESULTs raised as exceptions, and turned back into HRESULTs at a method boundary.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "platform/com/com_error.h"
#include "platform/win_error.h"

namespace pw::platform::com {
namespace {

TEST(ComError, CheckRaisesFailuresAndPassesPositiveStatuses) {
  EXPECT_EQ(CheckHr(S_OK), S_OK);
  EXPECT_EQ(CheckHr(S_FALSE), S_FALSE);
  // The HAL's busy status is positive: a success to COM, which callers compare.
  EXPECT_EQ(CheckHr(static_cast<HRESULT>(win::ERROR_BUSY)), 170);
  try {
    CheckHr(E_ACCESSDENIED, "LockScanner");
    FAIL() << "no exception";
  } catch (const ComError& error) {
    EXPECT_EQ(error.Error(), E_ACCESSDENIED);
    EXPECT_EQ(error.Source(), "LockScanner");
    EXPECT_EQ(error.Description(), "General access denied error");
    // what() joins the code in hex, the source and the description.
    EXPECT_STREQ(error.what(), "0x80070005 in LockScanner: General access denied error");
  }
}

TEST(ComError, DescriptionsAndUnknownCodes) {
  // Description is the text given; ErrorMessage is the standard text for the code.
  EXPECT_EQ(ComError(E_FAIL, "Parse error").Description(), "Parse error");
  EXPECT_EQ(ComError(E_FAIL, "Parse error").ErrorMessage(), "Unspecified error");
  // A code without a known text falls back to its hex value.
  EXPECT_EQ(HResultText(static_cast<HRESULT>(0xE0010001u)), "Unknown error 0xE0010001");
  EXPECT_EQ(HResultText(REGDB_E_CLASSNOTREG), "Class not registered");
}

TEST(ComError, Win32CodesBecomeHResults) {
  // Win32 success maps to S_OK rather than to a failure code.
  EXPECT_EQ(HRESULT_FROM_WIN32(0), S_OK);
  EXPECT_EQ(HRESULT_FROM_WIN32(win::ERROR_ACCESS_DENIED), E_ACCESSDENIED);
  EXPECT_EQ(HRESULT_FROM_WIN32(win::ERROR_FILE_EXISTS), static_cast<HRESULT>(0x80070050u));
  EXPECT_EQ(HRESULT_FROM_WIN32(win::ERROR_FILE_NOT_FOUND), static_cast<HRESULT>(0x80070002u));
  // A value that is already a failed HRESULT passes through unchanged.
  EXPECT_EQ(HRESULT_FROM_WIN32(static_cast<std::uint32_t>(E_FAIL)), E_FAIL);
  // E_ACCESSDENIED splits into code 5 and facility 7.
  EXPECT_EQ(HRESULT_CODE(E_ACCESSDENIED), 5u);
  EXPECT_EQ(HRESULT_FACILITY(E_ACCESSDENIED), 7u);
  static_assert(FAILED(E_FAIL) && SUCCEEDED(S_FALSE) && SUCCEEDED(170));
}

TEST(ComError, BoundaryTurnsExceptionsIntoResults) {
  struct Case {
    const char* name;
    void (*raise)();
    HRESULT expected;
  };
  // ComError keeps its own code. bad_alloc becomes E_OUTOFMEMORY, other std::exceptions E_FAIL,
  // and anything else thrown E_UNEXPECTED.
  const Case cases[] = {
      {"ComError", [] { IssueError(E_NOINTERFACE); }, E_NOINTERFACE},
      {"bad_alloc", [] { throw std::bad_alloc(); }, E_OUTOFMEMORY},
      {"std::exception", [] { throw std::runtime_error("x"); }, E_FAIL},
      {"anything", [] { throw 42; }, E_UNEXPECTED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CatchAtBoundary([&]() -> HRESULT {
                c.raise();
                return S_OK;
              }),
              c.expected);
  }
  std::string logged;
  // The second argument receives the exception before it is mapped, so a caller can log it.
  EXPECT_EQ(CatchAtBoundary([]() -> HRESULT { CheckHr(E_POINTER, "Control"); return S_OK; },
                            [&](const std::exception& error) { logged = error.what(); }),
            E_POINTER);
  EXPECT_EQ(logged, "0x80004003 in Control: Invalid pointer");
  // A successful result, S_FALSE included, passes through untouched.
  EXPECT_EQ(CatchAtBoundary([] { return S_FALSE; }), S_FALSE);
}

}  // namespace
}  // namespace pw::platform::com
