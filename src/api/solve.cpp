// The solver's run: colouring, then annealing chains on threads that meet at
// fixed step counts to share the best timetable, while the calling thread
// watches the limits and reports progress.
#include "exameval/solve.hpp"

#include <algorithm>
#include <barrier>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>

#include "api/clash_reasons.h"
#include "api/colouring.h"
#include "api/instance_data.h"
#include "evaluator/thread_count.h"
#include "search/anneal.h"

namespace exameval {

namespace {

// Steps a chain runs between two meetings: fixed, so that runs that end by
// their steps repeat exactly at any speed.
constexpr std::int64_t kEpochSteps = std::int64_t{1} << 18;

std::uint64_t chainSeed(std::uint64_t seed, unsigned chain) {
  Random mix(seed * 0x9e3779b97f4a7c15ULL + chain + 1);
  return mix.next();
}

double secondsSince(SteadyClock::time_point begin) {
  return std::chrono::duration<double>(SteadyClock::now() - begin).count();
}

class Team {
 public:
  Team(const Instance& instance, const SolveOptions& options, unsigned threads,
       SteadyClock::time_point begin)
      : evaluator_(instance.data().evaluator),
        options_(options),
        threads_(threads),
        begin_(begin),
        deadline_(options.seconds > 0 ? begin + std::chrono::duration_cast<SteadyClock::duration>(
                                                    std::chrono::duration<double>(options.seconds))
                                      : SteadyClock::time_point::max()) {}

  // The whole search, on a thread of its own.
  void run() {
    try {
      search();
    } catch (...) {
      std::lock_guard lock(mutex_);
      failure_ = std::current_exception();
    }
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    wake_.notify_all();
  }

  void halt() { halt_.store(true); }
  // Waits until the search ends or the time given passes; true once it ended.
  bool waitUntil(SteadyClock::time_point until) {
    std::unique_lock lock(mutex_);
    wake_.wait_until(lock, until, [&] { return done_; });
    return done_;
  }
  SteadyClock::time_point deadline() const { return deadline_; }

  SolveProgress progress() {
    SolveProgress figures;
    const SteadyClock::time_point now = SteadyClock::now();
    figures.seconds = std::chrono::duration<double>(now - begin_).count();
    figures.moves = moves();
    const double interval = std::chrono::duration<double>(now - lastReport_).count();
    figures.movesPerSecond =
        interval > 0 ? static_cast<double>(figures.moves - lastMoves_) / interval : 0;
    lastReport_ = now;
    lastMoves_ = figures.moves;
    std::lock_guard lock(mutex_);
    figures.searching = searching_.load();
    if (!figures.searching) {
      figures.current = Cost{colouring_.clashingExams.load(), 0};
      figures.currentPenalty = valueOf(figures.current);
      return figures;
    }
    figures.best = Cost{clashingExams_, bestSum_};
    if (reportedVersion_ != bestVersion_) {
      reportedPenalty_ = penaltyFor(evaluator_, bestPeriods_);
      reportedVersion_ = bestVersion_;
    }
    figures.bestPenalty = reportedPenalty_;
    figures.bestSeconds = bestSeconds_;
    figures.current = Cost{clashingExams_, chains_.front()->publishedSum()};
    figures.currentPenalty = valueOf(figures.current);
    return figures;
  }

  // After the run: the best timetable and how the search went.
  std::vector<Period> takeBest() { return std::move(bestPeriods_); }
  std::exception_ptr failure() const { return failure_; }
  double bestSeconds() const { return bestSeconds_; }
  std::int64_t moves() const {
    std::int64_t total = colouring_.iterations.load(std::memory_order_relaxed);
    if (searching_.load()) {
      for (const auto& chain : chains_) total += chain->publishedSteps();
    }
    return total;
  }

 private:
  double valueOf(const Cost& cost) const {
    const double records =
        static_cast<double>(std::max<std::int64_t>(evaluator_.studentCount(), 1));
    return (kClashPenalty * static_cast<double>(cost.clashingExams) +
            static_cast<double>(cost.weightedSum) / records) *
           0.5;
  }

  void search() {
    const ExamNumber examCount = evaluator_.examCount();
    if (evaluator_.periodCount() < 1) {
      // No period to use: every exam in period 0, outside the timetable.
      std::vector<Period> periods(evaluator_.tableSize(), kUnassignedPeriod);
      for (ExamNumber exam = 1; exam <= examCount; ++exam)
        periods[static_cast<std::size_t>(exam)] = 0;
      std::lock_guard lock(mutex_);
      bestPeriods_ = std::move(periods);
      return;
    }
    Random random(chainSeed(options_.seed, 0xffffffffU));
    // With a time limit, the colouring may take half of it; with steps, as
    // many iterations as a chain has steps.
    const SteadyClock::time_point colourUntil =
        deadline_ == SteadyClock::time_point::max() ? deadline_ : begin_ + (deadline_ - begin_) / 2;
    const std::int64_t colourSteps =
        options_.steps.value_or(std::numeric_limits<std::int64_t>::max());
    Colouring colouring =
        colour(evaluator_, options_.start, random, colourSteps, colourUntil, halt_, colouring_);
    clashingExams_ = colouring.clashingExams;
    for (ExamNumber exam = 1; exam <= examCount; ++exam) {
      const auto slot = static_cast<std::size_t>(exam);
      clashingExams_ += colouring.clashing[slot] == 0 && listsItself(evaluator_, exam) ? 1 : 0;
    }
    SearchState initial(evaluator_, std::move(colouring.periods), colouring.clashing);
    Schedule schedule = calibrate(initial, options_.seed);
    schedule.begin = SteadyClock::now();
    schedule.steps = options_.steps.value_or(0);
    schedule.timed = schedule.steps == 0 && deadline_ != SteadyClock::time_point::max();
    schedule.until = deadline_;
    {
      std::lock_guard lock(mutex_);
      bestPeriods_ = initial.periods();
      bestSum_ = initial.sum();
      bestSeconds_ = secondsSince(begin_);
      ++bestVersion_;
      for (unsigned t = 0; t < threads_; ++t) {
        chains_.push_back(std::make_unique<Chain>(initial, chainSeed(options_.seed, t)));
      }
    }
    searching_.store(true);
    anneal(schedule);
  }

  void anneal(const Schedule& schedule) {
    const std::int64_t limit = options_.steps.value_or(std::numeric_limits<std::int64_t>::max());
    bool finished = false;
    // At each meeting, the best of every chain is compared with the best so
    // far, and the chain that stands worst takes the timetable of the one
    // that stands best: the chains spend their steps near what is good.
    auto meet = [&]() noexcept {
      std::lock_guard lock(mutex_);
      for (const auto& chain : chains_) {
        if (chain->bestSum() < bestSum_) {
          bestSum_ = chain->bestSum();
          bestPeriods_ = chain->bestPeriods();
          bestSeconds_ = chain->bestSeconds();
          ++bestVersion_;
        }
      }
      if (chains_.size() > 1) {
        std::size_t leader = 0;
        std::size_t last = 0;
        for (std::size_t t = 1; t < chains_.size(); ++t) {
          if (chains_[t]->state().sum() < chains_[leader]->state().sum()) leader = t;
          if (chains_[t]->state().sum() >= chains_[last]->state().sum()) last = t;
        }
        if (chains_[last]->state().sum() > chains_[leader]->state().sum()) {
          chains_[last]->adopt(*chains_[leader]);
        }
      }
      finished = halt_.load() || chains_.front()->steps() >= limit;
    };
    std::barrier meeting(static_cast<std::ptrdiff_t>(threads_), meet);
    auto work = [&](Chain& chain) {
      while (true) {
        const std::int64_t count = std::min(kEpochSteps, limit - chain.steps());
        chain.run(count, schedule, halt_, deadline_, begin_);
        meeting.arrive_and_wait();
        if (finished) return;
      }
    };
    std::vector<std::jthread> helpers;
    for (std::size_t t = 1; t < chains_.size(); ++t) {
      helpers.emplace_back([&, t] { work(*chains_[t]); });
    }
    work(*chains_.front());
  }

  const TimetableEvaluator& evaluator_;
  const SolveOptions& options_;
  unsigned threads_;
  SteadyClock::time_point begin_;
  SteadyClock::time_point deadline_;
  std::atomic<bool> halt_{false};
  std::atomic<bool> searching_{false};
  ColouringProgress colouring_;
  std::vector<std::unique_ptr<Chain>> chains_;

  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  std::exception_ptr failure_;
  std::int64_t clashingExams_ = 0;
  std::vector<Period> bestPeriods_;
  std::int64_t bestSum_ = 0;
  double bestSeconds_ = 0;
  std::uint64_t bestVersion_ = 0;
  std::uint64_t reportedVersion_ = 0;
  double reportedPenalty_ = 0;
  SteadyClock::time_point lastReport_ = SteadyClock::now();
  std::int64_t lastMoves_ = 0;
};

}  // namespace

Timetable solve(const Instance& instance, const SolveOptions& options, SolveSummary* summary) {
  const SteadyClock::time_point begin = SteadyClock::now();
  const unsigned threads =
      options.threads > 0 ? std::min(options.threads, kMaxThreads) : evaluationThreads();
  Team team(instance, options, threads, begin);
  bool stopped = false;
  {
    std::jthread searcher([&] { team.run(); });
    try {
      constexpr auto kPoll = std::chrono::milliseconds(50);
      SteadyClock::time_point nextReport = begin + std::chrono::seconds(1);
      while (!team.waitUntil(std::min({SteadyClock::now() + kPoll, nextReport, team.deadline()}))) {
        const SteadyClock::time_point now = SteadyClock::now();
        if (options.stop != nullptr && options.stop->load()) {
          stopped = true;
          team.halt();
        }
        if (now >= team.deadline()) team.halt();
        // A progress that asked to stop is not asked again until the last call.
        if (now >= nextReport && !stopped) {
          nextReport += std::chrono::seconds(1);
          if (options.progress && !options.progress(team.progress())) {
            stopped = true;
            team.halt();
          }
        }
      }
    } catch (...) {
      team.halt();
      throw;
    }
  }
  if (team.failure()) std::rethrow_exception(team.failure());
  if (options.progress) {
    SolveProgress figures = team.progress();
    figures.last = true;
    options.progress(figures);
  }
  Timetable timetable(instance, team.takeBest());
  if (summary != nullptr) {
    summary->seconds = secondsSince(begin);
    summary->moves = team.moves();
    summary->bestSeconds = team.bestSeconds();
    summary->threads = threads;
    summary->stopped = stopped;
    summary->clashingExams = timetable.cost().clashingExams;
    summary->clashReason =
        summary->clashingExams > 0 ? clashReasons(instance.data().evaluator) : std::string();
  }
  return timetable;
}

}  // namespace exameval
