// The table of pipe cases.
#include "job/pipe_plan.h"

#include <initializer_list>

namespace pw::engine {

namespace {

using R = PipeRole;

// count comes from `created`, so `owned` must name the same roles; each list holds at most
// kMaxJobPipes entries, as the fixed arrays allow.
PipePlan Make(int number, std::initializer_list<PipeRole> created, std::initializer_list<PipeRole> owned,
              PipeWiring wiring, bool rear_candidate = false) {
  PipePlan plan;
  plan.number = number;
  plan.count = created.size();
  std::size_t i = 0;
  for (PipeRole r : created) plan.created[i++] = r;
  i = 0;
  for (PipeRole r : owned) plan.owned[i++] = r;
  plan.wiring = wiring;
  // Only case 4 sets this; every other case leaves the default false.
  plan.rear_io_takes_candidate = rear_candidate;
  return plan;
}

}  // namespace

int PipeCaseNumber(bool front_chain, bool interleaved, bool two_sided, bool paired_sides) {
  // Sums bit weights: a front chain with two sides, not interleaved and not paired, gives 1 + 4 =
  // 5.
  return (front_chain ? 1 : 0) + (interleaved ? 2 : 0) + (two_sided ? 4 : 0) + (paired_sides ? 8 : 0);
}

std::optional<PipePlan> PlanPipes(int n) {
  // Numbers not listed (2, 3 and 8..11) interleave or pair without two sides and fall to nullopt.
  switch (n) {
    case 0:
      return Make(n, {R::kFrontIO}, {R::kFrontIO}, {.front_read = R::kFrontIO});
    case 1:
      return Make(n, {R::kFrontIO, R::kFrontRead}, {R::kFrontRead, R::kFrontIO},
                  {.front_chain_in = R::kFrontIO, .front_chain_out = R::kFrontRead, .front_read = R::kFrontRead});
    case 4:
    // Pairing (+8) leaves the pipes as they are, except that case 12 does not give the rear IO
    // pipe the candidate size.
    case 12:
      return Make(n, {R::kFrontIO, R::kRearIO}, {R::kRearIO, R::kFrontIO},
                  {.front_read = R::kFrontIO, .rear_read = R::kRearIO}, n == 4);
    case 5:
    case 13:
      return Make(n, {R::kFrontIO, R::kRearIO, R::kFrontRead, R::kRearRead},
                  {R::kRearIO, R::kFrontIO, R::kRearRead, R::kFrontRead},
                  {.front_chain_in = R::kFrontIO, .front_chain_out = R::kFrontRead, .rear_chain_in = R::kRearIO,
                   .rear_chain_out = R::kRearRead, .front_read = R::kFrontRead, .rear_read = R::kRearRead});
    case 6:
    case 14:
      // The de-multiplex thread writes straight into the read pipes.
      return Make(n, {R::kFrontIO, R::kFrontRead, R::kRearRead}, {R::kFrontIO, R::kRearRead, R::kFrontRead},
                  {.front_deduplex = R::kFrontRead, .rear_deduplex = R::kRearRead, .front_read = R::kFrontRead,
                   .rear_read = R::kRearRead});
    // With a chain, the de-multiplex output pipes feed the chain inputs. These cases make five
    // pipes, the most any case makes and exactly kMaxJobPipes.
    case 7:
    case 15:
      return Make(n, {R::kFrontIO, R::kFrontDeDuplex, R::kRearDeDuplex, R::kFrontRead, R::kRearRead},
                  {R::kFrontIO, R::kRearRead, R::kFrontRead, R::kRearDeDuplex, R::kFrontDeDuplex},
                  {.front_deduplex = R::kFrontDeDuplex, .rear_deduplex = R::kRearDeDuplex,
                   .front_chain_in = R::kFrontDeDuplex, .front_chain_out = R::kFrontRead,
                   .rear_chain_in = R::kRearDeDuplex, .rear_chain_out = R::kRearRead, .front_read = R::kFrontRead,
                   .rear_read = R::kRearRead});
    default:
      return std::nullopt;
  }
}

}  // namespace pw::engine
