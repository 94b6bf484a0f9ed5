// Pinned exams in the first family's solver: they stay where pinned, from a
// start or from nothing, runs with pins repeat, pins that clash are named,
// and pins that cannot hold are refused.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "exameval/solve.hpp"

namespace exameval {
namespace {

// Runs the solver with pinned exams and checks the timetable, the summary and the exceptions that
// come back. The tests build their options on stepsOnly, which replaces the time limit with a step
// count so that a run does not depend on the machine's speed. PinnedSmall supplies the example
// instance, options with pins and the check that they held; the last two tests use a four-exam
// instance from text instead.
SolveOptions stepsOnly(std::int64_t steps, unsigned threads, std::uint64_t seed = 1) {
  SolveOptions options;
  options.seconds = 0;
  options.steps = steps;
  options.threads = threads;
  options.seed = seed;
  return options;
}

// The example's clash-free timetable as the start, every third exam pinned
// where it puts them, and exam 2 pinned at its period with none in the start.
struct PinnedSmall {
  // Must be declared before given: members are initialised in declaration order, and readSolution
  // takes the instance.
  Instance instance = Instance::load(EXAMEVAL_EXAMPLES "/small");
  std::vector<Period> given = readSolution(instance, EXAMEVAL_EXAMPLES "/small.sol");

  SolveOptions options(std::int64_t steps, unsigned threads, bool withStart) const {
    SolveOptions options = stepsOnly(steps, threads, 5);
    if (withStart) {
      options.start = given;
      options.start[2] = kUnplaced;
    }
    for (Exam exam = 1; exam <= instance.examCount(); exam += 3) {
      // A pin at kUnplaced means the period the start gives, so it is used only with a start. Exam
      // 1 names its period even then, which mixes both kinds of pin in one run. The loop takes
      // exams 1, 4, 7 and so on and skips exam 2, which would otherwise be pinned twice and
      // refused.
      options.fixed.push_back({exam, withStart && exam != 1 ? kUnplaced : given[exam]});
    }
    options.fixed.push_back({2, given[2]});
    return options;
  }
  void expectPinsKept(const SolveOptions& options, const Timetable& result) const {
    // Compared with given and not with the pin's own period, which is kUnplaced for exams pinned
    // where the start has them.
    for (const Pin& pin : options.fixed) {
      EXPECT_EQ(result.period(pin.exam), given[static_cast<std::size_t>(pin.exam)])
          << "exam " << pin.exam;
    }
  }
};

TEST(Pins, PinnedExamsStayFromAStartAndFromNothing) {
  const PinnedSmall small;
  // The pins come from this timetable, so its being clash-free is what makes zero clashes
  // reachable in the runs below.
  ASSERT_EQ(Timetable(small.instance, small.given).cost().clashingExams, 0);
  for (const bool withStart : {true, false}) {
    SCOPED_TRACE(withStart ? "from the start" : "from nothing");
    const SolveOptions options = small.options(200000, 2, withStart);
    SolveSummary summary;
    const Timetable result = solve(small.instance, options, &summary);
    small.expectPinsKept(options, result);
    EXPECT_EQ(result.cost().clashingExams, 0);
    EXPECT_TRUE(summary.brokenPins.empty());
    EXPECT_GT(summary.accepted, 0);
    EXPECT_LE(summary.accepted, summary.moves);
  }
}

TEST(Pins, RunsWithPinsRepeat) {
  const PinnedSmall small;
  for (const unsigned threads : {1u, 4u}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    const SolveOptions options = small.options(400000, threads, true);
    const Timetable first = solve(small.instance, options);
    const Timetable second = solve(small.instance, options);
    small.expectPinsKept(options, first);
    EXPECT_TRUE(std::equal(first.periods().begin(), first.periods().end(), second.periods().begin(),
                           second.periods().end()));
  }
}

// Exams 1 and 2 share a record and are pinned together: they clash, and
// nothing else does.
TEST(Pins, PinsThatClashAreNamed) {
  // The records link the exams in a path 1-2-3-4. With 1 and 2 both in period 1, exam 3 can take 0
  // or 2 and exam 4 any other period than exam 3, so exactly two exams have to clash.
  const Instance instance =
      Instance::fromText("3\n", "1 1\n2 1\n3 1\n4 1\n", "a 1\na 2\nb 2\nb 3\nc 3\nc 4\n");
  SolveOptions options = stepsOnly(20000, 2);
  options.fixed = {{2, 1}, {1, 1}};
  SolveSummary summary;
  const Timetable result = solve(instance, options, &summary);
  EXPECT_EQ(result.period(1), 1);
  EXPECT_EQ(result.period(2), 1);
  // Named in ascending order, although the pins list exam 2 first.
  EXPECT_EQ(summary.brokenPins, (std::vector<Exam>{1, 2}));
  EXPECT_EQ(summary.clashingExams, 2);
  EXPECT_EQ(result.cost().clashingExams, 2);
}

TEST(Pins, PinsThatCannotHoldAreRefused) {
  enum Refusal { kOutOfRange, kInvalid };
  struct Case {
    const char* name;
    std::vector<Pin> fixed;
    std::vector<Period> start;
    Refusal refusal;
  };
  // Exams 1 to 4 and periods 0 to 2 are valid here. A start is indexed by exam with entry 0
  // unused, so the last two put exam 3 at kUnplaced and at 7. A second pin is refused even when it
  // repeats the same period.
  const Case cases[] = {
      {"exam 0", {{0, 1}}, {}, kOutOfRange},
      {"exam past the last", {{5, 1}}, {}, kOutOfRange},
      {"period past the last", {{1, 3}}, {}, kOutOfRange},
      {"negative period", {{1, -2}}, {}, kOutOfRange},
      {"pinned twice", {{1, 0}, {2, 1}, {1, 0}}, {}, kInvalid},
      {"where no start is", {{1, kUnplaced}}, {}, kInvalid},
      {"where the start leaves it", {{3, kUnplaced}}, {kUnplaced, 0, 1, kUnplaced}, kInvalid},
      {"where the start puts it outside", {{3, kUnplaced}}, {kUnplaced, 0, 1, 7}, kInvalid},
  };
  const Instance instance =
      Instance::fromText("3\n", "1 1\n2 1\n3 1\n4 1\n", "a 1\na 2\nb 2\nb 3\nc 3\nc 4\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SolveOptions options = stepsOnly(1000, 1);
    options.fixed = c.fixed;
    options.start = c.start;
    if (c.refusal == kOutOfRange) {
      EXPECT_THROW(solve(instance, options), std::out_of_range);
    } else {
      EXPECT_THROW(solve(instance, options), std::invalid_argument);
    }
  }
}

}  // namespace
}  // namespace exameval
