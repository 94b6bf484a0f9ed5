// One small instance per rule and edge, with its figures worked out by hand.
// Weights unless a case says otherwise: TWOINAROW 7, TWOINADAY 5,
// PERIODSPREAD 0, NONMIXEDDURATIONS 10, FRONTLOAD 0, 0, 0; one room of 100
// seats; periods of 120 minutes; penalties 0.
#include <gtest/gtest.h>

#include "exameval/itc.hpp"
#include "itc/itc_text.h"
#include "itc/plain_evaluator.h"

namespace exameval::itc {
namespace {

using testing::Sections;

struct Case {
  const char* name;
  Sections sections;
  const char* solution;
  Cost expected;
};

const std::string kThreeDays =
    "01:01:2020, 09:00:00, 120, 0\n02:01:2020, 09:00:00, 120, 0\n03:01:2020, 09:00:00, 120, 0";
const std::string kOneDay4 =
    "01:01:2020, 09:00:00, 120, 0\n01:01:2020, 11:00:00, 120, 0\n"
    "01:01:2020, 14:00:00, 120, 0\n01:01:2020, 16:00:00, 120, 0";
const std::string kTwoDays2 = "01:01:2020, 09:00:00, 120, 0\n02:01:2020, 09:00:00, 120, 0";

const Case kCases[] = {
    // shared (0,1) = 1, (0,2) = 2, (1,2) = 2 in periods 0, 1, 2 on three days: no row, no
    // day; spread G = 1 takes the gap-1 pairs (0,1) and (1,2): 1 + 2 = 3.
    {"days of one period",
     {.exams = "60, 1, 2\n60, 2, 3\n60, 1, 2, 3",
      .periods = kThreeDays,
      .weights = Sections::weightLines(1)},
     "0, 0\n1, 0\n2, 0",
     {.periodSpread = 3}},
    // Periods 0, 1 on day 1, period 2 on day 2. (0,1) share 3 in periods 1, 2: another day, no
    // row; (0,2) share 1 in periods 0, 1: row 7; (1,2) share 1 in 0, 2 on two days: nothing.
    // Spread G = 1: 3 + 1 = 4.
    {"a pair across a date change",
     {.exams = "60, 1, 2, 3\n60, 1, 2, 3\n60, 1",
      .periods = "01:01:2020, 09:00:00, 120, 0\n01:01:2020, 14:00:00, 120, 0\n"
                 "02:01:2020, 09:00:00, 120, 0",
      .weights = Sections::weightLines(1)},
     "1, 0\n2, 0\n0, 0",
     {.twoInARow = 7, .periodSpread = 4}},
    // Periods 0-2 on day 1, 3 on day 2. (0,1) share 2 at gap 2 on one day: 2 x 5 = 10;
    // (1,2) share 1 at gap 1 on two days: none; (0,2) gap 3 on two days: none.
    // Spread G = 2: (0,1) 2 + (1,2) 1 = 3.
    {"two in a day",
     {.exams = "60, 1, 2\n60, 1, 2\n60, 2",
      .periods = "01:01:2020, 09:00:00, 120, 0\n01:01:2020, 11:00:00, 120, 0\n"
                 "01:01:2020, 14:00:00, 120, 0\n02:01:2020, 09:00:00, 120, 0",
      .weights = Sections::weightLines(2)},
     "0, 0\n2, 0\n3, 0",
     {.twoInADay = 10, .periodSpread = 3}},
    // One day, periods 0, 0, 2, 3. Shared: (0,1) 2, (0,2) 1, (0,3) 1, (1,2) 1, (1,3) 2, (2,3) 1.
    // (0,1) is a conflict of 2 students, neither row nor day. Row: (2,3) 1 x 7 = 7. Day: (0,2),
    // (0,3), (1,2), (1,3) = 1 + 1 + 1 + 2 = 5 x 5 = 25. Spread G = 2: (0,1) 2 + (0,2) 1 +
    // (1,2) 1 + (2,3) 1 = 5.
    {"period spread with a conflict",
     {.exams = "60, 1, 2\n60, 1, 2, 5\n60, 1\n60, 1, 5",
      .periods = kOneDay4,
      .weights = Sections::weightLines(2)},
     "0, 0\n0, 0\n2, 0\n3, 0",
     {.conflicts = 1, .twoInARow = 7, .twoInADay = 25, .periodSpread = 5, .conflictStudents = 2}},
    // Sizes 3, 2, 2, 2; FRONTLOAD 2 largest, last 1 period, 30: exams 0 and 1 (1 before 2, 3).
    // Only exam 1 is in period 2: 30 (ties to the higher number: 0; every tie: 60).
    {"front load ties",
     {.exams = "60, 1, 2, 3\n60, 4, 5\n60, 6, 7\n60, 8, 9",
      .periods = kThreeDays,
      .weights = Sections::weightLines(0, "2, 1, 30")},
     "0, 0\n2, 0\n2, 0\n0, 0",
     {.frontLoad = 30}},
    // FRONTLOAD 10 of 3 exams: all, the empty one too; exams 0 and 2 in the last period: 2 x 4.
    {"NLARGEST at least N",
     {.exams = "60, 1\n60, 2\n60",
      .periods = kTwoDays2,
      .weights = Sections::weightLines(0, "10, 1, 4")},
     "1, 0\n0, 0\n1, 0",
     {.frontLoad = 8}},
    // FRONTLOAD 1, last 5 of 2 periods: every period; the largest exam 0 in period 0: 3.
    {"NLAST at least P",
     {.exams = "60, 1, 2\n60, 3",
      .periods = kTwoDays2,
      .weights = Sections::weightLines(0, "1, 5, 3")},
     "0, 0\n1, 0",
     {.frontLoad = 3}},
    // Exams 1 and 2 have no students: the slot's load 2 fits 2 seats, no conflict; each of
    // the three exams pays room 1 and period 4.
    {"exams without students",
     {.exams = "60, 1, 2\n60\n60", .periods = "01:01:2020, 09:00:00, 120, 4", .rooms = "2, 1"},
     "0, 0\n0, 0\n0, 0",
     {.roomPenalty = 3, .periodPenalty = 12}},
    // Durations 30, 60, 90, 120, 60 in one slot: 4 distinct, (4 - 1) x 10 = 30; the other room
    // holds two of 90: 0.
    {"four durations in one slot",
     {.exams = "30, 1\n60, 2\n90, 3\n120, 4\n60, 5\n90, 6\n90, 7", .rooms = "100, 0\n100, 0"},
     "0, 0\n0, 0\n0, 0\n0, 0\n0, 0\n0, 1\n0, 1",
     {.mixedDurations = 30}},
    // An exam is always in its own period: coincidence holds, exclusion and after break.
    {"lines of an exam with itself",
     {.exams = "60, 1", .hard = "0, EXAM_COINCIDENCE, 0\n0, EXCLUSION, 0\n0, AFTER, 0"},
     "0, 0",
     {.periodRelated = 2}},
    // Exam 1 in period 0 is not after exam 0 in period 1: the line twice, 2; the repeated
    // exclusion holds.
    {"duplicate lines",
     {.exams = "60, 1\n60, 2",
      .periods = kTwoDays2,
      .hard = "1, AFTER, 0\n1, AFTER, 0\n0, EXCLUSION, 1\n0, EXCLUSION, 1"},
     "1, 0\n0, 0",
     {.periodRelated = 2}},
    // Periods 0, 0, 1, 0, 0, 1. Exclusion both ways, together: 2. After both ways, 2 in 1 and 3
    // in 0: 3 after 2 breaks, 1. Coincidence both ways, apart: 2. Total 5.
    {"both orders of a line",
     {.exams = "60, 1\n60, 2\n60, 3\n60, 4\n60, 5\n60, 6",
      .periods = kTwoDays2,
      .hard = "0, EXCLUSION, 1\n1, EXCLUSION, 0\n2, AFTER, 3\n3, AFTER, 2\n"
              "4, EXAM_COINCIDENCE, 5\n5, EXAM_COINCIDENCE, 4"},
     "0, 0\n0, 0\n1, 0\n0, 0\n0, 0\n1, 0",
     {.periodRelated = 5}},
    // Exam 0 alone in (0, 0) and exam 3 alone in (0, 1): fine. Exam 1 (listed twice) with exam 2
    // in (1, 0): 2. Exams 4 and 5, both exclusive, in (2, 0): 2. Total 4.
    {"ROOM_EXCLUSIVE alone and in company",
     {.exams = "60, 1\n60, 2\n60, 3\n60, 4\n60, 5\n60, 6",
      .periods = kThreeDays,
      .rooms = "100, 0\n100, 0",
      .room = "0, ROOM_EXCLUSIVE\n1, ROOM_EXCLUSIVE\n1, ROOM_EXCLUSIVE\n3, ROOM_EXCLUSIVE\n"
              "4, ROOM_EXCLUSIVE\n5, ROOM_EXCLUSIVE"},
     "0, 0\n1, 0\n1, 0\n0, 1\n2, 0\n2, 0",
     {.roomRelated = 4}},
    // Rooms of 3 seats (penalties 3, 1); period 0 costs 5. (0, 0) holds 2 + 2 = 4: 1 over;
    // (1, 0) holds 5: 2 over; (0, 1) holds 3: full, fine. Slots 2, seats 3. Room penalties
    // 3 + 3 + 3 + 1 = 10; period penalties: exams 0, 1, 3 in period 0, 3 x 5 = 15.
    {"rooms over capacity",
     {.exams = "60, 1, 2\n60, 3, 4\n60, 5, 6, 7, 8, 9\n60, 10, 11, 12",
      .periods = "01:01:2020, 09:00:00, 120, 5\n02:01:2020, 09:00:00, 120, 0",
      .rooms = "3, 3\n3, 1"},
     "0, 0\n0, 0\n1, 0\n0, 1",
     {.roomOccupancy = 2, .roomPenalty = 10, .periodPenalty = 15, .excessSeats = 3}},
    // Periods of 90 and 60 minutes: 120 in 90 and 90 in 60 are too long, 60 in 60 fits.
    {"exams longer than their period",
     {.exams = "120, 1\n60, 2\n90, 3",
      .periods = "01:01:2020, 09:00:00, 90, 0\n02:01:2020, 09:00:00, 60, 0",
      .rooms = "100, 0\n100, 0"},
     "0, 0\n1, 0\n1, 1",
     {.periodUtilisation = 2}},
    // Exam 0 lists student 2000000000 twice: size 2, sharing 1 with exam 1. Together in one
    // room of 3: load 3 fits; one conflict of 1 student, spread G = 0 takes it: 1.
    {"a student listed twice",
     {.exams = "60, 2000000000, 2000000000, 7\n60, 2000000000", .rooms = "3, 0"},
     "0, 0\n0, 0",
     {.conflicts = 1, .periodSpread = 1, .conflictStudents = 1}},
    // Two lines for four exams: 2 and 3 unplaced. Their lines hold; exam 2 is the largest
    // (FRONTLOAD 1, 1, 20) and its pairs share students, but it is not placed. Left: (0,1)
    // share 1 in periods 0, 1 of one day: row 7; room penalty 2 x 2 = 4.
    {"unplaced exams",
     {.exams = "60, 1, 2\n60, 1\n60, 1, 2, 3, 4\n60, 5",
      .periods = "01:01:2020, 09:00:00, 120, 0\n01:01:2020, 14:00:00, 120, 0",
      .rooms = "100, 2",
      .hard = "2, AFTER, 0\n3, EXCLUSION, 3\n2, EXAM_COINCIDENCE, 3",
      .weights = Sections::weightLines(0, "1, 1, 20")},
     "0, 0\n1, 0",
     {.unplaced = 2, .twoInARow = 7, .roomPenalty = 4}},
    // Exam 4 unplaced: 1. Exams 0, 1 share 2 in period 0: 1 conflict, 2 students (spread G = 0:
    // 2). (0, 0) holds 3 + 2 in 4 seats: 1 slot, 1 seat; durations 120, 60 there: 10. Exam 0
    // lasts 120 in 90: 1. "2 AFTER 1" (both 0) and "0 EXCLUSION 1" break: 2; the coincidence
    // names unplaced 4. Exclusive exam 2 shares (0, 1) with exam 3: 1. Distance 7.
    {"every hard constraint at once",
     {.exams = "120, 1, 2, 3\n60, 1, 2\n60, 4\n60\n60, 5",
      .periods = "01:01:2020, 09:00:00, 90, 0\n01:01:2020, 14:00:00, 90, 0",
      .rooms = "4, 0\n10, 0",
      .hard = "2, AFTER, 1\n0, EXCLUSION, 1\n3, EXAM_COINCIDENCE, 4",
      .room = "2, ROOM_EXCLUSIVE"},
     "0, 0\n0, 0\n0, 1\n0, 1",
     {.unplaced = 1,
      .conflicts = 1,
      .roomOccupancy = 1,
      .periodUtilisation = 1,
      .periodRelated = 2,
      .roomRelated = 1,
      .periodSpread = 2,
      .mixedDurations = 10,
      .conflictStudents = 2,
      .excessSeats = 1}},
};

TEST(Rules, HandMadeInstancesCostTheirWorkedFigures) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string text = testing::text(c.sections);
    const Instance instance = Instance::fromText(text);
    ASSERT_EQ(plain::mismatch(instance, plain::PlainInstance(text)), "");
    const Timetable timetable(instance, parseSolution(instance, c.solution));
    EXPECT_EQ(timetable.cost(), c.expected);
    // The plain evaluator that checks the real data agrees with the hand.
    EXPECT_EQ(plain::cost(plain::PlainInstance(text), plain::placementsOf(c.solution)), c.expected);
  }
}

// The same figures reached incrementally: each exam placed in turn into an
// empty timetable, then taken out again, every delta the change it makes.
TEST(Rules, PlacingAndUnplacingOneByOneReachesTheSameFigures) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Instance instance = Instance::fromText(testing::text(c.sections));
    const std::vector<Placement> target = parseSolution(instance, c.solution);
    Timetable timetable(instance, {});
    const Cost empty = timetable.cost();
    EXPECT_EQ(empty, Cost{.unplaced = instance.examCount()});
    // Backwards, so that the middle states have gaps at the front.
    for (auto e = static_cast<Exam>(target.size()); e-- > 0;) {
      const Cost before = timetable.cost();
      const Cost delta = timetable.moveDelta(e, target[static_cast<std::size_t>(e)]);
      timetable.move(e, target[static_cast<std::size_t>(e)]);
      ASSERT_EQ(timetable.cost() - before, delta) << "placing exam " << e;
    }
    EXPECT_EQ(timetable.cost(), c.expected);
    for (Exam e = 0; e < static_cast<Exam>(target.size()); ++e) {
      const Cost before = timetable.cost();
      const Cost delta = timetable.moveDelta(e, {});
      timetable.move(e, {});
      ASSERT_EQ(timetable.cost() - before, delta) << "unplacing exam " << e;
    }
    EXPECT_EQ(timetable.cost(), empty);
  }
}

}  // namespace
}  // namespace exameval::itc
