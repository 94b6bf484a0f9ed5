// A timetable that keeps its exact cost as exams move. Every exam keeps the
// weighted sum of its own side and the number of its conflict entries in its
// own period, so a move only revisits the moved exam's list: its own figures
// are recomputed, and each neighbour's change by one entry.
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>

#include "api/instance_data.h"
#include "api/weight_rows.h"
#include "evaluator/errors.h"
#include "evaluator/fixed_format.h"

namespace exameval {

namespace {

// Added to the clash count of an exam that the penalty does not evaluate (not
// among 1 to examCount, or unplaced): it then reads as clashing for ever,
// which makes every change of its figures invisible to the cost.
constexpr std::int64_t kNotEvaluated = std::int64_t{1} << 40;

Cost contribution(std::int64_t clashes, std::int64_t sum) {
  if (clashes >= kNotEvaluated) return {};
  return clashes > 0 ? Cost{1, 0} : Cost{0, sum};
}

}  // namespace

struct Timetable::State {
  Instance instance;
  const TimetableEvaluator* evaluator;
  std::vector<Period> periods;        // covers examLimit at least
  std::vector<std::int64_t> sums;     // per exam below examLimit
  std::vector<std::int64_t> clashes;  // entries in the exam's own period, + kNotEvaluated
  Cost cost;
  std::int64_t unplaced = 0;
  mutable std::optional<double> penalty;

  // Scratch space of the set moves (swaps and Kempe chains), by exam number.
  mutable std::vector<std::uint32_t> mark;
  mutable std::uint32_t epoch = 0;
  mutable std::vector<Period> target;
  mutable std::vector<std::int64_t> sumChange;
  mutable std::vector<std::int64_t> clashChange;
  mutable std::vector<Exam> touched;

  State(const Instance& shared, std::vector<Period> table)
      : instance(shared), evaluator(&shared.data().evaluator), periods(std::move(table)) {
    const std::size_t limit = evaluator->tableSize();
    if (periods.size() < limit) periods.resize(limit, kUnassignedPeriod);
    sums.assign(limit, 0);
    clashes.assign(limit, 0);
    for (std::size_t exam = 0; exam < limit; ++exam) recompute(static_cast<Exam>(exam));
    for (Exam exam = 1; exam <= evaluator->examCount(); ++exam) {
      cost += contribution(clashes[static_cast<std::size_t>(exam)],
                           sums[static_cast<std::size_t>(exam)]);
      unplaced += periods[static_cast<std::size_t>(exam)] == kUnassignedPeriod ? 1 : 0;
    }
  }

  bool evaluated(Exam exam, Period period) const {
    return exam >= 1 && exam <= evaluator->examCount() && period != kUnassignedPeriod;
  }

  // An exam's own figures from scratch.
  void recompute(Exam exam) {
    const auto index = static_cast<std::size_t>(exam);
    const Period period = periods[index];
    const WeightRow own = WeightRow::ownSide(period, evaluator->periodCount());
    const ExamCountList& list = evaluator->conflictList(exam);
    std::int64_t sum = 0;
    std::int64_t same = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
      const Period other = periods[static_cast<std::size_t>(list.examAt(i))];
      sum += list.countAt(i) * own.at(period, other);
      same += other == period ? 1 : 0;
    }
    sums[index] = sum;
    clashes[index] = same + (evaluated(exam, period) ? 0 : kNotEvaluated);
  }

  void requireMovable(Exam exam) const {
    if (exam < 1 || exam > evaluator->examCount()) {
      throw std::out_of_range("exam " + std::to_string(exam) + " is not among 1 to " +
                              std::to_string(evaluator->examCount()));
    }
  }

  // The change of moving exam to period; with `apply`, also makes it.
  template <bool apply>
  Cost moveCost(Exam exam, Period target) {
    const auto index = static_cast<std::size_t>(exam);
    const Period from = periods[index];
    if (from == target) return {};
    const std::int32_t periodCount = evaluator->periodCount();
    const WeightRow ownAfter = WeightRow::ownSide(target, periodCount);
    const WeightRow seenBefore = WeightRow::seenBy(from, periodCount);
    const WeightRow seenAfter = WeightRow::seenBy(target, periodCount);
    const ExamCountList& list = evaluator->conflictList(exam);
    const std::span<const ExamNumber> exams = list.exams();
    const std::span<const std::uint32_t> counts = list.narrowCounts();
    const Period* table = periods.data();
    std::int64_t* sumOf = sums.data();
    std::int64_t* clashOf = clashes.data();

    std::int64_t ownSum = 0;
    std::int64_t ownSame = 0;
    std::int64_t clashChange = 0;
    std::int64_t sumChange = 0;
    for (std::size_t i = 0; i < exams.size(); ++i) {
      const Exam other = exams[i];
      std::int64_t count = counts[i];
      if (count == ExamCountList::kWideCount) [[unlikely]]
        count = list.countAt(i);
      const Period period = table[other];
      const bool self = other == exam;
      // An exam a record lists twice meets itself in its new period.
      const Period seen = self ? target : period;
      ownSum += count * ownAfter.at(target, seen);
      ownSame += seen == target ? 1 : 0;
      // The neighbour's own figures, before and after.
      const std::int64_t sum = sumOf[other];
      const std::int64_t same = clashOf[other];
      const std::int64_t sumAfter =
          sum + count * (seenAfter.at(target, period) - seenBefore.at(from, period));
      const std::int64_t sameAfter = same + (period == target ? 1 : 0) - (period == from ? 1 : 0);
      const std::int64_t keep = self ? 0 : 1;
      sumChange += keep * ((sameAfter == 0 ? sumAfter : 0) - (same == 0 ? sum : 0));
      clashChange += keep * ((sameAfter != 0 ? 1 : 0) - (same != 0 ? 1 : 0));
      if constexpr (apply) {
        if (!self) {
          sumOf[other] = sumAfter;
          clashOf[other] = sameAfter;
        }
      }
    }
    // The neighbours' clash flags above count evaluated exams only, as
    // kNotEvaluated keeps the others clashing: take back what they added.
    const std::int64_t ownClashesAfter = ownSame + (evaluated(exam, target) ? 0 : kNotEvaluated);
    const Cost delta = Cost{clashChange, sumChange} + contribution(ownClashesAfter, ownSum) -
                       contribution(clashOf[index], sumOf[index]);
    if constexpr (apply) {
      periods[index] = target;
      sumOf[index] = ownSum;
      clashOf[index] = ownClashesAfter;
      unplaced += (target == kUnassignedPeriod ? 1 : 0) - (from == kUnassignedPeriod ? 1 : 0);
      cost += delta;
      penalty.reset();
    }
    return delta;
  }

  // The change of moving every exam of `set` at once to its period in
  // `target`: each moved exam's figures recomputed, each neighbour outside the
  // set changed by the entries it shares with the set.
  // A fresh epoch e such that e + 1 is fresh too; marks below it are stale.
  void nextEpoch() const {
    if (epoch >= UINT32_MAX - 4) {
      std::fill(mark.begin(), mark.end(), 0);
      epoch = 0;
    }
    ++epoch;
  }

  Cost setCost(std::span<const Exam> set) const {
    nextEpoch();
    for (const Exam exam : set) mark[static_cast<std::size_t>(exam)] = epoch;
    const std::int32_t periodCount = evaluator->periodCount();
    touched.clear();
    Cost delta;
    for (const Exam exam : set) {
      const auto index = static_cast<std::size_t>(exam);
      const Period from = periods[index];
      const Period to = target[index];
      const WeightRow ownAfter = WeightRow::ownSide(to, periodCount);
      const WeightRow seenBefore = WeightRow::seenBy(from, periodCount);
      const WeightRow seenAfter = WeightRow::seenBy(to, periodCount);
      const ExamCountList& list = evaluator->conflictList(exam);
      std::int64_t ownSum = 0;
      std::int64_t ownSame = 0;
      for (std::size_t i = 0; i < list.size(); ++i) {
        const Exam other = list.examAt(i);
        const auto slot = static_cast<std::size_t>(other);
        const std::int64_t count = list.countAt(i);
        const Period period = periods[slot];
        const bool moved = mark[slot] == epoch;
        const Period seen = moved ? target[slot] : period;
        ownSum += count * ownAfter.at(to, seen);
        ownSame += seen == to ? 1 : 0;
        if (moved) continue;
        if (mark[slot] != epoch + 1) {
          mark[slot] = epoch + 1;
          sumChange[slot] = 0;
          clashChange[slot] = 0;
          touched.push_back(other);
        }
        sumChange[slot] += count * (seenAfter.at(to, period) - seenBefore.at(from, period));
        clashChange[slot] += (period == to ? 1 : 0) - (period == from ? 1 : 0);
      }
      const std::int64_t ownClashesAfter = ownSame + (evaluated(exam, to) ? 0 : kNotEvaluated);
      delta += contribution(ownClashesAfter, ownSum) - contribution(clashes[index], sums[index]);
    }
    for (const Exam other : touched) {
      const auto slot = static_cast<std::size_t>(other);
      delta += contribution(clashes[slot] + clashChange[slot], sums[slot] + sumChange[slot]) -
               contribution(clashes[slot], sums[slot]);
    }
    // Two epochs per call: one marks the set, the next the touched neighbours.
    ++epoch;
    return delta;
  }

  void prepareScratch() const {
    if (mark.size() == periods.size()) return;
    mark.assign(periods.size(), 0);
    target.assign(periods.size(), kUnassignedPeriod);
    sumChange.assign(periods.size(), 0);
    clashChange.assign(periods.size(), 0);
    epoch = 0;
  }

  std::vector<Exam> chain(Exam exam, Period towards) const {
    const Period from = periods[static_cast<std::size_t>(exam)];
    std::vector<Exam> members{exam};
    if (towards == from) return members;
    prepareScratch();
    nextEpoch();
    mark[static_cast<std::size_t>(exam)] = epoch;
    for (std::size_t next = 0; next < members.size(); ++next) {
      const ExamCountList& list = evaluator->conflictList(members[next]);
      for (const Exam other : list.exams()) {
        const auto slot = static_cast<std::size_t>(other);
        if (other < 1 || other > evaluator->examCount() || mark[slot] == epoch) continue;
        if (periods[slot] != from && periods[slot] != towards) continue;
        mark[slot] = epoch;
        members.push_back(other);
      }
    }
    std::sort(members.begin(), members.end());
    return members;
  }

  // Sets the targets of a chain: its exams exchange from and towards.
  void targetChain(std::span<const Exam> members, Period from, Period towards) const {
    for (const Exam member : members) {
      const auto slot = static_cast<std::size_t>(member);
      target[slot] = periods[slot] == from ? towards : from;
    }
  }
};

Timetable::Timetable(const Instance& instance, std::vector<Period> periods)
    : state_(std::make_unique<State>(instance, std::move(periods))) {}
Timetable::Timetable(const Timetable& other) : state_(std::make_unique<State>(*other.state_)) {}
Timetable::Timetable(Timetable&&) noexcept = default;
Timetable& Timetable::operator=(const Timetable& other) {
  if (this != &other) state_ = std::make_unique<State>(*other.state_);
  return *this;
}
Timetable& Timetable::operator=(Timetable&&) noexcept = default;
Timetable::~Timetable() = default;

const Instance& Timetable::instance() const noexcept {
  return state_->instance;
}

Period Timetable::period(Exam exam) const noexcept {
  const auto index = static_cast<std::size_t>(exam);
  return exam >= 0 && index < state_->periods.size() ? state_->periods[index] : kUnassignedPeriod;
}

std::span<const Period> Timetable::periods() const noexcept {
  return state_->periods;
}
Cost Timetable::cost() const noexcept {
  return state_->cost;
}
std::int64_t Timetable::unplacedCount() const noexcept {
  return state_->unplaced;
}

double Timetable::penalty() const {
  if (!state_->penalty) {
    const TimetableEvaluator& evaluator = *state_->evaluator;
    evaluator.requireAllPlaced(std::string(), state_->periods);
    state_->penalty = penaltyFor(evaluator, state_->periods);
  }
  return *state_->penalty;
}

std::string Timetable::penaltyText() const {
  return formatFixed6(penalty());
}

void Timetable::write(const std::string& path) const {
  std::string text;
  for (Exam exam = 1; exam <= state_->evaluator->examCount(); ++exam) {
    text += std::to_string(exam);
    text += ' ';
    text += std::to_string(state_->periods[static_cast<std::size_t>(exam)]);
    text += '\n';
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.flush();
  if (!out) throw Error("cannot write " + path, kStatusSystemFailure);
}

Cost Timetable::moveDelta(Exam exam, Period period) const {
  state_->requireMovable(exam);
  return state_->moveCost<false>(exam, period);
}

void Timetable::move(Exam exam, Period period) {
  state_->requireMovable(exam);
  state_->moveCost<true>(exam, period);
}

Cost Timetable::swapDelta(Exam first, Exam second) const {
  State& state = *state_;
  state.requireMovable(first);
  state.requireMovable(second);
  const Period a = state.periods[static_cast<std::size_t>(first)];
  const Period b = state.periods[static_cast<std::size_t>(second)];
  if (a == b) return {};
  state.prepareScratch();
  state.target[static_cast<std::size_t>(first)] = b;
  state.target[static_cast<std::size_t>(second)] = a;
  const Exam set[] = {first, second};
  return state.setCost(set);
}

void Timetable::swap(Exam first, Exam second) {
  State& state = *state_;
  state.requireMovable(first);
  state.requireMovable(second);
  const Period a = state.periods[static_cast<std::size_t>(first)];
  const Period b = state.periods[static_cast<std::size_t>(second)];
  // The figures follow the periods alone, so one move after the other ends
  // where the exchange would.
  state.moveCost<true>(first, b);
  state.moveCost<true>(second, a);
}

std::vector<Exam> Timetable::kempeChain(Exam exam, Period period) const {
  state_->requireMovable(exam);
  return state_->chain(exam, period);
}

Cost Timetable::kempeDelta(Exam exam, Period period) const {
  State& state = *state_;
  state.requireMovable(exam);
  const Period from = state.periods[static_cast<std::size_t>(exam)];
  if (from == period) return {};
  const std::vector<Exam> members = state.chain(exam, period);
  state.targetChain(members, from, period);
  return state.setCost(members);
}

void Timetable::kempe(Exam exam, Period period) {
  State& state = *state_;
  state.requireMovable(exam);
  const Period from = state.periods[static_cast<std::size_t>(exam)];
  if (from == period) return;
  for (const Exam member : state.chain(exam, period)) {
    const Period current = state.periods[static_cast<std::size_t>(member)];
    state.moveCost<true>(member, current == from ? period : from);
  }
}

}  // namespace exameval
