// The second rung of the engine tests' fixtures: the engine's life cycle on the simulated scanner.
#include "support/sim_engine_fixture.h"

#include "pw5150/pw5150.h"
#include "scan/job_control.h"
#include "status/status_pair.h"

namespace pw::engine::testing {

// The library installs the job's life-cycle hooks when it loads; a test
// program links only the parts it uses, which may leave them out, and then
// TerminateDriver would leave the job's background raster to the next case.
SimEngineTest::SimEngineTest(const char* serial) : SimScannerTest(serial) { InstallScanJobHooks(); }

void SimEngineTest::TearDown() {
  TerminateDriver();
  ClearStatusPairs();
  SimScannerTest::TearDown();
}

void SimEngineTest::OpenScanner() {
  ASSERT_EQ(InitializeDriver(), 1);
  ASSERT_EQ(InitializeScanner(), 1) << "status " << LastStatus() << " error " << LastError();
}

}  // namespace pw::engine::testing
