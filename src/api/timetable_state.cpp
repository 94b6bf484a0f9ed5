#include "api/timetable_state.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "api/weight_rows.h"

namespace exameval {

namespace {

using Figures = Timetable::State::Figures;
constexpr std::int32_t kNotEvaluated = Timetable::State::kNotEvaluated;

Cost contribution(std::int32_t clashes, std::int64_t sum) {
  if (clashes >= kNotEvaluated) return {};
  return clashes > 0 ? Cost{1, 0} : Cost{0, sum};
}

// The change of a neighbour's share when its figures change by one entry.
struct NeighbourChange {
  std::int64_t sumAfter = 0;
  std::int32_t clashesAfter = 0;
  Cost delta;
};

NeighbourChange neighbourChange(const Figures& before, std::int64_t count, std::int64_t toValue,
                                std::int64_t fromValue) {
  NeighbourChange change;
  change.sumAfter =
      before.sum + count * (PackedRow::seenWeight(toValue) - PackedRow::seenWeight(fromValue));
  change.clashesAfter = before.clashes + PackedRow::same(toValue) - PackedRow::same(fromValue);
  // Branch-free: the periods of a list's exams are random.
  change.delta.weightedSum =
      (change.clashesAfter == 0 ? change.sumAfter : 0) - (before.clashes == 0 ? before.sum : 0);
  change.delta.clashingExams = (change.clashesAfter != 0 ? 1 : 0) - (before.clashes != 0 ? 1 : 0);
  return change;
}

}  // namespace

Timetable::State::State(const Instance& shared, std::vector<Period> table)
    : instance(shared), evaluator(&shared.data().evaluator), periods(std::move(table)) {
  const std::size_t limit = evaluator->tableSize();
  if (periods.size() < limit) periods.resize(limit, kUnassignedPeriod);
  figures.resize(limit);
  // Rows for the timetable's periods, which moves use all the time.
  constexpr std::int32_t kTabledPeriods = 4096;
  const std::int32_t tabled = std::clamp(evaluator->periodCount(), 0, kTabledPeriods);
  rows.reserve(static_cast<std::size_t>(tabled));
  for (Period period = 0; period < tabled; ++period) {
    rows.emplace_back(period, evaluator->periodCount());
  }
  selfEntry.assign(limit, -1);
  for (std::size_t exam = 0; exam < limit; ++exam) figures[exam].period = periods[exam];
  for (std::size_t exam = 0; exam < limit; ++exam) computeFigures(static_cast<Exam>(exam));
  for (Exam exam = 1; exam <= evaluator->examCount(); ++exam) {
    const Figures& own = figures[static_cast<std::size_t>(exam)];
    cost += contribution(own.clashes, own.sum);
    unplaced += own.period == kUnassignedPeriod ? 1 : 0;
    tally(exam, own.period, 1);
  }
}

void Timetable::State::tally(Exam exam, Period period, int sign) {
  const std::int32_t periodCount = evaluator->periodCount();
  outside += period < 0 || period >= periodCount ? sign : 0;
  selfPlaced +=
      selfEntry[static_cast<std::size_t>(exam)] >= 0 && period != kUnassignedPeriod ? sign : 0;
}

void Timetable::State::trackPeriodCosts(bool on) {
  if (!on) {
    periodCosts.reset();
    return;
  }
  if (periodCosts) return;
  std::vector<std::uint8_t> counted(periods.size(), 0);
  for (Exam exam = 1; exam <= evaluator->examCount(); ++exam) {
    counted[static_cast<std::size_t>(exam)] = selfEntry[static_cast<std::size_t>(exam)] < 0 ? 1 : 0;
  }
  periodCosts.emplace(*evaluator, periods, std::move(counted));
}

std::optional<Cost> Timetable::State::tableDelta(Exam exam, Period to) const {
  if (!periodCosts || outside != 0 || cost.clashingExams != selfPlaced) return std::nullopt;
  const Period from = periods[static_cast<std::size_t>(exam)];
  if (to < 0 || to >= periodCosts->periodCount() || periodCosts->conflicts(exam, to) != 0) {
    return std::nullopt;
  }
  if (from == to) return Cost{};
  const std::int64_t* row = periodCosts->costRow(exam);
  return Cost{0, row[to] - row[from]};
}

void Timetable::State::computeFigures(Exam exam) {
  const auto index = static_cast<std::size_t>(exam);
  const Period period = periods[index];
  PackedRow spare;
  const PackedRow& own = rowOf(period, spare);
  const ExamCountList& list = evaluator->conflictList(exam);
  std::int64_t sum = 0;
  std::int32_t same = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Exam other = list.examAt(i);
    const Period otherPeriod = periods[static_cast<std::size_t>(other)];
    const std::int64_t value = own.at(period, otherPeriod);
    sum += list.countAt(i) * PackedRow::ownWeight(value);
    same += PackedRow::same(value);
    if (other == exam) selfEntry[index] = static_cast<std::int32_t>(i);
  }
  figures[index].sum = sum;
  figures[index].clashes = same + (evaluated(exam, period) ? 0 : kNotEvaluated);
}

void Timetable::State::requireMovable(Exam exam) const {
  if (exam < 1 || exam > evaluator->examCount()) {
    throw std::out_of_range("exam " + std::to_string(exam) + " is not among 1 to " +
                            std::to_string(evaluator->examCount()));
  }
}

namespace {

struct EntryTotals {
  std::int64_t ownSum = 0;
  std::int64_t ownSame = 0;
  Cost delta;
};

// One pass over a moving exam's entries: its own figures in the new period
// and each neighbour's change of share (and, with apply, of figures). This is
// the inner loop of a search, so its look-ups come from two local rows, and
// the one data-dependent branch sends the rare neighbour with a clash aside.
template <bool apply, bool wide>
EntryTotals scanEntries(const ExamCountList& list, Figures* table, const PackedRow& toRow,
                        const PackedRow& fromRow, Period to, Period from) {
  constexpr int kSlots = PackedRow::kSlots;
  std::int64_t rows[2 * kSlots];
  std::copy_n(toRow.values(), kSlots, rows);
  std::copy_n(fromRow.values(), kSlots, rows + kSlots);
  const std::int64_t toBase = std::int64_t{to} - kProximityWindow;
  const std::int64_t fromBase = std::int64_t{from} - kProximityWindow;
  constexpr std::uint64_t kOutside = kSlots - 1;
  const ExamNumber* exams = list.exams().data();
  const std::uint32_t* counts = list.narrowCounts().data();
  const std::size_t size = list.size();
  std::int64_t ownSum = 0;
  std::int64_t ownSame = 0;
  std::int64_t sumChange = 0;
  std::int64_t clashChange = 0;
  for (std::size_t i = 0; i < size; ++i) {
    Figures& other = table[exams[i]];
    std::int64_t count = counts[i];
    if constexpr (wide) {
      if (count == ExamCountList::kWideCount) count = list.countAt(i);
    }
    const std::int64_t period = other.period;
    const std::uint64_t toSlot = std::min(static_cast<std::uint64_t>(period - toBase), kOutside);
    const std::uint64_t fromSlot =
        std::min(static_cast<std::uint64_t>(period - fromBase), kOutside);
    const std::int64_t toValue = rows[toSlot];
    const std::int64_t fromValue = rows[kSlots + fromSlot];
    const std::int64_t seenChange =
        count * (PackedRow::seenWeight(toValue) - PackedRow::seenWeight(fromValue));
    ownSum += count * PackedRow::ownWeight(toValue);
    // Most neighbours have no clash before or after: their share changes by
    // their weight alone. The others take the full rule.
    if ((other.clashes | PackedRow::same(toValue) | PackedRow::same(fromValue)) == 0) [[likely]] {
      sumChange += seenChange;
      if constexpr (apply) other.sum += seenChange;
      continue;
    }
    ownSame += PackedRow::same(toValue);
    const std::int64_t sumAfter = other.sum + seenChange;
    const std::int32_t clashesAfter =
        other.clashes + PackedRow::same(toValue) - PackedRow::same(fromValue);
    sumChange += (clashesAfter == 0 ? sumAfter : 0) - (other.clashes == 0 ? other.sum : 0);
    clashChange += std::int64_t{clashesAfter != 0} - std::int64_t{other.clashes != 0};
    if constexpr (apply) {
      other.sum = sumAfter;
      other.clashes = clashesAfter;
    }
  }
  return {ownSum, ownSame, {clashChange, sumChange}};
}

// The same pass for a move between two periods of the timetable, where most
// entries need one look-up: between periods of the timetable the gap rule is
// symmetric, so a neighbour without a clash before or after sees the exam
// with the weight the exam sees it, and the weights the exam saw from its old
// period add up to its kept sum. Only the other entries (a clash, the old or
// new period, a period outside the timetable) take the full rule.
template <bool apply>
EntryTotals scanSymmetric(const ExamCountList& list, Figures* table, const PackedRow& toRow,
                          const PackedRow& fromRow, Period to, Period from, std::int64_t oldSum,
                          std::int32_t periodCount) {
  constexpr int kSlots = PackedRow::kSlots;
  std::int64_t weights[kSlots];
  std::int64_t fromWeights[kSlots];
  for (int k = 0; k < kSlots; ++k) {
    weights[k] = PackedRow::ownWeight(toRow.values()[k]);
    fromWeights[k] = PackedRow::ownWeight(fromRow.values()[k]);
  }
  const std::int64_t toBase = std::int64_t{to} - kProximityWindow;
  const std::int64_t fromBase = std::int64_t{from} - kProximityWindow;
  constexpr std::uint64_t kOutside = kSlots - 1;
  const ExamNumber* exams = list.exams().data();
  const std::uint32_t* counts = list.narrowCounts().data();
  const std::size_t size = list.size();
  const auto periods = static_cast<std::uint32_t>(periodCount);
  std::int64_t plainSum = 0;  // count x weight over the entries of one look-up
  std::int64_t otherSum = 0;  // the same for the others, in the new period
  std::int64_t otherOld = 0;  // what the others added to the old sum
  std::int64_t ownSame = 0;
  Cost otherDelta;
  for (std::size_t i = 0; i < size; ++i) {
    Figures& other = table[exams[i]];
    const std::int64_t count = counts[i];
    const Period period = other.period;
    const std::uint64_t toSlot =
        std::min(static_cast<std::uint64_t>(std::int64_t{period} - toBase), kOutside);
    // An entry in the old period clashed with the exam: it has clashes.
    const bool plain =
        (other.clashes == 0) & (period != to) & (static_cast<std::uint32_t>(period) < periods);
    if (plain) [[likely]] {
      plainSum += count * weights[toSlot];
      if constexpr (apply) {
        const std::uint64_t fromSlot =
            std::min(static_cast<std::uint64_t>(std::int64_t{period} - fromBase), kOutside);
        other.sum += count * (weights[toSlot] - fromWeights[fromSlot]);
      }
      continue;
    }
    const std::int64_t toValue = toRow.at(to, period);
    const std::int64_t fromValue = fromRow.at(from, period);
    otherSum += count * PackedRow::ownWeight(toValue);
    otherOld += count * PackedRow::ownWeight(fromValue);
    ownSame += PackedRow::same(toValue);
    const NeighbourChange change = neighbourChange(other, count, toValue, fromValue);
    otherDelta += change.delta;
    if constexpr (apply) {
      other.sum = change.sumAfter;
      other.clashes = change.clashesAfter;
    }
  }
  // The plain entries' old weights are what the old sum holds besides the others'.
  const std::int64_t plainChange = plainSum - (oldSum - otherOld);
  return {plainSum + otherSum, ownSame, otherDelta + Cost{0, plainChange}};
}

}  // namespace

template <bool apply>
Cost Timetable::State::moveCost(Exam exam, Period to) {
  const auto index = static_cast<std::size_t>(exam);
  const Figures before = figures[index];
  const Period from = before.period;
  if (from == to) return {};
  PackedRow spareTo;
  PackedRow spareFrom;
  const PackedRow& toRow = rowOf(to, spareTo);
  const PackedRow& fromRow = rowOf(from, spareFrom);
  const ExamCountList& list = evaluator->conflictList(exam);
  Figures* const table = figures.data();
  // Every entry counts as a neighbour's; the entry by which the exam meets
  // itself is put right after, which keeps the loop free of that test.
  const std::int32_t periodCount = evaluator->periodCount();
  const bool inside = from >= 0 && from < periodCount && to >= 0 && to < periodCount;
  const EntryTotals totals =
      list.hasWideCounts() ? scanEntries<apply, true>(list, table, toRow, fromRow, to, from)
      : inside && before.clashes < kNotEvaluated
          ? scanSymmetric<apply>(list, table, toRow, fromRow, to, from, before.sum, periodCount)
          : scanEntries<apply, false>(list, table, toRow, fromRow, to, from);
  std::int64_t ownSum = totals.ownSum;
  std::int64_t ownSame = totals.ownSame;
  Cost delta = totals.delta;
  if (const std::int32_t self = selfEntry[index]; self >= 0) {
    // The loop saw the exam in its old period: it meets itself in the new one,
    // a clash of weight 0, and is no neighbour of its own.
    const std::int64_t count = list.countAt(static_cast<std::size_t>(self));
    const std::int64_t toValue = toRow.at(to, from);
    ownSum -= count * PackedRow::ownWeight(toValue);
    ownSame += 1;
    delta = delta - neighbourChange(before, count, toValue, fromRow.at(from, from)).delta;
  }
  const std::int32_t ownClashes =
      static_cast<std::int32_t>(ownSame) + (evaluated(exam, to) ? 0 : kNotEvaluated);
  delta += contribution(ownClashes, ownSum) - contribution(before.clashes, before.sum);
  if constexpr (apply) {
    table[index] = {ownSum, ownClashes, to};
    periods[index] = to;
    unplaced += (to == kUnassignedPeriod ? 1 : 0) - (from == kUnassignedPeriod ? 1 : 0);
    tally(exam, from, -1);
    tally(exam, to, 1);
    if (periodCosts) periodCosts->move(exam, from, to);
    cost += delta;
    penalty.reset();
  }
  return delta;
}

template Cost Timetable::State::moveCost<false>(Exam, Period);
template Cost Timetable::State::moveCost<true>(Exam, Period);

void Timetable::State::nextEpoch() const {
  // Marks hold epoch (a member) or epoch + 1 (a neighbour seen): both fresh.
  if (epoch >= UINT32_MAX - 4) {
    std::fill(mark.begin(), mark.end(), 0);
    epoch = 0;
  }
  ++epoch;
}

void Timetable::State::prepareScratch() const {
  if (mark.size() == periods.size()) return;
  mark.assign(periods.size(), 0);
  target.assign(periods.size(), kUnassignedPeriod);
  sumChange.assign(periods.size(), 0);
  clashChange.assign(periods.size(), 0);
  epoch = 0;
}

// Each moved exam's figures are recomputed against the new periods of the
// set; each neighbour outside it collects its changes, entry by entry.
Cost Timetable::State::setCost(std::span<const Exam> set) const {
  nextEpoch();
  for (const Exam exam : set) mark[static_cast<std::size_t>(exam)] = epoch;
  touched.clear();
  Cost delta;
  for (const Exam exam : set) {
    const auto index = static_cast<std::size_t>(exam);
    const Period from = periods[index];
    const Period to = target[index];
    PackedRow spareTo;
    PackedRow spareFrom;
    const PackedRow& toRow = rowOf(to, spareTo);
    const PackedRow& fromRow = rowOf(from, spareFrom);
    const ExamCountList& list = evaluator->conflictList(exam);
    std::int64_t ownSum = 0;
    std::int32_t ownSame = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
      const Exam other = list.examAt(i);
      const auto slot = static_cast<std::size_t>(other);
      const std::int64_t count = list.countAt(i);
      const Period period = periods[slot];
      const bool moved = mark[slot] == epoch;
      const Period seen = moved ? target[slot] : period;
      ownSum += count * PackedRow::ownWeight(toRow.at(to, seen));
      ownSame += seen == to ? 1 : 0;
      if (moved) continue;
      if (mark[slot] != epoch + 1) {
        mark[slot] = epoch + 1;
        sumChange[slot] = 0;
        clashChange[slot] = 0;
        touched.push_back(other);
      }
      const std::int64_t toValue = toRow.at(to, period);
      const std::int64_t fromValue = fromRow.at(from, period);
      sumChange[slot] +=
          count * (PackedRow::seenWeight(toValue) - PackedRow::seenWeight(fromValue));
      clashChange[slot] += PackedRow::same(toValue) - PackedRow::same(fromValue);
    }
    const std::int32_t ownClashes = ownSame + (evaluated(exam, to) ? 0 : kNotEvaluated);
    delta +=
        contribution(ownClashes, ownSum) - contribution(figures[index].clashes, figures[index].sum);
  }
  for (const Exam other : touched) {
    const Figures& now = figures[static_cast<std::size_t>(other)];
    const auto slot = static_cast<std::size_t>(other);
    delta += contribution(now.clashes + clashChange[slot], now.sum + sumChange[slot]) -
             contribution(now.clashes, now.sum);
  }
  ++epoch;
  return delta;
}

std::vector<Exam> Timetable::State::chain(Exam exam, Period towards) const {
  const Period from = periods[static_cast<std::size_t>(exam)];
  std::vector<Exam> members{exam};
  if (towards == from) return members;
  prepareScratch();
  nextEpoch();
  mark[static_cast<std::size_t>(exam)] = epoch;
  for (std::size_t next = 0; next < members.size(); ++next) {
    for (const Exam other : evaluator->conflictList(members[next]).exams()) {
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

void Timetable::State::targetChain(std::span<const Exam> members, Period from,
                                   Period towards) const {
  for (const Exam member : members) {
    const auto slot = static_cast<std::size_t>(member);
    target[slot] = periods[slot] == from ? towards : from;
  }
}

}  // namespace exameval
