// TwainSession against the scripted data source: opening, status results, sets and strings, the callback.
#include <gtest/gtest.h>

#include <filesystem>

#include <algorithm>

#include "platform/memory/global_memory.h"
#include "scripted_source.h"
#include "session_dsm_entry.h"
#include "session_result.h"
#include "session_table.h"
#include "twain_session.h"

namespace pw::qppw5150 {
namespace {

using namespace twain;
using testing::Bytes;
using testing::ContainerRule;
using testing::Rule;
using testing::SourceLibrary;

// Each test gets a TwainSession and a SourceLibrary whose constructor loads the source library and
// resets its script, so tests start from the same source state.
class SessionTest : public ::testing::Test {
 protected:
  // ASSERT_TRUE ends the test at once if the library or its control export could not be found. The
  // empty rule list leaves the source answering by its own defaults until a test adds rules.
  void SetUp() override {
    ASSERT_TRUE(source_.loaded());
    source_.control().UseScriptedBackend({});
  }

  // Puts the number into the product name (5 gives "QP4onTWAIN5") and prepares the session with
  // the same number. It then opens the source by its full path and returns the session's result
  // code, where 0 means success.
  std::uint32_t Open(std::int32_t number = 5) {
    TW_IDENTITY identity{};
    std::snprintf(identity.ProductName, sizeof identity.ProductName, "QP4onTWAIN%d", number);
    session_.Prepare(number, identity);
    return session_.Open(SourceLibrary::Path());
  }

  // Returns true when the source's trace holds a line equal to this one. It takes a fresh copy of
  // the trace on each call.
  bool Traced(const std::string& line) {
    const auto trace = source_.control().Trace();
    return std::find(trace.begin(), trace.end(), line) != trace.end();
  }

  SourceLibrary source_;
  TwainSession session_;
};

// The source is opened as a DS2 source, so the session takes the Id of 5 given to Prepare. After
// MSG_OPENDS the session sets three capabilities and reads each one back, in the order the trace
// shows.
TEST_F(SessionTest, OpenHandsADs2SourceTheEntryPointAndNegotiatesTheBasics) {
  ASSERT_EQ(Open(5), 0u);
  EXPECT_EQ(session_.state(), 4);
  EXPECT_EQ(session_.source_identity().Id, 5u);
  EXPECT_EQ(session_.units(), TWUN_INCHES);
  EXPECT_EQ(source_.control().Trace(),
            (std::vector<std::string>{"IDENTITY", "ENTRYPOINT", "OPENDS", "SET CAP_INDICATORS ONEVALUE BOOL 0",
                                      "GETCURRENT CAP_INDICATORS", "SET ICAP_XFERMECH ONEVALUE UINT16 0",
                                      "GETCURRENT ICAP_XFERMECH", "SET ICAP_UNITS ONEVALUE UINT16 0",
                                      "GETCURRENT ICAP_UNITS"}));
  // Without a path in state 4 nothing is done; with one it is refused.
  source_.control().ClearTrace();
  EXPECT_EQ(session_.Open(std::nullopt), 0u);
  EXPECT_EQ(session_.Open(SourceLibrary::Path()), kResultSeqError);
  EXPECT_TRUE(source_.control().Trace().empty());
  // Closing the source steps the state from 4 to 3, so a second close is out of sequence. Closing
  // the manager then leaves state 2.
  EXPECT_EQ(session_.CloseSource(), 0u);
  EXPECT_EQ(session_.state(), 3);
  EXPECT_EQ(session_.CloseSource(), kResultSeqError);
  EXPECT_EQ(session_.CloseManager(), 0u);
  EXPECT_EQ(session_.state(), 2);
}

// Each case scripts the source's identity and answers, opens a new session, and checks the result
// code, the state and the units that were settled on.
TEST_F(SessionTest, OpenOutcomesByWhatTheSourceAnswers) {
  struct Case {
    const char* name;
    std::vector<twainds::ScriptRule> rules;
    twainds::SourceIdentity identity;
    std::uint32_t result;
    std::uint16_t units;
  };
  // Enumeration bytes: the item type, a count of 2, current and default indexes of 0, then the
  // items 5 (pixels) and 1 (centimeters).
  const std::vector<std::uint8_t> units_offered = Bytes().u16(TWTY_UINT16).u32(2).u32(0).u32(0).u16(5).u16(1);
  const std::vector<std::uint8_t> only_pixels = Bytes().u16(TWTY_UINT16).u32(1).u32(0).u32(0).u16(5);
  // One-value bytes: the item type, then the 32-bit value as two 16-bit halves, which gives 1
  // (TRUE) here.
  const std::vector<std::uint8_t> bool_true = Bytes().u16(TWTY_BOOL).u16(1).u16(0);
  const std::vector<std::uint8_t> cm_now = Bytes().u16(TWTY_UINT16).u16(1).u16(0);
  const Case cases[] = {
      {"without DF_DS2 the source names its own Id", {}, {false, 0x77}, 0, TWUN_INCHES},
      {"without DF_DS2 and an Id of 0", {}, {false, 0}, kResultSeqError, 0},
      {"a failing MSG_OPENDS, whatever its condition",
       {Rule(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, 0, TWRC_FAILURE, TWCC_PAPERJAM)}, {}, kResultSeqError, 0},
      {"CAP_INDICATORS unsupported still opens",
       {Rule(DG_CONTROL, DAT_CAPABILITY, MSG_SET, CAP_INDICATORS, TWRC_FAILURE, TWCC_CAPUNSUPPORTED)}, {}, 0,
       TWUN_INCHES},
      {"CAP_INDICATORS read back TRUE", {ContainerRule(MSG_GETCURRENT, CAP_INDICATORS, TWON_ONEVALUE, bool_true)}, {},
       kResultBummer, 0},
      {"inches refused: the first unit listed that is not pixels",
       {Rule(DG_CONTROL, DAT_CAPABILITY, MSG_SET, ICAP_UNITS, TWRC_FAILURE, TWCC_BADVALUE, 1),
        ContainerRule(MSG_GET, ICAP_UNITS, TWON_ENUMERATION, units_offered),
        Rule(DG_CONTROL, DAT_CAPABILITY, MSG_SET, ICAP_UNITS, TWRC_SUCCESS, 0, 1),
        ContainerRule(MSG_GETCURRENT, ICAP_UNITS, TWON_ONEVALUE, cm_now)},
       {}, 0, TWUN_CENTIMETERS},
      {"only pixels offered",
       {Rule(DG_CONTROL, DAT_CAPABILITY, MSG_SET, ICAP_UNITS, TWRC_FAILURE, TWCC_BADVALUE, 1),
        ContainerRule(MSG_GET, ICAP_UNITS, TWON_ENUMERATION, only_pixels),
        ContainerRule(MSG_GETCURRENT, ICAP_UNITS, TWON_ONEVALUE, Bytes().u16(TWTY_UINT16).u16(5).u16(0))},
       {}, kResultBummer, 0},
      {"an exception inside MSG_OPENDS", {[] {
         // The rule would succeed, but throws makes the source raise inside MSG_OPENDS. The
         // session turns that into kResultBummer rather than letting the exception escape.
         auto r = Rule(DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, 0, TWRC_SUCCESS);
         r.throws = true;
         return r;
       }()},
       {}, kResultBummer, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Resetting the source and making a new session for each case keeps one case's rules and state
    // out of the next.
    source_.control().Reset();
    source_.control().UseScriptedBackend({});
    source_.control().SetIdentity(c.identity);
    for (const auto& rule : c.rules) source_.control().AddRule(rule);
    TwainSession session;
    TW_IDENTITY identity{};
    session.Prepare(9, identity);
    EXPECT_EQ(session.Open(SourceLibrary::Path()), c.result);
    // A successful open leaves state 4 and needs CloseSource. A failed open leaves state 3, with
    // the manager still open.
    if (c.result == 0) {
      EXPECT_EQ(session.state(), 4);
      EXPECT_EQ(session.units(), c.units);
      session.CloseSource();
    } else {
      EXPECT_EQ(session.state(), 3);
      const auto trace = source_.control().Trace();
      // No status is asked before the source is open.
      if (c.result == kResultSeqError) {
        EXPECT_EQ(std::count(trace.begin(), trace.end(), "STATUS"), 0);
      }
    }
    // Closing the manager on every path lets the next case open from the start.
    session.CloseManager();
  }
}

// The module's own library has no session entry export, so the open is refused and the library is
// unloaded again. Relative paths are refused even when they name the real source.
TEST_F(SessionTest, ALibraryWithoutTheEntryIsRefusedAndUnloaded) {
  TwainSession session;
  session.Prepare(1, TW_IDENTITY{});
  const std::string other = QPPW5150_LIBRARY;
  EXPECT_EQ(session.Open(std::u16string(other.begin(), other.end())), kResultSeqError);
  EXPECT_FALSE(session.library_loaded());
  EXPECT_EQ(session.Open(u"relative/libPW5150DS.so"), kResultSeqError);
  // The source itself, named relative to the current folder, is refused too.
  const std::string source = PW5150DS_LIBRARY;
  const std::string relative = std::filesystem::relative(source).string();
  EXPECT_EQ(session.Open(std::u16string(relative.begin(), relative.end())), kResultSeqError);
  EXPECT_FALSE(session.library_loaded());
}

// A failure with a condition code comes back as a nonzero combined result, TWRC_CHECKSTATUS counts
// as success, and a success that carries no container is kResultBummer. Each rule's uses of 1 lets
// the next rule answer the following call.
TEST_F(SessionTest, StatusResultsAndSets) {
  ASSERT_EQ(Open(), 0u);
  TwainFix32 value;
  std::uint16_t type = 0;
  source_.control().AddRule(
      Rule(DG_CONTROL, DAT_CAPABILITY, MSG_GETCURRENT, CAP_FEEDERLOADED, TWRC_FAILURE, TWCC_PAPERJAM, 1));
  EXPECT_EQ(session_.GetCurrent(CAP_FEEDERLOADED, &value, &type), 0x140001u);
  source_.control().AddRule(Rule(DG_CONTROL, DAT_CAPABILITY, MSG_GETCURRENT, CAP_FEEDERLOADED, TWRC_CHECKSTATUS, 0, 1));
  EXPECT_EQ(session_.GetCurrent(CAP_FEEDERLOADED, &value, &type), 0u);
  source_.control().AddRule(Rule(DG_CONTROL, DAT_CAPABILITY, MSG_GETCURRENT, CAP_FEEDERLOADED, TWRC_SUCCESS, 0, 1));
  EXPECT_EQ(session_.GetCurrent(CAP_FEEDERLOADED, &value, &type), kResultBummer);  // no container

  // 33 characters do not fit TWTY_STR32: refused, nothing sent.
  source_.control().ClearTrace();
  // A string longer than 32 characters for TWTY_STR32, a non-string type for SetString, and
  // TWTY_FRAME for SetValue are all refused before anything reaches the source. The empty trace
  // below checks this.
  EXPECT_EQ(session_.SetString(ICAP_HALFTONES, TWTY_STR32, std::string(33, 'a')), kResultSeqError);
  EXPECT_EQ(session_.SetString(ICAP_HALFTONES, TWTY_FIX32, "a"), kResultBadValue);
  EXPECT_EQ(session_.SetValue(ICAP_BRIGHTNESS, TWTY_FRAME, TWON_ONEVALUE, false, TwainFix32::Plain(1)), kResultBadValue);
  EXPECT_TRUE(source_.control().Trace().empty());
  EXPECT_EQ(session_.SetString(ICAP_HALFTONES, TWTY_STR32, "Bayer"), 0u);
  // These three sets are sent, and the trace records the container and item type of each one. The
  // array set, made with the flag true, is traced with "-" in place of a value.
  EXPECT_EQ(session_.SetValue(CAP_XFERCOUNT, TWTY_INT16, TWON_ONEVALUE, false, TwainFix32::Plain(-1)), 0u);
  EXPECT_EQ(session_.SetValue(CAP_DOUBLEFEEDDETECTION, TWTY_UINT16, TWON_ARRAY, true, TwainFix32::Plain(0)), 0u);
  EXPECT_EQ(source_.control().Trace(),
            (std::vector<std::string>{"SET ICAP_HALFTONES ONEVALUE STR32 \"Bayer\"", "SET CAP_XFERCOUNT ONEVALUE INT16 -1",
                                      "SET CAP_DOUBLEFEEDDETECTION ARRAY UINT16 -"}));
  // Other states refuse the sets.
  session_.CloseSource();
  // In state 3 there is no open source, so SetValue refuses with a sequence error.
  EXPECT_EQ(session_.SetValue(CAP_XFERCOUNT, TWTY_INT16, TWON_ONEVALUE, false, TwainFix32::Plain(-1)), kResultSeqError);
  session_.CloseManager();
}

TEST_F(SessionTest, ProbeAndSourceNames) {
  ASSERT_EQ(Open(), 0u);
  std::vector<TwainFix32> values;
  ASSERT_EQ(session_.ProbeFeederValues(&values), 0u);  // the stand-in's enumeration {FALSE, TRUE}
  EXPECT_EQ(values.size(), 2u);
  source_.control().AddRule(
      ContainerRule(MSG_GET, CAP_FEEDERENABLED, TWON_ONEVALUE, Bytes().u16(TWTY_BOOL).u16(1).u16(0), 1));
  source_.control().AddRule(Rule(DG_CONTROL, DAT_CAPABILITY, MSG_SET, CAP_FEEDERENABLED, TWRC_FAILURE, TWCC_BADVALUE, 1));
  // GET reports only TRUE and the probing SET of the other value is refused, so one value is left.
  ASSERT_EQ(session_.ProbeFeederValues(&values), 0u);  // the source keeps TRUE: one value
  EXPECT_EQ(values.size(), 1u);

  // Capability 0x8021 answers with an array of two STR255 items, each padded with zeros to 256
  // bytes. The index starts at 7 so the test can show that GetSourceNames overwrites it, here with
  // -1.
  source_.control().AddRule(ContainerRule(
      MSG_GET, 0x8021, TWON_ARRAY, Bytes().u16(TWTY_STR255).u32(2).text("Flatbed", 256).text("ADF Front", 256)));
  std::vector<std::string> names;
  std::int32_t index = 7;
  std::uint16_t type = 0;
  ASSERT_EQ(session_.GetSourceNames(&names, &index, &type), 0u);
  EXPECT_EQ(names, (std::vector<std::string>{"Flatbed", "ADF Front"}));
  EXPECT_EQ(index, -1);
  session_.CloseSource();
  session_.CloseManager();
}

// SessionDsmEntry finds the session through session_table by the destination Id. MSG_XFERREADY
// moves that session to state 6, records the message and signals its transfer event, which Wait(0)
// reports as 0.
TEST(SessionCallbackTest, DeliveredToRegisteredSessionsOnly) {
  TwainSession session;
  TW_IDENTITY origin{};
  TW_IDENTITY destination{};
  destination.Id = 4242;
  session_table::Insert(4242, &session);
  EXPECT_EQ(SessionDsmEntry(&origin, &destination, DG_CONTROL, DAT_NULL, MSG_XFERREADY, nullptr), TWRC_SUCCESS);
  EXPECT_EQ(session.state(), 6);
  EXPECT_EQ(session.last_message(), MSG_XFERREADY);
  EXPECT_EQ(session.transfer_event().Wait(0), 0u);
  destination.Id = 4243;  // unknown: answered, nothing changes
  EXPECT_EQ(SessionDsmEntry(&origin, &destination, DG_CONTROL, DAT_NULL, MSG_CLOSEDSREQ, nullptr), TWRC_SUCCESS);
  EXPECT_EQ(session.last_message(), MSG_XFERREADY);
  // A null origin is answered with TWRC_FAILURE.
  EXPECT_EQ(SessionDsmEntry(nullptr, &destination, DG_CONTROL, DAT_NULL, MSG_XFERREADY, nullptr), TWRC_FAILURE);
  // With DAT_CALLBACK and MSG_INVOKE_CALLBACK, the message to deliver comes from the callback's
  // third field, here MSG_CLOSEDSREQ. Any other triplet, such as a capability GET, fails.
  TW_CALLBACK callback{nullptr, 0, static_cast<TW_INT16>(MSG_CLOSEDSREQ)};
  destination.Id = 4242;
  EXPECT_EQ(SessionDsmEntry(&origin, &destination, DG_CONTROL, DAT_CALLBACK, MSG_INVOKE_CALLBACK, &callback),
            TWRC_SUCCESS);
  EXPECT_EQ(session.last_message(), MSG_CLOSEDSREQ);
  EXPECT_EQ(SessionDsmEntry(&origin, &destination, DG_CONTROL, DAT_CAPABILITY, MSG_GET, nullptr), TWRC_FAILURE);
  // Removing the entry keeps the session table from pointing at this session after the test ends.
  session_table::Remove(4242);

  // Asking for zero bytes returns handle 0, and locking handle 0 gives null. After SessionMemFree,
  // GlobalSize reports 0 for the freed handle.
  EXPECT_EQ(SessionMemAllocate(0), 0u);
  const TW_HANDLE block = SessionMemAllocate(16);
  ASSERT_NE(block, 0u);
  EXPECT_NE(SessionMemLock(block), nullptr);
  EXPECT_EQ(SessionMemLock(0), nullptr);
  SessionMemUnlock(block);
  SessionMemFree(block);
  EXPECT_EQ(platform::memory::GlobalSize(block), 0u);
}

}  // namespace
}  // namespace pw::qppw5150
