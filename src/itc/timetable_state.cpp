// The incremental cost: a change of one or two exams is priced from the moved
// exams' neighbour and constraint lists and the slots they leave and enter.
#include "itc/timetable_state.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace exameval::itc {
namespace {

// Above this many (period, room) slots, ids go through a hash map rather than
// a dense array indexed by slot.
constexpr std::int64_t kDenseSlotLimit = std::int64_t{1} << 22;

}  // namespace

// A linear scan over the classes present in the slot; a class without an entry counts 0, which
// delta() relies on for exams that arrive with a new duration.
std::int32_t SlotContent::examsOf(std::int32_t durationClass) const noexcept {
  for (const auto& [cls, count] : durations) {
    if (cls == durationClass) return count;
  }
  return 0;
}

SlotTable::SlotTable(const Instance::Data& data)
    : rooms_(data.rooms),
      dense_(static_cast<std::int64_t>(data.periods) * data.rooms <= kDenseSlotLimit) {
  if (dense_)
    denseIds_.assign(static_cast<std::size_t>(data.periods) * static_cast<std::size_t>(data.rooms),
                     -1);
}

// Never creates a slot: one that has held no exam gives nullptr. The pointer goes stale once at()
// adds a slot, since contents_ may then reallocate.
const SlotContent* SlotTable::find(Period period, Room room) const {
  std::int32_t id = -1;
  if (dense_) {
    id = denseIds_[static_cast<std::size_t>(key(period, room))];
  } else if (const auto at = sparseIds_.find(key(period, room)); at != sparseIds_.end()) {
    id = at->second;
  }
  return id < 0 ? nullptr : &contents_[static_cast<std::size_t>(id)];
}

SlotContent& SlotTable::at(Period period, Room room) {
  std::int32_t* id = nullptr;
  if (dense_) {
    id = &denseIds_[static_cast<std::size_t>(key(period, room))];
  } else {
    // A new key starts at -1, the same mark the dense array is filled with, so the creation step
    // below serves both forms.
    id = &sparseIds_.try_emplace(key(period, room), -1).first->second;
  }
  if (*id < 0) {
    *id = static_cast<std::int32_t>(contents_.size());
    // contents_ and keys_ grow together, because forEach() pairs them by index. Slots are not
    // removed when they empty, so an id once given stays valid.
    contents_.emplace_back();
    keys_.emplace_back(period, room);
  }
  return contents_[static_cast<std::size_t>(*id)];
}

CostState::CostState(const Instance& instance, std::vector<Placement> placements)
    : instance_(instance),
      data_(&instance.data()),
      placements_(std::move(placements)),
      slots_(*data_) {
  const Instance::Data& d = *data_;
  // Checked before the resize, which would otherwise silently cut off the surplus placements.
  if (placements_.size() > static_cast<std::size_t>(d.exams)) {
    throw std::out_of_range("exameval::itc::Timetable: " + std::to_string(placements_.size()) +
                            " placements for " + std::to_string(d.exams) + " exams");
  }
  placements_.resize(static_cast<std::size_t>(d.exams));
  for (Exam e = 0; e < d.exams; ++e) {
    const Placement at = placements_[static_cast<std::size_t>(e)];
    // Both fields must be unplaced together; a half-placed exam is neither unplaced nor inside and
    // is refused.
    const bool unplaced = at.period == kUnplaced && at.room == kUnplaced;
    const bool inside =
        at.period >= 0 && at.period < d.periods && at.room >= 0 && at.room < d.rooms;
    if (!unplaced && !inside) {
      throw std::out_of_range("exameval::itc::Timetable: exam " + std::to_string(e) +
                              " is placed at period " + std::to_string(at.period) + ", room " +
                              std::to_string(at.room) + ", outside the instance's " +
                              std::to_string(d.periods) + " periods and " +
                              std::to_string(d.rooms) + " rooms");
    }
    if (inside) place(e, at, 1);
  }
  // Needs the slots filled by the loop above. From here on apply() keeps cost_ current by adding
  // deltas.
  cost_ = fullCost();
}

// Adds the slot's terms with sign 1 and takes them out with -1, so a change is priced as the old
// summary out and the new one in. With capacity 50 and load 62, sign 1 adds one roomOccupancy and
// 12 excessSeats.
void CostState::addSlotTerms(Cost& cost, std::int64_t sign, Room room,
                             const SlotSummary& slot) const {
  const std::int64_t capacity = data_->capacity[static_cast<std::size_t>(room)];
  if (slot.load > capacity) {
    cost.roomOccupancy += sign;
    cost.excessSeats += sign * (slot.load - capacity);
  }
  // One duration is free and each further one costs the weight: three distinct durations at weight
  // 10 add 20.
  if (slot.distinct > 1) {
    cost.mixedDurations += sign * (slot.distinct - 1) * data_->weights.nonMixedDurations;
  }
  // An exam alone in its slot breaks no exclusivity; from two exams on, every exclusive line held
  // there counts.
  if (slot.exams >= 2) cost.roomRelated += sign * slot.exclusive;
}

void CostState::addExamTerms(Cost& cost, std::int64_t sign, Exam exam, Placement at) const {
  // Returns early because period and room are -1 here and would index outside the arrays below.
  if (!at.placed()) {
    cost.unplaced += sign;
    return;
  }
  const Instance::Data& d = *data_;
  const auto e = static_cast<std::size_t>(exam);
  const auto p = static_cast<std::size_t>(at.period);
  if (d.duration[e] > d.periodDuration[p]) cost.periodUtilisation += sign;
  if (d.frontLoaded[e] != 0 && d.lastPeriods[p] != 0) cost.frontLoad += sign * d.weights.frontLoad;
  cost.roomPenalty += sign * d.roomPenalty[static_cast<std::size_t>(at.room)];
  cost.periodPenalty += sign * d.periodPenalty[p];
}

void CostState::addPairTerms(Cost& cost, std::int64_t sign, Period p, Period q,
                             std::int64_t shared) const {
  PairSums sums;
  // Both periods must be placed, as they index the day array. For periods 3 and 4 on one day with
  // 5 shared students and a spread gap of 2, inARow and spread both grow by 5; equal periods count
  // as a conflict and towards the spread as well.
  sums.add(sign, p, q, shared, data_->day.data(), data_->weights.periodSpread);
  sums.addTo(cost, data_->weights);
}

bool CostState::violated(const PeriodConstraint& line, Period first, Period second) noexcept {
  // A line with an unplaced exam is not counted as violated, so placing that exam later can raise
  // the cost.
  if (first == kUnplaced || second == kUnplaced) return false;
  switch (line.kind) {
    case ConstraintKind::Coincidence:
      return first != second;
    case ConstraintKind::Exclusion:
      return first == second;
    case ConstraintKind::After:
      // The first exam must come strictly later: periods 4 and 4 violate the line, 5 and 4 do not.
      return first <= second;
  }
  return false;
}

// Adds the exam to a slot's contents with sign 1 or removes it with -1. It leaves placements_ and
// cost_ alone, so the caller must update both; a removal must name the slot where the exam is
// counted, or the sums go wrong.
void CostState::place(Exam exam, Placement at, std::int32_t sign) {
  const Instance::Data& d = *data_;
  const auto e = static_cast<std::size_t>(exam);
  SlotContent& slot = slots_.at(at.period, at.room);
  slot.exams += sign;
  slot.exclusive += sign * d.exclusiveLines[e];
  slot.load += static_cast<std::int64_t>(sign) * d.size[e];
  const std::int32_t cls = d.durationClass[e];
  auto it = std::find_if(slot.durations.begin(), slot.durations.end(),
                         [cls](const auto& entry) { return entry.first == cls; });
  // An entry that reaches 0 is overwritten by the last one and dropped, since summary() takes the
  // length of this list as the number of distinct durations. The order of entries changes, which
  // no reader here depends on.
  if (it == slot.durations.end()) {
    slot.durations.emplace_back(cls, sign);
  } else if ((it->second += sign) == 0) {
    *it = slot.durations.back();
    slot.durations.pop_back();
  }
}

Cost CostState::fullCost() const {
  const Instance::Data& d = *data_;
  Cost cost;
  PairSums pairs;
  for (Exam e = 0; e < d.exams; ++e) {
    const Placement at = placements_[static_cast<std::size_t>(e)];
    addExamTerms(cost, 1, e, at);
    if (!at.placed()) continue;
    for (std::int64_t i = d.neighbourOffsets[static_cast<std::size_t>(e)];
         i < d.neighbourOffsets[static_cast<std::size_t>(e) + 1]; ++i) {
      const Exam other = d.neighbourList[static_cast<std::size_t>(i)];
      // Takes a pair from its lower-numbered exam, so that it is not counted again from the other
      // side.
      if (other <= e) continue;
      const Period q = placements_[static_cast<std::size_t>(other)].period;
      if (q != kUnplaced) {
        pairs.add(1, at.period, q, d.sharedList[static_cast<std::size_t>(i)], d.day.data(),
                  d.weights.periodSpread);
      }
    }
  }
  pairs.addTo(cost, d.weights);
  for (const PeriodConstraint& line : d.constraints) {
    if (violated(line, placements_[static_cast<std::size_t>(line.first)].period,
                 placements_[static_cast<std::size_t>(line.second)].period)) {
      ++cost.periodRelated;
    }
  }
  slots_.forEach([&](Period, Room room, const SlotContent& slot) {
    addSlotTerms(cost, 1, room, slot.summary());
  });
  return cost;
}

// Prices a change without making it: old terms go in with sign -1 and new ones with 1. placements_
// and slots_ must still hold the state before the change, and m.from must match it. The arrays
// below have room for two moves.
Cost CostState::delta(std::span<const Relocation> moves) const {
  const Instance::Data& d = *data_;
  Cost cost;
  // Gives -1 for an exam that stays, -2 for one whose move was handled earlier, and otherwise its
  // index in moves. When exams 7 and 9 swap, the turn of 9 (before = 1) finds 7 at index 0 and
  // gets -2, so their pair is not priced twice.
  const auto movedIndex = [&](Exam exam, std::size_t before) -> std::ptrdiff_t {
    for (std::size_t j = 0; j < moves.size(); ++j) {
      if (moves[j].exam == exam) return j < before ? -2 : static_cast<std::ptrdiff_t>(j);
    }
    return -1;
  };
  // Changes of room alone leave every pair and constraint line as it was.
  bool periodsChange = false;
  // Tested over the whole change, so a pure room move skips the neighbour and constraint lists.
  for (const Relocation& m : moves) periodsChange = periodsChange || m.from.period != m.to.period;
  PairSums pairs;
  const std::int32_t* day = d.day.data();
  const std::int64_t spreadGap = d.weights.periodSpread;
  for (std::size_t i = 0; i < moves.size(); ++i) {
    const Relocation& m = moves[i];
    const auto e = static_cast<std::size_t>(m.exam);
    addExamTerms(cost, -1, m.exam, m.from);
    addExamTerms(cost, 1, m.exam, m.to);
    if (!periodsChange) continue;

    // Pairs: a pair of two moved exams is priced once, from the first.
    const std::int64_t begin = d.neighbourOffsets[e];
    const std::int64_t end = d.neighbourOffsets[e + 1];
    for (std::int64_t k = begin; k < end; ++k) {
      const Exam other = d.neighbourList[static_cast<std::size_t>(k)];
      const Period oldQ = placements_[static_cast<std::size_t>(other)].period;
      // A neighbour that stays keeps its period; one that moves too must be met at its new period
      // on the sign 1 side.
      Period newQ = oldQ;
      if (moves.size() > 1) {
        const std::ptrdiff_t j = movedIndex(other, i);
        if (j == -2) continue;
        if (j >= 0) newQ = moves[static_cast<std::size_t>(j)].to.period;
      }
      const std::int64_t shared = d.sharedList[static_cast<std::size_t>(k)];
      // Each side needs both exams placed, so placing an unplaced exam merely adds pairs and
      // unplacing one merely removes them.
      if (m.from.placed() && oldQ != kUnplaced)
        pairs.add(-1, m.from.period, oldQ, shared, day, spreadGap);
      if (m.to.placed() && newQ != kUnplaced)
        pairs.add(1, m.to.period, newQ, shared, day, spreadGap);
    }

    // Constraint lines, likewise once for a line naming two moved exams.
    for (std::int64_t k = d.constraintOffsets[e]; k < d.constraintOffsets[e + 1]; ++k) {
      const PeriodConstraint& line =
          d.constraints[static_cast<std::size_t>(d.constraintList[static_cast<std::size_t>(k)])];
      const Exam other = line.first == m.exam ? line.second : line.first;
      Period otherOld = placements_[static_cast<std::size_t>(other)].period;
      Period otherNew = otherOld;
      // For a line naming the exam twice, the other period must move along; a lone move would
      // otherwise compare the new period with the old one.
      if (other == m.exam) {
        otherOld = m.from.period;
        otherNew = m.to.period;
      } else if (moves.size() > 1) {
        const std::ptrdiff_t j = movedIndex(other, i);
        if (j == -2) continue;
        if (j >= 0) otherNew = moves[static_cast<std::size_t>(j)].to.period;
      }
      // The line's own order is kept for violated(), because After is not symmetric.
      const bool first = line.first == m.exam;
      const bool before =
          first ? violated(line, m.from.period, otherOld) : violated(line, otherOld, m.from.period);
      const bool after =
          first ? violated(line, m.to.period, otherNew) : violated(line, otherNew, m.to.period);
      // Adds 1 for a line newly broken, -1 for one mended and 0 when its state is unchanged.
      cost.periodRelated += static_cast<std::int64_t>(after) - static_cast<std::int64_t>(before);
    }
  }

  pairs.addTo(cost, d.weights);

  // Slots: each slot left or entered, before and after the whole change.
  std::array<Placement, 4> touched{};
  std::size_t count = 0;
  for (const Relocation& m : moves) {
    for (const Placement at : {m.from, m.to}) {
      if (at.placed() &&
          std::find(touched.begin(), touched.begin() + static_cast<std::ptrdiff_t>(count), at) ==
              touched.begin() + static_cast<std::ptrdiff_t>(count)) {
        touched[count++] = at;
      }
    }
  }
  for (std::size_t t = 0; t < count; ++t) {
    const Placement at = touched[t];
    const SlotContent* found = slots_.find(at.period, at.room);
    // Stands in for a slot that has never held an exam, so delta() can stay const and create
    // nothing.
    const SlotContent empty;
    const SlotContent& before = found != nullptr ? *found : empty;
    SlotSummary after = before.summary();
    // The classes of the moved exams, with their count here before and after.
    std::array<std::pair<std::int32_t, std::int32_t>, 4> classes{};
    std::size_t classCount = 0;
    for (const Relocation& m : moves) {
      const auto e = static_cast<std::size_t>(m.exam);
      // 1 when the exam enters this slot, -1 when it leaves, and 0 when it does neither or stays,
      // as the two parts then cancel.
      const std::int32_t sign = (m.to == at ? 1 : 0) - (m.from == at ? 1 : 0);
      if (sign == 0) continue;
      after.exams += sign;
      after.exclusive += static_cast<std::int64_t>(sign) * d.exclusiveLines[e];
      after.load += static_cast<std::int64_t>(sign) * d.size[e];
      const std::int32_t cls = d.durationClass[e];
      std::size_t c = 0;
      while (c < classCount && classes[c].first != cls) ++c;
      // Exams of one class share an entry, so their changes net out before distinct is judged. If
      // a swap takes the slot's one exam of a class and brings another of that class, the change
      // is 0 and distinct stays.
      if (c == classCount) classes[classCount++] = {cls, 0};
      classes[c].second += sign;
    }
    for (std::size_t c = 0; c < classCount; ++c) {
      const std::int32_t was = before.examsOf(classes[c].first);
      const std::int32_t now = was + classes[c].second;
      // Distinct moves only when a class appears or vanishes: from 0 to 1 adds 1, from 1 to 0
      // takes 1 off, and from 2 to 1 changes nothing.
      after.distinct += static_cast<std::int64_t>(now > 0) - static_cast<std::int64_t>(was > 0);
    }
    addSlotTerms(cost, -1, at.room, before.summary());
    addSlotTerms(cost, 1, at.room, after);
  }
  return cost;
}

void CostState::apply(std::span<const Relocation> moves) {
  // Must come first, since delta() reads the placements and slots that the loops below overwrite.
  const Cost change = delta(moves);
  for (const Relocation& m : moves) {
    if (m.from.placed()) place(m.exam, m.from, -1);
  }
  for (const Relocation& m : moves) {
    // Set for an unplaced target too, which has no slot to enter.
    placements_[static_cast<std::size_t>(m.exam)] = m.to;
    if (m.to.placed()) place(m.exam, m.to, 1);
  }
  cost_ += change;
}

}  // namespace exameval::itc
