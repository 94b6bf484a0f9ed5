// The first family's solver: the colouring, then the engine's annealing
// chains over the first family's model, while the driver watches the limits
// and reports progress.
#include "exameval/solve.hpp"

#include <algorithm>
#include <limits>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "api/clash_reasons.h"
#include "api/colouring.h"
#include "api/instance_data.h"
#include "api/search_model.h"
#include "evaluator/thread_count.h"
#include "search/driver.h"
#include "search/engine.h"

namespace exameval {

namespace {

using search::SteadyClock;

// The start's periods with the pins put in, indexed by exam number over the
// evaluator's table; and the pinned exams' flags. Throws for a pin that
// solve.hpp refuses.
struct Pins {
  // kUnassignedPeriod where neither the start nor a pin gives a period of the timetable.
  std::vector<Period> start;
  // 1 for a pinned exam, over the same slots as start.
  std::vector<std::uint8_t> pinned;
};

// Treats the two inputs differently: a start period outside the timetable is dropped and left to
// the colouring, while an unusable pin throws.
Pins pinsOf(const TimetableEvaluator& evaluator, const SolveOptions& options) {
  const ExamNumber examCount = evaluator.examCount();
  const Period periodCount = evaluator.periodCount();
  const auto inside = [&](Period period) { return period >= 0 && period < periodCount; };
  Pins pins;
  pins.start.assign(evaluator.tableSize(), kUnassignedPeriod);
  pins.pinned.assign(evaluator.tableSize(), 0);
  for (ExamNumber exam = 1; exam <= examCount; ++exam) {
    const auto slot = static_cast<std::size_t>(exam);
    // The caller's start may be shorter than the table, or empty; the exams it does not cover stay
    // unassigned.
    if (slot < options.start.size() && inside(options.start[slot]))
      pins.start[slot] = options.start[slot];
  }
  for (const Pin& pin : options.fixed) {
    if (pin.exam < 1 || pin.exam > examCount) {
      throw std::out_of_range("exameval::solve: a pin names exam " + std::to_string(pin.exam) +
                              ", not among 1 to " + std::to_string(examCount));
    }
    if (pin.period != kUnplaced && !inside(pin.period)) {
      throw std::out_of_range("exameval::solve: a pin puts exam " + std::to_string(pin.exam) +
                              " in period " + std::to_string(pin.period) +
                              ", outside the timetable's " + std::to_string(periodCount) +
                              (periodCount == 1 ? " period" : " periods"));
    }
    const auto slot = static_cast<std::size_t>(pin.exam);
    // A second pin is refused even when it names the same period as the first.
    if (pins.pinned[slot] != 0) {
      throw std::invalid_argument("exameval::solve: exam " + std::to_string(pin.exam) +
                                  " is pinned twice");
    }
    // Tests the filtered start, so a start period outside the timetable counts as none here too.
    // kUnplaced in a pin means that the exam stays where the start has it.
    if (pin.period == kUnplaced && pins.start[slot] == kUnassignedPeriod) {
      throw std::invalid_argument("exameval::solve: exam " + std::to_string(pin.exam) +
                                  " is pinned where the start puts it, and the start gives it "
                                  "no period of the timetable");
    }
    // A pin with a period of its own overrides the start.
    if (pin.period != kUnplaced) pins.start[slot] = pin.period;
    pins.pinned[slot] = 1;
  }
  return pins;
}

// One run of the solver. The driver runs work() and calls progress() while it goes on, so the two
// meet in team_, whose creation mutex_ guards, and in the atomic figures of colouring_. The
// options and the evaluator are held by reference and must outlive the object.
class Search {
 public:
  // pinsOf() needs evaluator_, which is declared ahead of pins_. A refused pin throws from here,
  // before any search has begun.
  Search(const Instance& instance, const SolveOptions& options, unsigned threads,
         SteadyClock::time_point begin)
      : evaluator_(instance.data().evaluator),
        options_(options),
        threads_(threads),
        pins_(pinsOf(evaluator_, options)),
        driver_({options.seconds, options.stop, options.progressSeconds}, begin) {}

  // Whether stop or a report ended it.
  bool run() {
    // Without a callback each report answers true, which lets the search go on; a callback ends it
    // by returning false.
    return driver_.drive([this] { work(); },
                         [this] { return !options_.progress || options_.progress(progress()); });
  }

  SolveProgress progress() {
    SolveProgress figures;
    const SteadyClock::time_point now = SteadyClock::now();
    figures.seconds = search::secondsSince(driver_.begin());
    // Called before the lock below is taken, because moves() locks the same mutex, which is not
    // recursive.
    figures.moves = moves();
    const double interval = std::chrono::duration<double>(now - lastReport_).count();
    // The rate covers the time since the previous report, not the whole run: 2000000 more moves
    // within half a second give 4000000 per second. An empty interval gives 0.
    figures.movesPerSecond =
        interval > 0 ? static_cast<double>(figures.moves - lastMoves_) / interval : 0;
    lastReport_ = now;
    lastMoves_ = figures.moves;
    std::lock_guard lock(mutex_);
    // Still colouring: there is no best timetable yet, and the current cost is just the number of
    // clashing exams.
    if (!team_) {
      figures.current = Cost{colouring_.clashingExams.load(), 0};
      figures.currentPenalty = valueOf(figures.current);
      return figures;
    }
    figures.searching = true;
    team_->readBest([&](const Score& best, const std::vector<Period>& periods, double seconds,
                        std::uint64_t version) {
      figures.best = Cost{best.hard, best.soft};
      // The full penalty is worked out again only when the best timetable has changed. reported_
      // covers the first read, whose version could equal the initial 0.
      if (version != reportedVersion_ || !reported_) {
        reportedPenalty_ = penaltyFor(evaluator_, periods);
        reportedVersion_ = version;
        reported_ = true;
      }
      figures.bestSeconds = seconds;
      // Copies the whole timetable, so it is done on request only.
      if (options_.progressTimetable) figures.bestPeriods = periods;
    });
    figures.bestPenalty = reportedPenalty_;
    const Score current = team_->current();
    figures.current = Cost{current.hard, current.soft};
    // The chains hand over a score without its periods, so this penalty comes from the score,
    // unlike the best one.
    figures.currentPenalty = valueOf(figures.current);
    return figures;
  }

  // Colouring iterations count as moves, so the figure does not drop back when the chains take
  // over.
  std::int64_t moves() {
    std::int64_t total = colouring_.iterations.load(std::memory_order_relaxed);
    std::lock_guard lock(mutex_);
    if (team_) total += team_->moves();
    return total;
  }

  // After run(): the best timetable, and how the search went.
  std::vector<Period> takeBest() { return team_ ? team_->takeBest() : std::move(initial_); }
  // Without a period to use, no team is ever made, and these figures are 0.
  double bestSeconds() const { return team_ ? team_->bestSeconds() : 0; }
  std::int64_t accepted() const { return team_ ? team_->accepted() : 0; }
  const std::vector<std::uint8_t>& pinned() const { return pins_.pinned; }

 private:
  // The penalty from the cost alone. Without clashes, a weighted sum of 3000 over 100 records
  // gives 30 x 0.5 = 15. With no records the divisor is 1, which avoids a division by zero.
  double valueOf(const Cost& cost) const {
    const double records =
        static_cast<double>(std::max<std::int64_t>(evaluator_.studentCount(), 1));
    return (kClashPenalty * static_cast<double>(cost.clashingExams) +
            static_cast<double>(cost.weightedSum) / records) *
           0.5;
  }

  // Colours, builds the model, calibrates it and runs the chains. The order matters: the Kempe
  // share is set on the initial state before the schedule is calibrated on it and before the team
  // is made from it.
  void work() {
    const ExamNumber examCount = evaluator_.examCount();
    const SteadyClock::time_point begin = driver_.begin();
    const SteadyClock::time_point deadline = driver_.deadline();
    if (evaluator_.periodCount() < 1) {
      // No period to use: every exam in period 0, outside the timetable.
      initial_.assign(evaluator_.tableSize(), kUnassignedPeriod);
      // The other slots stay unassigned. team_ stays empty on this path, so takeBest() hands out
      // initial_.
      for (ExamNumber exam = 1; exam <= examCount; ++exam)
        initial_[static_cast<std::size_t>(exam)] = 0;
      return;
    }
    // construct() derives its generator in the same way; a change on one side alone would part
    // their colourings.
    Random random(search::chainSeed(options_.seed, 0xffffffffU));
    // With a time limit, the colouring may take half of it; with steps, as
    // many iterations as a chain has steps.
    const SteadyClock::time_point colourUntil =
        deadline == SteadyClock::time_point::max() ? deadline : begin + (deadline - begin) / 2;
    const std::int64_t colourSteps =
        options_.steps.value_or(std::numeric_limits<std::int64_t>::max());
    Colouring colouring = colour(evaluator_, pins_.start, pins_.pinned, random, colourSteps,
                                 colourUntil, driver_.halt(), colouring_);
    // Only the periods are moved out of the colouring; its clashing flags are still read here.
    SearchState initial(evaluator_, std::move(colouring.periods), colouring.clashing, pins_.pinned);
    initial.calibrateKempeShare(options_.seed);
    search::Schedule schedule = search::calibrate(initial, options_.seed);
    schedule.plan(options_.steps.value_or(0), deadline);
    search::EngineOptions engine;
    engine.steps = options_.steps;
    engine.deadline = deadline;
    engine.begin = begin;
    // Independent chains: on the real-* family, any sharing by time (the
    // worst or every chain behind taking the lead) did no better or made the
    // chains converge on one another, ending higher at 60 s.
    engine.sharing = search::Sharing::None;
    {
      // progress() may be looking at team_ at this moment. The lock ends before run(), or reports
      // would wait for the whole search.
      std::lock_guard lock(mutex_);
      team_.emplace(initial, threads_, options_.seed, engine);
    }
    team_->run(schedule, driver_.halt());
  }

  const TimetableEvaluator& evaluator_;
  const SolveOptions& options_;
  unsigned threads_;
  Pins pins_;
  search::Driver driver_;
  ColouringProgress colouring_;
  // Filled only when the timetable has no periods.
  std::vector<Period> initial_;
  std::mutex mutex_;
  std::optional<search::Team<SearchState>> team_;
  // These three keep the penalty of the best timetable last reported, so that reports between
  // improvements reuse it.
  bool reported_ = false;
  std::uint64_t reportedVersion_ = 0;
  double reportedPenalty_ = 0;
  // Starts at construction, so the first report's rate covers the time since then.
  SteadyClock::time_point lastReport_ = SteadyClock::now();
  std::int64_t lastMoves_ = 0;
};

}  // namespace

Timetable solve(const Instance& instance, const SolveOptions& options, SolveSummary* summary) {
  const SteadyClock::time_point begin = SteadyClock::now();
  // 0 threads leaves the number to evaluationThreads(); a larger request is cut to kMaxThreads.
  const unsigned threads =
      options.threads > 0 ? std::min(options.threads, kMaxThreads) : evaluationThreads();
  Search search(instance, options, threads, begin);
  const bool stopped = search.run();
  if (options.progress) {
    // The closing report, made even when the run was stopped. It has to come before takeBest(),
    // which takes the best timetable out of the search, and its answer is ignored as nothing is
    // left to stop.
    SolveProgress figures = search.progress();
    figures.last = true;
    options.progress(figures);
  }
  Timetable timetable(instance, search.takeBest());
  if (summary != nullptr) {
    const TimetableEvaluator& evaluator = instance.data().evaluator;
    *summary = SolveSummary{};
    summary->seconds = search::secondsSince(begin);
    summary->moves = search.moves();
    summary->accepted = search.accepted();
    summary->bestSeconds = search.bestSeconds();
    summary->threads = threads;
    summary->stopped = stopped;
    // Taken from the finished timetable's own cost, not from the chains' scores.
    summary->clashingExams = timetable.cost().clashingExams;
    // The reasons are worked out only if clashes remain.
    summary->clashReason = summary->clashingExams > 0 ? clashReasons(evaluator) : std::string();
    const std::span<const Period> periods = timetable.periods();
    for (ExamNumber exam = 1; exam <= evaluator.examCount(); ++exam) {
      // A pin counts as broken when its exam clashes where it was pinned, not because the exam
      // moved: pinned exams stay put.
      if (search.pinned()[static_cast<std::size_t>(exam)] != 0 &&
          clashesIn(evaluator, periods, exam))
        summary->brokenPins.push_back(exam);
    }
  }
  return timetable;
}

}  // namespace exameval
