// Random walks of moves, swaps and Kempe chains over random instances: after
// every step the kept cost must equal a plain recomputation, every delta the
// change it announced, and the penalty the evaluator's double for the same
// periods.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <thread>

#include "api/random_instance.h"
#include "evaluator/timetable_evaluator.h"
#include "exameval/exameval.hpp"
#include "support/test_support.h"

namespace exameval {
namespace {

using testing::randomInstanceText;
using testing::randomPeriod;
using testing::randomPeriods;

// The cost as the penalty defines it, pair by pair from the conflict lists,
// with the gap rule spelled out.
Cost plainCost(const Instance& instance, std::span<const Period> periods) {
  // Exams the table does not reach read as unplaced. A negative number turns into a huge index in
  // the cast, so the one comparison covers both ends.
  const auto periodOf = [&](Exam exam) {
    const auto index = static_cast<std::size_t>(exam);
    return index < periods.size() ? periods[index] : kUnplaced;
  };
  Cost cost;
  for (Exam exam = 1; exam <= instance.examCount(); ++exam) {
    const Period p = periodOf(exam);
    // An unplaced exam adds nothing itself. Past this line p is a real period, so an unplaced
    // neighbour can never equal it and count as a clash.
    if (p == kUnplaced) continue;
    const std::span<const Exam> others = instance.conflictExams(exam);
    // Parallel to others: counts[i] is the number for the pair of exam and others[i].
    const std::vector<std::int64_t> counts = instance.conflictCounts(exam);
    bool clash = false;
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < others.size(); ++i) {
      // Held in 64 bits so that the subtractions below cannot overflow, whatever the two periods
      // are.
      const std::int64_t q = periodOf(others[i]);
      if (q == p) clash = true;
      const std::int64_t distance = q > p ? q - p : p - q;
      // Only the neighbour's side is checked: a lower one must not be below 0, a higher one not
      // beyond the last period. With 6 periods, p = 7 and q = 5 count (distance 2, weight 8),
      // while p = 5 and q = 7 do not.
      const bool inside = q < p ? q >= 0 : q <= std::int64_t{instance.periodCount()} - 1;
      // The weight halves with each period of distance, from 16 at distance 1 to 1 at distance 5.
      if (distance >= 1 && distance <= 5 && inside) sum += counts[i] << (5 - distance);
    }
    // A clashing exam counts as one clash and its sum is dropped. Since every exam is visited,
    // each pair is seen from both sides.
    cost += clash ? Cost{1, 0} : Cost{0, sum};
  }
  return cost;
}

// The double exameval prints for these periods, from a whole run on the files.
double evaluatorPenalty(const testing::RandomInstanceText& text, std::span<const Period> periods) {
  // Only exams 1 to N are written, so a period held by any other exam would be lost here. The
  // caller must also have ruled out unplaced exams.
  std::string solution;
  for (Exam exam = 1; exam <= text.exams; ++exam) {
    solution += std::to_string(exam) + " " + std::to_string(periods[exam]) + "\n";
  }
  TimetableEvaluator evaluator;
  return evaluator.run(
      testing::memorySource(testing::Instance{text.res, text.exm, text.stu, solution}));
}

// A failed ASSERT leaves only this function, not the test that called it, so a walk goes on after
// a mismatch.
void expectConsistent(const Instance& instance, const Timetable& timetable,
                      const testing::RandomInstanceText& text, bool outsideUnplaced) {
  const std::span<const Period> periods = timetable.periods();
  ASSERT_EQ(timetable.cost(), plainCost(instance, periods));
  // A timetable built afresh from the same periods shows whether the cost kept up step by step has
  // drifted.
  ASSERT_EQ(timetable.cost(), Timetable(instance, {periods.begin(), periods.end()}).cost());
  if (timetable.unplacedCount() > 0) {
    // The penalty is undefined while any exam is unplaced, so the throw is all there is to check
    // and the comparisons below are skipped.
    EXPECT_THROW(timetable.penalty(), InputError);
    return;
  }
  const double penalty = timetable.penalty();
  // Exact equality of doubles is intended here and below: the ways of computing the penalty must
  // agree to the last bit.
  ASSERT_EQ(penalty, instance.penalty(periods));
  // A table whose exams outside 1 to N hold no period is a solution file's.
  if (outsideUnplaced) {
    ASSERT_EQ(penalty, evaluatorPenalty(text, periods));
  }
}

TEST(TimetableProperty, DeltasAndCostsMatchFreshEvaluations) {
  // The fixed seed repeats the same walks on every run, so a round named in a failure can be
  // replayed.
  std::mt19937 random(20261222);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const testing::RandomInstanceText text = randomInstanceText(random);
    const Instance instance = Instance::fromText(text.res, text.exm, text.stu);
    // The remainders by 2 and by 3 are independent, so six rounds in a row meet all four
    // combinations of the two flags.
    const bool outsideUnplaced = round % 2 == 0;
    const bool allowUnplaced = round % 3 == 0;
    std::vector<Period> periods =
        randomPeriods(random, text.periods, instance.examLimit(), allowUnplaced);
    if (outsideUnplaced) {
      // Exam 0 and those above N can appear in enrolments and have a slot in the table; clearing
      // them makes the table one that a solution file could give.
      for (std::size_t exam = 0; exam < periods.size(); ++exam) {
        if (exam == 0 || exam > static_cast<std::size_t>(text.exams)) periods[exam] = kUnplaced;
      }
    }
    Timetable timetable(instance, periods);
    expectConsistent(instance, timetable, text, outsideUnplaced);

    // Moves and swaps name only exams 1 to N, so they leave the slots cleared above alone.
    std::uniform_int_distribution<Exam> examOf(1, instance.examCount());
    for (int step = 0; step < 60; ++step) {
      const Exam exam = examOf(random);
      const Period period = randomPeriod(random, text.periods, allowUnplaced);
      const Cost before = timetable.cost();
      Cost delta;
      switch (std::uniform_int_distribution<int>(0, 2)(random)) {
        case 0:
          // The delta has to be asked for before the change, because it is measured from the
          // current periods; the other two cases keep the same order.
          delta = timetable.moveDelta(exam, period);
          timetable.move(exam, period);
          ASSERT_EQ(timetable.period(exam), period);
          break;
        case 1: {
          const Exam other = examOf(random);
          // Both periods are saved first, since the swap overwrites them. The two exams may be the
          // same one, and then nothing may change.
          const std::array<Period, 2> was{timetable.period(exam), timetable.period(other)};
          delta = timetable.swapDelta(exam, other);
          timetable.swap(exam, other);
          ASSERT_EQ(timetable.period(exam), was[1]);
          ASSERT_EQ(timetable.period(other), was[0]);
          break;
        }
        default: {
          const Period from = timetable.period(exam);
          const std::vector<Exam> chain = timetable.kempeChain(exam, period);
          // Order matters beyond looks: the binary search on the next line relies on it.
          ASSERT_TRUE(std::is_sorted(chain.begin(), chain.end()));
          ASSERT_TRUE(std::binary_search(chain.begin(), chain.end(), exam));
          // The whole expected table is built before the chain is applied: members in the old
          // period go to the new one, the other members come back, and the rest stay. From 2 to 4,
          // a member at 2 gets 4 and a member at 4 gets 2.
          std::vector<Period> expected(periods.size());
          for (std::size_t e = 0; e < expected.size(); ++e) {
            expected[e] = timetable.period(static_cast<Exam>(e));
          }
          for (const Exam member : chain) {
            expected[member] = expected[member] == from ? period : from;
          }
          delta = timetable.kempeDelta(exam, period);
          timetable.kempe(exam, period);
          // Every slot is compared, not just the members, so an exam moved without being in the
          // chain is caught too.
          for (std::size_t e = 0; e < expected.size(); ++e) {
            ASSERT_EQ(timetable.period(static_cast<Exam>(e)), expected[e]);
          }
          break;
        }
      }
      // Checked for all three kinds of step: the announced delta must be the exact difference in
      // both fields of the cost.
      ASSERT_EQ(timetable.cost() - before, delta) << "step " << step;
      expectConsistent(instance, timetable, text, outsideUnplaced);
    }
  }
}

// A Kempe chain is closed: no exam outside it in either period shares a
// record with a member.
TEST(TimetableProperty, KempeChainsAreClosed) {
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    const testing::RandomInstanceText text = randomInstanceText(random);
    const Instance instance = Instance::fromText(text.res, text.exm, text.stu);
    // The period count may be -1 or 0, so it is raised to 1 to keep the remainder below valid.
    const int top = std::max(text.periods, 1);
    std::vector<Period> periods(static_cast<std::size_t>(instance.examLimit()));
    // All exams are packed into periods 0 and 1, so neighbours often sit in the two periods a
    // chain runs through. With a single period everything lands in 0.
    for (auto& period : periods) period = std::uniform_int_distribution<int>(0, 1)(random) % top;
    const Timetable timetable(instance, periods);
    const Exam exam = std::uniform_int_distribution<Exam>(1, instance.examCount())(random);
    const Period towards = timetable.period(exam) == 0 ? 1 : 0;
    const std::vector<Exam> chain = timetable.kempeChain(exam, towards);
    for (const Exam member : chain) {
      for (const Exam other : instance.conflictExams(member)) {
        const bool inPeriods = timetable.period(other) == 0 || timetable.period(other) == 1;
        // Conflict lists can name exams outside 1 to N, which a chain does not have to contain.
        if (other < 1 || other > instance.examCount() || !inPeriods) continue;
        EXPECT_TRUE(std::binary_search(chain.begin(), chain.end(), other))
            << "exam " << other << " next to member " << member;
      }
    }
  }
}

// One Instance serves several threads at once, each with timetables of its
// own: every thread ends where a lone run of the same walk ends.
TEST(TimetableProperty, ThreadsShareOneInstance) {
  std::mt19937 random(99);
  const testing::RandomInstanceText text = randomInstanceText(random);
  const Instance instance = Instance::fromText(text.res, text.exm, text.stu);
  // The generator and the timetable are local to each call, and the instance is only read, so the
  // result depends on the seed alone.
  const auto walk = [&](unsigned seed) {
    std::mt19937 steps(seed);
    // No exam starts unplaced and no step unplaces one, so the penalty taken at the end cannot
    // throw for a missing period.
    Timetable timetable(instance, randomPeriods(steps, text.periods, instance.examLimit(), false));
    std::uniform_int_distribution<Exam> examOf(1, instance.examCount());
    for (int step = 0; step < 2000; ++step) {
      const Exam exam = examOf(steps);
      const Period period = randomPeriod(steps, text.periods, false);
      if (step % 3 == 0) {
        timetable.kempe(exam, period);
      } else {
        timetable.move(exam, period);
      }
    }
    return std::pair{timetable.cost(), instance.penalty(timetable.periods())};
  };
  std::vector<std::pair<Cost, double>> alone;
  for (unsigned seed = 0; seed < 4; ++seed) alone.push_back(walk(seed));
  // Sized before the threads start: each writes only its own element and the vector never
  // reallocates, so no lock is needed.
  std::vector<std::pair<Cost, double>> together(4);
  {
    std::vector<std::jthread> threads;
    for (unsigned seed = 0; seed < 4; ++seed) {
      // The seed is captured by value because the loop changes it while the threads run.
      threads.emplace_back([&, seed] { together[seed] = walk(seed); });
    }
  }
  // Each std::jthread joined when the block above ended, so all results are written before they
  // are read here.
  EXPECT_EQ(together, alone);
}

}  // namespace
}  // namespace exameval
