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

TEST(ExactNumber, RoundsHalfUpAtAnySize) {
  const struct {
    std::uint64_t numerator, denominator;
    const char* printed;
  } ratios[] = {
      {96, 14, "6.857143"},
      {1, 2000000, "0.000001"},        // exactly half: up
      {1, 2000001, "0.000000"},        // just below half
      {1999999, 2000000, "1.000000"},  // the carry reaches the whole part
      {UINT64_MAX, 1, "18446744073709551615.000000"},
      {UINT64_MAX, UINT64_MAX - 1, "1.000000"},
      {UINT64_MAX - 1, UINT64_MAX, "1.000000"},
  };
  for (const auto& c : ratios) {
    EXPECT_EQ(formatRatio(c.numerator, c.denominator), c.printed)
        << c.numerator << " / " << c.denominator;
  }
  // A ratio without records does not exist.
  EXPECT_EQ(formatRatio(0, 0), std::nullopt);
  // Percentages: 5 / 32 is 15.625 %, which a double printed with %.2f gives as 15.62.
  EXPECT_EQ(formatPercent(5, 32), "15.63%");
  EXPECT_EQ(formatPercent(1, 32), "3.13%");
  EXPECT_EQ(formatPercent(UINT64_MAX, UINT64_MAX), "100.00%");
  EXPECT_EQ(formatPercent(1, 0), std::nullopt);
  // Beyond 128 bits: (2^64 - 1)^3, and a third of it.
  const Natural max(UINT64_MAX);
  EXPECT_EQ((max * max * max).toString(),
            "6277101735386680762814942322444851025767571854389858533375");
  EXPECT_EQ(formatQuotient(max * max * max, Natural(3), 1),
            "2092367245128893587604980774148283675255857284796619511125.0");
  EXPECT_EQ(formatQuotient(Natural(1), max * max, 2), "0.00");
  // Divisors of several words: bit by bit.
  const Natural::Division division = Natural::divide(max * max * max + Natural(7), max * max);
  EXPECT_EQ(division.quotient, max);
  EXPECT_EQ(division.remainder, Natural(7));
  EXPECT_EQ(max * max - max * max, Natural());
  EXPECT_LT(max * max, max * max + Natural(1));

  EXPECT_EQ(formatHalves(0), "0");
  EXPECT_EQ(formatHalves(5), "2.5");
  EXPECT_EQ(halvesValue(5), 2.5);
  EXPECT_THROW(addExact(UINT64_MAX, 1), std::overflow_error);
  EXPECT_THROW(multiplyExact(UINT64_MAX / 2, 3), std::overflow_error);
  EXPECT_EQ(multiplyExact(UINT64_MAX / 3, 3), UINT64_MAX);
}

TEST(ExactNumber, BestKnownDecimalsAndGaps) {
  // The gap of an exact penalty of 8 (48 / 3 / 2) to each best-known value.
  const Fraction eight = exactPenalty(0, 48, 3);
  const struct {
    const char* bestKnown;
    std::string gap;
  } gaps[] = {
      {"8", "0.00"},
      {"8.000", "0.00"},
      {"+0.8e1", "0.00"},
      {"80E-1", "0.00"},
      {"6.4", "25.00"},
      {"10.24", "-21.88"},                                // -21.875: away from zero
      {"8.00000001", "0.00"},                             // -0.000000125 % is no "-0.00"
      {"8.0004", "0.00"},                                 // -0.0049997... %
      {"7.9996", "0.01"},                                 // 0.0050002... %
      {"1e-300", "7" + std::string(300, '9') + "00.00"},  // 8e302 - 100, whole
      {"1e300", "-100.00"},
  };
  for (const auto& c : gaps) {
    const std::optional<Fraction> value = parsePositiveDecimal(c.bestKnown);
    ASSERT_TRUE(value) << c.bestKnown;
    EXPECT_EQ(formatGapPercent(eight, *value), c.gap) << c.bestKnown;
  }
  // 7.4 against 6.4 is exactly 15.625 % above: up.
  EXPECT_EQ(formatGapPercent(*parsePositiveDecimal("7.4"), *parsePositiveDecimal("6.4")), "15.63");
  for (const char* bad :
       {"", "0", "0.000", "-3", "1e", "1e+", ".", "e5", "1.2.3", "0x10", " 5", "5 ", "inf", "nan",
        "1e401", "1e-401", "1.00000000000000000000000000000000000000001"}) {
    EXPECT_EQ(parsePositiveDecimal(bad), std::nullopt) << bad;
  }
  // The bounds: 40 significant digits, exponents to 400 (trailing zeros are no digits).
  EXPECT_TRUE(parsePositiveDecimal("1234567890123456789012345678901234567890"));
  EXPECT_TRUE(parsePositiveDecimal("1e400"));
  EXPECT_TRUE(parsePositiveDecimal("1e-400"));
  EXPECT_TRUE(parsePositiveDecimal("5.000000000000000000000000000000000000000000000"));
  // Without records the penalty is 0: 100 % below any best-known value.
  EXPECT_EQ(formatGapPercent(exactPenalty(0, 0, 0), *parsePositiveDecimal("3")), "-100.00");
  // With clashes: (1 x 400000000 + 5 / 7) / 2 against 200000000.
  EXPECT_EQ(formatGapPercent(exactPenalty(1, 5, 7), *parsePositiveDecimal("200000000")), "0.00");
}

// Random instances with everything the rule has corners for: exams outside 1
// to examCount, exams listed twice in a record, split students, periods
// outside the timetable and unplaced exams.
// The instance's three files read, and its conflict graph built, as a report does.
TimetableEvaluator instanceWithGraph(const InputSource& source) {
  TimetableEvaluator evaluator;
  evaluator.readPeriodCount(source);
  evaluator.readExams(source);
  evaluator.readStudents(source);
  evaluator.buildConflictGraph();
  return evaluator;
}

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
    const InputSource source = testing::memorySource(instance);
    const TimetableEvaluator evaluator = instanceWithGraph(source);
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
    ASSERT_EQ(row.clashingExams, analysis.clashingExams);
    ASSERT_EQ(row.penaltySides, analysis.penaltySides);
    ASSERT_EQ(row.hardViolations(), analysis.hardViolations());
    // Exams outside 1 to examCount are never out of range, whatever their period.
    for (const ExamPlacement& p : analysis.outOfRange) {
      ASSERT_TRUE(p.exam >= 1 && p.exam <= evaluator.examCount()) << p.exam;
    }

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

// a < b for the exact costs a.first / a.second and b.first / b.second.
bool costsLess(const Fraction& a, const Fraction& b) {
  return a.numerator * b.denominator < b.numerator * a.denominator;
}

TEST(BatchRanking, AgreesWithAnExactRecomputationOnRandomBatches) {
  std::mt19937 random(11);
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  int ties = 0;
  for (int round = 0; round < 400; ++round) {
    const testing::Instance instance = randomInstance(random, true);
    const InputSource source = testing::memorySource(instance);
    const TimetableEvaluator evaluator = instanceWithGraph(source);
    const std::int32_t periodCount = evaluator.periodCount();
    const auto records = static_cast<std::uint64_t>(evaluator.studentCount());
    const BatchScorer scorer(evaluator);

    // Solutions, a few not scored; mirrored periods and repeats give exact ties
    // whose doubles may differ in the last bit.
    std::vector<BatchRow> rows;
    std::vector<std::int64_t> hard;
    std::vector<Fraction> soft;
    std::vector<Period> scratch;
    std::vector<Period> previous;
    const int count = 2 + pick(12);
    for (int i = 0; i < count; ++i) {
      std::vector<Period> periods(static_cast<std::size_t>(evaluator.examCount() + 2),
                                  kUnassignedPeriod);
      const int kind = pick(4);
      for (std::size_t e = 0; e < periods.size(); ++e) {
        if (kind == 0 && !previous.empty()) {
          periods[e] =
              previous[e] == kUnassignedPeriod ? previous[e] : periodCount - 1 - previous[e];
        } else if (pick(12) != 0) {
          periods[e] = pick(periodCount + 3) - 1 - (pick(6) == 0 ? 1 : 0);
        }
      }
      previous = periods;
      BatchRow row;
      row.file = std::to_string(i);
      if (pick(10) == 0) {
        row.status = 2;  // could not be scored
      } else {
        scorer.countFigures(periods, scratch, row);
        row.status = row.unplaced > 0 ? 3 : 0;
        if (row.unplaced == 0) row.penalty = penaltyFor(evaluator, periods);
      }
      rows.push_back(row);
      const SolutionAnalysis analysis = analyseSolution(evaluator, periods, 0);
      const RecordFigures figures = costRecords(evaluator, periods);
      hard.push_back(analysis.hardViolations());
      soft.push_back({Natural(figures.totalHalves), Natural(2 * records)});
      if (analysis.feasible()) {
        // For a timetable the soft cost is the penalty, exactly.
        const Fraction penalty =
            exactPenalty(analysis.clashingExams, analysis.penaltySides, records);
        ASSERT_FALSE(costsLess(penalty, soft.back()) || costsLess(soft.back(), penalty));
      }
    }

    const std::vector<std::size_t> order = rankRows(rows);
    const auto before = [&](std::size_t a, std::size_t b) {
      return hard[a] != hard[b] ? hard[a] < hard[b] : costsLess(soft[a], soft[b]);
    };
    std::vector<std::size_t> expected;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (!rows[i].scored()) {
        ASSERT_EQ(rows[i].rank, 0U);
        continue;
      }
      std::size_t rank = 1;
      for (std::size_t j = 0; j < rows.size(); ++j) {
        if (rows[j].scored() && before(j, i)) ++rank;
        if (j < i && rows[j].scored() && !before(j, i) && !before(i, j)) ++ties;
      }
      ASSERT_EQ(rows[i].rank, rank) << "row " << i;
      expected.push_back(i);
    }
    std::stable_sort(expected.begin(), expected.end(),
                     [&](std::size_t a, std::size_t b) { return rows[a].rank < rows[b].rank; });
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (!rows[i].scored()) expected.push_back(i);
    }
    ASSERT_EQ(order, expected);
  }
  EXPECT_GT(ties, 100);  // the batches hold ties to share ranks
}

}  // namespace
}  // namespace exameval::report
