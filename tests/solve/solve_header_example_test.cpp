// The worked example at the top of exameval/solve.hpp, as written there.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "exameval/solve.hpp"
#include "support/test_support.h"

namespace exameval {
namespace {

TEST(SolveHeaderExample, RunsAsWritten) {
  const testing::TempDir dir;
  const std::filesystem::path folder = dir.path();
  std::ostringstream out;
  std::ostream& cout = out;
  {
    const exameval::Instance instance = exameval::Instance::load(EXAMEVAL_EXAMPLES "/small");
    exameval::SolveOptions options;
    options.seconds = 10;  // or options.steps = 2000000 for a repeatable run
    options.steps = 200000;
    options.seed = 7;
    exameval::SolveSummary summary;
    exameval::Timetable best = exameval::solve(instance, options, &summary);
    cout << best.penaltyText() << '\n';  // the digits exameval prints for it
    best.write((folder / "small.sol").string());
    EXPECT_EQ(summary.clashingExams, 0);
    const Instance again = Instance::load(EXAMEVAL_EXAMPLES "/small");
    EXPECT_EQ(
        Timetable(again, readSolution(again, (folder / "small.sol").string())).penaltyText() + "\n",
        out.str());
  }
}

}  // namespace
}  // namespace exameval
