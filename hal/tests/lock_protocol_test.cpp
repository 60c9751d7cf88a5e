// The lock protocol, the reading flag across two scanner objects, connection retries and a scanner without LLD.
#include <chrono>
#include <cstring>
#include <optional>
#include <string>

#include "console_session.h"
#include "hal/results.h"
#include "lld_interface.h"
#include "platform/sync/message_queue.h"
#include "scanner_fixture.h"
#include "testing/login_seat.h"

namespace pw::hal::testing {
namespace {

using com::LONG;

// A lock that comes after code 14 without an earlier code 35 is refused inside the HAL with busy
// and status 0. Once no console session is active, the same lock is granted.
TEST_F(ScannerTest, ALockBeforeCode35IsRefusedWithoutAnLldCall) {
  auto scanner = MakeScanner();
  ASSERT_EQ(Control(*scanner, 14), com::S_OK);
  LONG status = -1;
  EXPECT_EQ(scanner->raw_LockScanner(7, &status, 1000), KELHAL_ERROR_BUSY);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(Lld().CountOf(LLD_CC_LOCK_SCANNER), 0u);
  // With no session at the console, none recorded matches it.
  SetActiveConsoleSessionForTesting(kNoConsoleSession);
  EXPECT_EQ(scanner->raw_LockScanner(7, &status, 1000), com::S_OK);
}

// Each session logind names is a console session of its own, distinct from
// every other and from none: a numbered one (its audit session id), and a
// lettered one ("c1": no audit session, as a greeter's or on a system without
// audit), read from the seat file.
TEST_F(ScannerTest, ALockIsTakenOnlyInTheSessionThatWasActiveAtCode35) {
  // Clearing the forced console session makes the scanner read the session from the seat file.
  SetActiveConsoleSessionForTesting(std::nullopt);
  static constexpr uid_t kAccount = 1000;
  // An empty name sets no active account. Any other name makes account 1000 active in that
  // session.
  const auto seat = [](const char* session) {
    pw::testing::SetActiveSeat(*session == '\0' ? std::nullopt : std::optional<uid_t>(kAccount), session);
  };
  struct SessionCase {
    const char* at_code_35;  // "": no session; nullptr: code 35 never sent
    const char* at_lock;
    HRESULT answer;
  };
  // A lock is granted only in the session that was active at code 35. "" matches only "", and a
  // scanner that never got code 35 grants only the lock made with no session.
  const SessionCase cases[] = {
      {"c1", "c1", com::S_OK},
      {"c1", "c2", KELHAL_ERROR_BUSY},
      {"c2", "c1", KELHAL_ERROR_BUSY},
      {"c1", "2", KELHAL_ERROR_BUSY},
      {"c1", "", KELHAL_ERROR_BUSY},
      {"2", "2", com::S_OK},
      {"2", "c1", KELHAL_ERROR_BUSY},
      {"2", "3", KELHAL_ERROR_BUSY},
      {"2", "", KELHAL_ERROR_BUSY},
      // The number "no session" would be, were numbers taken whole.
      {"4294967295", "", KELHAL_ERROR_BUSY},
      {"", "", com::S_OK},
      {"", "c1", KELHAL_ERROR_BUSY},
      {nullptr, "c1", KELHAL_ERROR_BUSY},
      {nullptr, "2", KELHAL_ERROR_BUSY},
      {nullptr, "", com::S_OK},
  };
  for (const SessionCase& c : cases) {
    SCOPED_TRACE(std::string("code 35 in \"") + (c.at_code_35 ? c.at_code_35 : "(never sent)") + "\", lock in \"" +
                 c.at_lock + "\"");
    // Each case gets a new scanner, so a lock granted in one case cannot carry into the next.
    auto scanner = MakeScanner();
    if (c.at_code_35 != nullptr) {
      seat(c.at_code_35);
      Connect(*scanner);
    } else {
      ASSERT_EQ(Control(*scanner, 14), com::S_OK);
    }
    seat(c.at_lock);
    const std::size_t lld_locks = Lld().CountOf(LLD_CC_LOCK_SCANNER);
    LONG status = -1;
    EXPECT_EQ(scanner->raw_LockScanner(static_cast<LONG>(kClientPid), &status, 1000), c.answer);
    // A granted lock reaches the LLD exactly once and a refused one not at all, which shows the
    // refusal comes from the HAL.
    EXPECT_EQ(Lld().CountOf(LLD_CC_LOCK_SCANNER) - lld_locks, c.answer == com::S_OK ? 1u : 0u);
  }
}

// A second lock by an object that is already locked only takes the new process id and makes no LLD
// call. A process id of 0 and a null status are rejected. Of two unlocks, only the first reaches
// the LLD.
TEST_F(ScannerTest, LockTwiceTakesTheNewProcessIdAndUnlockOfAnUnlockedObjectCallsNothing) {
  auto scanner = MakeScanner();
  ConnectAndLock(*scanner);
  const LldCall& lock = Lld().calls.back();
  ASSERT_EQ(lock.code, LLD_CC_LOCK_SCANNER);
  ASSERT_EQ(lock.bytes_in.size(), 4u);
  std::uint32_t timeout = 0;
  std::memcpy(&timeout, lock.bytes_in.data(), 4);
  EXPECT_EQ(timeout, 1000u);
  LONG status = -1;
  EXPECT_EQ(scanner->raw_LockScanner(99, &status, 5), com::S_OK);
  EXPECT_EQ(scanner->GetClientProcessId(), 99);
  EXPECT_EQ(Lld().CountOf(LLD_CC_LOCK_SCANNER), 1u);
  EXPECT_EQ(scanner->raw_LockScanner(0, &status, 5), com::E_INVALIDARG);
  EXPECT_EQ(scanner->raw_LockScanner(1, nullptr, 5), com::E_INVALIDARG);
  EXPECT_EQ(scanner->raw_UnlockScanner(nullptr), com::E_INVALIDARG);
  EXPECT_EQ(scanner->raw_UnlockScanner(&status), com::S_OK);
  EXPECT_EQ(scanner->raw_UnlockScanner(&status), com::S_OK);
  EXPECT_EQ(Lld().CountOf(LLD_CC_UNLOCK_SCANNER), 1u);
  EXPECT_EQ(status, 0);
}

// The scripted answers are used in order: 0x8008 gives busy and 0x8001 gives E_FAIL, and neither
// leaves the object locked. The third lock is granted by Default, and a failed unlock leaves the
// object still locked.
TEST_F(ScannerTest, TheLldsAnswerToALockDecidesBusyOrFailure) {
  auto scanner = MakeScanner();
  Connect(*scanner);
  LONG status = -1;
  Lld().answers[LLD_CC_LOCK_SCANNER] = {Failing(0x8008), Failing(0x8001)};
  EXPECT_EQ(scanner->raw_LockScanner(1, &status, 10), KELHAL_ERROR_BUSY);
  EXPECT_EQ(scanner->raw_LockScanner(1, &status, 10), com::E_FAIL);
  EXPECT_FALSE(scanner->IsLocked());
  Lld().answers[LLD_CC_UNLOCK_SCANNER] = {Failing(0x8002)};
  ASSERT_EQ(scanner->raw_LockScanner(1, &status, 10), com::S_OK);
  EXPECT_EQ(scanner->raw_UnlockScanner(&status), com::E_FAIL);
  EXPECT_TRUE(scanner->IsLocked());
}

// This fake is built without the Read export, so the scanner loads no LLD. Codes 1 and 15 still
// succeed, while 4, 14 and the lock fail.
TEST_F(ScannerTest, AScannerWhoseLldLacksReadHasNoLldAtAll) {
  auto scanner = MakeScanner(PW_FAKE_LLD_NOREAD_FOLDER);
  EXPECT_FALSE(scanner->HasLld());
  LONG status = -1;
  EXPECT_EQ(scanner->raw_LockScanner(1, &status, 10), com::E_FAIL);
  EXPECT_EQ(Control(*scanner, 4), com::E_FAIL);
  EXPECT_EQ(Control(*scanner, 14), com::E_FAIL);
  EXPECT_EQ(Control(*scanner, 1), com::S_OK);
  EXPECT_EQ(Control(*scanner, 15), com::S_OK);
}

TEST_F(ScannerTest, ConnectScannerTriesTenTimesHalfASecondApart) {
  auto scanner = MakeScanner();
  // Ten failing opens mean nine gaps of half a second, at least 4500 ms in total. The eleventh
  // open falls back to Default and succeeds. Connecting again while connected makes no further
  // open.
  Lld().answers[LLD_CC_OPEN_DEVICE] = std::deque<LldAnswer>(10, Failing(0x8000));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(scanner->ConnectScanner());
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(4500));
  EXPECT_EQ(Lld().CountOf(LLD_CC_OPEN_DEVICE), 10u);
  EXPECT_TRUE(scanner->ConnectScanner());
  EXPECT_TRUE(scanner->ConnectScanner());
  EXPECT_EQ(Lld().CountOf(LLD_CC_OPEN_DEVICE), 11u);
  scanner->DisconnectScanner();
  ASSERT_GE(Lld().calls.size(), 2u);
  EXPECT_EQ(Lld().calls[Lld().calls.size() - 2].code, LLD_CC_SESSION_STATE_CHANGED);
  EXPECT_EQ(Lld().calls.back().code, LLD_CC_CLOSE_DEVICE);
  EXPECT_FALSE(scanner->IsConnected());
}

enum class LetGo { Unlock, Close, Destroy };

class ReadingFlagRelease : public ScannerTest, public ::testing::WithParamInterface<LetGo> {};

// After one read, another object is busy on code 14. Code 35 with the same client id followed by
// code 15 does not clear this. Each way of letting go does.
TEST_P(ReadingFlagRelease, ConnectAnswersBusyWhileAnotherObjectReadUntilItLetsGo) {
  auto reader = MakeScanner();
  auto other = MakeScanner();
  ConnectAndLock(*reader);
  ReadOnce(*reader);
  EXPECT_EQ(Control(*other, 14), KELHAL_ERROR_BUSY);
  // Another object of the same client does not clear it.
  Var pid(com::VT_UI4, kClientPid);
  Var none;
  ASSERT_EQ(Control(*other, 35, nullptr, &pid, &none), com::S_OK);
  EXPECT_EQ(Control(*other, 15), com::S_OK);
  EXPECT_EQ(Control(*other, 14), KELHAL_ERROR_BUSY);
  LONG status = 0;
  switch (GetParam()) {
    case LetGo::Unlock:
      ASSERT_EQ(reader->raw_UnlockScanner(&status), com::S_OK);
      break;
    case LetGo::Close:
      ASSERT_EQ(Control(*reader, 15), com::S_OK);
      break;
    case LetGo::Destroy:
      reader.reset();
      break;
  }
  EXPECT_EQ(Control(*other, 14), com::S_OK);
}

INSTANTIATE_TEST_SUITE_P(Ways, ReadingFlagRelease, ::testing::Values(LetGo::Unlock, LetGo::Close, LetGo::Destroy));

// The holder's unlock is posted to this same thread. It can only run because the LLD's lock wait
// dispatches messages; otherwise the waiter, waiting without end, would block for good.
TEST_F(ScannerTest, ALockWaitInsideTheLldRunsTheHolderUnlockPostedMeanwhile) {
  auto holder = MakeScanner();
  auto waiter = MakeScanner();
  ConnectAndLock(*holder, 100);
  Connect(*waiter, 200);
  // The holder's unlock arrives while the waiter waits without end.
  ASSERT_TRUE(platform::sync::ThreadMessageQueue::Current().Post([&] {
    LONG status = 0;
    EXPECT_EQ(holder->raw_UnlockScanner(&status), com::S_OK);
  }));
  LONG status = -1;
  EXPECT_EQ(waiter->raw_LockScanner(200, &status, 0xFFFFFFFF), com::S_OK);
  EXPECT_FALSE(holder->IsLocked());
  EXPECT_TRUE(waiter->IsLocked());
}

}  // namespace
}  // namespace pw::hal::testing
