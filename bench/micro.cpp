// Micro-benchmarks of the evaluation's stages on real instance files:
//   exameval-micro [benchmark flags] BASE...
// For each BASE: the enrolment scan, the conflict graph (with pair visits per
// second), the penalty over it, the lists streamed into the penalty as
// exameval runs them; and, once, the exact printing of the result. Threads as
// EXAMEVAL_THREADS says.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "evaluator/conflict_graph.h"
#include "evaluator/fixed_format.h"
#include "evaluator/input_source.h"
#include "evaluator/timetable_evaluator.h"

namespace {

using exameval::FileContent;
using exameval::InputFile;
using exameval::InputSource;
using exameval::TimetableEvaluator;

// Times the stages of an evaluation separately for each BASE given, plus the printing of numbers.
// main loads every BASE first and registers benchmarks that hold plain pointers to the Loaded
// objects, so these must stay alive and in place until the run ends. The evaluator of one Loaded
// is shared by its graph, penalty and stream benchmarks, while the scan works on the saved
// enrolment text with evaluators of its own.
struct Loaded {
  std::string name;
  std::string enrolmentText;
  std::unique_ptr<TimetableEvaluator> evaluator;
  double pairVisits = 0;  // ordered pairs of positions over all records
};

Loaded load(const std::string& base) {
  const InputSource source(base);
  // The label is the part after the last slash: "data/t1" gives "t1". Without a slash, npos + 1
  // wraps to 0 and the whole base is kept.
  Loaded loaded{
      base.substr(base.find_last_of('/') + 1), {}, std::make_unique<TimetableEvaluator>()};
  const FileContent enrolments = source.load(InputFile::enrolment);
  // Copied into an owned string, because the file content is local to this function and the scan
  // needs the text later.
  loaded.enrolmentText = std::string(enrolments.text());
  TimetableEvaluator& evaluator = *loaded.evaluator;
  evaluator.readPeriodCount(source);
  evaluator.readExams(source);
  evaluator.readStudents(enrolments);
  // Built here as well as in the graph benchmark, so the penalty can be timed even when a filter
  // leaves that one out.
  evaluator.buildConflictGraph();
  evaluator.readSolution(source);
  for (std::size_t r = 0; r < evaluator.roster().size(); ++r) {
    const double n = static_cast<double>(evaluator.roster().examsAt(r).size());
    // A record of 4 exams gives 12 ordered pairs; records of 0 or 1 exam give none.
    loaded.pairVisits += n * (n - 1);
  }
  return loaded;
}

void scanEnrolments(benchmark::State& state, const Loaded* loaded) {
  for (auto _ : state) {
    // A fresh evaluator each time keeps the students of one pass out of the next. Its construction
    // and destruction are timed too.
    TimetableEvaluator evaluator;
    evaluator.readStudents(FileContent{"bench.stu", loaded->enrolmentText});
    benchmark::DoNotOptimize(evaluator.studentCount());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(loaded->enrolmentText.size()));
}

void buildGraph(benchmark::State& state, Loaded* loaded) {
  for (auto _ : state) {
    // Rebuilds inside the shared evaluator, which is why this function takes a non-const Loaded.
    loaded->evaluator->buildConflictGraph();
    // Makes the compiler treat the graph's memory as read, since no result is used here.
    benchmark::ClobberMemory();
  }
  // The total over all iterations is divided by the elapsed time: 12 visits, 1000 times in 1 ms,
  // show as 12 million per second.
  state.counters["pair_visits/s"] = benchmark::Counter(
      loaded->pairVisits * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void computePenalty(benchmark::State& state, const Loaded* loaded) {
  for (auto _ : state) benchmark::DoNotOptimize(loaded->evaluator->computePenalty());
}

// What exameval runs after reading: every list built and its share taken, no graph kept.
void streamPenalty(benchmark::State& state, const Loaded* loaded) {
  const TimetableEvaluator& evaluator = *loaded->evaluator;
  // Settled once before the loop, so choosing the thread count is not timed.
  const unsigned threads = exameval::graphThreads(evaluator.roster(), evaluator.tableSize());
  for (auto _ : state) benchmark::DoNotOptimize(evaluator.streamPenalty(threads));
  state.counters["pair_visits/s"] = benchmark::Counter(
      loaded->pairVisits * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void formatResult(benchmark::State& state) {
  const double values[] = {5.333333333333333, 0.0078125, 400000004.0, 123456789012.34567};
  for (auto _ : state) {
    for (const double value : values) benchmark::DoNotOptimize(exameval::formatFixed6(value));
  }
  // The factor 4 must match the number of values above.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 4);
}

}  // namespace

int main(int argc, char** argv) {
  // Removes the library's flags, so that the arguments left are taken as BASE names. With none
  // left, only the format benchmark is registered.
  benchmark::Initialize(&argc, argv);
  std::vector<std::unique_ptr<Loaded>> instances;
  for (int i = 1; i < argc; ++i) {
    try {
      // Held by pointer, so growth of the vector does not move the Loaded objects themselves.
      instances.push_back(std::make_unique<Loaded>(load(argv[i])));
    } catch (const std::exception& error) {
      // One BASE that fails to load ends the program before any benchmark has run.
      std::fprintf(stderr, "exameval-micro: %s: %s\n", argv[i], error.what());
      return 2;
    }
  }
  for (const auto& loaded : instances) {
    Loaded* l = loaded.get();
    // The library keeps its own copy of the name, so the temporary string may end here.
    benchmark::RegisterBenchmark(("scan/" + l->name).c_str(), scanEnrolments, l)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("graph/" + l->name).c_str(), buildGraph, l)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("penalty/" + l->name).c_str(), computePenalty, l)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("stream/" + l->name).c_str(), streamPenalty, l)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("format", formatResult);
  // instances is still in scope, so the registered pointers are valid throughout the run.
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
