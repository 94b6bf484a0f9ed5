// explain(): every finding of a hand-made timetable that breaks each rule,
// and on the public data, findings that add up to the cost's components.
#include "itc/explanation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "itc_command/itc_fixture.h"

namespace exameval::itc {
namespace {

namespace fs = std::filesystem;

// The values of one finding. Its line and constraint have defaults because just the findings of a
// constraint line set them. The order within exams matters, as the vectors are compared element by
// element.
struct Expected {
  std::string term;
  std::int64_t amount;
  std::vector<Exam> exams;
  Period period;
  Room room;
  Period otherPeriod;
  std::int64_t students;
  std::int64_t line = 0;
  std::string constraint = "";
};

TEST(Explanation, NamesEveryViolationAndCostCostliestFirst) {
  const Instance instance = Instance::fromText(testing::kItcInstance);
  const Timetable timetable(instance, parseSolution(instance, testing::kBrokenSolution));
  const Explanation explanation = explain(timetable);
  EXPECT_EQ(explanation.cost, timetable.cost());
  // Rows are grouped by term in the order of costTerms(), and within a term the amounts never
  // rise. kUnplaced fills a period or room that doesn't apply: exam 7 has neither, and a finding
  // about a single slot has no other period. For a pair, room is that of the first exam listed.
  const std::vector<Expected> expected = {
      {"unplaced", 1, {7}, kUnplaced, kUnplaced, kUnplaced, 1},
      {"conflicts", 1, {0, 1}, 0, 0, 0, 1},
      {"conflicts", 1, {1, 5}, 0, 0, 0, 1},
      {"room_occupancy", 1, {0, 1}, 0, 0, kUnplaced, 2},  // 6 students in 4 seats
      {"period_utilisation", 1, {4}, 2, 0, kUnplaced, 1},
      {"period_related", 1, {0, 2}, 0, 0, 1, 0, 19, "AFTER"},
      {"period_related", 1, {1, 5}, 0, 0, 0, 0, 20, "EXCLUSION"},
      {"room_related", 1, {3, 2}, 1, 1, kUnplaced, 7, 24, "ROOM_EXCLUSIVE"},
      // The earlier exam first: 5 in period 0, 2 in period 1.
      {"two_in_a_row", 14, {5, 2}, 0, 1, 1, 2},
      {"two_in_a_row", 7, {0, 2}, 0, 0, 1, 1},
      {"two_in_a_row", 7, {0, 3}, 0, 0, 1, 1},
      {"two_in_a_day", 5, {0, 4}, 0, 0, 2, 1},
      {"period_spread", 2, {5, 2}, 0, 1, 1, 2},
      {"period_spread", 1, {0, 1}, 0, 0, 0, 1},
      {"period_spread", 1, {0, 2}, 0, 0, 1, 1},
      {"period_spread", 1, {0, 3}, 0, 0, 1, 1},
      {"period_spread", 1, {0, 4}, 0, 0, 2, 1},
      {"period_spread", 1, {1, 5}, 0, 0, 0, 1},
      {"mixed_durations", 10, {2, 3}, 1, 1, kUnplaced, 7},
      {"front_load", 3, {3}, 1, 1, kUnplaced, 4},
      // Equal amounts: the larger exam first.
      {"room_penalty", 20, {3}, 1, 1, kUnplaced, 4},
      {"room_penalty", 20, {2}, 1, 1, kUnplaced, 3},
      {"room_penalty", 20, {5}, 0, 1, kUnplaced, 3},
      {"room_penalty", 20, {6}, 3, 1, kUnplaced, 0},
      {"period_penalty", 10, {0}, 0, 0, kUnplaced, 4},
      {"period_penalty", 10, {5}, 0, 1, kUnplaced, 3},
      {"period_penalty", 10, {1}, 0, 0, kUnplaced, 2},
      {"period_penalty", 5, {4}, 2, 0, kUnplaced, 1},
  };
  // Stops the test when the counts differ, as the loop would otherwise read past the end of the
  // shorter list.
  ASSERT_EQ(explanation.findings.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const Finding& f = explanation.findings[i];
    const Expected& e = expected[i];
    SCOPED_TRACE(::testing::Message() << "finding " << i << ": " << e.term);
    EXPECT_EQ(f.term, e.term);
    EXPECT_EQ(f.amount, e.amount);
    EXPECT_EQ(f.exams, e.exams);
    EXPECT_EQ(f.period, e.period);
    EXPECT_EQ(f.room, e.room);
    EXPECT_EQ(f.otherPeriod, e.otherPeriod);
    EXPECT_EQ(f.students, e.students);
    EXPECT_EQ(f.line, e.line);
    EXPECT_EQ(std::string(f.constraint), e.constraint);
  }

  // Exams by distance, then soft: exam 1 is in two conflicts, the occupied
  // slot and line 20; 5 pays 30 of its own and half of 1 + 16 in pairs.
  std::vector<std::tuple<Exam, std::int64_t, std::int64_t>> exams;
  // Exam 0 pays its period penalty of 10 and half of what its pairs cost, 7 + 7 + 5 + 4 = 23. The
  // half is taken from the sum and loses its fraction, 11, which makes 21. The broken
  // ROOM_EXCLUSIVE line counts for exam 3, which it names, and not for exam 2. Mixed durations are
  // charged to no exam; they appear with the slots below.
  for (const ExamShare& s : explanation.exams) exams.emplace_back(s.exam, s.distance, s.soft);
  EXPECT_EQ(exams, (std::vector<std::tuple<Exam, std::int64_t, std::int64_t>>{{1, 4, 11},
                                                                              {0, 3, 21},
                                                                              {5, 2, 38},
                                                                              {2, 1, 32},
                                                                              {3, 1, 27},
                                                                              {4, 1, 8},
                                                                              {7, 1, 0},
                                                                              {6, 0, 20}}));
  std::vector<std::tuple<Period, Room, std::int64_t, std::int64_t, std::int64_t, std::int64_t>>
      slots;
  // A slot answers for what its exams do together. Period 1, room 1 holds exams 2 and 3 with 7
  // students, and pays 1 for the ROOM_EXCLUSIVE line and 10 for mixed durations. Exam 4 outlasting
  // period 2 counts for the exam, so its slot has distance 0. A slot without exams, such as period
  // 1, room 0, has no row.
  for (const SlotShare& s : explanation.slots)
    slots.emplace_back(s.period, s.room, s.exams, s.load, s.distance, s.soft);
  EXPECT_EQ(slots, (decltype(slots){{1, 1, 2, 7, 1, 10},
                                    {0, 0, 2, 6, 1, 0},
                                    {0, 1, 1, 3, 0, 0},
                                    {2, 0, 1, 1, 0, 0},
                                    {3, 1, 1, 0, 0, 0}}));
}

// The amounts of each term, and the students of conflicts and room occupancy,
// add up to the cost's components.
void expectFindingsAddUp(const Explanation& explanation) {
  // conflict_students and excess_seats are terms of the cost without findings of their own, so
  // their sums are gathered from the students of conflicts and room_occupancy. A room finding's
  // students are those over capacity, 2 for 6 students in 4 seats.
  std::map<std::string, std::int64_t> sums;
  for (const Finding& f : explanation.findings) {
    sums[f.term] += f.amount;
    if (std::string(f.term) == "conflicts") sums["conflict_students"] += f.students;
    if (std::string(f.term) == "room_occupancy") sums["excess_seats"] += f.students;
  }
  for (const CostTerm& term : costTerms()) {
    // Looking up a term that has no finding gives 0. A term that costs nothing passes that way,
    // and a cost that no finding explains fails.
    EXPECT_EQ(sums[term.name], explanation.cost.*term.field) << term.name;
  }
}

TEST(Explanation, AddsUpOnEveryTimetableOfTheFixture) {
  const Instance instance = Instance::fromText(testing::kItcInstance);
  // The last text has no lines and so places no exam; the others come from the fixture.
  for (const std::string& text : {testing::kBrokenSolution, testing::kFeasibleSolution,
                                  testing::kCrowdedSolution, std::string()}) {
    const Timetable timetable(instance, parseSolution(instance, text));
    expectFindingsAddUp(explain(timetable));
  }
}

TEST(Explanation, AddsUpOnEveryPublishedSolution) {
  const fs::path data = EXAMEVAL_ITC_DATA;
  // Without the data the test is reported as skipped and doesn't fail, so the suite can run on a
  // machine that lacks it.
  if (!fs::exists(data)) GTEST_SKIP() << "no data at " << data;
  int solutions = 0;
  for (int set = 1; set <= 12; ++set) {
    const fs::path dir = data / ("set" + std::to_string(set));
    // One Instance is loaded per set and serves each solution in that set's directory.
    const Instance instance =
        Instance::load((dir / ("exam_comp_set" + std::to_string(set) + ".exam")).string());
    for (const fs::directory_entry& entry : fs::directory_iterator(dir / "solutions")) {
      SCOPED_TRACE(entry.path().string());
      const Timetable timetable(instance, readSolution(instance, entry.path().string()));
      const Explanation explanation = explain(timetable);
      EXPECT_EQ(explanation.cost, timetable.cost());
      expectFindingsAddUp(explanation);
      // Exams that cost nothing have a row too, so the number of rows is the number of exams.
      EXPECT_EQ(explanation.exams.size(), static_cast<std::size_t>(instance.examCount()));
      ++solutions;
    }
  }
  // An exact total, because a solutions directory that is empty or incomplete would let the loop
  // pass with too little checked.
  EXPECT_EQ(solutions, 124);
}

}  // namespace
}  // namespace exameval::itc
