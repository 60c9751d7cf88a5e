// The dispatcher's argument rules as tables: pointers, code words, VARIANT types, texts, LLD answers and positive results.
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "hal/control_codes.h"
#include "hal/results.h"
#include "lld_interface.h"
#include "platform/com/safearray.h"
#include "platform/log/debug_output.h"
#include "scanner_fixture.h"
#include "support/util/search_path.h"

namespace pw::hal::testing {
namespace {

using com::VARTYPE;

// Checks the guards that come before any command: a missing text, input or output pointer, a code
// word with bit 31 set, and command bytes that do nothing. None of these may reach the LLD.
TEST_F(ScannerTest, NullPointersNonStandardAndNoOperationCodes) {
  auto scanner = MakeScanner();
  Var in;
  Var out;
  com::BSTR text = nullptr;
  // Each call leaves out one pointer (the input here, then the output, then the text pointer).
  // Each answers E_FAIL even though code 1 otherwise succeeds.
  EXPECT_EQ(scanner->raw_Control(1, nullptr, &text, nullptr, &out), com::E_FAIL);
  EXPECT_EQ(scanner->raw_Control(1, nullptr, &text, &in, nullptr), com::E_FAIL);
  EXPECT_EQ(scanner->raw_Control(1, nullptr, nullptr, &in, &out), com::E_FAIL);
  // Bit 31 decides on its own: 0x8000000E carries command byte 14, which connects, yet it answers
  // E_NOTIMPL.
  for (const std::uint32_t word : {0x80000003u, 0xC0000003u, 0x8000000Eu}) {
    EXPECT_EQ(Control(*scanner, static_cast<std::int32_t>(word)), com::E_NOTIMPL) << word;
  }
  // Only the low byte selects the command. 0x7F00FF25 is command 0x25 = 37 with value 0x00FF and
  // flags 0x7F, so it answers like 37 does.
  for (const std::int32_t code : {1, 2, 37, 255, 0x7F00FF25}) EXPECT_EQ(Control(*scanner, code), com::S_OK) << code;
  EXPECT_TRUE(Lld().calls.empty());
  // Value and Flags are only logged: the low byte 14 connects.
  EXPECT_EQ(Control(*scanner, 0x7FABCD0E), com::S_OK);
  // 0x7FABCD0E splits into flags 0x7F, value 0xABCD and command 0x0E = 14. The connection shows
  // that the upper bits did not block the command.
  EXPECT_TRUE(scanner->IsConnected());
}

// Each code of the LLD family: the LLD code it sends, the arguments that make
// it run, and that a failed LLD call answers 12.
struct FamilyCase {
  // The control code under test.
  std::int32_t cc;
  // The LLD code the dispatcher must send for this control code.
  std::uint32_t lld;
  // The VARIANT type the caller passes as input; VT_EMPTY where the code reads no scalar.
  VARTYPE in_vt;
  // The VARIANT type the caller passes as output; VT_EMPTY where the code writes no scalar.
  VARTYPE out_vt;
  // Whether the LLD call must carry a device handle; only code 0, the device list, goes without
  // one.
  bool device;
  // Whether the LLD call is given room for a text answer, which on success comes back as the
  // fixture's output text.
  bool text_out;
};

// One connected scanner serves every row. Each row runs once against a succeeding LLD and once
// with a scripted failure. The recorded calls are cleared before each run, so exactly one LLD call
// is expected per run.
TEST_F(ScannerTest, EveryLldFamilyCodeSendsItsLldCodeAndAnswers12OnFailure) {
  const FamilyCase cases[] = {
      {0, LLD_CC_GET_DEVICE_LIST, com::VT_EMPTY, com::VT_EMPTY, false, true},
      {3, LLD_CC_GET_STATUS, com::VT_EMPTY, com::VT_I4, true, false},
      {4, LLD_CC_GET_SCANNER_INFO, com::VT_EMPTY, com::VT_EMPTY, true, true},
      {5, LLD_CC_POLL_SENSOR, com::VT_EMPTY, com::VT_UI4, true, false},
      {6, LLD_CC_GET_SUPPORTED, com::VT_EMPTY, com::VT_EMPTY, true, true},
      {7, LLD_CC_GET_CURRENT, com::VT_EMPTY, com::VT_EMPTY, true, true},
      {8, LLD_CC_SET_CURRENT, com::VT_EMPTY, com::VT_EMPTY, true, true},
      {9, LLD_CC_RESET_CURRENT, com::VT_EMPTY, com::VT_EMPTY, true, true},
      {10, LLD_CC_RESET_HARDWARE, com::VT_EMPTY, com::VT_EMPTY, true, false},
      {11, LLD_CC_CANCEL_OPERATION, com::VT_EMPTY, com::VT_EMPTY, true, false},
      {12, LLD_CC_GET_FIRMWARE_VERSION, com::VT_EMPTY, com::VT_EMPTY, true, true},
      {13, LLD_CC_WRITE_FIRMWARE, com::VT_EMPTY, com::VT_EMPTY, true, true},
      {18, LLD_CC_EXEC_CONTROL, com::VT_UI4, com::VT_EMPTY, true, true},
      {19, LLD_CC_RESET_SCANNER_COUNTER, com::VT_UI4, com::VT_EMPTY, true, true},
      {22, LLD_CC_WRITE_FIRMWARE_2, com::VT_EMPTY, com::VT_EMPTY, true, false},
      {23, LLD_CC_START_CALIBRATION, com::VT_EMPTY, com::VT_EMPTY, true, true},
      {24, LLD_CC_GET_CALIBRATION_STATUS, com::VT_UI4, com::VT_UI4, true, true},
      {25, LLD_CC_START_CLEANING, com::VT_EMPTY, com::VT_EMPTY, true, true},
      {26, LLD_CC_GET_CLEANING_STATUS, com::VT_UI4, com::VT_I4, true, true},
      {27, LLD_CC_LCD_SPLASH, com::VT_EMPTY, com::VT_EMPTY, true, false},
      {28, LLD_CC_SET_LCD_COLORS, com::VT_I8, com::VT_EMPTY, true, false},
      {31, LLD_CC_POLL_BUTTON, com::VT_EMPTY, com::VT_I4, true, false},
      {32, LLD_CC_POLL_BUTTONS, com::VT_UI4, com::VT_EMPTY, true, true},
  };
  auto scanner = MakeScanner();
  Connect(*scanner);
  for (const FamilyCase& c : cases) {
    SCOPED_TRACE(c.cc);
    for (const bool succeed : {true, false}) {
      Lld().calls.clear();
      // Without a scripted answer the fake LLD succeeds; the failing answer is queued for this
      // row's LLD code only.
      if (!succeed) Lld().answers[c.lld] = {Failing(0x800A)};
      // Input 7 is the value whose four bytes the VT_UI4 codes must forward, as checked below.
      Var in(c.in_vt, 7);
      Var out(c.out_vt, 0);
      const HRESULT hr = Control(*scanner, c.cc, u"//Item", &in, &out);
      EXPECT_EQ(hr, succeed ? com::S_OK : KELHAL_S_LLD_FAILED);
      ASSERT_EQ(Lld().calls.size(), 1u);
      const LldCall& call = Lld().calls[0];
      EXPECT_EQ(call.code, c.lld);
      EXPECT_EQ(call.device != nullptr, c.device);
      EXPECT_EQ(call.text_out, c.text_out);
      // Code 5 hands its failure's result document back.
      EXPECT_EQ((succeed && c.text_out) || (!succeed && c.cc == 5), !out_.IsNull());
      if (c.in_vt == com::VT_UI4) {
        // A VT_UI4 input travels as its four bytes, low byte first: 7 becomes {7, 0, 0, 0}.
        EXPECT_EQ(call.bytes_in, (std::vector<std::uint8_t>{7, 0, 0, 0}));
      }
      if (succeed && c.out_vt != com::VT_EMPTY) {
        // The scalar output must hold 0xABCD and keep the type the caller chose, whether VT_I4 or
        // VT_UI4.
        EXPECT_EQ(out.v.lVal, 0xABCD);
        EXPECT_EQ(out.v.vt, c.out_vt);
      }
    }
  }
}

// What a wrong type answers, and that the LLD is never asked then.
struct TypeCase {
  std::int32_t cc;
  VARTYPE in_vt;
  VARTYPE out_vt;
  // In the rows below, E_INVALIDARG marks a right input with a refused output type, and E_FAIL
  // marks an input of the wrong type.
  HRESULT expected;
};

// Every row runs on a connected scanner and must be refused before the LLD is asked. Afterwards
// the client registry and the client process id must be unchanged, because the refused 33 and 35
// calls must not act.
TEST_F(ScannerTest, VariantTypesAreCheckedBeforeTheLldIsAsked) {
  const TypeCase cases[] = {
      {3, com::VT_EMPTY, com::VT_BSTR, com::E_INVALIDARG},   {3, com::VT_EMPTY, com::VT_UNKNOWN, com::E_INVALIDARG},
      {24, com::VT_UI4, com::VT_BSTR, com::E_INVALIDARG},    {26, com::VT_UI4, com::VT_R8, com::E_INVALIDARG},
      {5, com::VT_EMPTY, com::VT_BSTR, com::E_INVALIDARG},   {5, com::VT_EMPTY, com::VT_EMPTY, com::E_INVALIDARG},
      {31, com::VT_EMPTY, com::VT_UI2, com::E_INVALIDARG},   {18, com::VT_I4, com::VT_EMPTY, com::E_FAIL},
      {19, com::VT_EMPTY, com::VT_EMPTY, com::E_FAIL},       {24, com::VT_I4, com::VT_I4, com::E_FAIL},
      {26, com::VT_EMPTY, com::VT_UI4, com::E_FAIL},         {28, com::VT_I4, com::VT_EMPTY, com::E_FAIL},
      {29, com::VT_UI4, com::VT_EMPTY, com::E_FAIL},         {30, com::VT_UI4, com::VT_EMPTY, com::E_FAIL},
      {33, com::VT_I4, com::VT_EMPTY, com::E_FAIL},          {35, com::VT_I4, com::VT_EMPTY, com::E_FAIL},
  };
  auto scanner = MakeScanner();
  Connect(*scanner);
  Lld().calls.clear();
  for (const TypeCase& c : cases) {
    Var in(c.in_vt, 1);
    Var out(c.out_vt, 0);
    // A BSTR output is preloaded so the test can see that a refused call neither frees nor
    // overwrites what the caller passed.
    if (c.out_vt == com::VT_BSTR) out.v.bstrVal = com::SysAllocString(u"kept");
    EXPECT_EQ(Control(*scanner, c.cc, nullptr, &in, &out), c.expected) << c.cc;
    if (c.out_vt == com::VT_BSTR) {
      EXPECT_EQ(std::u16string(out.v.bstrVal), u"kept");
    }
  }
  EXPECT_TRUE(Lld().calls.empty());
  // Rows 33 and 35 were refused on their VT_I4 input, so no client was registered and the process
  // id keeps its fixture value.
  EXPECT_TRUE(holder_.registered.empty());
  EXPECT_EQ(scanner->GetClientProcessId(), static_cast<com::LONG>(kClientPid));

  // An empty VARIANT receives the status of codes 3, 24 and 26.
  for (const std::int32_t cc : {3, 24, 26}) {
    Var in(com::VT_UI4, 1);
    Var out;
    // Code 5 refuses an empty output, but these three codes accept one and leave it VT_EMPTY.
    EXPECT_EQ(Control(*scanner, cc, nullptr, &in, &out), com::S_OK);
    EXPECT_EQ(out.v.vt, com::VT_EMPTY);
  }
}

// Covers rules that belong to single codes: status before connecting, the failure text of code 5,
// the busy mapping of 8 and 14, how code 8 passes text, and the open and close order of 14 and 15.
TEST_F(ScannerTest, CodeRulesOfTheirOwn) {
  auto scanner = MakeScanner();
  // Code 3 without a connection: 0 and E_FAIL, no LLD call.
  Var in;
  // Preloaded with 55 so the test can see the status being reset to 0.
  Var status(com::VT_I4, 55);
  EXPECT_EQ(Control(*scanner, 3, nullptr, &in, &status), com::E_FAIL);
  EXPECT_EQ(status.v.lVal, 0);
  EXPECT_TRUE(Lld().calls.empty());
  Connect(*scanner);

  // Code 5's failure hands the result document back.
  Lld().answers[LLD_CC_POLL_SENSOR] = {Failing(0x8006)};
  Var sensor(com::VT_I4, 0);
  EXPECT_EQ(Control(*scanner, 5, u"//Sensor", &in, &sensor), KELHAL_S_LLD_FAILED);
  // The returned text is the result document built from the failing code 0x8006 and the fake's
  // message.
  EXPECT_EQ(out_, std::u16string_view(ResultDocument(0x8006, u"Scripted failure")));

  // Code 8: "in use" is busy, anything else 12; a null text stays null, an empty one empty.
  Lld().answers[LLD_CC_SET_CURRENT] = {Failing(0x8008), Failing(0x8004)};
  // Scripted answers are used in order: 0x8008 gives KELHAL_ERROR_BUSY, then 0x8004 gives the
  // plain LLD failure.
  EXPECT_EQ(Control(*scanner, 8, u"<Scanner/>"), KELHAL_ERROR_BUSY);
  EXPECT_EQ(Control(*scanner, 8, u"<Scanner/>"), KELHAL_S_LLD_FAILED);
  Lld().calls.clear();
  EXPECT_EQ(Control(*scanner, 8, nullptr), com::S_OK);
  EXPECT_EQ(Control(*scanner, 8, u""), com::S_OK);
  ASSERT_EQ(Lld().calls.size(), 2u);
  EXPECT_FALSE(Lld().calls[0].text_in.has_value());
  EXPECT_EQ(Lld().calls[1].text_in, std::u16string());

  // Code 14 on a connected object keeps its handle; no second open.
  const std::size_t opens = Lld().CountOf(LLD_CC_OPEN_DEVICE);
  EXPECT_EQ(Control(*scanner, 14), com::S_OK);
  EXPECT_EQ(Lld().CountOf(LLD_CC_OPEN_DEVICE), opens);

  // Code 15 unlocks, then closes; a second one calls nothing.
  com::LONG lock_status = 0;
  // Locking first makes the order of code 15 visible: the unlock must reach the LLD before the
  // close.
  ASSERT_EQ(scanner->raw_LockScanner(1, &lock_status, 10), com::S_OK);
  Lld().calls.clear();
  EXPECT_EQ(Control(*scanner, 15), com::S_OK);
  ASSERT_EQ(Lld().calls.size(), 2u);
  EXPECT_EQ(Lld().calls[0].code, LLD_CC_UNLOCK_SCANNER);
  EXPECT_EQ(Lld().calls[1].code, LLD_CC_CLOSE_DEVICE);
  // The first 15 left the object unconnected, so this one has no handle to unlock or close, yet it
  // still answers S_OK.
  EXPECT_EQ(Control(*scanner, 15), com::S_OK);
  EXPECT_EQ(Lld().calls.size(), 2u);

  // A failed open: busy for "in use", else E_FAIL; the object stays unconnected.
  Lld().answers[LLD_CC_OPEN_DEVICE] = {Failing(0x8008), Failing(0x8000)};
  // Code 15 left the object unconnected, so each 14 here attempts a fresh open and meets the next
  // scripted failure.
  EXPECT_EQ(Control(*scanner, 14), KELHAL_ERROR_BUSY);
  EXPECT_EQ(Control(*scanner, 14), com::E_FAIL);
  EXPECT_FALSE(scanner->IsConnected());
}

// Codes 33 to 35 act on the holder and the session without the LLD. Code 33 registers the process
// id given as VT_UI4 input, 34 unregisters, and 35 records that id and the fixture's session.
TEST_F(ScannerTest, ClientCodesReachTheHolderAndRecordTheSession) {
  auto scanner = MakeScanner();
  Var pid(com::VT_UI4, 31337);
  Var out;
  EXPECT_EQ(Control(*scanner, 33, nullptr, &pid, &out), com::S_OK);
  ASSERT_EQ(holder_.registered.size(), 1u);
  EXPECT_EQ(holder_.registered[0].second, 31337u);
  EXPECT_EQ(Control(*scanner, 34), com::S_OK);
  EXPECT_EQ(holder_.events.back(), "unregister");
  EXPECT_EQ(Control(*scanner, 35, nullptr, &pid, &out), com::S_OK);
  EXPECT_EQ(scanner->GetClientProcessId(), 31337);
  EXPECT_EQ(scanner->GetClientSession(), kSession);
  // Code 36 always answers S_OK and writes nothing.
  EXPECT_EQ(Control(*scanner, 36, u"<Parameters><Src>a</Src></Parameters>"), com::S_OK);
  // Code 36 answers S_OK for a request with both paths and for a text that is no document at all.
  EXPECT_EQ(Control(*scanner, 36, u"<Parameters><Src>/etc/shadow</Src><Dst>/tmp/x</Dst></Parameters>"), com::S_OK);
  EXPECT_EQ(Control(*scanner, 36, u"not xml"), com::S_OK);
  // None of codes 33 to 36 reached the LLD.
  EXPECT_TRUE(Lld().calls.empty());
}

// Debug output is on for both calls, so the empty capture of the first call means nothing ran, not
// that logging was off. Once the library sits in the common files folder, the call logs the parsed
// Src and Dst and still answers S_OK.
TEST_F(ScannerTest, ExtractHelpCallsTheUtilityLibraryOfTheCommonFolder) {
  auto scanner = MakeScanner();
  ASSERT_EQ(::setenv(platform::kDebugOutputVariable, "1", 1), 0);
  const char16_t* request = u"<Parameters><Src>help.zip</Src><Dst>manual</Dst></Parameters>";
  // Without the library in the maker's common folder nothing is called, and the answer is the same.
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Control(*scanner, 36, request), com::S_OK);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  std::filesystem::create_directories(support::CommonFilesFolder());
  std::filesystem::copy_file(PW_KELUTILS, support::CommonFilesFolder() / "libKELUtils.so");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Control(*scanner, 36, request), com::S_OK);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "KELUtils ExtractHELP ignored: source \"help.zip\", destination \"manual\"");
  ::unsetenv(platform::kDebugOutputVariable);
}

// The pass-through text holds hex words. In the first call, 0x00000001 asks for output and
// 0x00000100 = 256 sets the capacity offered to the LLD. The output array then shrinks to the 40
// bytes the LLD wrote.
TEST_F(ScannerTest, PassThroughMakesTheOutputArrayAndTrimsItToWhatTheLldWrote) {
  auto scanner = MakeScanner();
  Connect(*scanner);
  Var bytes;
  bytes.v.vt = com::VT_ARRAY | com::VT_UI1;
  // A three-byte input array; the LLD must receive exactly these 3 bytes.
  bytes.v.parray = com::SafeArrayCreateVector(com::VT_UI1, 0, 3);
  Lld().answers[LLD_CC_PASS_THROUGH] = {WithBytes(std::vector<std::uint8_t>(40, 9))};
  Var out;
  Lld().calls.clear();
  ASSERT_EQ(Control(*scanner, 30, u"0x00000001 0x00000000 0x00000100 ", &bytes, &out), com::S_OK);
  ASSERT_EQ(out.v.vt, com::VT_ARRAY | com::VT_UI1);
  // Trimmed from the 256-byte capacity to the 40 bytes the scripted answer returned.
  EXPECT_EQ(out.v.parray->rgsabound[0].cElements, 40u);
  ASSERT_EQ(Lld().calls.size(), 1u);
  EXPECT_EQ(Lld().calls[0].capacity, 256u);
  EXPECT_EQ(Lld().calls[0].bytes_in.size(), 3u);

  Lld().calls.clear();
  Var other;
  // Two words instead of three answer the LLD-failure result, without any LLD call.
  EXPECT_EQ(Control(*scanner, 30, u"0x00000001 0x00000000", &bytes, &other), KELHAL_S_LLD_FAILED);
  // A count beyond 1 MiB is refused before anything is allocated.
  EXPECT_EQ(Control(*scanner, 30, u"0x00000001 0x00000000 0x7FFFFFFF ", &bytes, &other), com::E_OUTOFMEMORY);
  EXPECT_EQ(other.v.vt, com::VT_EMPTY);
  // Neither refused call reached the LLD, and the refused allocation left the output VARIANT
  // empty.
  EXPECT_TRUE(Lld().calls.empty());
  // Without output the LLD gets none.
  EXPECT_EQ(Control(*scanner, 30, u"0x00000000 0x00000000 0x00000010 ", &bytes, &other), com::S_OK);
  // bytes_out records whether the LLD was given an output buffer; a first word of 0 gives it none.
  EXPECT_FALSE(Lld().calls.back().bytes_out);
}

}  // namespace
}  // namespace pw::hal::testing
