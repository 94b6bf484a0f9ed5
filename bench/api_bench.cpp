// Micro-benchmarks of the library's search calls on a real instance:
//   exameval-api-bench [benchmark flags] BASE
// moveDelta against a straightforward delta (adjacency vectors of (exam,
// count) pairs and a branching weight function), moveDelta by the exam-period
// table, the solver's moves a second, move, Kempe chains, and what
// building an Instance and a Timetable costs next to exameval's own steps.
#include <benchmark/benchmark.h>

#include <bit>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "evaluator/input_source.h"
#include "evaluator/timetable_evaluator.h"
#include "exameval/exameval.hpp"
#include "exameval/solve.hpp"

namespace {

using exameval::Cost;
using exameval::Exam;
using exameval::Instance;
using exameval::Period;
using exameval::Timetable;

// The delta as one would first write it: the same kept figures per exam, but
// a vector of pairs per exam and the gap rule as a chain of tests.
class StraightforwardDelta {
 public:
  StraightforwardDelta(const Instance& instance, std::vector<Period> periods)
      : examCount_(instance.examCount()),
        periodCount_(instance.periodCount()),
        periods_(std::move(periods)),
        lists_(static_cast<std::size_t>(instance.examLimit())),
        sums_(lists_.size()),
        clashes_(lists_.size()) {
    // Exams the solution does not reach count as unplaced. The resize must come before the loop,
    // which looks up the period of every listed neighbour.
    periods_.resize(lists_.size(), exameval::kUnplaced);
    for (Exam exam = 0; exam < instance.examLimit(); ++exam) {
      const auto exams = instance.conflictExams(exam);
      const auto counts = instance.conflictCounts(exam);
      for (std::size_t i = 0; i < exams.size(); ++i) lists_[exam].emplace_back(exams[i], counts[i]);
      for (const auto& [other, count] : lists_[exam]) {
        // The sum of an unplaced exam has no meaning, as weight() checks only its second argument.
        // It does no harm, because moveDelta reads kept figures only for placed exams.
        sums_[exam] += count * weight(periods_[exam], periods_[other]);
        clashes_[exam] += periods_[other] == periods_[exam] ? 1 : 0;
      }
    }
  }

  // Works in one pass over the exam's neighbours: it builds the exam's own figures at target from
  // nothing and corrects each neighbour's kept figures by one term. Nothing is stored, so the
  // object always describes the starting timetable. The exam is taken to be in 1..examCount_,
  // which is not checked here.
  Cost moveDelta(Exam exam, Period target) const {
    const Period from = periods_[exam];
    if (from == target) return {};
    Cost delta;
    std::int64_t ownSum = 0;
    std::int64_t ownClashes = 0;
    for (const auto& [other, count] : lists_[exam]) {
      // An entry naming the exam itself moves along with it, so it reads target rather than the
      // old period and counts as a clash.
      const Period period = other == exam ? target : periods_[other];
      ownSum += count * weight(target, period);
      if (period == target) ++ownClashes;
      if (other == exam || !evaluated(other)) continue;
      // Only the term for this exam changes in the neighbour's sum. With count 3, the neighbour in
      // period 5 and a move from 4 to 7, the sum changes by 3 * (8 - 16) = -24.
      const std::int64_t sumAfter =
          sums_[other] + count * (weight(period, target) - weight(period, from));
      const std::int64_t clashesAfter =
          clashes_[other] + (period == target ? 1 : 0) - (period == from ? 1 : 0);
      // The whole share is replaced because a clash hides the sum: a neighbour with sum 40 that
      // loses its last clash goes from {1, 0} to {0, 40}.
      delta += share(clashesAfter, sumAfter) - share(clashes_[other], sums_[other]);
    }
    // An unplaced exam has no share of its own, so placing one only adds a share and removing one
    // only subtracts it.
    if (target != exameval::kUnplaced) delta += share(ownClashes, ownSum);
    if (from != exameval::kUnplaced) delta = delta - share(clashes_[exam], sums_[exam]);
    return delta;
  }

 private:
  // An exam with clashes counts once however many it has, and its weighted sum is then left out
  // altogether.
  static Cost share(std::int64_t clashes, std::int64_t sum) {
    if (clashes > 0) return {1, 0};
    return {0, sum};
  }
  // Only placed exams numbered 1 to examCount_ have a share in the cost. The lists run up to
  // examLimit(), so other numbers can turn up as neighbours.
  bool evaluated(Exam exam) const {
    return exam >= 1 && exam <= examCount_ && periods_[exam] != exameval::kUnplaced;
  }
  // Only other is tested against the period range, so period must be a real one for the result to
  // mean anything. Callers pass the placed exam first and the period that may be unplaced second.
  int weight(Period period, Period other) const {
    if (other == period) return 0;
    if (other < period) return other < 0 ? 0 : weightAt(period - other);
    return other > periodCount_ - 1 ? 0 : weightAt(other - period);
  }
  // The weight halves with each further period of distance and is zero from 6 on. Distance 0 does
  // not get here, since weight() returns early for equal periods.
  static int weightAt(int distance) {
    if (distance == 1) return 16;
    if (distance == 2) return 8;
    if (distance == 3) return 4;
    if (distance == 4) return 2;
    if (distance == 5) return 1;
    return 0;
  }

  std::int32_t examCount_;
  std::int32_t periodCount_;
  std::vector<Period> periods_;
  // Declared before sums_ and clashes_, whose initialisers take their size from it; members are
  // initialised in declaration order.
  std::vector<std::vector<std::pair<Exam, std::int64_t>>> lists_;
  std::vector<std::int64_t> sums_;
  std::vector<std::int64_t> clashes_;
};

// The input shared by the benchmarks, filled once by prepare(). The instance is optional because
// it has no value until then, and the benchmarks dereference it without a test.
struct Setup {
  std::string base;
  std::optional<Instance> instance;
  std::vector<Period> periods;
  std::vector<std::pair<Exam, Period>> candidates;  // random exams and periods
};

Setup& setup() {
  static Setup s;
  return s;
}

void prepare(const std::string& base) {
  Setup& s = setup();
  s.base = base;
  s.instance = Instance::load(base);
  s.periods = exameval::readSolution(*s.instance, base + ".sol");
  s.periods.resize(static_cast<std::size_t>(s.instance->examLimit()), exameval::kUnplaced);
  // The fixed seed gives the same candidates on each run with the same standard library, so
  // figures from different runs can be compared.
  std::mt19937 random(1);
  std::uniform_int_distribution<Exam> exam(1, s.instance->examCount());
  std::uniform_int_distribution<Period> period(0, s.instance->periodCount() - 1);
  // 65536 candidates, a power of two, let the timed loops wrap with & 0xffff: index 65536 becomes
  // 0 again. A pair may name the period its exam already has.
  for (int i = 0; i < (1 << 16); ++i) s.candidates.emplace_back(exam(random), period(random));
}

void moveDeltas(benchmark::State& state) {
  const Setup& s = setup();
  const Timetable timetable(*s.instance, s.periods);
  std::size_t i = 0;
  for (auto _ : state) {
    const auto [exam, period] = s.candidates[i++ & 0xffff];
    benchmark::DoNotOptimize(timetable.moveDelta(exam, period));
  }
  state.SetItemsProcessed(state.iterations());
  // The mean length of a candidate's conflict list, worked out after the timed loop, puts the time
  // per call in proportion to the entries involved.
  double entries = 0;
  for (const auto& [exam, period] : s.candidates) {
    entries += static_cast<double>(s.instance->conflictExams(exam).size());
  }
  state.counters["entries"] = entries / static_cast<double>(s.candidates.size());
}

void straightforwardMoveDeltas(benchmark::State& state) {
  const Setup& s = setup();
  const StraightforwardDelta plain(*s.instance, s.periods);
  const Timetable timetable(*s.instance, s.periods);
  // A comparison of speed means little unless both give the same delta, so the first 1000
  // candidates are checked before timing starts.
  for (std::size_t k = 0; k < 1000; ++k) {
    const auto [exam, period] = s.candidates[k];
    if (plain.moveDelta(exam, period) != timetable.moveDelta(exam, period)) {
      state.SkipWithError("the straightforward delta disagrees");
      return;
    }
  }
  std::size_t i = 0;
  for (auto _ : state) {
    const auto [exam, period] = s.candidates[i++ & 0xffff];
    benchmark::DoNotOptimize(plain.moveDelta(exam, period));
  }
  state.SetItemsProcessed(state.iterations());
}

// With the exam-period table on: the same candidates, and those of them that
// make no clash (the search's moves), which the table prices by look-up.
void tableMoveDeltas(benchmark::State& state, bool withoutClash) {
  const Setup& s = setup();
  Timetable timetable(*s.instance, s.periods);
  timetable.trackPeriodCosts();
  std::vector<std::pair<Exam, Period>> candidates;
  for (const auto& [exam, period] : s.candidates) {
    if (!withoutClash || timetable.periodConflicts(exam, period) == 0) {
      candidates.emplace_back(exam, period);
    }
  }
  // This timetable does not turn the table on, so it serves as the reference for the check below.
  const Timetable plain(*s.instance, s.periods);
  for (std::size_t k = 0; k < 1000 && k < candidates.size(); ++k) {
    const auto [exam, period] = candidates[k];
    if (plain.moveDelta(exam, period) != timetable.moveDelta(exam, period)) {
      state.SkipWithError("the table's delta disagrees");
      return;
    }
  }
  // The filtered list can have any length, so only its largest power-of-two prefix is cycled
  // through: of 50000 candidates the first 32768 are used, with mask 32767.
  const std::size_t mask = std::bit_floor(candidates.size()) - 1;
  std::size_t i = 0;
  for (auto _ : state) {
    const auto [exam, period] = candidates[i++ & mask];
    benchmark::DoNotOptimize(timetable.moveDelta(exam, period));
  }
  state.SetItemsProcessed(state.iterations());
}

// The whole solver on one thread: its moves evaluated per second, Kempe
// chains and the colouring included.
void solverSteps(benchmark::State& state) {
  const Setup& s = setup();
  exameval::SolveOptions options;
  options.seconds = 0;
  options.steps = 4000000;
  options.threads = 1;
  std::int64_t moves = 0;
  for (auto _ : state) {
    exameval::SolveSummary summary;
    benchmark::DoNotOptimize(exameval::solve(*s.instance, options, &summary).cost());
    // Summed over the iterations from what each solve reports, so the item rate is in moves rather
    // than in whole solves.
    moves += summary.moves;
  }
  state.SetItemsProcessed(moves);
}

// Each candidate is applied and taken back, so that the timetable stays the
// solution's (a walk of random moves would soon be all clashes).
void moves(benchmark::State& state, bool withTable) {
  const Setup& s = setup();
  Timetable timetable(*s.instance, s.periods);
  timetable.trackPeriodCosts(withTable);
  std::size_t i = 0;
  for (auto _ : state) {
    const auto [exam, period] = s.candidates[i++ & 0xffff];
    // Must be read before the first move, which overwrites it.
    const Period was = timetable.period(exam);
    timetable.move(exam, period);
    timetable.move(exam, was);
  }
  benchmark::DoNotOptimize(timetable.cost());
  // Each iteration makes two moves, there and back, so the rate is per single move.
  state.SetItemsProcessed(2 * state.iterations());
}

void kempeDeltas(benchmark::State& state) {
  const Setup& s = setup();
  const Timetable timetable(*s.instance, s.periods);
  std::size_t i = 0;
  double members = 0;
  double entries = 0;
  for (auto _ : state) {
    const auto [exam, period] = s.candidates[i++ & 0xffff];
    benchmark::DoNotOptimize(timetable.kempeDelta(exam, period));
    // The chain is fetched again only to count its members and their conflict entries, so this is
    // kept off the clock.
    state.PauseTiming();
    for (const Exam member : timetable.kempeChain(exam, period)) {
      ++members;
      entries += static_cast<double>(s.instance->conflictExams(member).size());
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["chain"] = members / static_cast<double>(state.iterations());
  state.counters["entries"] = entries / static_cast<double>(state.iterations());
  // kIsRate divides the total by the measured time: 300000 entries in 0.01 s show as 30 million a
  // second.
  state.counters["entries/s"] = benchmark::Counter(entries, benchmark::Counter::kIsRate);
}

void instanceLoad(benchmark::State& state) {
  // The loaded instance is a temporary, so its destruction is timed as well.
  for (auto _ : state) benchmark::DoNotOptimize(Instance::load(setup().base));
}

// exameval's own instance steps, for comparison with instanceLoad.
void evaluatorInstanceSteps(benchmark::State& state) {
  for (auto _ : state) {
    // The source and the evaluator are made anew in each iteration, so their set-up and
    // destruction belong to the measured time.
    const exameval::InputSource source(setup().base);
    exameval::TimetableEvaluator evaluator;
    evaluator.readPeriodCount(source);
    evaluator.readExams(source);
    evaluator.readStudents(source);
    evaluator.buildConflictGraph();
    benchmark::DoNotOptimize(evaluator.examCount());
  }
}

void timetableBuild(benchmark::State& state) {
  const Setup& s = setup();
  for (auto _ : state) benchmark::DoNotOptimize(Timetable(*s.instance, s.periods).cost());
}

void penalty(benchmark::State& state) {
  const Setup& s = setup();
  for (auto _ : state) benchmark::DoNotOptimize(s.instance->penalty(s.periods));
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Initialize has already removed the flags it knows from argv, so just the program name and BASE
  // should remain.
  if (argc != 2) {
    std::fprintf(stderr, "usage: exameval-api-bench [benchmark flags] BASE\n");
    return 2;
  }
  try {
    // Must come before the benchmarks run, since they use the shared setup. Registration below
    // only records them.
    prepare(argv[1]);
  } catch (const exameval::Error& error) {
    std::fprintf(stderr, "exameval-api-bench: %s\n", error.what());
    return error.status();
  }
  benchmark::RegisterBenchmark("moveDelta", moveDeltas);
  benchmark::RegisterBenchmark("moveDelta/straightforward", straightforwardMoveDeltas);
  // The trailing argument is passed on to the function, here as withoutClash.
  benchmark::RegisterBenchmark("moveDelta/table", tableMoveDeltas, false);
  benchmark::RegisterBenchmark("moveDelta/table, moves without a clash", tableMoveDeltas, true);
  // Rates use wall-clock time, so work done outside the calling thread would be counted too.
  benchmark::RegisterBenchmark("solve, one thread", solverSteps)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("move", moves, false);
  benchmark::RegisterBenchmark("move/table", moves, true);
  benchmark::RegisterBenchmark("kempeDelta", kempeDeltas);
  benchmark::RegisterBenchmark("Instance::load", instanceLoad)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("exameval instance steps", evaluatorInstanceSteps)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Timetable build", timetableBuild)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("penalty()", penalty)->Unit(benchmark::kMicrosecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
