// The job's pipe cases: which pipes a layout creates, how they are wired between the threads, and the order they are owned in.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace pw::engine {

enum class PipeRole : std::uint8_t { kFrontIO, kRearIO, kFrontDeDuplex, kRearDeDuplex, kFrontRead, kRearRead };
inline constexpr std::size_t kPipeRoleCount = 6;
inline constexpr std::size_t kMaxJobPipes = 5;

// Which created pipe each pipe field of the job names (the IO pipes name themselves).
struct PipeWiring {
  std::optional<PipeRole> front_deduplex{};
  std::optional<PipeRole> rear_deduplex{};
  std::optional<PipeRole> front_chain_in{};
  std::optional<PipeRole> front_chain_out{};
  std::optional<PipeRole> rear_chain_in{};
  std::optional<PipeRole> rear_chain_out{};
  std::optional<PipeRole> front_read{};
  std::optional<PipeRole> rear_read{};
};

struct PipePlan {
  int number = 0;
  std::size_t count = 0;
  std::array<PipeRole, kMaxJobPipes> created{};  // creation order
  std::array<PipeRole, kMaxJobPipes> owned{};    // OwnedPipes order (the order they are freed in)
  PipeWiring wiring;
  bool rear_io_takes_candidate = false;          // the separate rear page's pipe holds 1.5 pages
};

// 1 with a front chain + 2 interleaved + 4 two-sided + 8 paired sides.
int PipeCaseNumber(bool front_chain, bool interleaved, bool two_sided, bool paired_sides);
// Empty for the combinations no layout makes (interleaving or pairing without two sides).
std::optional<PipePlan> PlanPipes(int case_number);

}  // namespace pw::engine
