// The search engine both families run on: annealing chains on threads that
// meet at fixed step counts, the limits, the stop flag, progress and
// statistics. A family supplies its model: the state a chain holds, its moves
// and their exact deltas.
//
// A model's State is copyable and provides
//   Score score() const;                    the exact cost it holds
//   bool propose(Random&, Move&);           draws one move and prices it exactly
//                                           into move.delta; false when the move
//                                           cannot be made or breaks a hard rule
//   void apply(const Move&);                makes the move last proposed
//   Snapshot snapshot() const;              what the best is kept as
// where Move has a member `Score delta`. A move that lowers the hard part is
// always taken, one that raises it never; otherwise the soft part anneals.
#pragma once

#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "search/random.h"
#include "search/schedule.h"

namespace exameval::search {

// A cost or a change of it: the hard part first, then the soft.
struct Score {
  std::int64_t hard = 0;
  std::int64_t soft = 0;
  friend bool operator==(const Score&, const Score&) = default;
  friend bool operator<(const Score& a, const Score& b) {
    return a.hard != b.hard ? a.hard < b.hard : a.soft < b.soft;
  }
};

// How chains share what they find at each meeting.
enum class Sharing : std::uint8_t {
  // Each chain keeps to itself: the best of independent runs.
  None,
  // The chain that stands worst takes the current timetable of the best.
  WorstTakesBest,
  // A chain takes the best chain's current timetable only when it stands
  // further above it than a share (margin) of that cost: chains that are close
  // to the best stay apart, and only those that lost their way are brought back.
  Distant,
};

struct EngineOptions {
  std::int64_t epochSteps = std::int64_t{1} << 18;  // steps between meetings
  std::optional<std::int64_t> steps;                // per chain
  SteadyClock::time_point deadline = SteadyClock::time_point::max();
  SteadyClock::time_point begin = SteadyClock::now();
  Sharing sharing = Sharing::WorstTakesBest;
  double margin = 0;  // for Sharing::Distant
  // Chain t ends its cooling at the schedule's end times endFactors[t % size]
  // (empty: all at the schedule's end): chains of one search that cool to
  // different depths, for instances that want one or the other.
  std::vector<double> endFactors;
};

std::uint64_t chainSeed(std::uint64_t seed, unsigned chain);

// One annealing chain over a model's states.
template <class State>
class Chain {
 public:
  using Move = typename State::Move;
  using Snapshot = typename State::Snapshot;

  Chain(State state, std::uint64_t seed)
      : state_(std::move(state)),
        random_(seed),
        best_(state_.score()),
        bestSnapshot_(state_.snapshot()) {
    publishedSoft_.store(best_.soft);
    publishedHard_.store(best_.hard);
  }

  // Runs up to count steps from where the chain stands; returns early when
  // halt is set, or sets it at the deadline.
  void run(std::int64_t count, const Schedule& schedule, std::atomic<bool>& halt,
           SteadyClock::time_point deadline, SteadyClock::time_point begin) {
    const double* negLog = acceptanceLogs();
    constexpr std::int64_t kBlock = 1024;
    std::int64_t done = 0;
    Move move;
    while (done < count) {
      const SteadyClock::time_point now = SteadyClock::now();
      if (halt.load(std::memory_order_relaxed)) break;
      if (now >= deadline) {
        halt.store(true, std::memory_order_relaxed);
        break;
      }
      const double temperature = schedule.temperature(steps_, now);
      const std::int64_t block = std::min(kBlock, count - done);
      for (std::int64_t k = 0; k < block; ++k) {
        if (!state_.propose(random_, move)) continue;
        const Score& delta = move.delta;
        if (delta.hard > 0) continue;
        if (delta.hard == 0 && delta.soft > 0) {
          const double threshold = temperature * negLog[random_.next() >> (64 - kAcceptBits)];
          if (static_cast<double>(delta.soft) >= threshold) continue;
          // Worse is taken: the current state is kept first if it is the best.
          if (state_.score() < best_) saveBest(begin);
        }
        state_.apply(move);
        ++accepted_;
      }
      done += block;
      steps_ += block;
      publish();
    }
    if (state_.score() < best_) saveBest(begin);
    publish();
  }

  void adopt(const Chain& other) { state_ = other.state_; }

  const State& state() const { return state_; }
  State& state() { return state_; }
  std::int64_t steps() const { return steps_; }
  std::int64_t accepted() const { return accepted_; }
  const Score& best() const { return best_; }
  const Snapshot& bestSnapshot() const { return bestSnapshot_; }
  double bestSeconds() const { return bestSeconds_; }
  // For the progress reports, from any thread while the chain runs.
  std::int64_t publishedSteps() const { return publishedSteps_.load(std::memory_order_relaxed); }
  Score publishedScore() const {
    return {publishedHard_.load(std::memory_order_relaxed),
            publishedSoft_.load(std::memory_order_relaxed)};
  }

 private:
  void saveBest(SteadyClock::time_point begin) {
    best_ = state_.score();
    bestSnapshot_ = state_.snapshot();
    bestSeconds_ = std::chrono::duration<double>(SteadyClock::now() - begin).count();
  }
  void publish() {
    publishedSteps_.store(steps_, std::memory_order_relaxed);
    const Score now = state_.score();
    publishedHard_.store(now.hard, std::memory_order_relaxed);
    publishedSoft_.store(now.soft, std::memory_order_relaxed);
  }

  State state_;
  Random random_;
  std::int64_t steps_ = 0;
  std::int64_t accepted_ = 0;
  Score best_;
  Snapshot bestSnapshot_;
  double bestSeconds_ = 0;
  std::atomic<std::int64_t> publishedSteps_{0};
  std::atomic<std::int64_t> publishedHard_{0};
  std::atomic<std::int64_t> publishedSoft_{0};
};

// Start and end temperatures for a state, from a sample of its moves (none
// applied): at the start a typical worsening move passes half the time; below
// a fiftieth of it (or a tenth of the smallest) nothing improves any more.
template <class State>
Schedule calibrate(State state, std::uint64_t seed, double endShare = 50) {
  Random random(seed ^ 0x5ca1ab1eULL);
  std::vector<std::int64_t> worse;
  typename State::Move move;
  for (int sample = 0; sample < 40000 && worse.size() < 4000; ++sample) {
    if (!state.propose(random, move)) continue;
    if (move.delta.hard == 0 && move.delta.soft > 0) worse.push_back(move.delta.soft);
  }
  return scheduleFrom(worse, endShare);
}

// The chains of one search and their meetings; the best is kept here.
template <class State>
class Team {
 public:
  using Snapshot = typename State::Snapshot;

  Team(const State& initial, unsigned threads, std::uint64_t seed, const EngineOptions& options)
      : options_(options),
        best_(initial.score()),
        bestSnapshot_(initial.snapshot()),
        bestSeconds_(secondsSince(options.begin)) {
    if (best_.hard == 0) feasibleSeconds_ = bestSeconds_;
    for (unsigned t = 0; t < std::max(threads, 1U); ++t)
      chains_.push_back(std::make_unique<Chain<State>>(initial, chainSeed(seed, t)));
  }

  // Anneals on one thread per chain (this one among them) until the limits
  // or halt end it. With steps, the chains meet at fixed step counts, all at
  // once, so that a run repeats exactly; by time alone, each meets the others'
  // best when it arrives, and none waits for a slower one.
  void run(const Schedule& common, std::atomic<bool>& halt) {
    std::vector<Schedule> schedules(chains_.size(), common);
    for (std::size_t t = 0; t < schedules.size() && !options_.endFactors.empty(); ++t)
      schedules[t].end *= options_.endFactors[t % options_.endFactors.size()];
    if (!options_.steps) {
      runByTime(schedules, halt);
      return;
    }
    const std::int64_t limit = *options_.steps;
    bool finished = false;
    auto meet = [&]() noexcept {
      {
        std::lock_guard lock(mutex_);
        for (const auto& chain : chains_) {
          if (chain->best() < best_) {
            best_ = chain->best();
            bestSnapshot_ = chain->bestSnapshot();
            bestSeconds_ = chain->bestSeconds();
            ++bestVersion_;
          }
        }
        if (best_.hard == 0 && feasibleSeconds_ < 0) feasibleSeconds_ = bestSeconds_;
      }
      share();
      finished = halt.load() || chains_.front()->steps() >= limit;
    };
    std::barrier meeting(static_cast<std::ptrdiff_t>(chains_.size()), meet);
    auto work = [&](std::size_t t) {
      Chain<State>& chain = *chains_[t];
      while (true) {
        const std::int64_t count = std::min(options_.epochSteps, limit - chain.steps());
        chain.run(count, schedules[t], halt, options_.deadline, options_.begin);
        meeting.arrive_and_wait();
        if (finished) return;
      }
    };
    std::vector<std::jthread> helpers;
    for (std::size_t t = 1; t < chains_.size(); ++t) helpers.emplace_back([&, t] { work(t); });
    work(0);
  }

  void runByTime(const std::vector<Schedule>& schedules, std::atomic<bool>& halt) {
    auto work = [&](std::size_t t) {
      Chain<State>& chain = *chains_[t];
      while (!halt.load(std::memory_order_relaxed)) {
        chain.run(options_.epochSteps, schedules[t], halt, options_.deadline, options_.begin);
        exchange(chain);
      }
    };
    std::vector<std::jthread> helpers;
    for (std::size_t t = 1; t < chains_.size(); ++t) helpers.emplace_back([&, t] { work(t); });
    work(0);
  }

  // One chain's meeting with the best so far and with the leading state: a
  // chain that leads leaves a copy of its state; one that has fallen behind
  // (as the sharing says) takes that copy.
  void exchange(Chain<State>& chain) {
    std::lock_guard lock(mutex_);
    if (chain.best() < best_) {
      best_ = chain.best();
      bestSnapshot_ = chain.bestSnapshot();
      bestSeconds_ = chain.bestSeconds();
      ++bestVersion_;
    }
    if (best_.hard == 0 && feasibleSeconds_ < 0) feasibleSeconds_ = bestSeconds_;
    if (options_.sharing == Sharing::None || chains_.size() < 2) return;
    const Score here = chain.state().score();
    if (!leading_ || here < leading_->score()) {
      leading_.emplace(chain.state());
      return;
    }
    const Score lead = leading_->score();
    if (options_.sharing == Sharing::WorstTakesBest) {
      // Only the chain that stands worst of all, as they last published.
      for (const auto& other : chains_) {
        if (here < other->publishedScore()) return;
      }
      if (lead < here) chain.state() = *leading_;
      return;
    }
    const double bound = static_cast<double>(lead.soft) * (1 + options_.margin);
    if (here.hard > lead.hard || static_cast<double>(here.soft) > bound) chain.state() = *leading_;
  }

  // From any thread while the chains run.
  std::int64_t moves() const {
    std::int64_t total = 0;
    for (const auto& chain : chains_) total += chain->publishedSteps();
    return total;
  }
  Score current() const { return chains_.front()->publishedScore(); }
  // Under the lock, for the progress reports: the best and its version.
  template <typename Read>
  void readBest(Read read) {
    std::lock_guard lock(mutex_);
    read(best_, bestSnapshot_, bestSeconds_, bestVersion_);
  }

  // After run().
  std::int64_t accepted() const {
    std::int64_t total = 0;
    for (const auto& chain : chains_) total += chain->accepted();
    return total;
  }
  const Score& best() const { return best_; }
  Snapshot takeBest() { return std::move(bestSnapshot_); }
  double bestSeconds() const { return bestSeconds_; }
  // When the best first had no hard part; -1: never.
  double feasibleSeconds() const { return feasibleSeconds_; }
  std::size_t size() const { return chains_.size(); }
  const State& chainState(std::size_t t) const { return chains_[t]->state(); }

 private:
  static double secondsSince(SteadyClock::time_point begin) {
    return std::chrono::duration<double>(SteadyClock::now() - begin).count();
  }

  void share() {
    if (chains_.size() < 2 || options_.sharing == Sharing::None) return;
    std::size_t leader = 0;
    std::size_t last = 0;
    for (std::size_t t = 1; t < chains_.size(); ++t) {
      if (chains_[t]->state().score() < chains_[leader]->state().score()) leader = t;
      if (!(chains_[t]->state().score() < chains_[last]->state().score())) last = t;
    }
    const Score lead = chains_[leader]->state().score();
    if (options_.sharing == Sharing::WorstTakesBest) {
      if (lead < chains_[last]->state().score()) chains_[last]->adopt(*chains_[leader]);
      return;
    }
    const double bound = static_cast<double>(lead.soft) * (1 + options_.margin);
    for (std::size_t t = 0; t < chains_.size(); ++t) {
      const Score here = chains_[t]->state().score();
      if (t != leader && (here.hard > lead.hard || static_cast<double>(here.soft) > bound))
        chains_[t]->adopt(*chains_[leader]);
    }
  }

  EngineOptions options_;
  std::vector<std::unique_ptr<Chain<State>>> chains_;
  std::mutex mutex_;
  Score best_;
  Snapshot bestSnapshot_;
  double bestSeconds_ = 0;
  double feasibleSeconds_ = -1;
  std::uint64_t bestVersion_ = 0;
  std::optional<State> leading_;  // by time: the best current state met so far
};

}  // namespace exameval::search
