// What exameval-solve says of a pinned exam that breaks a hard constraint,
// on timetables made to break them.
#include "solve/broken_pins.h"

#include <gtest/gtest.h>

#include "itc_command/itc_fixture.h"

namespace exameval {
namespace {

TEST(BrokenPins, NameTheExamsAPinnedExamClashesWith) {
  // Records s1 {1, 2}, s2 {1}, s3 {3} and s4 {3, 3}: exam 3 clashes with itself.
  const Instance instance =
      Instance::fromText("6\n", "1 2\n2 1\n3 2\n", "s1 1\ns1 2\ns2 1\ns3 3\ns4 3\ns4 3\n");
  const Timetable together(instance, {kUnplaced, 2, 2, 2});
  EXPECT_EQ(describeBrokenPin(together, 1), " (period 2) clashes with exam 2");
  EXPECT_EQ(describeBrokenPin(together, 3), " (period 2) clashes with itself");
  const Timetable apart(instance, {kUnplaced, 0, 1, 2});
  EXPECT_EQ(describeBrokenPin(apart, 1), " (period 0) clashes");
}

TEST(BrokenPins, NameEveryHardConstraintAPinnedExamTakesPartIn) {
  const itc::Instance instance = itc::Instance::fromText(testing::kItcInstance, "i.exam");
  const itc::Timetable timetable(instance, itc::parseSolution(instance, testing::kBrokenSolution));
  const itc::Explanation explanation = itc::explain(timetable);
  // Exam 0 in (0, 0): beside exam 1, which shares a student, in a room over
  // capacity, and not after exam 2 against line 19.
  EXPECT_EQ(describeBrokenPin(timetable, explanation, 0),
            " (period 0, room 0) breaks 3 hard constraints: a conflict with exam 1 in period 0 (1 "
            "student); room 0 of period 0 over capacity (2 seats over); line 19 \"0, AFTER, 2\"");
  EXPECT_EQ(describeBrokenPin(timetable, explanation, 4),
            " (period 2, room 0) breaks a hard constraint: a duration of 200 min in period 2 of "
            "180 min");
  // Exam 2 shares its room with exam 3, which line 24 wants alone.
  EXPECT_EQ(describeBrokenPin(timetable, explanation, 2),
            " (period 1, room 1) breaks 2 hard constraints: line 19 \"0, AFTER, 2\"; line 24 \"3, "
            "ROOM_EXCLUSIVE\"");
}

}  // namespace
}  // namespace exameval
