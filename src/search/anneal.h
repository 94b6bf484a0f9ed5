#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <vector>

#include "api/search_model.h"
#include "search/random.h"

namespace exameval {

using SteadyClock = std::chrono::steady_clock;

// The cooling of one annealing run: geometric from start to end over the
// planned steps (per chain) or, without them, over the planned time; with
// neither, cycles of kCycleSteps.
struct Schedule {
  static constexpr std::int64_t kCycleSteps = std::int64_t{1} << 28;
  double start = 1;
  double end = 0.01;
  std::int64_t steps = 0;  // 0: by time
  SteadyClock::time_point begin;
  SteadyClock::time_point until;  // by time: when the cooling ends
  bool timed = false;
  // Of every 65536 steps, how many try a Kempe chain: about as much time as
  // the single moves take, from the chains' typical size.
  std::uint32_t kempeShare = 1280;

  double temperature(std::int64_t done, SteadyClock::time_point now) const;
};

// One annealing chain over clash-free timetables: single-exam moves priced
// by the exam-period table and, for a share of the steps, Kempe-chain moves.
class Chain {
 public:
  Chain(SearchState state, std::uint64_t seed);

  // Runs up to count steps (each one move evaluated) from where the chain
  // stands; returns early when halt is set, or sets it at the deadline.
  void run(std::int64_t count, const Schedule& schedule, std::atomic<bool>& halt,
           SteadyClock::time_point deadline, SteadyClock::time_point solveBegin);
  // Takes the current timetable of another chain (its best stays its own).
  void adopt(const Chain& other) { state_ = other.state_; }

  const SearchState& state() const { return state_; }
  std::int64_t steps() const { return steps_; }
  std::int64_t bestSum() const { return bestSum_; }
  const std::vector<Period>& bestPeriods() const { return bestPeriods_; }
  double bestSeconds() const { return bestSeconds_; }
  // For the progress reports, from any thread while the chain runs.
  std::int64_t publishedSteps() const { return publishedSteps_.load(std::memory_order_relaxed); }
  std::int64_t publishedSum() const { return publishedSum_.load(std::memory_order_relaxed); }

 private:
  void saveBest(SteadyClock::time_point solveBegin);

  SearchState state_;
  Random random_;
  std::int64_t steps_ = 0;
  std::int64_t bestSum_;
  std::vector<Period> bestPeriods_;
  double bestSeconds_ = 0;
  std::atomic<std::int64_t> publishedSteps_{0};
  std::atomic<std::int64_t> publishedSum_{0};
};

// Start and end temperatures for a state, from a sample of its moves: at the
// start a typical worsening move passes half the time, at the end the
// smallest passes rarely; and the share of Kempe chains, from a sample of them.
Schedule calibrate(SearchState state, std::uint64_t seed);

}  // namespace exameval
