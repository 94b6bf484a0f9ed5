// Random walks of moves, room moves and swaps: every delta must be the change
// it announces, the placements what the moves say, and the kept cost that of
// a fresh Timetable and of the plain evaluator.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <stdexcept>

#include "exameval/itc.hpp"
#include "itc/cost_print.h"
#include "itc/itc_text.h"
#include "itc/plain_evaluator.h"

namespace exameval::itc {
namespace {

using Random = std::mt19937;

// Both bounds are included, and low must not exceed high. The seeds are fixed, but the standard
// leaves the algorithm of the distribution open, so another standard library may walk differently.
int uniform(Random& random, int low, int high) {
  return std::uniform_int_distribution<int>(low, high)(random);
}

// A small instance reaching the corners: exams without students or with a
// student twice, huge student numbers, periods of one date in any order,
// self, repeated and reversed constraint lines, FRONTLOAD beyond N and P.
std::string randomText(Random& random) {
  // At least one of each, because later draws use ranges such as 0 to exams - 1.
  const int exams = uniform(random, 1, 9);
  const int periods = uniform(random, 1, 6);
  const int rooms = uniform(random, 1, 3);
  testing::Sections s;
  const bool huge = uniform(random, 0, 3) == 0;
  for (int e = 0; e < exams; ++e) {
    s.exams += std::to_string(30 * uniform(random, 1, 3));
    // Up to five draws from ten students, with replacement, so a student can come twice in one
    // exam. Zero draws leave an exam without students.
    for (int k = uniform(random, 0, 5); k > 0; --k) {
      const int student = uniform(random, 0, 9);
      // The large numbers stay below 2^31 and map the same ten students one to one, so exams share
      // students as often as with small numbers.
      s.exams += ", " + std::to_string(huge ? 2'000'000'000 - student : student);
    }
    s.exams += "\n";
  }
  s.periods.clear();
  for (int p = 0; p < periods; ++p) {
    // Up to six periods draw from three dates, so dates repeat and come in any order. Lengths run
    // from 30 to 120 against exams of 30 to 90, so some exams are longer than their period.
    s.periods += "0" + std::to_string(uniform(random, 1, 3)) + ":01:2020, 09:00:00, " +
                 std::to_string(30 * uniform(random, 1, 4)) + ", " +
                 std::to_string(uniform(random, 0, 3)) + "\n";
  }
  s.rooms.clear();
  for (int r = 0; r < rooms; ++r) {
    // A capacity of 0 is possible, so a room may be too small for any exam with students.
    s.rooms +=
        std::to_string(uniform(random, 0, 8)) + ", " + std::to_string(uniform(random, 0, 3)) + "\n";
  }
  const char* const kinds[] = {"EXAM_COINCIDENCE", "EXCLUSION", "AFTER"};
  for (int k = uniform(random, 0, 6); k > 0; --k) {
    // Both exams are drawn from the full range, which yields lines that pair an exam with itself
    // and lines that contradict each other.
    s.hard += std::to_string(uniform(random, 0, exams - 1)) + ", " + kinds[uniform(random, 0, 2)] +
              ", " + std::to_string(uniform(random, 0, exams - 1)) + "\n";
  }
  for (int k = uniform(random, 0, 3); k > 0; --k) {
    s.room += std::to_string(uniform(random, 0, exams - 1)) + ", ROOM_EXCLUSIVE\n";
  }
  s.weights = "TWOINAROW, " + std::to_string(uniform(random, 0, 9)) + "\nTWOINADAY, " +
              std::to_string(uniform(random, 0, 9)) + "\nPERIODSPREAD, " +
              std::to_string(uniform(random, 0, periods)) + "\nNONMIXEDDURATIONS, " +
              std::to_string(uniform(random, 0, 9)) + "\nFRONTLOAD, " +
              std::to_string(uniform(random, 0, exams + 1)) + ", " +
              std::to_string(uniform(random, 0, periods + 1)) + ", " +
              std::to_string(uniform(random, 0, 9)) + "\n";
  return testing::text(s);
}

// What one walk needs: the same instance as read by the library and by the plain evaluator, and
// how often to compare with each. The first two are references, so both objects must outlive the
// Walk.
struct Walk {
  const Instance& instance;
  const plain::PlainInstance& reference;
  std::function<Placement(Random&)> placementOf;  // a random placed placement
  int freshEvery = 1;
  // Looked at only on steps where freshEvery is due as well. With 50 and 500, a walk of 3000 steps
  // makes 60 fresh comparisons, 6 of them also with the plain evaluator.
  int plainEvery = 1;
};

// Recomputes the cost from the placements alone, so an error that builds up in the kept cost over
// many changes comes to light. The ASSERT macros return from this function only, so a caller that
// must stop has to check HasFatalFailure.
void expectFresh(const Walk& w, const Timetable& t, bool plainToo) {
  const std::vector<Placement> placements(t.placements().begin(), t.placements().end());
  ASSERT_EQ(t.cost(), Timetable(w.instance, placements).cost());
  if (plainToo) {
    ASSERT_EQ(t.cost(), plain::cost(w.reference, placements));
  }
}

void walk(const Walk& w, Timetable& t, Random& random, int steps) {
  const Exam exams = w.instance.examCount();
  // A second record of the placements, changed by the simplest means next to the Timetable. It is
  // indexed by exam, so placements() must hold an entry for every exam, also when the Timetable
  // was built from a shorter list.
  std::vector<Placement> expected(t.placements().begin(), t.placements().end());
  for (int step = 1; step <= steps; ++step) {
    const Exam a = uniform(random, 0, exams - 1);
    // May equal a; swapping an exam with itself must then change nothing.
    Exam b = uniform(random, 0, exams - 1);
    const Cost before = t.cost();
    Cost delta;
    // 0 to 3 is a move, 4 and 5 a room move, 6 to 9 a swap, where 8 looks for a partner in the
    // same slot and 9 for one in the same period.
    const int kind = uniform(random, 0, 9);
    if (kind < 4) {
      // One move in six takes the exam out of the timetable.
      const Placement to = uniform(random, 0, 5) == 0 ? Placement{} : w.placementOf(random);
      // The delta is asked for before the change, since it describes a step from the current
      // state; the check after the branches compares it with the real difference in cost.
      delta = t.moveDelta(a, to);
      t.move(a, to);
      expected[a] = to;
    } else if (kind < 6) {
      const Room room = uniform(random, 0, w.instance.roomCount() - 1);
      // An unplaced exam has no period to keep, so both calls must throw. The step then ends here,
      // without the checks below.
      if (!expected[a].placed()) {
        EXPECT_THROW((void)t.roomMoveDelta(a, room), std::out_of_range);
        EXPECT_THROW(t.roomMove(a, room), std::out_of_range);
        continue;
      }
      delta = t.roomMoveDelta(a, room);
      t.roomMove(a, room);
      expected[a].room = room;
    } else {
      // Now and then the other exam of a's slot, or of its period.
      for (Exam e = 0; kind >= 8 && e < exams; ++e) {
        // Goes round all exams from a + 1 and reaches a itself last: with 5 exams and a = 3 the
        // order is 4, 0, 1, 2, 3. As a always matches itself, b becomes a when no other exam fits.
        const Exam other = (a + 1 + e) % exams;
        if (kind == 8 ? expected[other] == expected[a]
                      : expected[other].period == expected[a].period) {
          b = other;
          break;
        }
      }
      delta = t.swapDelta(a, b);
      t.swap(a, b);
      std::swap(expected[a], expected[b]);
    }
    ASSERT_EQ(t.cost() - before, delta) << "step " << step << " kind " << kind;
    ASSERT_TRUE(
        std::equal(expected.begin(), expected.end(), t.placements().begin(), t.placements().end()))
        << "step " << step;
    if (step % w.freshEvery == 0) {
      expectFresh(w, t, step % w.plainEvery == 0);
      // A failed assertion in expectFresh ended only that call, so the walk has to stop itself.
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

std::vector<Placement> randomPlacements(Random& random, const Walk& w) {
  // The list may be shorter than the number of exams, or empty, so the start from an incomplete
  // list is tested too.
  std::vector<Placement> out(static_cast<std::size_t>(uniform(random, 0, w.instance.examCount())));
  for (Placement& at : out) at = uniform(random, 0, 4) == 0 ? Placement{} : w.placementOf(random);
  return out;
}

TEST(Moves, RandomWalksOnRandomSmallInstances) {
  Random random(20070);
  for (int round = 0; round < 300; ++round) {
    const std::string text = randomText(random);
    // Prints the whole instance with a failure, as it exists nowhere else.
    SCOPED_TRACE(text);
    const Instance instance = Instance::fromText(text);
    const plain::PlainInstance reference(text);
    // Both readers must agree on the instance first; otherwise a difference in cost could come
    // from the reading and not from the evaluation.
    ASSERT_EQ(plain::mismatch(instance, reference), "");
    const Walk w{instance, reference, [&](Random& r) {
                   return Placement{uniform(r, 0, instance.periodCount() - 1),
                                    uniform(r, 0, instance.roomCount() - 1)};
                 }};
    Timetable t(instance, randomPlacements(random, w));
    // Checks the starting cost, because walk compares only after a step.
    expectFresh(w, t, true);
    walk(w, t, random, 80);
    if (HasFatalFailure()) return;
  }
}

// Over 2^22 (period, room) slots, kept sparsely: exams mostly in a corner of
// them, now and then far out.
TEST(Moves, RandomWalksWithManySlots) {
  Random random(2100);
  testing::Sections s;
  for (int e = 0; e < 12; ++e) {
    s.exams += std::to_string(30 * uniform(random, 1, 3)) + ", " +
               std::to_string(uniform(random, 0, 9)) + ", " +
               std::to_string(uniform(random, 0, 9)) + "\n";
  }
  s.periods.clear();
  // 2100 periods times 2000 rooms make 4,200,000 slots, just over 2^22 = 4,194,304. Lowering
  // either number would drop below that size.
  for (int p = 0; p < 2100; ++p) {
    // Three periods a day: day k as DD:01:YYYY, distinct for every k.
    const int day = p / 3;
    // Twenty days a year, numbered 10 to 29 so that they have two digits: the last period, 2099,
    // is on day 699, written 29:01:2034.
    s.periods += std::to_string(10 + day % 20) + ":01:" + std::to_string(2000 + day / 20) +
                 ", 09:00:00, 60, 1\n";
  }
  s.rooms.clear();
  for (int r = 0; r < 2000; ++r)
    s.rooms += std::to_string(r % 5) + ", " + std::to_string(r % 3) + "\n";
  s.hard = "0, AFTER, 1\n2, EXCLUSION, 3\n4, EXAM_COINCIDENCE, 5\n";
  s.room = "6, ROOM_EXCLUSIVE\n";
  s.weights = testing::Sections::weightLines(3, "4, 2000, 5");
  const std::string text = testing::text(s);
  const Instance instance = Instance::fromText(text);
  const plain::PlainInstance reference(text);
  const Walk w{instance, reference, [](Random& r) {
                 const bool far = uniform(r, 0, 9) == 0;
                 // Nine draws in ten fall into 6 periods and 3 rooms, 18 slots for 12 exams, so
                 // exams often meet despite the huge grid. Braces evaluate the two draws from left
                 // to right, which keeps the sequence fixed.
                 return Placement{far ? uniform(r, 0, 2099) : uniform(r, 0, 5),
                                  far ? uniform(r, 0, 1999) : uniform(r, 0, 2)};
               }};
  Timetable t(instance, randomPlacements(random, w));
  // The Walk keeps its default intervals, so each of the 1500 steps that changes something is
  // compared with both evaluators.
  walk(w, t, random, 1500);
}

// From a published solution of a few real instances; the fresh comparisons
// every few steps keep the run short.
TEST(Moves, RandomWalksOnRealInstances) {
  const std::filesystem::path data = EXAMEVAL_ITC_DATA;
  if (!std::filesystem::exists(data)) GTEST_SKIP() << "no data at " << data;
  Random random(4912);
  for (const int set : {4, 9, 12}) {
    const std::string name = "set" + std::to_string(set);
    SCOPED_TRACE(name);
    const auto path = data / name / ("exam_comp_" + name + ".exam");
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    // The plain evaluator takes the text itself, while the library loads the same file by its
    // path.
    text << in.rdbuf();
    const Instance instance = Instance::load(path.string());
    const plain::PlainInstance reference(text.str());
    const Walk w{instance, reference,
                 [&](Random& r) {
                   return Placement{uniform(r, 0, instance.periodCount() - 1),
                                    uniform(r, 0, instance.roomCount() - 1)};
                 },
                 50, 500};
    Timetable t(instance,
                readSolution(instance, (data / name / "solutions" / "cMA-Run1.sol").string()));
    // Starting from a published solution, the walk drifts away from it, as each change is applied
    // whether or not it lowers the cost.
    walk(w, t, random, 3000);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace exameval::itc
