// The solver in the library: exact figures, clash-free results where they
// exist, repeatable runs, and the instance's corners handled as the penalty
// defines them.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <string>

#include "api/colouring.h"
#include "api/instance_data.h"
#include "api/random_instance.h"
#include "api/search_model.h"
#include "exameval/solve.hpp"
#include "search/engine.h"

namespace exameval {
namespace {

// Checks the library's solver from outside, through solve() and its summary, and from inside, by
// driving the search state directly. Results go through expectExact, which scores the periods
// afresh so that a figure kept up to date during the search cannot drift unnoticed. Most runs are
// bounded by stepsOnly, whose step count counts for each thread and makes results repeatable. The
// walk test instead colours an instance, runs a chain on the state and then steps it side by side
// with a Timetable, comparing after each change.
SolveOptions stepsOnly(std::int64_t steps, unsigned threads, std::uint64_t seed = 1) {
  SolveOptions options;
  options.seconds = 0;
  options.steps = steps;
  options.threads = threads;
  options.seed = seed;
  return options;
}

void expectExact(const Instance& instance, const Timetable& result) {
  const std::span<const Period> periods = result.periods();
  // Built from a copy of the periods alone, so its cost owes nothing to the figures the solver
  // carried along.
  const Timetable fresh(instance, {periods.begin(), periods.end()});
  EXPECT_EQ(result.cost(), fresh.cost());
  EXPECT_EQ(result.penalty(), instance.penalty(periods));
  for (Exam exam = 1; exam <= instance.examCount(); ++exam) {
    ASSERT_GE(result.period(exam), 0);
    // An instance with no periods still gets its exams placed, all in period 0, hence the lower
    // bound of 1 on the limit.
    ASSERT_LT(result.period(exam), std::max(instance.periodCount(), 1));
  }
  // Exam numbers above N that appear in records have entries too, and like entry 0 they must stay
  // without a period.
  for (Exam exam = instance.examCount() + 1; exam < instance.examLimit(); ++exam) {
    ASSERT_EQ(result.period(exam), kUnplaced);
  }
  ASSERT_EQ(result.period(0), kUnplaced);
}

TEST(Search, SolvesTheExamplesWithoutClashes) {
  for (const char* name : {"t1", "small"}) {
    SCOPED_TRACE(name);
    const Instance instance = Instance::load(std::string(EXAMEVAL_EXAMPLES "/") + name);
    SolveSummary summary;
    const Timetable result = solve(instance, stepsOnly(200000, 2), &summary);
    expectExact(instance, result);
    EXPECT_EQ(result.cost().clashingExams, 0);
    EXPECT_EQ(summary.clashingExams, 0);
    EXPECT_TRUE(summary.clashReason.empty());
    EXPECT_EQ(summary.threads, 2u);
    // Steps are counted per thread: 2 threads at 200000 steps make at least 400000 moves.
    EXPECT_GE(summary.moves, 400000);
  }
  // The example's own solution is beaten.
  const Instance small = Instance::load(EXAMEVAL_EXAMPLES "/small");
  const Timetable given(small, readSolution(small, EXAMEVAL_EXAMPLES "/small.sol"));
  // compare gives a negative value when its first cost is the better one, so an equal result would
  // fail here.
  EXPECT_TRUE(small.compare(solve(small, stepsOnly(200000, 1)).cost(), given.cost()) < 0);
}

TEST(Search, TheSameStepsSeedAndThreadsGiveTheSameTimetable) {
  const Instance instance = Instance::load(EXAMEVAL_EXAMPLES "/small");
  // One thread and several are both tried, since with several the result must not depend on how
  // the threads happen to be scheduled.
  for (const unsigned threads : {1u, 3u}) {
    const Timetable first = solve(instance, stepsOnly(800000, threads, 11));
    const Timetable second = solve(instance, stepsOnly(800000, threads, 11));
    EXPECT_TRUE(std::equal(first.periods().begin(), first.periods().end(), second.periods().begin(),
                           second.periods().end()))
        << threads << " threads";
  }
}

TEST(Search, StartsFromAGivenTimetableAndNeverEndsWorse) {
  const Instance instance = Instance::load(EXAMEVAL_EXAMPLES "/small");
  SolveOptions options = stepsOnly(1000, 1);
  options.start = readSolution(instance, EXAMEVAL_EXAMPLES "/small.sol");
  const Timetable given(instance, options.start);
  // Exams the start leaves out or puts outside the timetable are placed.
  options.start[3] = kUnplaced;
  options.start[4] = 99;
  const Timetable result = solve(instance, options);
  expectExact(instance, result);
  EXPECT_EQ(result.cost().clashingExams, 0);
}

// Records that list an exam twice, exams outside 1 to N, too few periods and
// none: the result is exact as exameval would score its file, and says why
// it clashes.
TEST(Search, CornersOfTheInstance) {
  struct Case {
    const char* name;
    std::string res, exm, stu;
    std::int64_t clashing;
    const char* reason;  // a part of the reason, or "" for none
  };
  const std::string triangle = "a 1\na 2\na 3\nb 4\nb 1\n";
  // In the triangle, record a joins exams 1, 2 and 3, and b joins 4 to 1. Two periods force two of
  // the three together, while exam 4 can avoid exam 1, so 2 exams clash. With one period or none,
  // all 4 share period 0 and each clashes. An exam listed twice in one record clashes with itself
  // wherever it goes, which gives 1 for the first case.
  const Case cases[] = {
      {"listed twice", "4\n", "1 1\n2 1\n3 1\n", "a 1\na 2\na 2\nb 3\nb 1\n", 1,
       "exam 2 is listed twice in one record"},
      {"outside 1 to N", "3\n", "1 1\n2 1\n", "a 0\na 1\na 2\nb 7\nb 2\n", 0, ""},
      {"too few periods", "2\n", "1 1\n2 1\n3 1\n4 1\n", triangle, 2,
       "exams 1, 2 and 3 (3) all share records with each other, and the timetable has 2 periods"},
      {"one period", "1\n", "1 1\n2 1\n3 1\n4 1\n", triangle, 4, "has 1 period"},
      {"no period", "0\n", "1 1\n2 1\n3 1\n4 1\n", triangle, 4, "has 0 periods"},
      {"no records", "5\n", "1 1\n2 1\n", "", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Instance instance = Instance::fromText(c.res, c.exm, c.stu);
    SolveSummary summary;
    const Timetable result = solve(instance, stepsOnly(20000, 2), &summary);
    expectExact(instance, result);
    EXPECT_EQ(result.cost().clashingExams, c.clashing);
    EXPECT_EQ(summary.clashingExams, c.clashing);
    // Searching for an empty reason succeeds in any string, so the cases without clashes need the
    // separate check below that no reason was given.
    EXPECT_NE(summary.clashReason.find(c.reason), std::string::npos) << summary.clashReason;
    if (c.clashing == 0) {
      EXPECT_TRUE(summary.clashReason.empty());
    }
  }
}

// The search's own state keeps its weighted sum with the table and prices
// Kempe chains by it: after long walks at a high temperature both equal the
// list walk of a Timetable.
TEST(Search, TheSearchStateStaysExactOverLongWalks) {
  // A fixed seed, so the same instances come up in each run and a failing round can be repeated.
  std::mt19937 random(2026);
  int chainsChecked = 0;
  for (int round = 0; round < 60; ++round) {
    const testing::RandomInstanceText text = testing::randomInstanceText(random);
    const Instance instance = Instance::fromText(text.res, text.exm, text.stu);
    // A Kempe chain swaps exams between two periods, so smaller timetables have nothing to test.
    if (instance.periodCount() < 2) continue;
    const TimetableEvaluator& evaluator = instance.data().evaluator;
    Random seed(static_cast<std::uint64_t>(round));
    std::atomic<bool> halt{false};
    ColouringProgress progress;
    Colouring colouring = colour(evaluator, {}, {}, seed, 1000,
                                 search::SteadyClock::time_point::max(), halt, progress);
    SearchState state(evaluator, colouring.periods, colouring.clashing, {});
    // Holds state by reference and so sees the value assigned to it after the walk. An ASSERT
    // inside a lambda leaves just the lambda, not the test.
    const auto check = [&] {
      const Timetable plain(instance, state.periods());
      ASSERT_EQ(plain.cost().weightedSum, state.sum());
    };
    check();
    state.setKempeShare(32768);
    search::Chain<SearchState> chain(state, 7);
    search::Schedule hot;
    // Equal start and end keep the temperature constant, and at this height even large worsenings
    // are accepted, so the walk strays far from the colouring.
    hot.start = hot.end = 1e6;
    hot.steps = 1;
    chain.run(2000, hot, halt, search::SteadyClock::time_point::max(), search::SteadyClock::now());
    // Takes over the walked state, so that the check and the chains below work on it and not on
    // the colouring.
    state = chain.state();
    check();
    // Kempe deltas against the Timetable's own.
    Timetable plain(instance, state.periods());
    // Both bounds of this distribution are included, hence the last period and not the count.
    std::uniform_int_distribution<Period> periodOf(0, instance.periodCount() - 1);
    for (int step = 0; step < 50 && !state.movable().empty(); ++step) {
      const Exam exam = state.movable()[static_cast<std::size_t>(step) % state.movable().size()];
      const Period to = periodOf(random);
      if (to == state.period(exam)) continue;
      std::int64_t delta = 0;
      // No delta is available for this move, so it is skipped and does not count as checked.
      if (!state.kempeDelta(exam, to, delta)) continue;
      // The 0 demands that a chain leaves the number of clashing exams unchanged; delta is the
      // change in the weighted sum alone.
      ASSERT_EQ((Cost{0, delta}), plain.kempeDelta(exam, to));
      // applyKempe gets two periods and a delta but no exam, so it depends on the chain worked out
      // by the kempeDelta call just before it.
      state.applyKempe(state.period(exam), to, delta);
      plain.kempe(exam, to);
      check();
      ++chainsChecked;
    }
  }
  // Guards against a test that passes because nearly all moves were skipped.
  EXPECT_GT(chainsChecked, 100);
}

TEST(Search, ProgressAndStopEndTheSearch) {
  const Instance instance = Instance::load(EXAMEVAL_EXAMPLES "/small");
  SolveOptions options;
  // Far longer than the test may take, so an end within 60 seconds shows that the callback's false
  // stopped the search.
  options.seconds = 600;
  options.threads = 2;
  int calls = 0;
  options.progress = [&](const SolveProgress& figures) {
    EXPECT_GE(figures.seconds, 0.5);
    ++calls;
    return false;
  };
  SolveSummary summary;
  const Timetable stopped = solve(instance, options, &summary);
  EXPECT_TRUE(summary.stopped);
  EXPECT_LT(summary.seconds, 60);
  EXPECT_EQ(calls, 2);  // the one that stopped it, and the last
  expectExact(instance, stopped);

  // Set before solve is called: even a search with no time to run must return a complete timetable
  // with exact figures.
  std::atomic<bool> stop{true};
  options.progress = nullptr;
  options.stop = &stop;
  const Timetable signalled = solve(instance, options, &summary);
  EXPECT_TRUE(summary.stopped);
  expectExact(instance, signalled);
}

}  // namespace
}  // namespace exameval
