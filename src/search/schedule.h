// The cooling of an annealing chain and the acceptance rule's table.
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

namespace exameval::search {

using SteadyClock = std::chrono::steady_clock;

// Geometric from start to end over the planned steps (per chain) or, without
// them, over the planned time; with neither, cycles of kCycleSteps.
struct Schedule {
  static constexpr std::int64_t kCycleSteps = std::int64_t{1} << 28;
  double start = 1;
  double end = 0.01;
  std::int64_t steps = 0;  // 0: by time
  SteadyClock::time_point begin;
  SteadyClock::time_point until;  // by time: when the cooling ends
  bool timed = false;

  double temperature(std::int64_t done, SteadyClock::time_point now) const;
  // Cools from now: over steps when they are given, else until the deadline
  // when there is one, else in cycles.
  void plan(std::int64_t stepsPerChain, SteadyClock::time_point deadline);
};

// The temperatures for a sample of worsening deltas: at the start the median
// passes half the time; the end is the median over endShare, or a tenth of the
// smallest if that is more.
Schedule scheduleFrom(std::vector<std::int64_t> worse, double endShare);

inline constexpr int kAcceptBits = 12;
// -ln(u) for u at the middle of each of 4096 equal steps of (0, 1): a move
// that worsens by d passes when d < temperature x this, with probability
// exp(-d / temperature) up to the steps' width.
const double* acceptanceLogs();

}  // namespace exameval::search
