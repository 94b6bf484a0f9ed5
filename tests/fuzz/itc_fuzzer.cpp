// libFuzzer target: arbitrary bytes through the readers and the incremental
// cost of the 2007 competition's exam track.
//
// The input is cut at the first two occurrences of "%%%" into an instance
// file, a solution file and the bytes that choose the moves; without a second
// separator the moves are drawn from the whole input, so that every timetable
// that reads is moved.
//
// Beyond the sanitizers: a reading error names the file and a line of it and
// says what was expected; a timetable's cost equals the one computed here from
// the instance's accessors alone, pair by pair and slot by slot; every delta is
// the change that its move makes to cost(), and cost() stays that of a fresh
// Timetable; text() reads back to the placements; the explanation's findings
// add up to the cost; calls outside the contract throw std::out_of_range and
// change nothing.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <map>
#include <numeric>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "exameval/itc.hpp"
#include "itc/explanation.h"

namespace {

namespace itc = exameval::itc;
using itc::Cost;
using itc::Exam;
using itc::Instance;
using itc::Placement;
using itc::Timetable;

constexpr std::string_view kSeparator = "%%%";
// The readers get these two names, and checkReadError expects them back in the error and at the
// start of its message.
constexpr std::string_view kInstanceName = "t.exam";
constexpr std::string_view kSolutionName = "t.sol";
// Enough moves to reach most delta paths, few enough that an input runs in
// milliseconds even with a fresh Timetable after each.
constexpr int kMaxMoves = 24;
// The reference cost visits every pair of exams: skipped above this many.
constexpr std::int64_t kReferencePairLimit = 300'000;

// Aborting makes libFuzzer report the input as a crash and keep it.
[[noreturn]] void fail(const std::string& what, const std::string& detail = "") {
  std::fprintf(stderr, "invariant broken: %s\n  %s\n", what.c_str(), detail.c_str());
  std::abort();
}

void check(bool holds, const std::string& what, const std::string& detail = "") {
  if (!holds) fail(what, detail);
}

std::string describe(const Cost& cost) {
  std::string out;
  for (const itc::CostTerm& term : itc::costTerms()) {
    out += std::string(term.name) + "=" + std::to_string(cost.*term.field) + " ";
  }
  return out;
}

// The texts are built only on a mismatch, since this runs up to three times after a move and
// describe() allocates.
void checkCost(const Cost& actual, const Cost& expected, const std::string& what) {
  if (actual != expected) fail(what, describe(actual) + "\n  against " + describe(expected));
}

// A reading error is "NAME:LINE: expected ..., found ..." for a line of the
// text, or the one after its last for what is missing at the end.
void checkReadError(const exameval::InputError& error, std::string_view name,
                    std::string_view text) {
  const std::string message = error.what();
  check(error.status() == 2, "a reading error with a status other than 2", message);
  check(error.file() == name, "a reading error names another file", message);
  const std::int64_t lines =
      std::count(text.begin(), text.end(), '\n') + (!text.empty() && text.back() != '\n' ? 1 : 0);
  if (message.ends_with(" the end of the file")) {
    check(error.line() == lines + 1, "the end of the file is not named after its last line",
          message);
  } else {
    check(error.line() >= 1 && error.line() <= lines, "a reading error names no line of the file",
          message);
  }
  const std::string prefix = std::string(name) + ":" + std::to_string(error.line()) + ": expected ";
  check(message.starts_with(prefix) && message.find(", found ") != std::string::npos,
        "a reading error does not say where, what was expected and what was found", message);
  // The cast keeps bytes from 0x80 up out of the range below 0x20 where char is signed; such bytes
  // are accepted here.
  for (const char c : message) {
    check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f,
          "a reading error holds a control character", message);
  }
}

// What the instance's accessors say, checked against each other: students
// ascending and distinct, neighbours and shared counts the intersections of
// the student lists, days numbered by first appearance of a date, FRONTLOAD's
// largest exams by size with the lower number first. Returns false when the
// instance is too large for the reference cost's pass over all pairs.
bool checkInstance(const Instance& instance) {
  const Exam exams = instance.examCount();
  std::vector<std::int64_t> all;
  for (Exam e = 0; e < exams; ++e) {
    const auto students = instance.students(e);
    // With greater_equal, adjacent_find stops at the first neighbours that do not rise, so 3, 7, 7
    // is caught as well as 7, 3. The intersections further down need this order.
    check(std::adjacent_find(students.begin(), students.end(), std::greater_equal<>()) ==
              students.end(),
          "an exam's students are not ascending and distinct", "exam " + std::to_string(e));
    check(instance.size(e) == static_cast<std::int32_t>(students.size()),
          "an exam's size is not its number of students", "exam " + std::to_string(e));
    all.insert(all.end(), students.begin(), students.end());
  }
  std::sort(all.begin(), all.end());
  // An exam's students were appended exam by exam, so a student of two exams appears twice until
  // unique drops the repeat: 1, 2 and 2, 3 make 3 students.
  check(instance.studentCount() == std::unique(all.begin(), all.end()) - all.begin(),
        "the student count is not the number of distinct students");

  std::map<std::string, std::int32_t> days;
  for (itc::Period p = 0; p < instance.periodCount(); ++p) {
    // The size is taken before the insertion, so a new date gets the next free number, and a known
    // date keeps its old one. Dates A, B, A give the days 0, 1, 0.
    const auto [at, added] = days.emplace(instance.date(p), static_cast<std::int32_t>(days.size()));
    check(instance.day(p) == at->second, "a day is not numbered by its date's first appearance",
          "period " + std::to_string(p));
  }

  std::vector<Exam> order(static_cast<std::size_t>(exams));
  std::iota(order.begin(), order.end(), 0);
  // The sort must be stable: equal sizes then stay in order of exam number. Sizes 4, 9, 9 give the
  // order 1, 2, 0, so with two largest exams it is 1 and 2 that are front-loaded.
  std::stable_sort(order.begin(), order.end(),
                   [&](Exam a, Exam b) { return instance.size(a) > instance.size(b); });
  const std::int64_t largest = std::min<std::int64_t>(instance.weights().frontLoadLargest, exams);
  for (std::int64_t i = 0; i < exams; ++i) {
    check(instance.frontLoaded(order[static_cast<std::size_t>(i)]) == (i < largest),
          "FRONTLOAD's largest exams are not the largest",
          "exam " + std::to_string(order[static_cast<std::size_t>(i)]));
  }

  // The product is formed in 64 bits so that it cannot overflow. 547 exams give 299209 pairs and
  // pass; 548 give 300304 and stop here. The checks above have run in either case, while the false
  // result also turns off referenceCost for the rest of the input.
  if (static_cast<std::int64_t>(exams) * exams > kReferencePairLimit) return false;
  std::vector<std::int64_t> common;
  // Since b rises, the expected neighbours come out ascending. The comparison below therefore also
  // proves the order that the binary search in sharedStudents depends on.
  for (Exam a = 0; a < exams; ++a) {
    std::vector<Exam> expectedNeighbours;
    std::vector<std::int32_t> expectedShared;
    for (Exam b = 0; b < exams; ++b) {
      if (b == a) continue;
      // The inserter appends, so what the previous pair left has to go first.
      common.clear();
      std::set_intersection(instance.students(a).begin(), instance.students(a).end(),
                            instance.students(b).begin(), instance.students(b).end(),
                            std::back_inserter(common));
      if (common.empty()) continue;
      expectedNeighbours.push_back(b);
      expectedShared.push_back(static_cast<std::int32_t>(common.size()));
    }
    check(std::ranges::equal(instance.neighbours(a), expectedNeighbours) &&
              std::ranges::equal(instance.shared(a), expectedShared),
          "an exam's neighbours are not the exams it shares students with",
          "exam " + std::to_string(a));
  }
  return true;
}

// Looks b up among the neighbours of a by binary search and takes the count at the same position
// of the parallel list. Exams with no common student are not neighbours and give 0.
std::int64_t sharedStudents(const Instance& instance, Exam a, Exam b) {
  const auto neighbours = instance.neighbours(a);
  const auto at = std::lower_bound(neighbours.begin(), neighbours.end(), b);
  if (at == neighbours.end() || *at != b) return 0;
  return instance.shared(a)[static_cast<std::size_t>(at - neighbours.begin())];
}

// The cost by the rules, straight from the placements: every pair, every slot.
Cost referenceCost(const Instance& instance, std::span<const Placement> placements) {
  const itc::Weights& w = instance.weights();
  const Exam exams = instance.examCount();
  Cost cost;
  std::map<std::pair<itc::Period, itc::Room>, std::vector<Exam>> slots;
  // Needs one placement for each exam, in exam order. An unplaced exam adds to that one component
  // and then drops out of the slots, the pairs and the penalties.
  for (Exam e = 0; e < exams; ++e) {
    const Placement at = placements[static_cast<std::size_t>(e)];
    if (!at.placed()) {
      ++cost.unplaced;
      continue;
    }
    slots[{at.period, at.room}].push_back(e);
    if (instance.duration(e) > instance.periodDuration(at.period)) ++cost.periodUtilisation;
    // With 10 periods and a frontLoadLast of 3, periods 7, 8 and 9 are charged.
    if (instance.frontLoaded(e) && at.period >= instance.periodCount() - w.frontLoadLast) {
      cost.frontLoad += w.frontLoad;
    }
    cost.roomPenalty += instance.roomPenalty(at.room);
    cost.periodPenalty += instance.periodPenalty(at.period);
    // Starting after e visits a pair once, from its lower exam; the other way round would double
    // the pair components.
    for (Exam other = e + 1; other < exams; ++other) {
      const Placement there = placements[static_cast<std::size_t>(other)];
      const std::int64_t shared = sharedStudents(instance, e, other);
      if (!there.placed() || shared == 0) continue;
      // Ordering the two periods makes the gap q - p non-negative, whichever exam comes first.
      const itc::Period p = std::min(at.period, there.period);
      const itc::Period q = std::max(at.period, there.period);
      if (p == q) {
        ++cost.conflicts;
        cost.conflictStudents += shared;
      }
      // These tests are not exclusive. Three shared students in periods 4 and 5 of one day add 3
      // times the twoInARow weight, and 3 more to the spread if periodSpread is at least 1.
      // Periods 4 and 6 of that day count for twoInADay instead of twoInARow. A gap of 0 adds to
      // the spread too, on top of the conflict.
      if (q == p + 1 && instance.day(p) == instance.day(q)) cost.twoInARow += shared * w.twoInARow;
      if (q >= p + 2 && instance.day(p) == instance.day(q)) cost.twoInADay += shared * w.twoInADay;
      if (q - p <= w.periodSpread) cost.periodSpread += shared;
    }
  }
  // An entry exists only where an exam was put, so there is at least one duration and distinct - 1
  // cannot go below 0. Durations 60, 90, 60 have two distinct values and cost the weight once.
  for (const auto& [slot, held] : slots) {
    std::int64_t load = 0;
    std::vector<std::int32_t> durations;
    for (const Exam e : held) {
      load += instance.size(e);
      durations.push_back(instance.duration(e));
    }
    const std::int64_t capacity = instance.capacity(slot.second);
    if (load > capacity) {
      ++cost.roomOccupancy;
      cost.excessSeats += load - capacity;
    }
    std::sort(durations.begin(), durations.end());
    const auto distinct = std::unique(durations.begin(), durations.end()) - durations.begin();
    cost.mixedDurations += (distinct - 1) * w.nonMixedDurations;
  }
  // A listed exam that is placed has its slot in the map already, so the lookup adds no empty one.
  // The size includes the exam itself, hence more than 1 means company.
  for (const Exam e : instance.roomExclusive()) {
    const Placement at = placements[static_cast<std::size_t>(e)];
    if (at.placed() && slots[{at.period, at.room}].size() > 1) ++cost.roomRelated;
  }
  for (const itc::PeriodConstraint& line : instance.periodConstraints()) {
    const itc::Period first = placements[static_cast<std::size_t>(line.first)].period;
    const itc::Period second = placements[static_cast<std::size_t>(line.second)].period;
    if (first == itc::kUnplaced || second == itc::kUnplaced) continue;
    // The last kind wants the first exam strictly later than the second, so an equal period
    // violates it. An unplaced exam on either side has skipped the line above.
    const bool violated = line.kind == itc::ConstraintKind::Coincidence ? first != second
                          : line.kind == itc::ConstraintKind::Exclusion ? first == second
                                                                        : first <= second;
    cost.periodRelated += violated ? 1 : 0;
  }
  return cost;
}

// The findings of each term add up to that component of the cost, the
// students of the conflicts and of the slots over capacity to theirs; every
// exam has one share and every occupied slot one.
void checkExplanation(const Timetable& timetable) {
  const itc::Explanation explanation = itc::explain(timetable);
  Cost sum;
  for (const itc::Finding& finding : explanation.findings) {
    const auto terms = itc::costTerms();
    // Findings carry their term as text, so the name is matched against the library's list to
    // learn which component of the sum grows. A term that is neither hard nor soft is not
    // accepted.
    const auto term = std::find_if(terms.begin(), terms.end(), [&](const itc::CostTerm& t) {
      return std::string_view(t.name) == finding.term;
    });
    check(term != terms.end() && (term->hard || term->soft), "a finding of no term",
          finding.term == nullptr ? "" : finding.term);
    sum.*term->field += finding.amount;
    // Two components hold numbers of students or seats rather than amounts. They are rebuilt from
    // the students of the matching findings, since the comparison below covers the whole Cost.
    if (term->field == &Cost::conflicts) sum.conflictStudents += finding.students;
    if (term->field == &Cost::roomOccupancy) sum.excessSeats += finding.students;
  }
  checkCost(sum, timetable.cost(), "the findings do not add up to the cost");
  std::vector<Exam> exams;
  for (const itc::ExamShare& share : explanation.exams) exams.push_back(share.exam);
  // Sorting leaves the order of the shares free, while a missing or repeated exam still shows as a
  // difference.
  std::sort(exams.begin(), exams.end());
  std::vector<Exam> all(static_cast<std::size_t>(timetable.instance().examCount()));
  std::iota(all.begin(), all.end(), 0);
  check(exams == all, "the exams' shares are not one for each exam");
  std::vector<std::pair<itc::Period, itc::Room>> occupied;
  for (const Placement& at : timetable.placements()) {
    if (at.placed()) occupied.emplace_back(at.period, at.room);
  }
  std::sort(occupied.begin(), occupied.end());
  // Exams in one slot give the same pair, so repeats are dropped here. The shares' own list is
  // left as it is, and a slot with two shares fails.
  occupied.erase(std::unique(occupied.begin(), occupied.end()), occupied.end());
  std::vector<std::pair<itc::Period, itc::Room>> slots;
  for (const itc::SlotShare& share : explanation.slots)
    slots.emplace_back(share.period, share.room);
  std::sort(slots.begin(), slots.end());
  check(slots == occupied, "the slots' shares are not one for each occupied slot");
}

// Bytes taken one by one, zero once spent.
class Bytes {
 public:
  // Keeps a view, so the bytes must outlive this object. A copy has its own position and reads on
  // independently.
  explicit Bytes(std::string_view bytes) : bytes_(bytes) {}
  bool empty() const noexcept { return at_ >= bytes_.size(); }
  std::uint32_t next() {
    return at_ < bytes_.size() ? static_cast<unsigned char>(bytes_[at_++]) : 0U;
  }
  // Gives a value from 0 to bound - 1, taken from a 16-bit number: 300 below 7 is 6. A bound of 0
  // or less gives 0, but the two bytes are used up all the same.
  std::int32_t below(std::int32_t bound) {
    const std::uint32_t value = next() | next() << 8;
    return bound <= 0 ? 0 : static_cast<std::int32_t>(value % static_cast<std::uint32_t>(bound));
  }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

// The solution file of a timetable names every exam up to the last placed one,
// so text() reads back exactly when no exam before that is unplaced.
void checkText(const Timetable& timetable) {
  const auto placements = timetable.placements();
  // Unplaced exams at the end are cut off, since a file can leave them out. Placed, placed,
  // unplaced gives end 2 and no gap; placed, unplaced, placed gives end 3 with a gap at 1, which
  // text() has to refuse.
  std::size_t end = placements.size();
  while (end > 0 && !placements[end - 1].placed()) --end;
  const bool gap = std::any_of(placements.begin(), placements.begin() + static_cast<long>(end),
                               [](const Placement& p) { return !p.placed(); });
  std::string text;
  try {
    text = timetable.text();
  } catch (const std::logic_error&) {
    check(gap, "text() refuses placements that a solution file can hold");
    return;
  }
  check(!gap, "text() writes placements that leave an exam unplaced before a placed one");
  const std::vector<Placement> back = itc::parseSolution(timetable.instance(), text);
  // The form with two end iterators compares the lengths as well, so a shorter or longer reading
  // is a difference and not an overrun.
  check(std::equal(back.begin(), back.end(), placements.begin(),
                   placements.begin() + static_cast<long>(end)) &&
            back.size() == end,
        "text() does not read back to the placements", text);
}

// Runs a call that must throw std::out_of_range, with the cost and placements copied beforehand to
// compare with afterwards. A call that returns normally reaches the fail() at the end; an
// exception of another type passes through and ends the run.
template <typename Call>
void checkRefused(const Timetable& timetable, Call call, const char* what) {
  const Cost before = timetable.cost();
  const std::vector<Placement> placements(timetable.placements().begin(),
                                          timetable.placements().end());
  try {
    call();
  } catch (const std::out_of_range&) {
    check(timetable.cost() == before && std::ranges::equal(timetable.placements(), placements),
          "a refused call changed the timetable", what);
    return;
  }
  fail("a call outside the contract was not refused", what);
}

// One call outside the contract, chosen by a byte.
void refuse(Timetable& timetable, Bytes& bytes) {
  const Instance& instance = timetable.instance();
  const Exam exams = instance.examCount();
  const itc::Period periods = instance.periodCount();
  const itc::Room rooms = instance.roomCount();
  // Without exams, 0 is itself outside the range, so the cases that need a real exam return early.
  const Exam exam = exams > 0 ? bytes.below(exams) : 0;
  // The two nearest numbers outside the range, one on each side.
  const Exam outside = bytes.next() % 2 == 0 ? -1 : exams;
  switch (bytes.next() % 6) {
    case 0:
      checkRefused(
          timetable, [&] { timetable.move(outside, {}); }, "move of no exam");
      checkRefused(
          timetable, [&] { (void)timetable.swapDelta(outside, exam); }, "swap of no exam");
      break;
    case 1:
      if (exams == 0) return;
      checkRefused(
          timetable,
          [&] {
            // Periods are numbered from 0, so the count itself is the first number past the end;
            // the same holds for rooms below.
            timetable.move(exam, {periods, 0});
          },
          "a period too far");
      checkRefused(
          timetable,
          [&] {
            (void)timetable.moveDelta(exam, {0, rooms});
          },
          "a room too far");
      break;
    case 2:
      if (exams == 0) return;
      checkRefused(
          timetable,
          [&] {
            // An unplaced exam has neither period nor room, so a placement with just one of them
            // is refused, here when applied and below when only priced.
            timetable.move(exam, {0, itc::kUnplaced});
          },
          "a period without a room");
      checkRefused(
          timetable,
          [&] {
            (void)timetable.moveDelta(exam, {itc::kUnplaced, 0});
          },
          "a room without a period");
      break;
    case 3:
      if (exams == 0) return;
      // A room move keeps the period, which an unplaced exam does not have, so even room 0 is
      // refused. For a placed exam it takes a room past the last one.
      if (!timetable.placement(exam).placed()) {
        checkRefused(
            timetable, [&] { timetable.roomMove(exam, 0); }, "room move of an unplaced exam");
      } else {
        checkRefused(
            timetable, [&] { timetable.roomMove(exam, rooms); }, "room move too far");
      }
      break;
    case 4:
      checkRefused(
          timetable, [&] { (void)timetable.placement(outside); }, "placement of no exam");
      break;
    default:
      checkRefused(
          timetable, [&] { timetable.swap(exam, outside); }, "swap with no exam");
      break;
  }
}

void checkAgainstFresh(const Timetable& timetable, bool reference, const std::string& after) {
  const std::vector<Placement> placements(timetable.placements().begin(),
                                          timetable.placements().end());
  // The fresh timetable works out its cost from the placements, without the history of moves, so
  // an error that builds up over several deltas shows at the step where it starts.
  const Timetable fresh(timetable.instance(), placements);
  checkCost(timetable.cost(), fresh.cost(),
            "cost() differs from a fresh timetable's after " + after);
  if (reference) {
    checkCost(timetable.cost(), referenceCost(timetable.instance(), placements),
              "cost() differs from the rules' after " + after);
  }
}

// Moves, room moves, swaps and refused calls, each delta checked as applied.
void walk(Timetable& timetable, Bytes bytes, bool reference) {
  const Instance& instance = timetable.instance();
  const Exam exams = instance.examCount();
  // Without a period or a room there is no valid target, and below() would still answer 0. The
  // moves then turn into unplacing.
  const bool placeable = instance.periodCount() > 0 && instance.roomCount() > 0;
  // Bytes that run out within a step read as zeros, so the step is completed and the loop ends
  // after it. Refused and skipped calls count as steps too.
  for (int step = 0; step < kMaxMoves && !bytes.empty(); ++step) {
    // Of the eight values, 0 to 2 move, 3 unplaces, 4 and 5 swap, 6 changes the room and 7 makes a
    // refused call.
    const std::uint32_t kind = bytes.next() % 8;
    if (kind == 7) {
      refuse(timetable, bytes);
      continue;
    }
    if (exams == 0) return;
    const Exam exam = bytes.below(exams);
    const Cost before = timetable.cost();
    Cost delta;
    std::string what;
    if (kind <= 2 && placeable) {
      const Placement to{bytes.below(instance.periodCount()), bytes.below(instance.roomCount())};
      what = "move of exam " + std::to_string(exam) + " to " + std::to_string(to.period) + ", " +
             std::to_string(to.room);
      // The delta is relative to the present placement, so it has to be asked for before the move
      // is made; the same order holds in the branches below.
      delta = timetable.moveDelta(exam, to);
      timetable.move(exam, to);
    } else if (kind == 3 || (kind <= 2 && !placeable)) {
      what = "unplacing exam " + std::to_string(exam);
      delta = timetable.moveDelta(exam, {});
      timetable.move(exam, {});
    } else if (kind <= 5) {
      // The same exam can be drawn twice, so a swap with itself is covered as well.
      const Exam other = bytes.below(exams);
      what = "swap of exams " + std::to_string(exam) + " and " + std::to_string(other);
      delta = timetable.swapDelta(exam, other);
      timetable.swap(exam, other);
    } else {
      // A placed exam implies at least one room, so the draw below is in range. The refusal for an
      // unplaced exam is tested in refuse().
      if (!timetable.placement(exam).placed()) continue;
      const itc::Room room = bytes.below(instance.roomCount());
      what = "room move of exam " + std::to_string(exam) + " to " + std::to_string(room);
      delta = timetable.roomMoveDelta(exam, room);
      timetable.roomMove(exam, room);
    }
    checkCost(timetable.cost() - before, delta,
              "a delta is not the change of cost() for the " + what);
    checkAgainstFresh(timetable, reference, what);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // Without a separator the whole input is the instance, the solution stays empty and the moves
  // come from the whole input as well. Later separators stay in the move bytes.
  const std::size_t first = input.find(kSeparator);
  const std::string_view instanceText = input.substr(0, first);
  std::string_view solutionText;
  std::string_view moveBytes = input;
  if (first != std::string_view::npos) {
    solutionText = input.substr(first + kSeparator.size());
    // This position counts from the start of solutionText, not of the input, so the moves are cut
    // out before solutionText itself is shortened.
    const std::size_t second = solutionText.find(kSeparator);
    if (second != std::string_view::npos) {
      moveBytes = solutionText.substr(second + kSeparator.size());
      solutionText = solutionText.substr(0, second);
    }
  }

  // An optional lets the instance be built inside the try block and used after it.
  std::optional<Instance> instance;
  try {
    instance.emplace(Instance::fromText(instanceText, std::string(kInstanceName)));
  } catch (const exameval::InputError& error) {
    checkReadError(error, kInstanceName, instanceText);
    return 0;
  } catch (const exameval::Error&) {
    return 0;  // the library's other failures are allowed too
  }
  // Done before the solution is read, so that an instance is checked even when its solution is
  // malformed.
  const bool reference = checkInstance(*instance);

  std::vector<Placement> placements;
  try {
    placements = itc::parseSolution(*instance, solutionText, std::string(kSolutionName));
  } catch (const exameval::InputError& error) {
    checkReadError(error, kSolutionName, solutionText);
    return 0;
  } catch (const exameval::Error&) {
    return 0;
  }
  // This must hold before the comparison below, which gives std::equal no end for the timetable's
  // range. Fewer placements than exams are fine: the remaining exams count as unplaced.
  check(placements.size() <= static_cast<std::size_t>(instance->examCount()),
        "more placements than exams");

  Timetable timetable(*instance, placements);
  // Taken before the moves and compared at the end, to show that a copy shares no changing state
  // with the timetable it came from.
  const Timetable initial = timetable;
  check(
      std::equal(placements.begin(), placements.end(), timetable.placements().begin()) &&
          std::all_of(timetable.placements().begin() + static_cast<long>(placements.size()),
                      timetable.placements().end(), [](const Placement& p) { return !p.placed(); }),
      "the timetable holds other placements than the solution's");
  if (reference) {
    checkCost(timetable.cost(), referenceCost(*instance, timetable.placements()),
              "a read solution's cost differs from the rules'");
  }
  checkText(timetable);
  checkExplanation(timetable);

  // The walk can unplace an exam that stands before a placed one, so the text and the explanation
  // are checked again on timetables that a solution file could not give.
  walk(timetable, Bytes(moveBytes), reference);
  checkText(timetable);
  checkExplanation(timetable);
  checkCost(initial.cost(), Timetable(*instance, placements).cost(),
            "a copy taken before the moves changed with them");
  return 0;
}
