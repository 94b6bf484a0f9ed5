/*
 * Works out the cost change of moving one exam by subtracting its old terms and adding its new
 * ones. The constructor builds plain lists of students, slots and constraint counts; moveDelta
 * reads them and never changes the placements, so every answer refers to the starting timetable.
 * The helpers take a sign, which lets the same code remove and add. They share the scratch array
 * seen_, so one object must not serve several threads at once.
 */
#include "straightforward_delta.h"

#include <algorithm>
#include <map>
#include <set>

namespace itcbench {

using exameval::itc::ConstraintKind;
using exameval::itc::kUnplaced;

StraightforwardDelta::StraightforwardDelta(const Instance& instance,
                                           std::vector<Placement> placements)
    : instance_(instance), placements_(std::move(placements)) {
  const Exam exams = instance.examCount();
  // From here on there is exactly one entry per exam: a short list is padded with default
  // placements and a long one is cut.
  placements_.resize(static_cast<std::size_t>(exams));
  std::map<std::int64_t, std::int64_t> dense;
  studentsOfExam_.resize(static_cast<std::size_t>(exams));
  for (Exam e = 0; e < exams; ++e) {
    for (const std::int64_t s : instance.students(e)) {
      // The size is taken before the insertion, so ids 900, 17, 900 become 0, 1, 0. A new id also
      // adds a row to examsOfStudent_, which keeps row and index in step.
      const auto [at, added] = dense.emplace(s, static_cast<std::int64_t>(dense.size()));
      if (added) examsOfStudent_.emplace_back();
      examsOfStudent_[static_cast<std::size_t>(at->second)].push_back(e);
      studentsOfExam_[static_cast<std::size_t>(e)].push_back(at->second);
    }
  }
  // One list per period and room, at period * roomCount + room: with 4 rooms, period 2 and room 3
  // give index 11.
  slotExams_.resize(static_cast<std::size_t>(instance.periodCount()) *
                    static_cast<std::size_t>(instance.roomCount()));
  for (Exam e = 0; e < exams; ++e) {
    const Placement at = placements_[static_cast<std::size_t>(e)];
    if (at.placed()) {
      slotExams_[static_cast<std::size_t>(at.period * instance.roomCount() + at.room)].push_back(e);
    }
  }
  exclusiveLines_.assign(static_cast<std::size_t>(exams), 0);
  // An exam named on two lines counts 2, so slotTerms charges both lines.
  for (const Exam e : instance.roomExclusive()) ++exclusiveLines_[static_cast<std::size_t>(e)];
  for (Exam e = 0; e < exams; ++e) frontLoaded_.push_back(instance.frontLoaded(e));
  seen_.assign(static_cast<std::size_t>(exams), 0);
}

void StraightforwardDelta::pairTerms(Cost& cost, std::int64_t sign, Exam exam, Placement at) const {
  if (!at.placed()) return;
  const auto& w = instance_.weights();
  std::vector<Exam> met;
  // Terms are added per shared student: three common students add the spacing terms three times.
  for (const std::int64_t s : studentsOfExam_[static_cast<std::size_t>(exam)]) {
    for (const Exam other : examsOfStudent_[static_cast<std::size_t>(s)]) {
      const Placement there = placements_[static_cast<std::size_t>(other)];
      // The moved exam is skipped because placements_ still holds its old place, whichever place
      // is being costed.
      if (other == exam || !there.placed()) continue;
      const std::int64_t gap = std::abs(at.period - there.period);
      if (gap == 0) {
        cost.conflictStudents += sign;
        // Counts each clashing exam once. Two shared students give conflictStudents 2 but
        // conflicts 1.
        if (seen_[static_cast<std::size_t>(other)]++ == 0) met.push_back(other);
      }
      if (gap == 1 && instance_.day(at.period) == instance_.day(there.period)) {
        cost.twoInARow += sign * w.twoInARow;
      }
      if (gap >= 2 && instance_.day(at.period) == instance_.day(there.period)) {
        cost.twoInADay += sign * w.twoInADay;
      }
      // Not exclusive with the tests above: with periodSpread 5, a gap of 1 on the same day adds
      // the twoInARow weight and one unit here.
      if (gap <= w.periodSpread) cost.periodSpread += sign;
    }
  }
  cost.conflicts += sign * static_cast<std::int64_t>(met.size());
  // seen_ must be all zero again for the next call, or that call would miss conflicts. Only the
  // touched entries are reset.
  for (const Exam other : met) seen_[static_cast<std::size_t>(other)] = 0;
}

// The slot's terms with exam `without` taken out and exam `with` put in
// (either kUnplaced for none).
void StraightforwardDelta::slotTerms(Cost& cost, std::int64_t sign, Placement slot, Exam without,
                                     Exam with) const {
  if (!slot.placed()) return;
  // A copy, so the stored slot list stays as it is.
  std::vector<Exam> exams =
      slotExams_[static_cast<std::size_t>(slot.period * instance_.roomCount() + slot.room)];
  // `without` must be in this slot, as erase may not be given the end iterator. moveDelta passes
  // the exam only with its own current slot.
  if (without != kUnplaced) exams.erase(std::find(exams.begin(), exams.end(), without));
  if (with != kUnplaced) exams.push_back(with);
  std::int64_t load = 0;
  std::int64_t exclusive = 0;
  std::set<std::int32_t> durations;
  for (const Exam e : exams) {
    load += instance_.size(e);
    exclusive += exclusiveLines_[static_cast<std::size_t>(e)];
    durations.insert(instance_.duration(e));
  }
  const std::int64_t capacity = instance_.capacity(slot.room);
  // A load of 110 in a room for 100 adds one occupancy violation and 10 excess seats.
  if (load > capacity) {
    cost.roomOccupancy += sign;
    cost.excessSeats += sign * (load - capacity);
  }
  if (durations.size() > 1) {
    // Charged per extra distinct duration: 60, 60 and 90 minutes cost one weight, not two.
    cost.mixedDurations += sign * static_cast<std::int64_t>(durations.size() - 1) *
                           instance_.weights().nonMixedDurations;
  }
  // An exclusive exam alone in its slot breaks nothing.
  if (exams.size() > 1) cost.roomRelated += sign * exclusive;
}

void StraightforwardDelta::examTerms(Cost& cost, std::int64_t sign, Exam exam, Placement at) const {
  if (!at.placed()) {
    cost.unplaced += sign;
    return;
  }
  if (instance_.duration(exam) > instance_.periodDuration(at.period))
    cost.periodUtilisation += sign;
  const auto& w = instance_.weights();
  if (frontLoaded_[static_cast<std::size_t>(exam)] &&
      at.period >= instance_.periodCount() - w.frontLoadLast) {
    cost.frontLoad += sign * w.frontLoad;
  }
  cost.roomPenalty += sign * instance_.roomPenalty(at.room);
  cost.periodPenalty += sign * instance_.periodPenalty(at.period);
}

std::int64_t StraightforwardDelta::violatedLines(Exam exam, Placement at) const {
  std::int64_t count = 0;
  for (const auto& line : instance_.periodConstraints()) {
    if (line.first != exam && line.second != exam) continue;
    // Puts the trial period in place of the moved exam's own, so old and new places can be judged
    // without changing placements_.
    const auto period = [&](Exam e) {
      return e == exam ? at.period : placements_[static_cast<std::size_t>(e)].period;
    };
    const std::int32_t a = period(line.first);
    const std::int32_t b = period(line.second);
    if (a == kUnplaced || b == kUnplaced) continue;
    // The last case asks that the first exam be strictly later: periods 4 and 3 hold, 3 and 3 are
    // broken.
    const bool broken = line.kind == ConstraintKind::Coincidence ? a != b
                        : line.kind == ConstraintKind::Exclusion ? a == b
                                                                 : a <= b;
    count += broken ? 1 : 0;
  }
  return count;
}

Cost StraightforwardDelta::moveDelta(Exam exam, Placement to) const {
  const Placement from = placements_[static_cast<std::size_t>(exam)];
  Cost cost;
  // More than a shortcut: with equal places, the last slotTerms call would add the exam to a slot
  // that already contains it.
  if (from == to) return cost;
  pairTerms(cost, -1, exam, from);
  pairTerms(cost, 1, exam, to);
  examTerms(cost, -1, exam, from);
  examTerms(cost, 1, exam, to);
  cost.periodRelated += violatedLines(exam, to) - violatedLines(exam, from);
  // Slot terms are not additive over exams, so each slot is subtracted as it stands and added back
  // as it would become. An unplaced end contributes nothing.
  slotTerms(cost, -1, from, kUnplaced, kUnplaced);
  slotTerms(cost, 1, from, exam, kUnplaced);
  slotTerms(cost, -1, to, kUnplaced, kUnplaced);
  slotTerms(cost, 1, to, kUnplaced, exam);
  return cost;
}

}  // namespace itcbench
