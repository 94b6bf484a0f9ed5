// The Timetable's edges: calls that break a contract leave it as it was,
// copies move independently, and its text reads back to its placements.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "exameval/itc.hpp"
#include "itc/cost_print.h"
#include "itc/itc_text.h"
#include "support/test_support.h"

namespace exameval::itc {
namespace {

// Three exams, two sharing a student; two periods of one day, two rooms.
Instance small() {
  // The first two exams have one feasible order: exam 1 lasts 90 minutes and fits only period 0
  // (120 minutes, period 1 has 60), and 0 AFTER 1 then puts exam 0 in period 1.
  return Instance::fromText(
      testing::text({.exams = "60, 1, 2\n90, 2\n60, 3",
                     .periods = "01:01:2020, 09:00:00, 120, 1\n01:01:2020, 14:00:00, 60, 2",
                     .rooms = "2, 1\n5, 0",
                     .hard = "0, AFTER, 1",
                     .room = "2, ROOM_EXCLUSIVE",
                     .weights = testing::Sections::weightLines(1, "1, 1, 3")}));
}

TEST(TimetableContracts, OutOfRangeCallsThrowAndChangeNothing) {
  const Instance instance = small();
  // With 3 exams, 2 periods and 2 rooms the bad indices are -1 and the count itself. The
  // constructor must also refuse 4 placements for 3 exams, and a placement with only its period or
  // only its room set.
  for (const auto& bad : std::vector<std::function<void()>>{
           [&] { (void)instance.duration(-1); }, [&] { (void)instance.size(3); },
           [&] { (void)instance.students(3); }, [&] { (void)instance.neighbours(-1); },
           [&] { (void)instance.shared(3); }, [&] { (void)instance.frontLoaded(3); },
           [&] { (void)instance.day(2); }, [&] { (void)instance.date(-1); },
           [&] { (void)instance.time(2); }, [&] { (void)instance.periodDuration(2); },
           [&] { (void)instance.periodPenalty(-1); }, [&] { (void)instance.capacity(2); },
           [&] { (void)instance.roomPenalty(-1); },
           [&] {
             (void)Timetable(instance, std::vector<Placement>(4, Placement{0, 0}));
           },
           [&] {
             (void)Timetable(instance, {{0, kUnplaced}});
           },
           [&] {
             (void)Timetable(instance, {{kUnplaced, 0}});
           },
           [&] {
             (void)Timetable(instance, {{2, 0}});
           },
           [&] {
             (void)Timetable(instance, {{0, 2}});
           }}) {
    EXPECT_THROW(bad(), std::out_of_range);
  }

  // A list shorter than the exam count is accepted. The exam it leaves out is why roomMoveDelta(2,
  // 0) and roomMove(2, 1) below must throw, although exam 2 and both rooms exist: it has no period
  // to change rooms in.
  Timetable t(instance, {{1, 0}, {0, 1}});  // exam 2 unplaced
  // Cost and placements are copied out, so a call that altered t before throwing shows up as a
  // difference.
  const Cost cost = t.cost();
  const std::vector<Placement> placements(t.placements().begin(), t.placements().end());
  // Every case runs on the same t with no reset between them, so the checks after each call also
  // guard the starting state of the next.
  for (const auto& bad : std::vector<std::function<void()>>{
           [&] { (void)t.placement(3); }, [&] { (void)t.placement(-1); },
           [&] {
             (void)t.moveDelta(3, {0, 0});
           },
           [&] {
             t.move(-1, {0, 0});
           },
           [&] {
             (void)t.moveDelta(0, {0, kUnplaced});
           },
           [&] {
             t.move(0, {kUnplaced, 1});
           },
           [&] {
             t.move(0, {2, 0});
           },
           [&] {
             t.move(0, {0, -2});
           },
           [&] { (void)t.roomMoveDelta(0, 2); }, [&] { t.roomMove(0, -1); },
           [&] { t.roomMove(3, 0); }, [&] { (void)t.roomMoveDelta(2, 0); },
           [&] { t.roomMove(2, 1); }, [&] { (void)t.swapDelta(0, 3); }, [&] { t.swap(-1, 0); }}) {
    EXPECT_THROW(bad(), std::out_of_range);
    EXPECT_EQ(t.cost(), cost);
    EXPECT_TRUE(std::equal(placements.begin(), placements.end(), t.placements().begin(),
                           t.placements().end()));
  }
  // An exam swapped with itself, or moved where it is, changes nothing.
  EXPECT_EQ(t.swapDelta(1, 1), Cost{});
  // Exam 0 is still at (1, 0) and exam 1 in room 1, provided the refused calls above left t alone.
  EXPECT_EQ(t.moveDelta(0, {1, 0}), Cost{});
  EXPECT_EQ(t.roomMoveDelta(1, 1), Cost{});
}

TEST(TimetableContracts, AnInstanceOfNothingCostsNothing) {
  const Instance none = Instance::fromText(testing::text({.periods = "", .rooms = ""}));
  Timetable t(none, {});
  EXPECT_EQ(t.cost(), Cost{});
  EXPECT_EQ(t.text(), "");
  EXPECT_THROW((void)t.placement(0), std::out_of_range);
  // An empty placement is valid in itself, as it takes an exam out; here it is the exam index that
  // must be refused.
  EXPECT_THROW(t.move(0, {}), std::out_of_range);
}

TEST(TimetableCopies, MoveIndependently) {
  const Instance instance = small();
  Timetable original(instance, {{1, 0}, {0, 1}, {0, 1}});
  const Cost start = original.cost();
  Timetable copy = original;
  // Exam 0 joins exam 1 in period 0, which adds a conflict over student 2 and breaks the AFTER
  // line. Exam 2 is already not alone in its room, so the distance goes from 1 to 3.
  copy.move(0, {0, 0});
  // Both exams are at (0, 1), so the swap leaves every placement as it was.
  copy.swap(1, 2);
  EXPECT_EQ(original.cost(), start);
  EXPECT_EQ(original.placement(0), (Placement{1, 0}));
  // Builds a new Timetable from the same placements, to compare a cost carried through copies and
  // moves with one that has no such past.
  const auto fresh = [&](const Timetable& t) {
    return Timetable(instance, {t.placements().begin(), t.placements().end()}).cost();
  };
  EXPECT_EQ(copy.cost(), fresh(copy));
  EXPECT_NE(copy.cost(), start);

  Timetable assigned(instance, {});
  assigned = copy;
  // Both other timetables change after the assignment; state still shared with them would show in
  // assigned, where exam 1 must stay at (0, 1).
  original.move(2, {});
  copy.move(1, {});
  EXPECT_EQ(assigned.cost(), fresh(assigned));
  EXPECT_EQ(assigned.placement(1), (Placement{0, 1}));
  const Timetable& alias = assigned;
  assigned = alias;
  EXPECT_EQ(assigned.cost(), fresh(assigned));

  // The moved-to timetable must still take moves and keep its cost right; assigned is not read
  // again.
  Timetable moved = std::move(assigned);
  moved.roomMove(0, 1);
  EXPECT_EQ(moved.cost(), fresh(moved));
  EXPECT_EQ(original.cost(), fresh(original));
  EXPECT_EQ(copy.cost(), fresh(copy));
}

TEST(TimetableText, ReadsBackAndRefusesAGapBeforeAPlacedExam) {
  const Instance instance = small();
  const Timetable full(instance, {{1, 0}, {0, 1}, {1, 1}});
  EXPECT_EQ(full.text(), "1, 0\n0, 1\n1, 1\n");
  // Unplaced exams at the end simply have no line, so the text reads back as two placements, not
  // three.
  const Timetable shortened(instance, {{1, 0}, {0, 1}});
  EXPECT_EQ(shortened.text(), "1, 0\n0, 1\n");
  EXPECT_EQ(parseSolution(instance, shortened.text()), (std::vector<Placement>{{1, 0}, {0, 1}}));
  EXPECT_EQ(Timetable(instance, {}).text(), "");

  // A line's position is its exam's number, so an unplaced exam 0 ahead of a placed exam 1 cannot
  // be written without shifting exam 1 to the wrong line.
  const Timetable gap(instance, {{}, {0, 1}});
  EXPECT_THROW((void)gap.text(), std::logic_error);
  const exameval::testing::TempDir dir;
  EXPECT_THROW(gap.write(dir.path() + "/gap.sol"), std::logic_error);
  full.write(dir.path() + "/full.sol");
  EXPECT_EQ(Timetable(instance, readSolution(instance, dir.path() + "/full.sol")).cost(),
            full.cost());
  // Caught by hand because the status is checked as well as the type; the directory "missing" was
  // never created.
  try {
    full.write(dir.path() + "/missing/full.sol");
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.status(), 4);
  }
  // Written over, whole, with nothing left beside it; a stream gets the same text.
  shortened.write(dir.path() + "/full.sol");
  EXPECT_EQ(readSolution(instance, dir.path() + "/full.sol").size(), 2U);
  // One entry in all: the refused write of gap.sol left no file either.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator{}),
            1);
  std::ostringstream stream;
  full.write(stream);
  EXPECT_EQ(stream.str(), full.text());
  // A stream that has already failed must give an Error, not lose the text silently.
  std::ostringstream failed;
  failed.setstate(std::ios::badbit);
  EXPECT_THROW(full.write(failed), Error);
  EXPECT_THROW(gap.write(stream), std::logic_error);
}

TEST(CostOrder, DistanceFirstThenSoftAndTheTermsByName) {
  // A positive result means the first cost is the worse one: one unplaced exam outweighs any soft
  // cost. At equal distance the soft cost decides (0 against 5), and conflictStudents counts
  // towards neither.
  EXPECT_TRUE(compare({.unplaced = 1}, {.twoInARow = 1000}) > 0);
  EXPECT_TRUE(compare({.roomRelated = 1}, {.conflicts = 1, .frontLoad = 5}) < 0);
  EXPECT_TRUE(compare({.periodPenalty = 3, .conflictStudents = 9}, {.roomPenalty = 3}) == 0);

  // Each term its own field, under the reports' name, in the order of the rules.
  const char* const names[] = {
      "unplaced",     "conflicts",    "room_occupancy", "period_utilisation", "period_related",
      "room_related", "two_in_a_row", "two_in_a_day",   "period_spread",      "mixed_durations",
      "front_load",   "room_penalty", "period_penalty", "conflict_students",  "excess_seats"};
  // Has to stop the test on a mismatch, since the loop below indexes costTerms() by the names'
  // count.
  ASSERT_EQ(costTerms().size(), std::size(names));
  Cost cost;
  std::int64_t hard = 0;
  std::int64_t soft = 0;
  // Term k adds 2^k to its field, so a term tied to the wrong field, or two tied to one, changes
  // the result. Terms 0 to 5 make the distance 63, terms 6 to 12 the soft cost 8128, and the last
  // two belong to neither sum.
  for (std::size_t k = 0; k < std::size(names); ++k) {
    const CostTerm& term = costTerms()[k];
    EXPECT_STREQ(term.name, names[k]);
    EXPECT_EQ(term.hard, k < 6) << names[k];
    EXPECT_EQ(term.soft, k >= 6 && k < 13) << names[k];
    cost.*term.field += std::int64_t{1} << k;
    (term.hard ? hard : soft) += term.hard || term.soft ? std::int64_t{1} << k : 0;
  }
  // The values are given in the order the fields are declared, so this also ties that order to the
  // order of the terms.
  EXPECT_EQ(cost, (Cost{1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384}));
  EXPECT_EQ(cost.distance(), hard);
  EXPECT_EQ(cost.soft(), soft);
  EXPECT_EQ(cost + cost - cost, cost);
}

}  // namespace
}  // namespace exameval::itc
