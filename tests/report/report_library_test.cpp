// The report's own arithmetic and its agreement with the evaluator: exact
// decimals, the branch-free weight rule, and the three passes (graph, records,
// batch) that must give the same sums on any instance.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "evaluator/penalty.h"
#include "evaluator/timetable_evaluator.h"
#include "explain/batch.h"
#include "explain/exact_number.h"
#include "explain/pair_rule.h"
#include "explain/record_costs.h"
#include "explain/solution_analysis.h"
#include "support/test_support.h"

namespace exameval::report {
namespace {

TEST(ExactNumber, RoundsRatiosHalfUpAtTheSixthDecimal) {
  const struct {
    std::uint64_t numerator, denominator;
    const char* printed;
  } cases[] = {
      {0, 0, "0.000000"},
      {96, 14, "6.857143"},
      {1, 2000000, "0.000001"},        // exactly half: up
      {1, 2000001, "0.000000"},        // just below half
      {1999999, 2000000, "1.000000"},  // the carry reaches the whole part
      {UINT64_MAX, 1, "18446744073709551615.000000"},
      {UINT64_MAX, UINT64_MAX - 1, "1.000000"},
      {UINT64_MAX - 1, UINT64_MAX, "1.000000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatRatio(c.numerator, c.denominator), c.printed)
        << c.numerator << " / " << c.denominator;
  }
  EXPECT_EQ(formatHalves(0), "0");
  EXPECT_EQ(formatHalves(5), "2.5");
  EXPECT_EQ(halvesValue(5), 2.5);
  EXPECT_THROW(addExact(UINT64_MAX, 1), std::overflow_error);
  EXPECT_THROW(multiplyExact(UINT64_MAX / 2, 3), std::overflow_error);
  EXPECT_EQ(multiplyExact(UINT64_MAX / 3, 3), UINT64_MAX);
}

// Random instances with everything the rule has corners for: exams outside 1
// to examCount, exams listed twice in a record, split students, periods
// outside the timetable and unplaced exams.
testing::Instance randomInstance(std::mt19937& random, bool complete) {
  const int examCount = 2 + static_cast<int>(random() % 6);
  const int periods = 1 + static_cast<int>(random() % 8);
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  testing::Instance instance;
  instance.res = std::to_string(periods) + "\n";
  instance.exm = "";
  for (int e = 1; e <= examCount; ++e) *instance.exm += std::to_string(e) + " 1\n";
  instance.stu = "";
  const int enrolments = 1 + pick(30);
  for (int i = 0; i < enrolments; ++i) {
    // Exams 0 to examCount + 1; identifiers few, so that students split.
    *instance.stu +=
        "s" + std::to_string(pick(4)) + " " + std::to_string(pick(examCount + 2)) + "\n";
  }
  instance.sol = "";
  for (int e = 0; e <= examCount + 1; ++e) {
    if (!complete && pick(5) == 0) continue;
    if (complete && (e == 0 || e > examCount) && pick(2) == 0) continue;
    *instance.sol += std::to_string(e) + " " + std::to_string(pick(periods + 4) - 2) + "\n";
  }
  return instance;
}

TEST(ReportPasses, AgreeWithEachOtherAndWithThePenalty) {
  std::mt19937 random(7);
  for (int round = 0; round < 3000; ++round) {
    const testing::Instance instance = randomInstance(random, round % 3 != 0);
    SCOPED_TRACE(*instance.res + "--\n" + *instance.stu + "--\n" + *instance.sol);
    TimetableEvaluator evaluator;
    const InputSource source = testing::memorySource(instance);
    evaluator.readPeriodCount(source);
    evaluator.readExams(source);
    evaluator.readStudents(source);
    evaluator.buildConflictGraph();
    // The solution has more pairs than exams: read them all, as a report would
    // see a table covering the exams 0 and examCount + 1 too.
    const std::vector<Period> periods =
        readPeriods(source.load(InputFile::solution), evaluator.examCount() + 2);

    const SolutionAnalysis analysis = analyseSolution(evaluator, periods, 3);
    const RecordFigures records = costRecords(evaluator, periods);
    ASSERT_EQ(records.totalHalves, analysis.softSides);
    std::uint64_t byDistance = 0;
    for (const DistanceRow& row : analysis.byDistance) byDistance += row.sides;
    ASSERT_EQ(byDistance, analysis.softSides);

    const BatchScorer scorer(evaluator);
    std::vector<Period> table;
    BatchRow row;
    scorer.countFigures(periods, table, row);
    ASSERT_EQ(row.softSides, analysis.softSides);
    ASSERT_EQ(row.clashes, static_cast<std::int64_t>(analysis.clashes.size()));
    ASSERT_EQ(row.unplaced, static_cast<std::int64_t>(analysis.unplaced.size()));
    ASSERT_EQ(row.outOfRange, static_cast<std::int64_t>(analysis.outOfRange.size()));

    if (analysis.unplaced.empty()) {
      const double students = static_cast<double>(evaluator.studentCount());
      const double exact = (static_cast<double>(analysis.clashingExams) * kClashPenalty +
                            static_cast<double>(analysis.penaltySides) / students) /
                           2.0;
      const double penalty = penaltyFor(evaluator, periods);
      ASSERT_NEAR(penalty, exact, 1e-9 * std::max(1.0, exact));
    }
  }
}

}  // namespace
}  // namespace exameval::report
