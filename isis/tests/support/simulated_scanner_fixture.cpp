// The simulated scanner as the still-image device of the driver, its INI files and the plug-in in the host.
#include "support/simulated_scanner_fixture.h"

#include <ctime>
#include <string>

#include "platform/registry/registry.h"
#include "isishost/simulated_site.h"
#include "platform/win_error.h"
#include "simscanner/device_options.h"
#include "state/paper_table.h"
#include "support/driver_fixture.h"

namespace pw::isis::testing {

void SimulatedScanner::SetUp() {
  simscanner::DeviceOptions options;
  options.serial = kSimulatedSerial;
  options.warmup_reads = warmup_reads_;
  server_ = std::make_unique<simscanner::SimServer>(options);
  InstallSimulatedDevice(kSimulatedSerial, "0003", "QUILLON Pagewell 5150 #2");
  // Eleven rows: Legal (row 10) is offered when the model's feeder takes it.
  std::string text = "[English]\nPAPERSIZE=11\nHALFTONE0=None\nHALFTONE1=Dither 1\nHALFTONE2=Dither 2\n";
  const PaperTable table = BuiltInPaperTable();
  for (std::size_t i = 0; i < 11; ++i) text += "PAPERSIZE" + std::to_string(i) + "=" + table[i].Name + "\n";
  WriteDriverLabels(text);
  trace_ = EnableTrace(2);
  // The trace of this day is kept when the scanner's first-scan date is set.
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  const std::string today =
      std::to_string(utc.tm_mon + 1) + std::to_string(utc.tm_mday) + std::to_string(utc.tm_year + 1900);
  registry::Key values;
  ASSERT_EQ(values.Create(registry::HKEY_LOCAL_MACHINE, u"Software\\TavroData\\TWAIN"), win::ERROR_SUCCESS);
  values.SetString(u"LOGTIME", today, registry::REG_EXPAND_SZ);
  InstallEngine(PW5150_ENGINE_LIBRARY);
  FindDefaultDriver();
  host_ = std::make_unique<IsisHost>(CORVANE_LIBRARY);
}

void SimulatedScanner::TearDown() {
  host_.reset();
  server_.reset();
}

}  // namespace pw::isis::testing
