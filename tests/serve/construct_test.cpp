// What the library gained for the application: the solvers' first timetable
// without a search, solutions read from memory, and the best timetable in the
// progress calls.
#include <gtest/gtest.h>

#include "exameval/itc.hpp"
#include "exameval/solve.hpp"
#include "itc_command/itc_fixture.h"
#include "serve_fixture.h"

namespace exameval::testing {
namespace {

// Paths without an extension: Instance::load takes the base as it stands, and the tests add ".sol"
// themselves where they need the solution file.
const std::string kT1 = std::string(EXAMEVAL_EXAMPLES) + "/t1";
const std::string kSmall = std::string(EXAMEVAL_EXAMPLES) + "/small";

// Construction must place the exams without any search, and the seed alone must settle the result,
// so each later call below repeats seed 5 and is compared with the first.
TEST(Construct, PlacesEveryExamAndRepeatsForASeed) {
  for (const std::string& base : {kT1, kSmall}) {
    const Instance instance = Instance::load(base);
    const Timetable built = construct(instance, 5);
    EXPECT_EQ(built.unplacedCount(), 0) << base;
    for (Exam e = 1; e <= instance.examCount(); ++e) {
      EXPECT_GE(built.period(e), 0);
      EXPECT_LT(built.period(e), instance.periodCount());
    }
    EXPECT_EQ(construct(instance, 5).periods().size(), built.periods().size());
    EXPECT_TRUE(std::ranges::equal(construct(instance, 5).periods(), built.periods())) << base;
  }
  const itc::Instance instance = itc::Instance::fromText(kItcInstance);
  const itc::Timetable built = itc::construct(instance, 5);
  for (const itc::Placement& at : built.placements()) EXPECT_TRUE(at.placed());
  // A distance of 0 means no hard constraint is broken, so the first timetable must already be
  // feasible and not merely complete.
  EXPECT_EQ(built.cost().distance(), 0);
  EXPECT_TRUE(std::ranges::equal(itc::construct(instance, 5).placements(), built.placements()));
}

TEST(ParseSolution, ReadsAsTheFileReaderAndNamesTheText) {
  const Instance instance = Instance::load(kT1);
  EXPECT_EQ(parseSolution(instance, fileText(kT1 + ".sol")), readSolution(instance, kT1 + ".sol"));
  try {
    parseSolution(instance, "1 0\n2 x\n", "mine.sol");
    FAIL() << "a malformed pair was read";
  } catch (const InputError& error) {
    EXPECT_EQ(std::string(error.what()).rfind("mine.sol:2: expected", 0), 0U) << error.what();
  }
  // An unplaced exam ends as exameval ends, status 3.
  try {
    parseSolution(instance, "1 0\n", "short.sol");
    FAIL() << "an unplaced exam was accepted";
  } catch (const InputError& error) {
    EXPECT_EQ(error.status(), 3);
  }
}

TEST(ProgressTimetable, IsTheBestThatTheCallReports) {
  const Instance instance = Instance::load(kSmall);
  SolveOptions options;
  options.seconds = 0;
  options.steps = 400000;
  options.threads = 1;
  options.progressSeconds = 0.02;
  options.progressTimetable = true;
  int checked = 0;
  options.progress = [&](const SolveProgress& p) {
    if (!p.searching) return true;
    // Rebuilding a timetable from the reported periods computes its cost afresh; a snapshot taken
    // at another moment than p.best would show up as a difference.
    const Timetable best(instance, p.bestPeriods);
    EXPECT_EQ(best.cost(), p.best);
    ++checked;
    return true;
  };
  solve(instance, options);
  // The comparisons sit inside the callback, so without this count the test would pass even if no
  // searching call ever came.
  EXPECT_GT(checked, 0);

  const itc::Instance exams = itc::Instance::fromText(kItcInstance);
  itc::SolveOptions itcOptions;
  itcOptions.seconds = 0.3;
  itcOptions.threads = 1;
  itcOptions.progressSeconds = 0.02;
  itcOptions.progressTimetable = true;
  // Both callbacks count in the same variable, so it starts again at 0; otherwise the first
  // solver's calls would satisfy the last check.
  checked = 0;
  itcOptions.progress = [&](const itc::SolveProgress& p) {
    if (!p.searching) return true;
    EXPECT_EQ(itc::Timetable(exams, p.bestPlacements).cost(), p.best);
    ++checked;
    return true;
  };
  itc::solve(exams, itcOptions);
  EXPECT_GT(checked, 0);
}

}  // namespace
}  // namespace exameval::testing
