/*
 * Checks the penalty arithmetic against plain reference walks and against totals worked out by
 * hand. The gap rule comes first: a literal walk confirms gapBetween, which in turn confirms the
 * integer form gapWeight. Random instances then compare each exam's share, the total, the threaded
 * and streamed totals and the totals after moving one exam, with exact equality on doubles, so the
 * order of additions is part of what is tested. The remaining tests run complete in-memory
 * instances and look at the printed result, the error text, or the exact double.
 */
#include "evaluator/penalty.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "evaluator/constants.h"
#include "evaluator/errors.h"
#include "evaluator/fixed_format.h"
#include "evaluator/timetable_evaluator.h"
#include "support/test_support.h"

namespace exameval {
namespace {

// The gap rule as a literal walk over the five gap indices, on 64-bit values.
double referenceGap(std::int64_t p, std::int64_t q, std::int64_t periodCount) {
  if (q == p) return kClashPenalty;
  // Gap i means a distance of i + 1 periods. The guards test p's side only: a lower neighbour must
  // be at least 0, a higher one below periodCount. With 3 periods, p 4 sees q 3 at gap 0, but p 3
  // does not see q 4, so the rule is not symmetric outside the timetable.
  for (std::int64_t i = 0; i < kProximityWindow; ++i) {
    if (p > i && q == p - 1 - i) return static_cast<double>(i);
    if (p < periodCount - 1 - i && q == p + 1 + i) return static_cast<double>(i);
  }
  return kOutsideWindow;
}

TEST(GapRule, AgreesWithTheIndexWalkIncludingThe32BitLimits) {
  constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
  std::vector<std::int64_t> values;
  for (std::int64_t v = -9; v <= 12; ++v) values.push_back(v);
  // Seven values at each end of the 32-bit range, more than the window is wide, so that neighbours
  // of the limits are tried as p, q and periodCount.
  for (std::int64_t d = 0; d <= 6; ++d) {
    values.push_back(kMin + d);
    values.push_back(kMax - d);
  }
  for (const std::int64_t periodCount : values) {
    for (const std::int64_t p : values) {
      for (const std::int64_t q : values) {
        ASSERT_EQ(gapBetween(p, q, periodCount), referenceGap(p, q, periodCount))
            << "p " << p << " q " << q << " periodCount " << periodCount;
      }
    }
  }
  EXPECT_EQ(proximityWeight(0.0), 16.0);
  EXPECT_EQ(proximityWeight(4.0), 1.0);
}

TEST(GapRule, AsOneWeightIsTheGapRuleIncludingThe32BitLimits) {
  constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
  // Small values and the edges of the 32-bit range, where differences overflow.
  std::vector<std::int64_t> values;
  // The outer centres lie 6 inside the limits, so the values reach kMin and kMax exactly without
  // leaving 32 bits.
  for (const std::int64_t centre : {std::int64_t{0}, kMin + 6, kMax - 6}) {
    for (std::int64_t d = -6; d <= 6; ++d) values.push_back(centre + d);
  }
  for (const std::int64_t periodCount : values) {
    for (const std::int64_t p : values) {
      for (const std::int64_t q : values) {
        const double gap = gapBetween(p, q, periodCount);
        // gapWeight gives 0 both for a clash and for a gap outside the window, so a caller has to
        // detect clashes separately.
        const int expected = gap == kClashPenalty || gap == kOutsideWindow
                                 ? 0
                                 : static_cast<int>(proximityWeight(gap));
        ASSERT_EQ(gapWeight(p, q, periodCount), expected)
            << "p " << p << " q " << q << " periodCount " << periodCount;
      }
    }
  }
}

// An exam's share as a walk over its list with the gap rule, stopping at a clash.
double referenceShare(const TimetableEvaluator& evaluator, Period period, ExamNumber exam) {
  const ExamCountList& list = evaluator.conflictList(exam);
  double sum = 0.0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const double gap = evaluator.periodGap(period, list.examAt(i));
    if (gap == kOutsideWindow) continue;
    // A clash replaces the share: terms already summed are dropped and later entries are not read.
    if (gap == kClashPenalty) return kClashPenalty;
    // Multiply first, then divide each term. Another grouping can round differently, and the
    // callers compare bits.
    const double term = static_cast<double>(list.countAt(i)) * proximityWeight(gap) /
                        static_cast<double>(evaluator.studentCount());
    sum = term + sum;
  }
  return sum;
}

TEST(Penalty, ExamSharesMatchTheGapRuleWalkBitForBitAtAnyThreadCount) {
  std::mt19937 random(7);
  for (int round = 0; round < 100; ++round) {
    const int exams = 2 + static_cast<int>(random() % 40);
    // From -2 to 9, so timetables with no periods or a negative count occur too.
    const int periods = static_cast<int>(random() % 12) - 2;
    std::string exm, stu, sol;
    for (int e = 1; e <= exams; ++e) {
      exm += std::to_string(e) + " 0\n";
      // Periods stray outside the timetable and below -1 now and then.
      sol += std::to_string(e) + " " + std::to_string(static_cast<int>(random() % 16) - 3) + "\n";
    }
    const int records = 1 + static_cast<int>(random() % 300);
    for (int r = 0; r < records; ++r) {
      // A record gets 0 to 5 exams, possibly exam 0 or the same exam twice; a repeated exam
      // clashes with itself.
      for (int k = static_cast<int>(random() % 6); k > 0; --k) {
        stu += "s" + std::to_string(r) + " " + std::to_string(random() % (exams + 1)) + "\n";
      }
    }
    TimetableEvaluator evaluator;
    // Reads step by step instead of calling run(), which reports an unplaced exam as an
    // InputError; here such rounds must reach computePenalty.
    evaluator.readPeriodCount(FileContent{"t.RES", std::to_string(periods)});
    evaluator.readExams(FileContent{"t.exm", exm});
    evaluator.readStudents(FileContent{"t.stu", stu});
    evaluator.buildConflictGraph();
    evaluator.readSolution(FileContent{"t.sol", sol});
    double sum = 0.0;
    bool unplaced = false;
    for (ExamNumber e = 1; e <= exams && !unplaced; ++e) {
      const Period p = evaluator.periodOf(e);
      const double expected = referenceShare(evaluator, p, e);
      ASSERT_EQ(evaluator.examPenalty(p, e), expected) << "round " << round << " exam " << e;
      // The first unplaced exam still has its share compared, then ends the loop, because it alone
      // decides the total.
      unplaced = p == kUnassignedPeriod;
      sum = expected + sum;
    }
    // Each pair is counted from both of its exams, hence the half. The value for an unplaced exam
    // is not halved.
    const double expected = unplaced ? kClashPenalty : sum * 0.5;
    ASSERT_EQ(evaluator.computePenalty(), expected) << "round " << round;
    // The shares on 1 to 8 threads as the rounds go, over the graph and
    // without it, add up in the same order to the same bits.
    const unsigned threads = 1 + round % 8;
    ASSERT_EQ(penaltyFor(evaluator, evaluator.periodTable(), threads), expected)
        << "round " << round << ", threads " << threads;
    ASSERT_EQ(evaluator.streamPenalty(threads), expected)
        << "round " << round << ", threads " << threads;
    // An exam moved to each period in turn: the shares it touches again, the
    // same bits as the whole moved table's.
    const auto moved = static_cast<ExamNumber>(1 + random() % static_cast<unsigned>(exams));
    const std::vector<double> penalties =
        penaltiesOfMoves(evaluator, evaluator.periodTable(), moved);
    // Clamped before the cast: a negative period count must give an empty result, not a huge size.
    ASSERT_EQ(penalties.size(), static_cast<std::size_t>(std::max(periods, 0)));
    // One copy serves all moves, since each pass overwrites the same slot and the other exams keep
    // their periods.
    std::vector<Period> table = evaluator.periodTable();
    for (Period p = 0; p < periods; ++p) {
      table[static_cast<std::size_t>(moved)] = p;
      ASSERT_EQ(penalties[static_cast<std::size_t>(p)], penaltyFor(evaluator, table))
          << "round " << round << ", exam " << moved << " to period " << p;
    }
  }
}

struct PenaltyCase {
  const char* name;
  testing::Instance instance;
  std::string printed;  // formatted result, or the error
};

// Two records, {1, 2} and {1}, and examCount 2, unless a case says otherwise.
const char* const kTwoRecords = "a 1\na 2\nb 1\n";
const char* const kTwoExams = "1 2\n2 1\n";

// Folds a result or an InputError into one string, so a single table can hold both; an error
// starts with its status, as in "3 t1.sol: ...".
std::string evaluate(const testing::Instance& instance) {
  try {
    TimetableEvaluator evaluator;
    return formatFixed6(evaluator.run(testing::memorySource(instance)));
  } catch (const InputError& error) {
    return std::to_string(error.status()) + " " + error.what();
  }
}

TEST(Penalty, FollowsTheGapWeightsClashesAndHalving) {
  // For "adjacent", one of two records is shared: each exam gets 1 * 16 / 2 = 8, and (8 + 8) / 2 =
  // 8. In "clash drops the rest of the exam", exams 1 and 2 each get 400000000, while exam 3 still
  // sees exam 1 next to it for 8, which halves to 400000004. The self-clash has just one exam to
  // count, so it prints half of a clash.
  const PenaltyCase cases[] = {
      {"adjacent", {"3", kTwoExams, kTwoRecords, "1 0\n2 1\n"}, "8.000000"},
      {"five apart", {"6", kTwoExams, kTwoRecords, "1 0\n2 5\n"}, "0.500000"},
      {"six apart", {"7", kTwoExams, kTwoRecords, "1 0\n2 6\n"}, "0.000000"},
      {"clash", {"3", kTwoExams, kTwoRecords, "1 2\n2 2\n"}, "400000000.000000"},
      {"clash drops the rest of the exam",
       {"3", "1 1\n2 1\n3 1\n", "a 1\na 2\nb 1\nb 3\n", "1 0\n2 0\n3 1\n"},
       "400000004.000000"},
      {"beyond the timetable counts from one side",
       {"3", kTwoExams, kTwoRecords, "1 3\n2 4\n"},
       "4.000000"},
      {"no periods at all", {"0", kTwoExams, kTwoRecords, "1 0\n2 1\n"}, "4.000000"},
      {"duplicate enrolment is a self-clash",
       {"3", "1 1\n", "a 1\na 1\n", "1 0\n"},
       "200000000.000000"},
      {"exam 0 is never evaluated", {"3", "1 1\n", "a 0\na 1\n", "1 0\n"}, "0.000000"},
      {"no exams", {"3", "", kTwoRecords, ""}, "0.000000"},
      {"no shared records", {"3", kTwoExams, "a 1\nb 2\n", "1 0\n2 1\n"}, "0.000000"},
      {"period -2 sees an unplaced neighbour at -1",
       {"3", "1 1\n", kTwoRecords, "1 -2\n"},
       "4.000000"},
      {"unplaced exam",
       {"3", kTwoExams, kTwoRecords, "1 0\n"},
       "3 t1.sol: exam 2 has no period (1 of 2 exams unplaced)"},
      {"period -1 is unplaced",
       {"3", kTwoExams, kTwoRecords, "1 -1\n2 -1\n"},
       "3 t1.sol: exam 1 has no period (2 of 2 exams unplaced)"},
      {"a pair for exam 0 leaves an exam out",
       {"3", kTwoExams, kTwoRecords, "0 1\n1 0\n"},
       "3 t1.sol: exam 2 has no period (1 of 2 exams unplaced)"},
  };
  for (const PenaltyCase& c : cases) {
    EXPECT_EQ(evaluate(c.instance), c.printed) << c.name;
  }
}

TEST(Penalty, HalfwayTotalPrintsRoundedUp) {
  // One record takes exams 1 and 2, five periods apart; 127 more take exam 3.
  std::string students = "x 1\nx 2\n";
  // Brings the records to 128, so each share is 1 / 128 and the total 0.0078125, exact in binary.
  // That is a true tie at six decimals, where rounding to even would print 0.007812.
  for (int s = 0; s < 127; ++s) students += "y" + std::to_string(s) + " 3\n";
  TimetableEvaluator evaluator;
  const double total =
      evaluator.run(testing::memorySource({"6", "1 1\n2 1\n3 127\n", students, "1 0\n2 5\n3 0\n"}));
  EXPECT_EQ(total, 0.0078125);
  EXPECT_EQ(formatFixed6(total), "0.007813");
}

TEST(Penalty, DividesEveryEntryAndAddsInListOrder) {
  // Records {1,2}, {1,3}, {1,2} and 7 more: exam 1 sees 2 (count 2) then 3
  // (count 1). Summing the divided terms differs in the last bits from
  // dividing the summed counts; the result must be the former, bit for bit.
  std::string students = "a 1\na 2\nb 1\nb 3\nc 1\nc 2\n";
  // Ten records make the divisor 10, whose quotients here are not exact in binary; with a power of
  // two both ways of summing would agree.
  for (int s = 0; s < 7; ++s) students += "z" + std::to_string(s) + " 4\n";
  TimetableEvaluator evaluator;
  const double total = evaluator.run(
      testing::memorySource({"10", "1 3\n2 2\n3 1\n4 7\n", students, "1 0\n2 1\n3 2\n4 9\n"}));
  const double n = 10.0;
  // The nesting follows the walk: exam 2's term (2 * 16) is added to 0 first, then exam 3's (1 *
  // 8, two periods away).
  const double exam1 = 8.0 / n + (32.0 / n + 0.0);
  const double exam2 = 32.0 / n + 0.0;
  const double exam3 = 8.0 / n + 0.0;
  // Shares are added in exam order. Exam 4 shares no record, so its zero is left out without
  // changing the sum.
  EXPECT_EQ(total, ((0.0 + exam1) + exam2 + exam3) * 0.5);
}

}  // namespace
}  // namespace exameval
