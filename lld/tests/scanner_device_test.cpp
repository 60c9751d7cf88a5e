// libPW5150LD.so's device calls against the simulated scanner: lock and open across handles and processes, device writes, sensors, buttons and calibration.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "lld/control_codes.h"
#include "platform/registry/key.h"
#include "platform/text.h"
#include "platform/unique_fd.h"
#include "platform/win_error.h"
#include "scanner_fixture.h"
#include "simscanner/sheet.h"
#include "testing/child_process.h"

namespace pw::lld::testing {
namespace {

class ScannerDeviceTest : public ScannerFixture {
 protected:
  std::uint32_t Status(void* handle) {
    std::uint32_t state = 0xFFFF;
    std::size_t size = sizeof state;
    const ControlAnswer answer = Control(handle, LLD_CC_GET_STATUS, nullptr, nullptr, 0, &state, &size);
    EXPECT_TRUE(answer.ok);
    return state;
  }
  std::uint32_t LockWith(void* handle, std::uint32_t timeout, std::uint32_t options) {
    const std::uint32_t in[2] = {timeout, options};
    return Control(handle, LLD_CC_LOCK_SCANNER, nullptr, in, sizeof in).code;
  }
  std::uint32_t Unlock(void* handle) { return Control(handle, LLD_CC_UNLOCK_SCANNER).code; }
  // The calibration states the status query reports, each once in a row, up to
  // the first that ends a calibration (5, 6 or 7): that query collects the
  // worker and the device is idle again. A minute at most.
  std::vector<std::uint32_t> CalibrationStatesToItsEnd(void* handle) {
    const std::uint32_t unused = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    std::vector<std::uint32_t> states;
    while (true) {
      std::uint32_t state = 0;
      std::size_t size = sizeof state;
      const ControlAnswer status =
          Control(handle, LLD_CC_GET_CALIBRATION_STATUS, nullptr, &unused, sizeof unused, &state, &size);
      if (!status.ok) {
        ADD_FAILURE() << "the calibration status query answered " << status.code;
        return states;
      }
      if (states.empty() || states.back() != state) states.push_back(state);
      if (state >= 5 && state <= 7) return states;
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "the calibration is in state " << state << " and has not ended after a minute";
        return states;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  // Starts a calibration. When the machine runs the worker later than the
  // driver's thread wait, the start answers 0x8009 while the worker runs on and
  // holds the device in the calibrating state: that worker is let end and the
  // start is made again.
  ControlAnswer StartCalibration(void* handle) {
    constexpr int kAttempts = 10;
    for (int attempt = 1;; ++attempt) {
      const ControlAnswer started = Control(handle, LLD_CC_START_CALIBRATION);
      if (started.ok || started.code != 0x8009u) return started;
      if (attempt == kAttempts) {
        ADD_FAILURE() << kAttempts << " calibration starts in a row found their worker not yet running";
        return started;
      }
      EXPECT_EQ(Status(handle), 5u);
      CalibrationStatesToItsEnd(handle);
    }
  }
  std::string Info(void* handle, const char* element) {
    const ControlAnswer info = Control(handle, LLD_CC_GET_SCANNER_INFO);
    EXPECT_TRUE(info.ok) << info.code;
    return ElementText(info.out.value_or(u""), element);
  }
};

TEST_F(ScannerDeviceTest, LockAcrossHandlesAndInputs) {
  StartScanner("LLDDV001");
  void* first = Open();
  void* second = Open();
  EXPECT_EQ(Status(first), 1u);
  const std::uint8_t three[3] = {};
  EXPECT_EQ(Control(first, LLD_CC_LOCK_SCANNER, nullptr, three, sizeof three).code, 0x8005u);
  EXPECT_EQ(Lock(first, 100), 0u);  // 4 bytes: no configuration read
  EXPECT_EQ(Status(first), 2u);
  EXPECT_EQ(Lock(second, 100), 0x8008u);
  EXPECT_EQ(Unlock(first), 0u);
  EXPECT_EQ(Unlock(first), 0x8007u);
  EXPECT_EQ(LockWith(second, 100, 0), 0u);  // 8 bytes with the configuration read
  EXPECT_EQ(Lock(first, 100), 0x8008u);
  // The HAL says the device left: a locked device reports state 0.
  SetOnline(false);
  EXPECT_EQ(Status(second), 0u);
  SetOnline(true);
  EXPECT_EQ(Status(second), 2u);
  Close(second);  // unlocks first
  EXPECT_EQ(LockWith(first, 100, 1), 0u);
  Close(first);
}

// A holder in another process keeps the device; when it dies, its count
// comes back by itself.
TEST_F(ScannerDeviceTest, AHolderThatDiesGivesTheDeviceBack) {
  // The holder is forked before the simulated scanner and the engine start their
  // threads (the engine's log flusher wakes every few milliseconds: a fork that
  // caught it, or the scanner, inside a lock could leave the child that lock
  // held for ever); it opens the device once told its path.
  int told[2];
  int ready[2];
  ASSERT_EQ(pipe(told), 0);
  ASSERT_EQ(pipe(ready), 0);
  const platform::UniqueFd told_read(told[0]);
  platform::UniqueFd told_write(told[1]);
  const platform::UniqueFd ready_read(ready[0]);
  platform::UniqueFd ready_write(ready[1]);
  auto holder = pw::testing::ChildProcess::Fork([&] {
    told_write.reset();
    std::u16string path;
    char16_t unit = 0;
    while (read(told_read.get(), &unit, sizeof unit) == static_cast<ssize_t>(sizeof unit)) path.push_back(unit);
    if (path.empty()) return 1;
    path_ = path;
    void* mine = Open();
    const int locked = mine != nullptr && Lock(mine, 1000) == 0 ? 1 : 0;
    if (write(ready_write.get(), &locked, sizeof locked) != sizeof locked) return 2;
    pause();
    return 0;
  });
  ready_write.reset();
  StartScanner("LLDDV002");
  void* handle = Open();
  ASSERT_EQ(write(told_write.get(), path_.data(), path_.size() * sizeof(char16_t)),
            static_cast<ssize_t>(path_.size() * sizeof(char16_t)));
  told_write.reset();
  int locked = 0;
  ASSERT_EQ(read(ready_read.get(), &locked, sizeof locked), static_cast<ssize_t>(sizeof locked));
  ASSERT_EQ(locked, 1);
  EXPECT_EQ(Lock(handle, 200), 0x8008u);
  holder.Kill();
  EXPECT_EQ(Lock(handle, 2000), 0u);
  Close(handle);
}

// Before the HAL disconnects the device the engine goes; the next device code
// brings it back while the device is online.
TEST_F(ScannerDeviceTest, SessionEventsUnloadAndReloadTheEngine) {
  StartScanner("LLDDV011");
  void* handle = Open();
  const std::uint16_t short_input = 0x8024;
  EXPECT_EQ(Control(handle, LLD_CC_SESSION_STATE_CHANGED, nullptr, &short_input, sizeof short_input).code, 0x8005u);
  const std::uint32_t disconnect = 0x8024;
  EXPECT_EQ(Control(handle, LLD_CC_SESSION_STATE_CHANGED, nullptr, &disconnect, sizeof disconnect).code, 0u);
  EXPECT_EQ(Lock(handle), 0u);
  EXPECT_EQ(Status(handle), 2u);  // the engine is loaded again
  EXPECT_FALSE(ElementText(Control(handle, LLD_CC_GET_SCANNER_INFO).out.value_or(u""), "SerialNumber").empty());
  Close(handle);
}

TEST_F(ScannerDeviceTest, APathWithoutASerialIsRefused) {
  StartScanner("LLDDV003");
  const std::u16string path = u"\\\\?\\usb#vid_f0e5&pid_5150";
  void* handle = nullptr;
  std::size_t size = sizeof handle;
  EXPECT_NE(Control(nullptr, LLD_CC_OPEN_DEVICE, &path, nullptr, 0, &handle, &size).code, 0u);
}

// Each counter reset writes its own group only: the other counters the
// scanner keeps counting stay, and so do its timers.
TEST_F(ScannerDeviceTest, CounterResetsTouchOnlyTheirCounter) {
  StartScanner("LLDDV004");
  server_->LoadSheets({simscanner::SheetSpec{}, simscanner::SheetSpec{}});
  void* handle = Open();
  ASSERT_EQ(Lock(handle), 0u);
  const std::u16string settings = FeederSettings(handle, true, false, 300);
  ASSERT_TRUE(Control(handle, LLD_CC_SET_CURRENT, &settings).ok);
  for (int i = 0; i < 400; ++i) {
    const ReadAnswer read = Read(handle, 1 << 20);
    if (read.code == 0x800B) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      continue;
    }
    ASSERT_TRUE(read.ok) << read.code;
    if (read.boundary == 6) break;
  }
  const auto before = server_->Status();
  ASSERT_EQ(before.duplex_count, 2u);
  const std::uint32_t zero = 0;
  const std::uint32_t one = 1;
  const std::u16string duplex = u"/KELScanner/ADFDuplexCount";
  EXPECT_EQ(Control(handle, LLD_CC_RESET_SCANNER_COUNTER, &duplex, &one, sizeof one).code, 0x8006u);
  EXPECT_EQ(Control(handle, LLD_CC_RESET_SCANNER_COUNTER, &duplex, &zero, 2).code, 0x8005u);
  const std::u16string serial = u"/KELScanner/SerialNumber";
  EXPECT_EQ(Control(handle, LLD_CC_RESET_SCANNER_COUNTER, &serial, &zero, sizeof zero).code, 0x8006u);
  EXPECT_EQ(Control(handle, LLD_CC_RESET_SCANNER_COUNTER, &duplex, &zero, sizeof zero).code, 0u);
  const auto after = server_->Status();
  EXPECT_EQ(after.duplex_count, 0u);
  EXPECT_EQ(after.roller_count, before.roller_count);
  EXPECT_EQ(after.simplex_count, before.simplex_count);
  EXPECT_EQ(after.power_saving_minutes, before.power_saving_minutes);
  EXPECT_EQ(after.power_off_minutes, before.power_off_minutes);
  EXPECT_EQ(Info(handle, "ADFDuplexCount"), "0");
  EXPECT_EQ(Info(handle, "RollerScanCount"), std::to_string(before.roller_count));
  const std::u16string roller = u"/KELScanner/RollerScanCount";
  EXPECT_EQ(Control(handle, LLD_CC_RESET_SCANNER_COUNTER, &roller, &zero, sizeof zero).code, 0u);
  EXPECT_EQ(server_->Status().roller_count, 0u);
  EXPECT_EQ(server_->Status().duplex_count, 0u);
  Close(handle);
}

TEST_F(ScannerDeviceTest, FirstUseIsStampedOnceAtOpen) {
  StartScanner("LLDDV005");
  void* handle = Open();
  const std::string stamped = Info(handle, "DateOfFirstScan");
  EXPECT_NE(stamped, "<![CDATA[0000 00 00]]>");
  EXPECT_EQ(stamped.size(), std::string("<![CDATA[2026 01 01]]>").size());
  Close(handle);
}

TEST_F(ScannerDeviceTest, LampSensorAndControls) {
  StartScanner("LLDDV006");
  void* handle = Open();
  ASSERT_EQ(Lock(handle), 0u);
  const std::u16string sensor = u"//Item[@Name=\"DocumentSource\"][@ID=\"ADF\"]//Item[@Name=\"Sensor\"]";
  std::uint32_t state = 7;
  std::size_t size = sizeof state;
  const ControlAnswer empty = Control(handle, LLD_CC_POLL_SENSOR, &sensor, nullptr, 0, &state, &size);
  EXPECT_TRUE(empty.ok) << empty.code;
  EXPECT_EQ(state, 0u);
  server_->LoadSheets({simscanner::SheetSpec{}});
  size = sizeof state;
  EXPECT_TRUE(Control(handle, LLD_CC_POLL_SENSOR, &sensor, nullptr, 0, &state, &size).ok);
  EXPECT_EQ(state, 1u);
  const std::u16string button = u"//Item[@ID=\"Button2\"]";
  size = sizeof state;
  EXPECT_EQ(Control(handle, LLD_CC_POLL_SENSOR, &button, nullptr, 0, &state, &size).code, 0x8006u);

  const std::uint32_t on = 1;
  const std::uint32_t off = 0;
  const std::u16string lamp = u"//Item[@Name=\"Control\"][@Type=\"Lamp\"]";
  EXPECT_EQ(Control(handle, LLD_CC_EXEC_CONTROL, &lamp, &off, sizeof off).code, 0u);
  EXPECT_EQ(server_->Status().lamp, "off");
  EXPECT_EQ(Control(handle, LLD_CC_EXEC_CONTROL, &lamp, &on, sizeof on).code, 0u);
  EXPECT_NE(server_->Status().lamp, "off");
  Close(handle);
}

// Timers from new current settings: sent on success, kept but not rolled back
// on an adjusted document, and rolled back when the send fails.
TEST_F(ScannerDeviceTest, TimersFromNewCurrentSettings) {
  StartScanner("LLDDV007");
  void* handle = Open();
  const ControlAnswer current = Control(handle, LLD_CC_GET_CURRENT);
  ASSERT_TRUE(current.ok && current.out);
  std::u16string document = *current.out;
  const std::size_t at = document.find(u"<SleepTimeout>");
  ASSERT_NE(at, std::u16string::npos);
  const std::size_t value = document.find(u'>', document.find(u"<Value", at)) + 1;
  const std::size_t end = document.find(u'<', value);
  document.replace(value, end - value, u"42");
  const ControlAnswer set = Control(handle, LLD_CC_SET_CURRENT, &document);
  EXPECT_TRUE(set.ok) << set.code;
  ASSERT_TRUE(set.out);  // a copy of the current settings comes back
  EXPECT_NE(set.out->find(u">42<"), std::u16string::npos);
  EXPECT_EQ(server_->Status().power_saving_minutes, 42u);
  EXPECT_EQ(Info(handle, "PowerSaveTimeout"), "42");

  // An adjusted document stays, its timer goes out, and the answer says it was adjusted.
  const std::u16string above =
      u"<Scanner><HardwareSettings><SleepTimeout><Range><Value>241</Value></Range></SleepTimeout>"
      u"</HardwareSettings></Scanner>";
  const ControlAnswer adjusted = Control(handle, LLD_CC_SET_CURRENT, &above);
  EXPECT_EQ(adjusted.code, 0x800Cu);
  ASSERT_TRUE(adjusted.out);
  EXPECT_NE(adjusted.out->find(u">240<"), std::u16string::npos);
  EXPECT_EQ(server_->Status().power_saving_minutes, 240u);
  document.replace(value, 2, u"42");
  ASSERT_TRUE(Control(handle, LLD_CC_SET_CURRENT, &document).ok);
  EXPECT_EQ(server_->Status().power_saving_minutes, 42u);

  // A failed send leaves the scanner and the driver's copy as they were.
  document.replace(value, 2, u"43");
  server_->Unplug();
  const ControlAnswer failed = Control(handle, LLD_CC_SET_CURRENT, &document);
  server_->Replug();
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(server_->Status().power_saving_minutes, 42u);
  const ControlAnswer kept = Control(handle, LLD_CC_GET_CURRENT);
  ASSERT_TRUE(kept.out);
  EXPECT_NE(kept.out->find(u">42<"), std::u16string::npos);
  Close(handle);
}

TEST_F(ScannerDeviceTest, ButtonsFromThePanel) {
  StartScanner("LLDDV008");
  void* handle = Open();
  const ControlAnswer none = Control(handle, LLD_CC_POLL_BUTTONS);
  ASSERT_TRUE(none.ok) << none.code;
  EXPECT_EQ(none.out->find(u"<Button "), std::u16string::npos);
  ASSERT_TRUE(server_->PressButton(3));
  const ControlAnswer pressed = Control(handle, LLD_CC_POLL_BUTTONS);
  ASSERT_TRUE(pressed.ok);
  EXPECT_NE(pressed.out->find(u"<Button ID=\"3\">"), std::u16string::npos) << platform::Utf16ToUtf8(*pressed.out).value_or("");
  EXPECT_NE(pressed.out->find(u">Short</Event>"), std::u16string::npos);
  EXPECT_NE(pressed.out->find(u"[@ID=\"Button3\"]"), std::u16string::npos);
  ASSERT_TRUE(server_->PressButton(2, true));
  const ControlAnswer long_press = Control(handle, LLD_CC_POLL_BUTTONS);
  EXPECT_NE(long_press.out->find(u"<Button ID=\"2\">"), std::u16string::npos);
  EXPECT_NE(long_press.out->find(u">Long</Event>"), std::u16string::npos);
  Close(handle);
}

TEST_F(ScannerDeviceTest, CalibrationRunsThroughItsStates) {
  StartScanner("LLDDV009");
  void* handle = Open();
  std::uint32_t state = 0;
  std::size_t size = sizeof state;
  const std::uint32_t unused = 0;
  EXPECT_EQ(Control(handle, LLD_CC_START_CALIBRATION).code, 0x8007u);  // not locked
  ASSERT_EQ(Lock(handle), 0u);
  // A fresh scanner asks for the calibration check (its capability bit is set),
  // and the model answers "Calibrated".
  const ControlAnswer idle =
      Control(handle, LLD_CC_GET_CALIBRATION_STATUS, nullptr, &unused, sizeof unused, &state, &size);
  ASSERT_TRUE(idle.ok) << idle.code;
  EXPECT_EQ(state, 1u);
  EXPECT_EQ(*idle.out, u"<KELMaintenanceStatus Code=\"1\">\n<Status>Calibrated</Status>\n"
                       u"<StatusText>Calibrated</StatusText>\n</KELMaintenanceStatus>");
  const ControlAnswer started = StartCalibration(handle);
  ASSERT_TRUE(started.ok) << started.code;
  EXPECT_EQ(started.out->rfind(u"<KELMaintenanceStatus Code=\"2\">", 0), 0u);
  EXPECT_EQ(Control(handle, LLD_CC_START_CALIBRATION).code, 0x8007u);
  const std::vector<std::uint32_t> states = CalibrationStatesToItsEnd(handle);
  ASSERT_FALSE(states.empty());
  EXPECT_EQ(states.back(), 5u);
  size = sizeof state;
  ASSERT_TRUE(Control(handle, LLD_CC_GET_CALIBRATION_STATUS, nullptr, &unused, sizeof unused, &state, &size).ok);
  EXPECT_EQ(state, 1u);
  EXPECT_EQ(Status(handle), 2u);
  Close(handle);
}

// Unlock and close during a calibration wait for its worker.
TEST_F(ScannerDeviceTest, CloseDuringCalibrationWaitsForTheWorker) {
  StartScanner("LLDDV010");
  void* handle = Open();
  ASSERT_EQ(Lock(handle), 0u);
  ASSERT_TRUE(StartCalibration(handle).ok);
  EXPECT_EQ(Unlock(handle), 0u);
  EXPECT_EQ(Status(handle), 1u);
  ASSERT_EQ(Lock(handle), 0u);
  ASSERT_TRUE(StartCalibration(handle).ok);
  Close(handle);
  // The device is free and whole for the next open.
  void* next = Open();
  EXPECT_EQ(Lock(next), 0u);
  Close(next);
}

}  // namespace
}  // namespace pw::lld::testing

namespace pw::lld::testing {
namespace {

// The power timers the configuration read sends: at open within the model's
// sleep limits, at a lock only when it asks for the read (8 bytes, bit 0
// clear), and the power-off timer switched off when the machine forbids it.
TEST_F(ScannerDeviceTest, PowerPolicyAtOpenAndLock) {
  StartScanner("LLDDV012");
  const auto sleep_limits = [](std::uint32_t minimum, std::uint32_t maximum) {
    registry::Key key;
    ASSERT_EQ(key.Create(registry::HKEY_LOCAL_MACHINE, u"Software\\Lumora\\PW5150\\SleepTime",
                         registry::KEY_READ | registry::KEY_WRITE | registry::KEY_WOW64_32KEY),
              win::ERROR_SUCCESS);
    key.SetDword(u"Min", minimum);
    key.SetDword(u"Max", maximum);
  };
  ASSERT_EQ(server_->Status().power_saving_minutes, 15u);
  sleep_limits(20, 60);
  void* handle = Open();
  EXPECT_EQ(server_->Status().power_saving_minutes, 20u);
  sleep_limits(5, 10);
  EXPECT_EQ(Lock(handle, 100), 0u);
  EXPECT_EQ(server_->Status().power_saving_minutes, 20u);
  EXPECT_EQ(Unlock(handle), 0u);
  EXPECT_EQ(LockWith(handle, 100, 1), 0u);
  EXPECT_EQ(server_->Status().power_saving_minutes, 20u);
  EXPECT_EQ(Unlock(handle), 0u);
  EXPECT_EQ(LockWith(handle, 100, 0), 0u);
  EXPECT_EQ(server_->Status().power_saving_minutes, 10u);
  EXPECT_EQ(Unlock(handle), 0u);

  ASSERT_NE(Control(handle, LLD_CC_GET_SCANNER_INFO).out.value_or(u"").find(u"<PowerOffTimeout>"),
            std::u16string::npos);
  ASSERT_NE(server_->Status().power_off_minutes, 0u);
  registry::Key lumora;
  ASSERT_EQ(lumora.Create(registry::HKEY_LOCAL_MACHINE, u"software\\lumora",
                          registry::KEY_READ | registry::KEY_WRITE | registry::KEY_WOW64_64KEY),
            win::ERROR_SUCCESS);
  lumora.SetDword(u"DisablePowerOff", 1);
  EXPECT_EQ(LockWith(handle, 100, 0), 0u);
  EXPECT_EQ(server_->Status().power_off_minutes, 0u);
  Close(handle);
}

// The flatbed: selected alone it scans one image; selected beside the feeder
// it takes over when the feeder is empty.
TEST_F(ScannerDeviceTest, FlatbedAndTheEmptyFeedersFallBack) {
  StartScanner("LLDDV013");
  void* handle = Open();
  ASSERT_EQ(Lock(handle), 0u);
  const std::u16string flatbed_only =
      u"<Scanner><DocumentSources><List><Item Name=\"DocumentSource\" ID=\"Flatbed\" IsSet=\"true\"/></List>"
      u"</DocumentSources></Scanner>";
  const std::u16string both =
      u"<Scanner><DocumentSources><List><Item Name=\"DocumentSource\" ID=\"ADF\" IsSet=\"true\"/>"
      u"<Item Name=\"DocumentSource\" ID=\"Flatbed\" IsSet=\"true\"/></List></DocumentSources></Scanner>";
  for (const std::u16string* settings : {&flatbed_only, &both}) {
    const ControlAnswer set = Control(handle, LLD_CC_SET_CURRENT, settings);
    ASSERT_TRUE(set.ok) << set.code;
    std::vector<ReadAnswer> reads;
    for (int i = 0; i < 2000; ++i) {
      reads.push_back(ReadPastWarmUp(handle, 1 << 20));
      ASSERT_TRUE(reads.back().ok) << reads.back().code;
      if (reads.back().boundary == 6) break;
    }
    std::size_t bytes = 0;
    for (const ReadAnswer& read : reads) {
      EXPECT_EQ(ElementText(read.meta, "DocumentSource"), "Flatbed");
      EXPECT_EQ(ElementText(read.meta, "ImageSource"), "Front2");
      bytes += read.bytes.size();
    }
    EXPECT_EQ(reads.back().boundary, 6u);
    EXPECT_GT(bytes, 0u);
  }
  Close(handle);
}

}  // namespace
}  // namespace pw::lld::testing
