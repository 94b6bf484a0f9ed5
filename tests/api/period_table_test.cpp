// The exam-period table: after long random walks its cells equal a fresh
// table's, and every delta it gives equals the list walk's.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "api/random_instance.h"
#include "exameval/exameval.hpp"

namespace exameval {
namespace {

using testing::randomInstanceText;
using testing::randomPeriod;
using testing::randomPeriods;

void expectSameTable(const Timetable& kept, const Instance& instance) {
  const std::span<const Period> periods = kept.periods();
  Timetable fresh(instance, {periods.begin(), periods.end()});
  fresh.trackPeriodCosts();
  for (Exam exam = 1; exam <= instance.examCount(); ++exam) {
    for (Period period = 0; period < instance.periodCount(); ++period) {
      ASSERT_EQ(kept.periodCost(exam, period), fresh.periodCost(exam, period))
          << "exam " << exam << " period " << period;
      ASSERT_EQ(kept.periodConflicts(exam, period), fresh.periodConflicts(exam, period))
          << "exam " << exam << " period " << period;
    }
  }
}

// Anywhere (clashes, exams outside the timetable, exams outside 1 to N with
// periods): the table's answer is the list walk's whenever it gives one.
TEST(PeriodTable, DeltasEqualTheListWalkOnRandomWalks) {
  std::mt19937 random(20261226);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const testing::RandomInstanceText text = randomInstanceText(random);
    const Instance instance = Instance::fromText(text.res, text.exm, text.stu);
    const std::vector<Period> periods =
        randomPeriods(random, text.periods, instance.examLimit(), round % 3 == 0);
    Timetable tabled(instance, periods);
    tabled.trackPeriodCosts();
    Timetable plain(instance, periods);
    std::uniform_int_distribution<Exam> examOf(1, instance.examCount());
    for (int step = 0; step < 200; ++step) {
      const Exam exam = examOf(random);
      const Period period = randomPeriod(random, text.periods, round % 3 == 0);
      ASSERT_EQ(tabled.moveDelta(exam, period), plain.moveDelta(exam, period)) << "step " << step;
      switch (step % 4) {
        case 0:
          tabled.kempe(exam, period);
          plain.kempe(exam, period);
          break;
        case 1: {
          const Exam other = examOf(random);
          tabled.swap(exam, other);
          plain.swap(exam, other);
          break;
        }
        default:
          tabled.move(exam, period);
          plain.move(exam, period);
      }
      ASSERT_EQ(tabled.cost(), plain.cost());
    }
    expectSameTable(tabled, instance);
  }
}

// In a clash-free timetable inside its periods, a move to a period without a
// neighbour is the look-up the contract states, and still the list walk's.
TEST(PeriodTable, CleanTimetablesMoveByLookUp) {
  std::mt19937 random(5);
  int lookUps = 0;
  for (int round = 0; round < 200; ++round) {
    testing::RandomInstanceText text = randomInstanceText(random);
    const Instance instance = Instance::fromText(text.res, text.exm, text.stu);
    if (instance.periodCount() < 2) continue;
    // Clash-free where it can be: each exam in turn to its first free period.
    Timetable tabled(instance, std::vector<Period>(instance.examLimit(), kUnplaced));
    for (Exam exam = 1; exam <= instance.examCount(); ++exam) {
      Period chosen = 0;
      for (Period period = 0; period < instance.periodCount(); ++period) {
        Timetable probe = tabled;
        probe.move(exam, period);
        if (probe.cost().clashingExams == tabled.cost().clashingExams) {
          chosen = period;
          break;
        }
      }
      tabled.move(exam, chosen);
    }
    tabled.trackPeriodCosts();
    Timetable plain = tabled;
    plain.trackPeriodCosts(false);
    std::uniform_int_distribution<Exam> examOf(1, instance.examCount());
    std::uniform_int_distribution<Period> periodOf(0, instance.periodCount() - 1);
    for (int step = 0; step < 300; ++step) {
      const Exam exam = examOf(random);
      const Period to = periodOf(random);
      const Cost delta = tabled.moveDelta(exam, to);
      ASSERT_EQ(delta, plain.moveDelta(exam, to));
      if (tabled.periodConflicts(exam, to) != 0) continue;
      if (tabled.cost().clashingExams == 0 && tabled.period(exam) != to) {
        const Period from = tabled.period(exam);
        ASSERT_EQ(delta, (Cost{0, tabled.periodCost(exam, to) - tabled.periodCost(exam, from)}));
        ++lookUps;
      }
      tabled.move(exam, to);
      plain.move(exam, to);
    }
    expectSameTable(tabled, instance);
  }
  EXPECT_GT(lookUps, 1000);
}

TEST(PeriodTable, CellsNeedTheTableAndTheRanges) {
  const Instance instance = Instance::load(EXAMEVAL_EXAMPLES "/t1");
  Timetable timetable(instance, readSolution(instance, EXAMEVAL_EXAMPLES "/t1.sol"));
  EXPECT_FALSE(timetable.tracksPeriodCosts());
  EXPECT_THROW((void)timetable.periodCost(1, 0), std::logic_error);
  timetable.trackPeriodCosts();
  EXPECT_TRUE(timetable.tracksPeriodCosts());
  // t1: exam 1 (period 0) shares one record with exam 2 (period 1), both counted.
  EXPECT_EQ(timetable.periodCost(1, 0), 2 * 16);
  EXPECT_EQ(timetable.periodCost(1, 3), 2 * 8);
  EXPECT_EQ(timetable.periodConflicts(1, 1), 1);
  EXPECT_EQ(timetable.moveDelta(1, 3), (Cost{0, 16 - 32}));
  EXPECT_THROW((void)timetable.periodCost(0, 0), std::out_of_range);
  EXPECT_THROW((void)timetable.periodCost(1, 6), std::out_of_range);
  EXPECT_THROW((void)timetable.periodConflicts(1, -1), std::out_of_range);
}

}  // namespace
}  // namespace exameval
