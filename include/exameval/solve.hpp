// libexameval's solver: makes a timetable for an instance, from nothing or
// from a given start, and searches for the lowest penalty on every core.
//
//   #include <exameval/solve.hpp>
//
//   const exameval::Instance instance = exameval::Instance::load("examples/small");
//   exameval::SolveOptions options;
//   options.seconds = 10;      // or options.steps = 2000000 for a repeatable run
//   options.seed = 7;
//   exameval::SolveSummary summary;
//   exameval::Timetable best = exameval::solve(instance, options, &summary);
//   std::cout << best.penaltyText() << '\n';   // the digits exameval prints for it
//   best.write("small.sol");
//
// (This example runs as a test: tests/solve/solve_header_example_test.cpp.)
//
// What the solver does: it colours the conflict graph with the instance's
// periods (a saturation-degree order, then a tabu search on the clashing
// pairs where that leaves clashes), then anneals over clash-free timetables
// with single-exam moves and Kempe-chain moves, each move's delta exact and,
// for single moves, a look-up in a table of exam-period costs. Each thread runs
// its own chain, on its own; every 2^18 steps a chain hands in its best (with
// steps, all at once, so that the run repeats). Pinned exams are placed first
// and never move.
// Every figure is exact: the returned Timetable's cost() is its own, and its
// penalty() the double exameval prints for the file it writes.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "exameval/exameval.hpp"

namespace exameval {

// What the progress callback sees, about once a second.
struct SolveProgress {
  double seconds = 0;         // since solve() began
  std::int64_t moves = 0;     // moves evaluated so far, over all threads
  double movesPerSecond = 0;  // over all threads, since the previous call
  Cost best;                  // the best timetable found so far
  double bestPenalty = 0;     // its penalty, the double exameval prints for it
  double bestSeconds = 0;     // when it was found
  Cost current;               // the current timetable of the first chain
  double currentPenalty = 0;  // the value of that cost (its penalty to the last printed digit)
  bool searching = false;     // false while the first timetable is being made
  bool last = false;          // the call after the search has ended
  // The best timetable's period table (indexed by exam number) when
  // options.progressTimetable asks for it and the search has begun; else empty.
  std::vector<Period> bestPeriods;
};

// An exam the search never moves: in a given period, or (at kUnplaced) where
// options.start puts it.
struct Pin {
  Exam exam = 0;
  Period period = kUnplaced;
};

struct SolveOptions {
  // The search ends when either limit runs out, or when stop becomes true, or
  // when progress returns false; then solve() returns the best timetable.
  double seconds = 60.0;              // wall-clock limit; <= 0 means none
  std::optional<std::int64_t> steps;  // moves evaluated per thread
  // Threads: 0 takes the CPUs this process may run on (as exameval does).
  unsigned threads = 0;
  std::uint64_t seed = 1;
  // A starting period table, indexed by exam number (as readSolution gives
  // it); exams it leaves unplaced, or puts outside the timetable, are placed by
  // the solver. Periods of exams outside 1 to examCount() are dropped: the
  // timetable returned places exams 1 to examCount() only. Empty: from nothing.
  std::vector<Period> start;
  // Exams 1 to examCount() that the search never moves. Each names an exam
  // once; a pin at kUnplaced needs a period in start.
  std::vector<Pin> fixed;
  // Called on the thread that called solve(), about once a second while the
  // search runs and once after it ends (with last set); returning false ends
  // the search, and the next call is then the last. While the first timetable is being made, best is empty and
  // current holds the exams that still clash.
  std::function<bool(const SolveProgress&)> progress;
  // Polled by the search; may be set from a signal handler.
  const std::atomic<bool>* stop = nullptr;
  // Seconds between progress calls (> 0, at most 20 a second; once a second by
  // default).
  double progressSeconds = 1.0;
  // Whether progress calls carry the best timetable (a copy each call).
  bool progressTimetable = false;
};

// How a search went.
struct SolveSummary {
  double seconds = 0;      // the whole call
  std::int64_t moves = 0;  // moves evaluated, over all threads
  std::int64_t accepted = 0;  // moves applied, over all threads
  double bestSeconds = 0;  // when the returned timetable was found
  unsigned threads = 0;    // threads used
  bool stopped = false;    // ended by stop or by progress, before its limits
  // Exams 1 to examCount() that still clash in the returned timetable, and
  // what is known of why (empty when none clash): exams that a record lists
  // twice clash wherever they are, and a set of exams that all share records
  // needs as many periods as it has exams.
  std::int64_t clashingExams = 0;
  std::string clashReason;
  // Pinned exams that clash in the returned timetable, ascending.
  std::vector<Exam> brokenPins;
};

// Searches for the timetable of lowest penalty within the options' limits and
// returns the best found: every exam 1 to examCount() placed in a period 0 to
// periodCount() - 1, without a clash where a clash-free timetable was found
// (else with the fewest clashing exams found). The same seed, steps and
// threads give the same timetable whenever the steps end the search; a time
// limit alone may not. With periodCount() < 1 there is no period to use:
// every exam is put in period 0, outside the timetable.
// Pinned exams keep their periods; pinned exams that clash with each other
// (or whose pins leave another exam no period) clash in the result and are
// named in the summary. Throws std::out_of_range for a pin outside 1 to
// examCount() or outside the periods, std::invalid_argument for an exam pinned
// twice or pinned at kUnplaced without a period in start, std::bad_alloc when
// memory runs out; nothing else.
Timetable solve(const Instance& instance, const SolveOptions& options = {},
                SolveSummary* summary = nullptr);

// The solver's first timetable alone, without the search: the colouring of
// solve(), its tabu search on clashing pairs bounded by steps iterations. The
// same seed gives the same timetable. Every exam 1 to examCount() is placed.
Timetable construct(const Instance& instance, std::uint64_t seed = 1,
                    std::int64_t steps = 1000000);

}  // namespace exameval
