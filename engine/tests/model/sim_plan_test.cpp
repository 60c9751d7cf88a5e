// Plans prepared from the simulated scanner's own INQUIRY and NVM data, run through the chains a job builds.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "chain_runner.h"
#include "device_session/engine_state.h"
#include "devices/engine_devices.h"
#include "model_fixture.h"
#include "support/opened_engine_fixture.h"

namespace pw::engine {
namespace {

using testing::Job;

class SimPlanTest : public testing::OpenedEngineTest {};

TEST_F(SimPlanTest, DuplexColourAt200DpiBecomesTheApplicationsLines) {
  CScanner* model = CurrentModel();
  ASSERT_NE(model, nullptr);
  model->SetNVMCopy(reinterpret_cast<const std::uint8_t*>(&Engine().nvm));
  const ScanParameter a = Job(4, 24, 4, 200, 200, 2550, 3300);
  ASSERT_TRUE(model->PrepareJob(a));

  const ScanParameter& p = model->device_parameter();
  EXPECT_EQ(+p.XRes, 300);
  EXPECT_EQ(+p.YRes, 200);
  EXPECT_EQ(p.PixelNum % model->GetPixelAlignment(a), 0);
  EXPECT_GT(p.byBackgroundLines, 0);  // the device collects background lines with every page

  const std::size_t device_line = std::size_t{p.PixelNum} * 3;
  std::vector<std::uint8_t> lines(device_line * 30, 0x80);
  for (const std::uint32_t list : {kFrontImagePlan, kRearImagePlan}) {
    std::uint32_t count = 0;
    const ImageStage* stages = nullptr;
    model->GetImagePlan(list, &count, &stages);
    EXPECT_GT(count, 0u) << list;  // at least the scale stage
    const testing::ChainRun run = testing::RunPlan(*model, list, lines);
    ASSERT_TRUE(run.created) << list;
    EXPECT_EQ(run.output.size(), std::size_t{30} * a.PixelNum * 3) << list;
    // A flat field stays flat through the plan.
    EXPECT_TRUE(std::all_of(run.output.begin(), run.output.end(), [](std::uint8_t b) { return b == 0x80; })) << list;
  }
}

}  // namespace
}  // namespace pw::engine
