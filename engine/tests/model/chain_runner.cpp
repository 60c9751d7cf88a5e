// A model's stage list made into a chain and run over one block.
#include "chain_runner.h"

#include <gtest/gtest.h>

#include "imaging/chain/image_process_chain.h"

namespace pw::engine::testing {

// Asks the model for the stage list numbered `list`. A count of 0 builds no chain: the input comes
// back unchanged, and created is true.
ChainRun RunPlan(CScanner& model, std::uint32_t list, const std::vector<std::uint8_t>& input) {
  std::uint32_t count = 0;
  const ImageStage* stages = nullptr;
  model.GetImagePlan(list, &count, &stages);
  ChainRun run;
  if (count == 0) {
    run.created = true;
    run.output = input;
    return run;
  }
  ImageProcessChain chain;
  // If Create refuses the stages, the run returns with created false and no output, so callers can
  // check creation on its own.
  run.created = chain.Create(count, stages);
  if (!run.created) return run;
  EXPECT_TRUE(chain.ResetChain());
  ChainBlock out;
  // The whole input goes through one ProcessBlock call. The output is copied into the run before
  // the chain is destroyed on return.
  EXPECT_TRUE(chain.ProcessBlock(input.data(), input.size(), out)) << int{chain.Status()} << "/" << chain.Error();
  run.output.assign(out.data, out.data + out.size);
  return run;
}

}  // namespace pw::engine::testing
