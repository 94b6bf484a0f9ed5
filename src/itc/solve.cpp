// The exam track's solver: the building of a first timetable, then the
// engine's annealing chains over the exam track's model.
#include <limits>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "evaluator/thread_count.h"
#include "itc/construction.h"
#include "itc/search_state.h"
#include "itc/timetable_state.h"
#include "search/driver.h"
#include "search/engine.h"

namespace exameval::itc {

namespace {

using search::SteadyClock;

// The end temperature is the median worsening move over this.
constexpr double kEndShare = 150;

void requireInside(const Instance& instance, Exam exam, Placement at, const char* what) {
  if (exam < 0 || exam >= instance.examCount()) {
    throw std::out_of_range(std::string("exameval::itc::solve: ") + what + " names exam " +
                            std::to_string(exam) + ", not among 0 to " +
                            std::to_string(instance.examCount() - 1));
  }
  const bool unplaced = at.period == kUnplaced && at.room == kUnplaced;
  const bool inside = at.period >= 0 && at.period < instance.periodCount() && at.room >= 0 &&
                      at.room < instance.roomCount();
  if (!unplaced && !inside) {
    throw std::out_of_range(std::string("exameval::itc::solve: ") + what + " puts exam " +
                            std::to_string(exam) + " at period " + std::to_string(at.period) +
                            ", room " + std::to_string(at.room) + ", outside the instance");
  }
}

// Each pinned exam's placement, indexed by exam (unplaced: not pinned).
std::vector<Placement> pinPlacements(const Instance& instance, const SolveOptions& options) {
  if (options.start.size() > static_cast<std::size_t>(instance.examCount())) {
    throw std::out_of_range("exameval::itc::solve: the start places " +
                            std::to_string(options.start.size()) + " exams of " +
                            std::to_string(instance.examCount()));
  }
  for (std::size_t e = 0; e < options.start.size(); ++e)
    requireInside(instance, static_cast<Exam>(e), options.start[e], "the start");
  std::vector<Placement> pins(static_cast<std::size_t>(instance.examCount()));
  std::vector<std::uint8_t> seen(pins.size(), 0);
  for (const Pin& pin : options.fixed) {
    requireInside(instance, pin.exam, pin.at, "a pin");
    const auto e = static_cast<std::size_t>(pin.exam);
    if (seen[e] != 0) {
      throw std::invalid_argument("exameval::itc::solve: exam " + std::to_string(pin.exam) +
                                  " is pinned twice");
    }
    seen[e] = 1;
    Placement at = pin.at;
    if (!at.placed()) {
      if (e >= options.start.size() || !options.start[e].placed()) {
        throw std::invalid_argument("exameval::itc::solve: exam " + std::to_string(pin.exam) +
                                    " is pinned where the start puts it, and the start leaves it "
                                    "unplaced");
      }
      at = options.start[e];
    }
    pins[e] = at;
  }
  return pins;
}

class Search {
 public:
  Search(const Instance& instance, const SolveOptions& options, unsigned threads,
         SteadyClock::time_point begin)
      : instance_(instance),
        options_(options),
        threads_(threads),
        pins_(pinPlacements(instance, options)),
        pinned_(pinFlags()),
        data_(instance, pinned_),
        driver_({options.seconds, options.stop, options.progressSeconds}, begin) {}

  bool run() {
    return driver_.drive([this] { work(); },
                         [this] { return !options_.progress || options_.progress(progress()); });
  }

  SolveProgress progress() {
    SolveProgress figures;
    const SteadyClock::time_point now = SteadyClock::now();
    figures.seconds = std::chrono::duration<double>(now - driver_.begin()).count();
    figures.moves = moves();
    const double interval = std::chrono::duration<double>(now - lastReport_).count();
    figures.movesPerSecond =
        interval > 0 ? static_cast<double>(figures.moves - lastMoves_) / interval : 0;
    lastReport_ = now;
    lastMoves_ = figures.moves;
    std::lock_guard lock(mutex_);
    if (!team_) {
      figures.best.unplaced = building_.unplaced.load();
      return figures;
    }
    figures.searching = true;
    team_->readBest([&](const search::Score&, const std::vector<Placement>& best, double seconds,
                        std::uint64_t version) {
      if (version != reportedVersion_ || !reported_) {
        reported_ = CostState(instance_, best).cost();
        reportedVersion_ = version;
      }
      figures.best = *reported_;
      figures.bestSeconds = seconds;
      if (options_.progressTimetable) figures.bestPlacements = best;
    });
    return figures;
  }

  std::int64_t moves() {
    std::int64_t total = building_.iterations.load(std::memory_order_relaxed);
    std::lock_guard lock(mutex_);
    if (team_) total += team_->moves();
    return total;
  }

  Timetable result(SolveSummary* summary) {
    std::vector<Placement> best = team_ ? team_->takeBest() : initial_;
    if (summary != nullptr) {
      summary->accepted = team_ ? team_->accepted() : 0;
      summary->bestSeconds = team_ ? team_->bestSeconds() : initialSeconds_;
      summary->feasibleSeconds = team_ ? team_->feasibleSeconds() : -1;
      summary->threads = threads_;
      const SearchState state(data_, best);
      for (Exam e = 0; e < instance_.examCount(); ++e) {
        if (pinned_[static_cast<std::size_t>(e)] != 0 && state.breaksHard(e))
          summary->brokenPins.push_back(e);
      }
    }
    return {instance_, std::move(best)};
  }

 private:
  std::vector<std::uint8_t> pinFlags() const {
    std::vector<std::uint8_t> flags(pins_.size(), 0);
    for (std::size_t e = 0; e < pins_.size(); ++e) flags[e] = pins_[e].placed() ? 1 : 0;
    return flags;
  }

  void work() {
    const SteadyClock::time_point begin = driver_.begin();
    const SteadyClock::time_point deadline = driver_.deadline();
    if (instance_.periodCount() < 1 || instance_.roomCount() < 1 || instance_.examCount() < 1) {
      initial_.assign(static_cast<std::size_t>(instance_.examCount()), Placement{});
      return;
    }
    search::Random random(search::chainSeed(options_.seed, 0xffffffffU));
    BuildLimits limits;
    limits.iterations = options_.steps.value_or(0);
    limits.until =
        deadline == SteadyClock::time_point::max() ? deadline : begin + (deadline - begin) / 2;
    limits.halt = &driver_.halt();
    initial_ = build(data_, pins_, options_.start, random, limits, building_);
    initialSeconds_ = search::secondsSince(begin);
    if (driver_.halt().load()) return;
    const SearchState initial(data_, initial_);
    // Colder at the end than the first family: the exam track's many small
    // terms (a student's spread, a duration) still sort out there.
    search::Schedule schedule = search::calibrate(initial, options_.seed, kEndShare);
    schedule.plan(options_.steps.value_or(0), deadline);
    search::EngineOptions engine;
    engine.steps = options_.steps;
    engine.deadline = deadline;
    engine.begin = begin;
    // At each meeting the chain that stands worst takes the best's timetable:
    // on sets 1, 3 and 4 of the competition that beat independent chains.
    engine.sharing = search::Sharing::WorstTakesBest;
    {
      std::lock_guard lock(mutex_);
      team_.emplace(initial, threads_, options_.seed, engine);
    }
    team_->run(schedule, driver_.halt());
  }

  const Instance& instance_;
  const SolveOptions& options_;
  unsigned threads_;
  std::vector<Placement> pins_;
  std::vector<std::uint8_t> pinned_;
  SearchData data_;
  search::Driver driver_;
  BuildProgress building_;
  std::vector<Placement> initial_;
  double initialSeconds_ = 0;
  std::mutex mutex_;
  std::optional<search::Team<SearchState>> team_;
  std::optional<Cost> reported_;
  std::uint64_t reportedVersion_ = 0;
  SteadyClock::time_point lastReport_ = SteadyClock::now();
  std::int64_t lastMoves_ = 0;
};

}  // namespace

Timetable solve(const Instance& instance, const SolveOptions& options, SolveSummary* summary) {
  const SteadyClock::time_point begin = SteadyClock::now();
  const unsigned threads =
      options.threads > 0 ? std::min(options.threads, kMaxThreads) : evaluationThreads();
  Search search(instance, options, threads, begin);
  const bool stopped = search.run();
  if (options.progress) {
    SolveProgress figures = search.progress();
    figures.last = true;
    options.progress(figures);
  }
  if (summary != nullptr) *summary = SolveSummary{};
  Timetable timetable = search.result(summary);
  if (summary != nullptr) {
    summary->seconds = search::secondsSince(begin);
    summary->moves = search.moves();
    summary->stopped = stopped;
  }
  return timetable;
}

}  // namespace exameval::itc
