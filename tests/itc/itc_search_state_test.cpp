// The search's model against fresh Timetables: every priced proposal changes
// the cost by exactly its delta, the kept score is always a fresh Timetable's,
// a proposal declined on a feasible timetable really breaks a hard rule (or
// cannot be made), and pinned exams never move.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <random>

#include "exameval/itc.hpp"
#include "itc/construction.h"
#include "itc/itc_text.h"
#include "itc/search_state.h"

namespace exameval::search {
inline void PrintTo(const Score& score, std::ostream* out) {
  *out << "{hard " << score.hard << ", soft " << score.soft << '}';
}
}  // namespace exameval::search

namespace exameval::itc {
namespace {

using Draw = std::mt19937;
using Move = SearchState::Move;

int uniform(Draw& draw, int low, int high) {
  return std::uniform_int_distribution<int>(low, high)(draw);
}

Score freshScore(const Instance& instance, std::span<const Placement> placements) {
  const Timetable fresh(instance, {placements.begin(), placements.end()});
  return {fresh.cost().distance(), fresh.cost().soft()};
}

// Small instances that a search can make feasible now and then: few students
// per exam, rooms mostly large enough, two dates, and lines of every kind
// (coincidence lines often, so that Kempe chains carry groups; now and then a
// self line or a repeat).
std::string randomText(Draw& draw) {
  const int exams = uniform(draw, 2, 12);
  const int periods = uniform(draw, 2, 6);
  const int rooms = uniform(draw, 1, 3);
  testing::Sections s;
  for (int e = 0; e < exams; ++e) {
    s.exams += std::to_string(30 * uniform(draw, 1, 3));
    for (int k = uniform(draw, 0, 3); k > 0; --k)
      s.exams += ", " + std::to_string(uniform(draw, 0, 14));
    s.exams += "\n";
  }
  s.periods.clear();
  for (int p = 0; p < periods; ++p) {
    s.periods += "0" + std::to_string(uniform(draw, 1, 2)) + ":01:2020, 09:00:00, " +
                 std::to_string(30 * uniform(draw, 2, 4)) + ", " +
                 std::to_string(uniform(draw, 0, 3)) + "\n";
  }
  s.rooms.clear();
  for (int r = 0; r < rooms; ++r)
    s.rooms +=
        std::to_string(uniform(draw, 2, 9)) + ", " + std::to_string(uniform(draw, 0, 3)) + "\n";
  const char* const kinds[] = {"EXAM_COINCIDENCE", "EXAM_COINCIDENCE", "EXCLUSION", "AFTER"};
  for (int k = uniform(draw, 0, 4); k > 0; --k) {
    const int first = uniform(draw, 0, exams - 1);
    const int second = uniform(draw, 0, 9) == 0 ? first : uniform(draw, 0, exams - 1);
    s.hard += std::to_string(first) + ", " + kinds[uniform(draw, 0, 3)] + ", " +
              std::to_string(second) + "\n";
  }
  for (int k = uniform(draw, 0, 2); k > 0; --k)
    s.room += std::to_string(uniform(draw, 0, exams - 1)) + ", ROOM_EXCLUSIVE\n";
  s.weights = "TWOINAROW, " + std::to_string(uniform(draw, 0, 9)) + "\nTWOINADAY, " +
              std::to_string(uniform(draw, 0, 9)) + "\nPERIODSPREAD, " +
              std::to_string(uniform(draw, 0, periods)) + "\nNONMIXEDDURATIONS, " +
              std::to_string(uniform(draw, 0, 9)) + "\nFRONTLOAD, " +
              std::to_string(uniform(draw, 0, exams)) + ", " +
              std::to_string(uniform(draw, 0, periods)) + ", " +
              std::to_string(uniform(draw, 0, 9)) + "\n";
  return testing::text(s);
}

// The placements a priced proposal leads to.
std::vector<Placement> after(const SearchState& state, const Move& move) {
  std::vector<Placement> out(state.placements().begin(), state.placements().end());
  switch (move.kind) {
    case SearchState::kMove:
      out[static_cast<std::size_t>(move.exam)] = move.to;
      break;
    case SearchState::kSwap:
      std::swap(out[static_cast<std::size_t>(move.exam)],
                out[static_cast<std::size_t>(move.other)]);
      break;
    case SearchState::kKempe:
      for (const Exam m : state.chain()) {
        Placement& at = out[static_cast<std::size_t>(m)];
        at.period = at.period == move.fromPeriod ? move.toPeriod : move.fromPeriod;
      }
      break;
  }
  return out;
}

// Drives one state through random proposals, checking each against fresh
// Timetables. Direct calls pick movable exams, so that pinned exams stay
// where they started throughout.
class Walk {
 public:
  Walk(const Instance& instance, const SearchData& data, SearchState& state, std::uint64_t seed)
      : instance_(instance),
        data_(data),
        state_(state),
        start_(state.placements().begin(), state.placements().end()),
        draw_(static_cast<Draw::result_type>(seed)),
        proposals_(seed) {}

  // Steps taken from a feasible state, for the caller to see that the
  // feasible side was walked at all.
  int feasibleSteps() const { return feasibleSteps_; }

  void run(int steps, int freshEvery = 1) {
    ASSERT_EQ(state_.score(), freshScore(instance_, state_.placements()));
    for (int step = 0; step < steps; ++step) {
      SCOPED_TRACE("step " + std::to_string(step));
      this->step(step % freshEvery == 0);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }

 private:
  Exam movable() {
    return data_.movable[static_cast<std::size_t>(
        uniform(draw_, 0, static_cast<int>(data_.movable.size()) - 1))];
  }
  Period period() { return uniform(draw_, 0, data_.periods - 1); }

  // Draws a proposal of one of five kinds; false as the model says.
  bool propose(int kind, Move& move) {
    move = Move{};
    move.exam = -1;  // left so by a proposal declined before it is drawn in full
    switch (kind) {
      case 0:
        return state_.propose(proposals_, move);
      case 1: {
        move.exam = movable();
        move.to = state_.placement(move.exam);
        if (uniform(draw_, 0, 2) != 0) move.to.period = period();
        move.to.room = uniform(draw_, 0, data_.rooms - 1);
        return state_.priceMove(move.exam, move.to, move.delta);
      }
      case 2: {
        move.kind = SearchState::kSwap;
        move.exam = movable();
        move.other = movable();
        // Now and then a partner of the same period, which keeps its room.
        for (int tries = uniform(draw_, 0, 1) * 20; tries > 0; --tries) {
          const Exam other = movable();
          if (state_.placement(other).period == state_.placement(move.exam).period) {
            move.other = other;
            break;
          }
        }
        return state_.priceSwap(move.exam, move.other, move.delta);
      }
      case 3: {
        move.kind = SearchState::kKempe;
        // Any exam: a chain from a pinned one must be declined.
        move.exam = uniform(draw_, 0, data_.exams - 1);
        move.fromPeriod = state_.placement(move.exam).period;
        move.toPeriod = period();
        return state_.priceKempe(move.exam, move.toPeriod, move.delta);
      }
      default:
        move.kind = SearchState::kKempe;
        move.fromPeriod = period();
        move.toPeriod = period();
        return state_.pricePeriodSwap(move.fromPeriod, move.toPeriod, move.delta);
    }
  }

  // Whether a declined proposal could not be made at all: nothing would
  // change, or a pinned exam would have to move (one of the chain, or for a
  // whole-period exchange one of either period).
  bool impossible(const Move& move, bool periodSwap) const {
    const auto pinned = [&](Exam m) { return data_.pinned[static_cast<std::size_t>(m)] != 0; };
    switch (move.kind) {
      case SearchState::kMove:
        return state_.placement(move.exam) == move.to;
      case SearchState::kSwap:
        return state_.placement(move.exam) == state_.placement(move.other);
      case SearchState::kKempe: {
        if (move.fromPeriod == move.toPeriod) return true;
        if (std::any_of(state_.chain().begin(), state_.chain().end(), pinned)) return true;
        if (!periodSwap) return false;
        bool empty = true;
        for (Exam e = 0; e < data_.exams; ++e) {
          const Period p = state_.placement(e).period;
          if (p != move.fromPeriod && p != move.toPeriod) continue;
          if (pinned(e)) return true;
          empty = false;
        }
        return empty;
      }
    }
    return false;
  }

  // Whether a declined proposal breaks a hard rule, by the library's own
  // deltas where it has them, else by a fresh Timetable of the chain moved.
  bool breaksHard(const Move& move) const {
    const Timetable now(instance_, {state_.placements().begin(), state_.placements().end()});
    switch (move.kind) {
      case SearchState::kMove:
        return now.moveDelta(move.exam, move.to).distance() > 0;
      case SearchState::kSwap:
        return now.swapDelta(move.exam, move.other).distance() > 0;
      case SearchState::kKempe:
        return freshScore(instance_, after(state_, move)).hard > 0;
    }
    return false;
  }

  void step(bool fresh) {
    const std::vector<Placement> before(state_.placements().begin(), state_.placements().end());
    const Score was = state_.score();
    const bool feasible = was.hard == 0;
    feasibleSteps_ += feasible ? 1 : 0;
    const int kind = uniform(draw_, 0, 4);
    SCOPED_TRACE("kind " + std::to_string(kind));
    Move move;
    if (!propose(kind, move)) {
      // A proposal of propose's own that it declined before drawing it in
      // full (a grouped exam swapped out of its period) is not checked.
      // Nor one of its chains that gave up past its length limit.
      const bool known = (move.kind != SearchState::kMove || move.exam >= 0) &&
                         !(kind == 0 && move.kind == SearchState::kKempe &&
                           state_.chain().size() > data_.kempeCap);
      // Of propose's exchanges, a chain and a whole-period exchange look alike.
      const bool periodSwap = kind == 4 || kind == 0;
      if (known && feasible) {
        EXPECT_TRUE(impossible(move, periodSwap) || breaksHard(move))
            << "exam " << move.exam << " other " << move.other << " periods " << move.fromPeriod
            << " -> " << move.toPeriod;
      } else if (known) {
        // A timetable that breaks hard rules already declines nothing it can make.
        EXPECT_TRUE(impossible(move, periodSwap))
            << "exam " << move.exam << " other " << move.other;
      }
      ASSERT_TRUE(std::equal(before.begin(), before.end(), state_.placements().begin(),
                             state_.placements().end()));
      ASSERT_EQ(state_.score(), was);
      return;
    }
    const std::vector<Placement> next = after(state_, move);
    for (Exam e = 0; e < data_.exams; ++e) {
      if (data_.pinned[static_cast<std::size_t>(e)] == 0) continue;
      ASSERT_EQ(next[static_cast<std::size_t>(e)], start_[static_cast<std::size_t>(e)])
          << "pinned exam " << e << " moved by kind " << static_cast<int>(move.kind);
    }
    if (fresh) {
      const Score now = freshScore(instance_, next);
      ASSERT_EQ(move.delta, (Score{now.hard - was.hard, now.soft - was.soft}))
          << "exam " << move.exam << " other " << move.other << " to " << move.to.period << ","
          << move.to.room << " periods " << move.fromPeriod << " -> " << move.toPeriod;
    }
    if (feasible) {
      ASSERT_LE(move.delta.hard, 0) << "a priced move broke a hard rule";
    }
    // As the engine does, and now and then a worse one while hard rules are
    // broken anyway, so that the walk wanders.
    if (move.delta.hard > 0 && uniform(draw_, 0, 2) != 0) return;
    state_.apply(move);
    ASSERT_TRUE(std::equal(next.begin(), next.end(), state_.placements().begin(),
                           state_.placements().end()));
    ASSERT_EQ(state_.score(), (Score{was.hard + move.delta.hard, was.soft + move.delta.soft}));
    if (fresh) {
      ASSERT_EQ(state_.score(), freshScore(instance_, state_.placements()));
    }
  }

  const Instance& instance_;
  const SearchData& data_;
  SearchState& state_;
  std::vector<Placement> start_;
  Draw draw_;
  search::Random proposals_;
  int feasibleSteps_ = 0;
};

// A few exams pinned at random placements, as the solver hands them on.
std::vector<Placement> randomPins(Draw& draw, const Instance& instance, int most) {
  std::vector<Placement> pins(static_cast<std::size_t>(instance.examCount()));
  for (int k = uniform(draw, 0, most); k > 0; --k) {
    pins[static_cast<std::size_t>(uniform(draw, 0, instance.examCount() - 1))] = {
        uniform(draw, 0, instance.periodCount() - 1), uniform(draw, 0, instance.roomCount() - 1)};
  }
  return pins;
}

std::vector<std::uint8_t> flags(std::span<const Placement> pins) {
  std::vector<std::uint8_t> out;
  for (const Placement& at : pins) out.push_back(at.placed() ? 1 : 0);
  return out;
}

// The building's timetable: every exam placed and every pin kept.
std::vector<Placement> built(const SearchData& data, std::span<const Placement> pins,
                             std::uint64_t seed) {
  search::Random random(seed);
  BuildLimits limits;
  limits.iterations = 1000;
  BuildProgress progress;
  std::vector<Placement> out = build(data, pins, {}, random, limits, progress);
  EXPECT_EQ(out.size(), static_cast<std::size_t>(data.exams));
  for (std::size_t e = 0; e < out.size(); ++e) {
    EXPECT_TRUE(out[e].placed()) << "exam " << e;
    if (pins[e].placed()) {
      EXPECT_EQ(out[e], pins[e]) << "exam " << e;
    }
  }
  return out;
}

// Every exam at a random placement, pinned ones at their pins.
std::vector<Placement> scattered(Draw& draw, const Instance& instance,
                                 std::span<const Placement> pins) {
  std::vector<Placement> out(pins.begin(), pins.end());
  for (Placement& at : out) {
    if (!at.placed())
      at = {uniform(draw, 0, instance.periodCount() - 1),
            uniform(draw, 0, instance.roomCount() - 1)};
  }
  return out;
}

TEST(SearchState, DeltasAndScoresAreFreshCostsOnRandomSmallInstances) {
  Draw draw(2007);
  int feasibleSteps = 0;
  for (int round = 0; round < 150; ++round) {
    const std::string text = randomText(draw);
    SCOPED_TRACE(text);
    const Instance instance = Instance::fromText(text);
    std::vector<Placement> pins = randomPins(draw, instance, 2);
    // A walk needs an exam to draw from.
    if (std::all_of(pins.begin(), pins.end(), [](Placement at) { return at.placed(); }))
      pins.front() = {};
    const std::vector<std::uint8_t> pinned = flags(pins);
    const SearchData data(instance, pinned);
    for (const bool fromBuilt : {true, false}) {
      SCOPED_TRACE(fromBuilt ? "from the built timetable" : "from a random placement");
      SearchState state(data, fromBuilt ? built(data, pins, 7u + static_cast<unsigned>(round))
                                        : scattered(draw, instance, pins));
      Walk walk(instance, data, state, 100u + static_cast<unsigned>(round));
      walk.run(120);
      if (HasFatalFailure()) return;
      feasibleSteps += walk.feasibleSteps();
    }
  }
  // The feasible side, where proposals are declined for the hard rules, was walked.
  EXPECT_GT(feasibleSteps, 0);
}

// A chain that runs through a coincidence group, an exclusion line and
// shared students, and stops at a pinned exam.
//   exam 0 {1}, exam 1 {1, 2}, exam 2 {2}, exam 3 {}, exam 4 {3}, exam 5 {3}
//   0 and 3 coincide; 2 and 4 exclude each other; exam 5 is pinned.
// Periods 0 and 1 hold 0, 3, 2 (period 0) and 1, 4 (period 1); 5 in period 2.
// From exam 0 towards period 1: 1 (shares student 1), 3 (coincides with 0),
// 2 (shares student 2 with 1), 4 (excludes 2): all five exchange.
TEST(SearchState, KempeChainsFollowStudentsGroupsAndExclusions) {
  testing::Sections s;
  s.exams = "60, 1\n60, 1, 2\n60, 2\n60\n60, 3\n60, 3\n";
  s.periods =
      "01:01:2020, 09:00:00, 120, 0\n01:01:2020, 13:00:00, 120, 3\n"
      "02:01:2020, 09:00:00, 120, 0\n";
  s.rooms = "10, 0\n10, 1\n";
  s.hard = "0, EXAM_COINCIDENCE, 3\n2, EXCLUSION, 4\n";
  s.weights = testing::Sections::weightLines(1);
  const Instance instance = Instance::fromText(testing::text(s));
  const std::vector<std::uint8_t> pinned = {0, 0, 0, 0, 0, 1};
  const SearchData data(instance, pinned);
  const std::vector<Placement> start = {{0, 0}, {1, 0}, {0, 1}, {0, 0}, {1, 1}, {2, 0}};
  SearchState state(data, start);
  ASSERT_EQ(state.score().hard, 0);
  Score delta;
  ASSERT_TRUE(state.priceKempe(0, 1, delta));
  std::vector<Exam> chain(state.chain().begin(), state.chain().end());
  std::sort(chain.begin(), chain.end());
  EXPECT_EQ(chain, (std::vector<Exam>{0, 1, 2, 3, 4}));
  Move move;
  move.kind = SearchState::kKempe;
  move.delta = delta;
  move.fromPeriod = 0;
  move.toPeriod = 1;
  const std::vector<Placement> next = after(state, move);
  const Score now = freshScore(instance, next);
  const Score was = freshScore(instance, start);
  EXPECT_EQ(delta, (Score{now.hard - was.hard, now.soft - was.soft}));
  state.apply(move);
  EXPECT_EQ(state.score(), now);
  // Exam 4, now in period 0, meets the pinned exam 5 in period 2.
  EXPECT_FALSE(state.priceKempe(4, 2, delta));
  EXPECT_FALSE(state.priceKempe(5, 0, delta));
  EXPECT_FALSE(state.pricePeriodSwap(1, 2, delta));
}

// From the built timetable and from a random one of three public sets; a
// fresh Timetable every few steps keeps each well under a second.
TEST(SearchState, DeltasAndScoresAreFreshCostsOnRealInstances) {
  const std::filesystem::path data = EXAMEVAL_ITC_DATA;
  if (!std::filesystem::exists(data)) GTEST_SKIP() << "no data at " << data;
  Draw draw(412);
  for (const int set : {4, 9, 12}) {
    const std::string name = "set" + std::to_string(set);
    SCOPED_TRACE(name);
    const Instance instance =
        Instance::load((data / name / ("exam_comp_" + name + ".exam")).string());
    // Three exams pinned where a published solution puts them, which leaves
    // a feasible timetable to build.
    const std::vector<Placement> published =
        readSolution(instance, (data / name / "solutions" / "cMA-Run1.sol").string());
    std::vector<Placement> pins(published.size());
    for (int k = 0; k < 3; ++k) {
      const auto e = static_cast<std::size_t>(uniform(draw, 0, instance.examCount() - 1));
      pins[e] = published[e];
    }
    const std::vector<std::uint8_t> pinned = flags(pins);
    const SearchData sd(instance, pinned);
    for (const bool fromBuilt : {true, false}) {
      SCOPED_TRACE(fromBuilt ? "from the built timetable" : "from a random placement");
      SearchState state(sd, fromBuilt ? built(sd, pins, 3) : scattered(draw, instance, pins));
      Walk walk(instance, sd, state, 5);
      walk.run(400, 4);
      if (HasFatalFailure()) return;
    }
  }
}

}  // namespace
}  // namespace exameval::itc
