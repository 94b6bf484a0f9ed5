// Micro-benchmarks of the library's second family on a real or generated
// instance:
//   exameval-itc-bench [benchmark flags] INSTANCE [SOLUTION]
// A whole evaluation (reading, the conflict lists, a fresh Timetable) with its
// size in enrolments and conflict pairs; moveDelta against the straightforward
// delta of straightforward_delta.h on the same candidates (checked equal
// first); room moves, swaps and applied moves. Without SOLUTION the exams
// start in random places.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "exameval/itc.hpp"
#include "straightforward_delta.h"

namespace {

namespace itc = exameval::itc;

// Times the evaluation of one instance from several sides: loading, building a Timetable, asking
// for deltas and applying moves. prepare fills the single Setup once, before main registers any
// benchmark, and the benchmarks then only read it. Each benchmark builds its own evaluator from
// the same start, so none sees the moves of another. The delta benchmarks walk the same prepared
// candidates or pairs, which makes their rates comparable.
struct Setup {
  std::string instancePath;
  std::string solutionPath;
  std::optional<itc::Instance> instance;
  std::vector<itc::Placement> start;
  std::vector<std::pair<itc::Exam, itc::Placement>> candidates;
  std::vector<std::pair<itc::Exam, itc::Exam>> pairs;
  std::int64_t enrolments = 0;
  std::int64_t conflictPairs = 0;
};

Setup& setup() {
  static Setup s;
  return s;
}

// Must run once only: start, candidates and pairs are appended to and the two totals added to, so
// a second call would mix two instances.
void prepare(const std::string& instancePath, const std::string& solutionPath) {
  Setup& s = setup();
  s.instancePath = instancePath;
  s.solutionPath = solutionPath;
  s.instance = itc::Instance::load(instancePath);
  const itc::Instance& instance = *s.instance;
  // The fixed seed gives repeated runs of one build the same random start and the same candidates.
  std::mt19937_64 random(7);
  // Returns a value from 0 to n - 1; n must be above zero, as it is the divisor.
  const auto below = [&](std::int64_t n) {
    return static_cast<std::int32_t>(random() % static_cast<std::uint64_t>(n));
  };
  if (!solutionPath.empty()) {
    s.start = itc::readSolution(instance, solutionPath);
  } else {
    for (itc::Exam e = 0; e < instance.examCount(); ++e) {
      s.start.push_back({below(instance.periodCount()), below(instance.roomCount())});
    }
  }
  for (itc::Exam e = 0; e < instance.examCount(); ++e) {
    s.enrolments += static_cast<std::int64_t>(instance.students(e).size());
    s.conflictPairs += static_cast<std::int64_t>(instance.neighbours(e).size());
  }
  // The sum meets a pair once from each of its two exams. Three exams that all conflict have two
  // neighbours each, so 6 is halved to 3 pairs.
  s.conflictPairs /= 2;
  // The count must stay 4096: the benchmarks wrap their index with & 4095, which works only for a
  // power of two and would read past the end of a shorter list.
  for (int i = 0; i < 4096; ++i) {
    s.candidates.emplace_back(
        below(instance.examCount()),
        itc::Placement{below(instance.periodCount()), below(instance.roomCount())});
    s.pairs.emplace_back(below(instance.examCount()), below(instance.examCount()));
  }
  // The comparison only means something if both give the same figures.
  const itc::Timetable timetable(instance, s.start);
  const itcbench::StraightforwardDelta plain(instance, s.start);
  // Both sides are asked about the same unchanged start, since moveDelta applies nothing. One
  // differing candidate ends the program before anything is timed.
  for (const auto& [exam, to] : s.candidates) {
    if (!(timetable.moveDelta(exam, to) == plain.moveDelta(exam, to))) {
      std::fprintf(stderr, "exameval-itc-bench: the straightforward delta differs for exam %d\n",
                   exam);
      std::exit(1);
    }
  }
}

void wholeEvaluation(benchmark::State& state) {
  const Setup& s = setup();
  for (auto _ : state) {
    // Loaded again from its path in each iteration, so file access and parsing are part of the
    // measured time.
    const itc::Instance instance = itc::Instance::load(s.instancePath);
    // With a solution file its parsing is timed too; without one, the copy of the random start
    // takes its place.
    const itc::Timetable timetable(
        instance, s.solutionPath.empty() ? s.start : itc::readSolution(instance, s.solutionPath));
    benchmark::DoNotOptimize(timetable.cost().soft());
  }
  state.counters["enrolments"] = static_cast<double>(s.enrolments);
  state.counters["pairs"] = static_cast<double>(s.conflictPairs);
  // The rate is items per second over all iterations, and kInvert turns it into seconds per item.
  // With 1,000,000 enrolments and pairs and 10 ms an iteration, it is 1e-8 s, or 10 ns.
  state.counters["ns/(enrolment+pair)"] = benchmark::Counter(
      static_cast<double>(s.enrolments + s.conflictPairs),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void timetableBuild(benchmark::State& state) {
  const Setup& s = setup();
  for (auto _ : state) {
    // Uses the instance already loaded, so reading and conflict lists stay out of this figure. The
    // Timetable's destruction is included.
    const itc::Timetable timetable(*s.instance, s.start);
    benchmark::DoNotOptimize(timetable.cost().soft());
  }
}

void moveDeltas(benchmark::State& state) {
  const Setup& s = setup();
  // Built before the loop, so its construction is not timed.
  const itc::Timetable timetable(*s.instance, s.start);
  std::size_t i = 0;
  for (auto _ : state) {
    // After index 4095 the walk starts again at 0. Nothing is applied, so later passes ask the
    // same questions of the same timetable.
    const auto& [exam, to] = s.candidates[i++ & 4095];
    benchmark::DoNotOptimize(timetable.moveDelta(exam, to));
  }
  state.SetItemsProcessed(state.iterations());
}

void straightforwardMoveDeltas(benchmark::State& state) {
  const Setup& s = setup();
  const itcbench::StraightforwardDelta plain(*s.instance, s.start);
  std::size_t i = 0;
  for (auto _ : state) {
    // The same candidates in the same order as in moveDeltas, so the two rates differ only by the
    // method.
    const auto& [exam, to] = s.candidates[i++ & 4095];
    benchmark::DoNotOptimize(plain.moveDelta(exam, to));
  }
  state.SetItemsProcessed(state.iterations());
}

void roomMoveDeltas(benchmark::State& state) {
  const Setup& s = setup();
  const itc::Timetable timetable(*s.instance, s.start);
  std::size_t i = 0;
  for (auto _ : state) {
    const auto& [exam, to] = s.candidates[i++ & 4095];
    // A solution may leave an exam without a place, and such an exam has no room to change. Random
    // starts give every exam a period and a room.
    if (!timetable.placement(exam).placed()) continue;
    benchmark::DoNotOptimize(timetable.roomMoveDelta(exam, to.room));
  }
  state.SetItemsProcessed(state.iterations());
}

void swapDeltas(benchmark::State& state) {
  const Setup& s = setup();
  const itc::Timetable timetable(*s.instance, s.start);
  std::size_t i = 0;
  for (auto _ : state) {
    // Both exams were drawn independently, so a pair can name the same exam twice.
    const auto& [a, b] = s.pairs[i++ & 4095];
    benchmark::DoNotOptimize(timetable.swapDelta(a, b));
  }
  state.SetItemsProcessed(state.iterations());
}

// Applied moves draw their targets afresh: a second pass over the candidates
// would find most exams already where they are sent.
void moves(benchmark::State& state) {
  const Setup& s = setup();
  itc::Timetable timetable(*s.instance, s.start);
  const itc::Instance& instance = *s.instance;
  // The state must not be zero, since shifts and xors would then yield zero for ever. This short
  // generator keeps the three draws per move cheap, as they fall inside the timed loop.
  std::uint64_t x = 88172645463325252ULL;
  const auto below = [&x](std::int32_t n) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    return static_cast<std::int32_t>(x % static_cast<std::uint64_t>(n));
  };
  for (auto _ : state) {
    const itc::Exam exam = below(instance.examCount());
    // Moves accumulate, so the timetable drifts away from the start as the loop runs. Each call of
    // this function begins again from the start with the same state.
    timetable.move(exam, {below(instance.periodCount()), below(instance.roomCount())});
  }
  // Reading the cost once after the loop makes the result of the moves count as used.
  benchmark::DoNotOptimize(timetable.cost().soft());
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

int main(int argc, char** argv) {
  // Takes the library's own flags out of argv, so the count below sees only the instance and the
  // solution. It must therefore come before the check.
  benchmark::Initialize(&argc, argv);
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: exameval-itc-bench [benchmark flags] INSTANCE [SOLUTION]\n");
    return 2;
  }
  try {
    // Comes before registration because the benchmarks rely on a filled Setup. A library error
    // ends the program with the status it carries.
    prepare(argv[1], argc == 3 ? argv[2] : "");
  } catch (const exameval::Error& error) {
    std::fprintf(stderr, "exameval-itc-bench: %s\n", error.what());
    return error.status();
  }
  benchmark::RegisterBenchmark("whole evaluation", wholeEvaluation)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Timetable build", timetableBuild)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("moveDelta", moveDeltas);
  benchmark::RegisterBenchmark("moveDelta/straightforward", straightforwardMoveDeltas);
  benchmark::RegisterBenchmark("roomMoveDelta", roomMoveDeltas);
  benchmark::RegisterBenchmark("swapDelta", swapDeltas);
  benchmark::RegisterBenchmark("move", moves);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
