// itc::solve on hand-made instances: tight ones built feasible (by the
// building alone, then kept so by the search), pins kept or refused,
// repeatable runs, what the summary and the progress reports say, and an
// instance that no timetable makes feasible.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <random>
#include <stdexcept>
#include <thread>

#include "exameval/itc.hpp"
#include "itc/construction.h"
#include "itc/cost_print.h"
#include "itc/itc_text.h"

namespace exameval::itc {
namespace {

SolveOptions stepsOnly(std::int64_t steps, unsigned threads = 1, std::uint64_t seed = 1) {
  SolveOptions options;
  options.seconds = 0;
  options.steps = steps;
  options.threads = threads;
  options.seed = seed;
  return options;
}

void expectAllPlaced(const Timetable& timetable) {
  for (Exam e = 0; e < timetable.instance().examCount(); ++e)
    EXPECT_TRUE(timetable.placement(e).placed()) << "exam " << e;
}

std::string students(int first, int count) {
  std::string out;
  for (int s = first; s < first + count; ++s) out += ", " + std::to_string(s);
  return out;
}

struct Tight {
  const char* name;
  testing::Sections sections;
};

Tight oneRoom() {
  // One room of 10 seats and two periods: exams of 6, 6, 4 and 4 students fit
  // only as 6 + 4 in each period, and exams 0 and 2 share student 1, so 0 sits
  // with 3 and 1 with 2.
  testing::Sections s;
  s.exams = "60" + students(1, 6) + "\n60" + students(7, 6) + "\n60, 1" + students(13, 3) + "\n60" +
            students(16, 4) + "\n";
  s.periods = "01:01:2020, 09:00:00, 120, 0\n02:01:2020, 09:00:00, 120, 0\n";
  s.rooms = "10, 0\n";
  return {"one room", s};
}

Tight roomExclusive() {
  // Two periods of two rooms: exams 0, 1 and 2 want a slot each to
  // themselves, which leaves one slot for exams 3 and 4 together; 0 and 1
  // share a student, so they sit in different periods.
  testing::Sections s;
  s.exams = "60, 1\n60, 1\n60, 2\n60, 3\n60, 4\n";
  s.periods = "01:01:2020, 09:00:00, 120, 0\n02:01:2020, 09:00:00, 120, 0\n";
  s.rooms = "10, 0\n10, 0\n";
  s.room = "0, ROOM_EXCLUSIVE\n1, ROOM_EXCLUSIVE\n2, ROOM_EXCLUSIVE\n";
  return {"ROOM_EXCLUSIVE", s};
}

Tight afterChain() {
  // Five periods and exam k + 1 after exam k: exam k can only be in period k,
  // though the periods' penalties fall towards the end and FRONTLOAD weighs
  // on the last one.
  testing::Sections s;
  s.exams = "60, 1\n60, 2\n60, 3\n60, 4\n60, 5\n";
  s.periods.clear();
  for (int p = 0; p < 5; ++p)
    s.periods += "0" + std::to_string(p + 1) + ":01:2020, 09:00:00, 120, " +
                 std::to_string(9 - 2 * p) + "\n";
  s.hard = "1, AFTER, 0\n2, AFTER, 1\n3, AFTER, 2\n4, AFTER, 3\n";
  s.weights = testing::Sections::weightLines(2, "5, 1, 20");
  return {"AFTER chain", s};
}

Tight coincidenceGroups() {
  // Two periods of three rooms of 10 seats and six exams of 8 students: 0, 1
  // and 2 coincide (two lines joined into one group), and so do 3, 4 and 5.
  // A group fills a period only one exam a room, and exams 0 and 3 share
  // student 1, so the groups take the two periods apart.
  testing::Sections s;
  for (int e = 0; e < 6; ++e)
    s.exams += "60" + (e == 3 ? ", 1" + students(31, 7) : students(10 * e + 1, 8)) + "\n";
  s.periods = "01:01:2020, 09:00:00, 120, 0\n02:01:2020, 09:00:00, 120, 0\n";
  s.rooms = "10, 0\n10, 0\n10, 0\n";
  s.hard =
      "0, EXAM_COINCIDENCE, 1\n2, EXAM_COINCIDENCE, 1\n3, EXAM_COINCIDENCE, 4\n"
      "5, EXAM_COINCIDENCE, 4\n";
  return {"coincidence groups", s};
}

Tight exclusions() {
  // Four periods and exams 0 to 3 excluding each other pairwise: one a period.
  // Exam 4 excludes 0, 1 and 2, so it must share exam 3's period, in the one
  // room, which seats both.
  testing::Sections s;
  s.exams = "60, 1, 2\n60, 3, 4\n60, 5, 6\n60, 7, 8\n60, 9\n";
  s.periods.clear();
  for (int p = 0; p < 4; ++p)
    s.periods += "0" + std::to_string(p + 1) + ":01:2020, 09:00:00, 120, 0\n";
  s.rooms = "3, 0\n";
  s.hard =
      "0, EXCLUSION, 1\n0, EXCLUSION, 2\n0, EXCLUSION, 3\n1, EXCLUSION, 2\n"
      "1, EXCLUSION, 3\n2, EXCLUSION, 3\n4, EXCLUSION, 0\n1, EXCLUSION, 4\n4, EXCLUSION, 2\n";
  return {"EXCLUSION lines", s};
}

// Each built feasible by itself, and kept feasible by the search.
TEST(Solve, BuildsTightInstancesFeasibleAndTheSearchKeepsThem) {
  for (const Tight& tight :
       {oneRoom(), roomExclusive(), afterChain(), coincidenceGroups(), exclusions()}) {
    const Instance instance = Instance::fromText(testing::text(tight.sections));
    const SearchData data(instance, {});
    for (const std::uint64_t seed : {1, 2, 3}) {
      SCOPED_TRACE(std::string(tight.name) + ", seed " + std::to_string(seed));
      search::Random random(seed);
      BuildLimits limits;
      limits.iterations = 2000;
      BuildProgress progress;
      const Timetable built(instance, build(data, {}, {}, random, limits, progress));
      EXPECT_EQ(built.cost().distance(), 0) << ::testing::PrintToString(built.cost());
      SolveSummary summary;
      const Timetable result = solve(instance, stepsOnly(2000, 1, seed), &summary);
      expectAllPlaced(result);
      EXPECT_EQ(result.cost().distance(), 0) << ::testing::PrintToString(result.cost());
      EXPECT_GE(summary.feasibleSeconds, 0);
    }
  }
}

// Six exams, four periods of two rooms; period 3 and room 1 are dear, and
// exams 2 and 3 coincide.
//   exam 0 {1, 2}, exam 1 {2, 3}, exam 2 {4}, exam 3 {5}, exam 4 {1}, exam 5 {3}
const testing::Sections kPinned = [] {
  testing::Sections s;
  s.exams = "60, 1, 2\n60, 2, 3\n60, 4\n60, 5\n60, 1\n60, 3\n";
  s.periods =
      "01:01:2020, 09:00:00, 120, 0\n01:01:2020, 13:00:00, 120, 0\n"
      "02:01:2020, 09:00:00, 120, 0\n02:01:2020, 13:00:00, 120, 50\n";
  s.rooms = "10, 0\n10, 40\n";
  s.hard = "2, EXAM_COINCIDENCE, 3\n";
  s.weights = testing::Sections::weightLines(3);
  return s;
}();

TEST(Solve, PinnedExamsStayWhereTheyArePinned) {
  const Instance instance = Instance::fromText(testing::text(kPinned));
  SolveOptions options = stepsOnly(5000);
  // Exam 5 at a placement the pin takes from the start; exams the start
  // leaves out are placed by the solver.
  options.start = {{}, {}, {}, {}, {}, {2, 1}};
  options.fixed = {{0, {3, 1}}, {5, {}}, {2, {1, 1}}};
  SolveSummary summary;
  const Timetable result = solve(instance, options, &summary);
  expectAllPlaced(result);
  EXPECT_EQ(result.placement(0), (Placement{3, 1}));
  EXPECT_EQ(result.placement(5), (Placement{2, 1}));
  EXPECT_EQ(result.placement(2), (Placement{1, 1}));
  // Exam 3 follows its group's pin.
  EXPECT_EQ(result.placement(3).period, 1);
  EXPECT_EQ(result.cost().distance(), 0) << ::testing::PrintToString(result.cost());
  EXPECT_TRUE(summary.brokenPins.empty());
}

TEST(Solve, RefusesPinsAndStartsOutsideTheInstanceOrAmbiguous) {
  // Six exams, four periods, two rooms.
  const Instance instance = Instance::fromText(testing::text(kPinned));
  struct Case {
    const char* what;
    std::vector<Pin> fixed;
    std::vector<Placement> start;
    bool outOfRange;  // else invalid_argument
  };
  const std::vector<Case> cases = {
      {"a pin of exam -1", {{-1, {0, 0}}}, {}, true},
      {"a pin of exam 6", {{6, {0, 0}}}, {}, true},
      {"a pin at period 4", {{0, {4, 0}}}, {}, true},
      {"a pin at room 2", {{0, {0, 2}}}, {}, true},
      {"a pin at period -2", {{0, {-2, 0}}}, {}, true},
      {"a pin with a period and no room", {{0, {0, kUnplaced}}}, {}, true},
      {"a start at room 2", {}, {{0, 2}}, true},
      {"a start of 7 exams", {}, std::vector<Placement>(7, Placement{0, 0}), true},
      {"exam 1 pinned twice", {{1, {0, 0}}, {2, {1, 0}}, {1, {0, 0}}}, {}, false},
      {"a pin at unplaced without a start", {{1, {}}}, {}, false},
      {"a pin at unplaced past the start", {{1, {}}}, {{0, 0}}, false},
      {"a pin at unplaced, unplaced in the start", {{1, {}}}, {{0, 0}, {}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SolveOptions options = stepsOnly(100);
    options.fixed = c.fixed;
    options.start = c.start;
    if (c.outOfRange) {
      EXPECT_THROW(solve(instance, options), std::out_of_range);
    } else {
      EXPECT_THROW(solve(instance, options), std::invalid_argument);
    }
  }
}

TEST(Solve, ConflictingPinsAreReportedAndTheRestStaysFeasible) {
  const Instance instance = Instance::fromText(testing::text(kPinned));
  struct Case {
    const char* what;
    std::vector<Pin> fixed;
    std::vector<Exam> broken;
    std::int64_t Cost::*term;  // the one hard count of the result
  };
  // Exam 4, pinned too, breaks nothing in either.
  const std::vector<Case> cases = {
      {"exams 0 and 1 share student 2 in period 0",
       {{1, {0, 1}}, {4, {2, 0}}, {0, {0, 0}}},
       {0, 1},
       &Cost::conflicts},
      {"coinciding exams 2 and 3 in periods 0 and 1",
       {{2, {0, 0}}, {4, {2, 0}}, {3, {1, 0}}},
       {2, 3},
       &Cost::periodRelated},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SolveOptions options = stepsOnly(5000);
    options.fixed = c.fixed;
    SolveSummary summary;
    const Timetable result = solve(instance, options, &summary);
    expectAllPlaced(result);
    for (const Pin& pin : c.fixed) EXPECT_EQ(result.placement(pin.exam), pin.at);
    // The pins' violation and nothing else.
    EXPECT_EQ(result.cost().distance(), 1) << ::testing::PrintToString(result.cost());
    EXPECT_EQ(result.cost().*c.term, 1);
    EXPECT_EQ(summary.brokenPins, c.broken);
  }
}

// Thirty exams of a few students each from a pool of forty, ten periods over
// four days, three rooms, and lines of each kind: enough for the moves to
// matter.
std::string generated() {
  std::mt19937 draw(31);
  const auto uniform = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(draw);
  };
  testing::Sections s;
  for (int e = 0; e < 30; ++e) {
    s.exams += std::to_string(30 * uniform(1, 3));
    for (int k = uniform(1, 5); k > 0; --k) s.exams += ", " + std::to_string(uniform(0, 39));
    s.exams += "\n";
  }
  s.periods.clear();
  for (int p = 0; p < 10; ++p) {
    s.periods += "0" + std::to_string(p / 3 + 1) + ":01:2020, " + std::to_string(10 + p % 3) +
                 ":00:00, 90, " + std::to_string(uniform(0, 5)) + "\n";
  }
  s.rooms = "8, 0\n6, 2\n12, 5\n";
  s.hard = "0, EXAM_COINCIDENCE, 1\n2, EXCLUSION, 3\n4, AFTER, 5\n";
  s.room = "6, ROOM_EXCLUSIVE\n";
  s.weights = testing::Sections::weightLines(3, "5, 2, 10");
  return testing::text(s);
}

TEST(Solve, TheSameSeedAndStepsGiveTheSameTimetable) {
  const Instance instance = Instance::fromText(generated());
  // Past the chains' first meeting, where threads share their timetables.
  constexpr std::int64_t kSteps = (std::int64_t{1} << 18) + 5000;
  for (const unsigned threads : {1U, 4U}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    const SolveOptions options = stepsOnly(kSteps, threads, 17);
    const Timetable first = solve(instance, options);
    const Timetable second = solve(instance, options);
    EXPECT_EQ(first.cost().distance(), 0) << ::testing::PrintToString(first.cost());
    EXPECT_TRUE(std::equal(first.placements().begin(), first.placements().end(),
                           second.placements().begin(), second.placements().end()));
  }
}

TEST(Solve, TheSummaryAddsUp) {
  const Instance instance = Instance::fromText(generated());
  constexpr std::int64_t kSteps = 20000;
  SolveSummary summary;
  const Timetable result = solve(instance, stepsOnly(kSteps, 3), &summary);
  ASSERT_EQ(result.cost().distance(), 0) << ::testing::PrintToString(result.cost());
  EXPECT_EQ(summary.threads, 3U);
  EXPECT_FALSE(summary.stopped);
  // Each chain evaluates its steps; the building's placements count too.
  EXPECT_GE(summary.moves, 3 * kSteps);
  EXPECT_LE(summary.accepted, summary.moves);
  EXPECT_GE(summary.bestSeconds, 0);
  EXPECT_LE(summary.bestSeconds, summary.seconds);
  EXPECT_GE(summary.feasibleSeconds, 0);
  EXPECT_LE(summary.feasibleSeconds, summary.seconds);
  EXPECT_TRUE(summary.brokenPins.empty());
}

TEST(Solve, TheStopFlagEndsTheSearch) {
  const Instance instance = Instance::fromText(generated());
  // Steps that would take hours: only the flag ends these.
  SolveOptions options = stepsOnly(std::int64_t{1} << 40, 2);
  std::atomic<bool> stop{true};
  options.stop = &stop;
  SolveSummary summary;
  const Timetable before = solve(instance, options, &summary);
  EXPECT_TRUE(summary.stopped);
  expectAllPlaced(before);

  stop = false;
  const std::jthread setter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    stop = true;
  });
  const Timetable during = solve(instance, options, &summary);
  EXPECT_TRUE(summary.stopped);
  expectAllPlaced(during);
  // The best found so far: the building's, at least.
  EXPECT_EQ(during.cost().distance(), 0) << ::testing::PrintToString(during.cost());
}

// Three exams sharing a student and two periods: the building ejects one
// exam after another and never finishes, so with a limit of 2.6 seconds it
// builds until 1.3 and searches after. The report at one second sees the
// building, the one at two the search, and returning false ends it there.
TEST(Solve, ProgressReportsTheBuildingThenTheSearchAndCanStopIt) {
  testing::Sections s;
  s.exams = "60, 1\n60, 1\n60, 1\n";
  s.periods = "01:01:2020, 09:00:00, 120, 0\n02:01:2020, 09:00:00, 120, 0\n";
  const Instance instance = Instance::fromText(testing::text(s));
  SolveOptions options;
  options.seconds = 2.6;
  options.threads = 1;
  std::vector<SolveProgress> calls;
  options.progress = [&](const SolveProgress& figures) {
    calls.push_back(figures);
    return !figures.searching;
  };
  SolveSummary summary;
  const Timetable result = solve(instance, options, &summary);
  ASSERT_EQ(calls.size(), 3U);
  EXPECT_FALSE(calls[0].searching);
  EXPECT_FALSE(calls[0].last);
  EXPECT_TRUE(calls[1].searching);
  EXPECT_FALSE(calls[1].last);
  EXPECT_TRUE(calls[2].searching);
  EXPECT_TRUE(calls[2].last);
  EXPECT_LE(calls[0].moves, calls[1].moves);
  EXPECT_LE(calls[1].moves, calls[2].moves);
  EXPECT_TRUE(summary.stopped);
  expectAllPlaced(result);
  EXPECT_GT(result.cost().distance(), 0);
}

TEST(Solve, AnInstanceWithoutAFeasibleTimetableGetsEveryExamPlaced) {
  // Two exams of one student and one period: they always meet.
  testing::Sections s;
  s.exams = "60, 1\n60, 1\n";
  const Instance instance = Instance::fromText(testing::text(s));
  for (const unsigned threads : {1U, 2U}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    SolveSummary summary;
    std::optional<Timetable> result;
    EXPECT_NO_THROW(result.emplace(solve(instance, stepsOnly(2000, threads), &summary)));
    ASSERT_TRUE(result);
    expectAllPlaced(*result);
    EXPECT_GT(result->cost().distance(), 0);
    EXPECT_EQ(summary.feasibleSeconds, -1);
    EXPECT_TRUE(summary.brokenPins.empty());
  }
}

}  // namespace
}  // namespace exameval::itc
