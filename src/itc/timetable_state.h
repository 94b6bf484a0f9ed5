#pragma once

#include <cstdint>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "itc/instance_data.h"

namespace exameval::itc {

// One exam changing placement; a change is one or two of them.
struct Relocation {
  Exam exam = 0;
  Placement from;
  Placement to;
};

// What the slot terms read of one (period, room).
struct SlotSummary {
  std::int64_t exams = 0;
  std::int64_t exclusive = 0;  // the ROOM_EXCLUSIVE lines of its exams
  std::int64_t load = 0;       // the sum of its exams' sizes
  std::int64_t distinct = 0;   // distinct durations
};

// One (period, room): its exams, their sizes and ROOM_EXCLUSIVE lines, and
// how many exams of each duration it holds.
struct SlotContent {
  std::int32_t exams = 0;
  std::int32_t exclusive = 0;
  std::int64_t load = 0;
  std::vector<std::pair<std::int32_t, std::int32_t>> durations;  // (class, exams), none at 0

  std::int32_t examsOf(std::int32_t durationClass) const noexcept;
  SlotSummary summary() const noexcept {
    return {exams, exclusive, load, static_cast<std::int64_t>(durations.size())};
  }
};

// Slot contents by slot, kept only for slots that ever held an exam: dense
// ids when the instance's slots are few enough, a hash map otherwise.
class SlotTable {
 public:
  explicit SlotTable(const Instance::Data& data);
  const SlotContent* find(Period period, Room room) const;
  SlotContent& at(Period period, Room room);
  // Every slot that ever held an exam, with its period and room.
  template <typename Visit>
  void forEach(Visit visit) const {
    for (std::size_t i = 0; i < contents_.size(); ++i)
      visit(keys_[i].first, keys_[i].second, contents_[i]);
  }

 private:
  std::int64_t key(Period period, Room room) const noexcept {
    return static_cast<std::int64_t>(period) * rooms_ + room;
  }
  std::int32_t rooms_;
  bool dense_;
  std::vector<std::int32_t> denseIds_;
  std::unordered_map<std::int64_t, std::int32_t> sparseIds_;
  std::vector<SlotContent> contents_;
  std::vector<std::pair<Period, Room>> keys_;
};

// The pair terms as students counts, weighted once at the end: the inner loop
// of every delta.
struct PairSums {
  std::int64_t conflicts = 0;
  std::int64_t conflictStudents = 0;
  std::int64_t inARow = 0;
  std::int64_t inADay = 0;
  std::int64_t spread = 0;

  void add(std::int64_t sign, Period p, Period q, std::int64_t shared, const std::int32_t* day,
           std::int64_t spreadGap) noexcept {
    const std::int64_t gap = p > q ? p - q : q - p;
    const std::int64_t students = sign * shared;
    if (gap == 0) {
      conflicts += sign;
      conflictStudents += students;
    } else if (day[p] == day[q]) {
      (gap == 1 ? inARow : inADay) += students;
    }
    if (gap <= spreadGap) spread += students;
  }
  void addTo(Cost& cost, const Weights& weights) const noexcept {
    cost.conflicts += conflicts;
    cost.conflictStudents += conflictStudents;
    cost.twoInARow += inARow * weights.twoInARow;
    cost.twoInADay += inADay * weights.twoInADay;
    cost.periodSpread += spread;
  }
};

// The mutable side of a Timetable: placements, slot contents and the cost.
class CostState {
 public:
  CostState(const Instance& instance, std::vector<Placement> placements);

  const Instance& instance() const noexcept { return instance_; }
  const Instance::Data& data() const noexcept { return *data_; }
  Placement placement(Exam exam) const noexcept {
    return placements_[static_cast<std::size_t>(exam)];
  }
  std::span<const Placement> placements() const noexcept { return placements_; }
  const Cost& cost() const noexcept { return cost_; }
  const SlotTable& slots() const noexcept { return slots_; }

  // The exact change of moving the exams (one or two, distinct).
  Cost delta(std::span<const Relocation> moves) const;
  void apply(std::span<const Relocation> moves);

  // The terms that one slot, one exam, one pair or one constraint line adds.
  void addSlotTerms(Cost& cost, std::int64_t sign, Room room, const SlotSummary& slot) const;
  void addExamTerms(Cost& cost, std::int64_t sign, Exam exam, Placement at) const;
  void addPairTerms(Cost& cost, std::int64_t sign, Period p, Period q, std::int64_t shared) const;
  static bool violated(const PeriodConstraint& line, Period first, Period second) noexcept;

 private:
  void place(Exam exam, Placement at, std::int32_t sign);
  Cost fullCost() const;

  Instance instance_;
  const Instance::Data* data_;
  std::vector<Placement> placements_;
  SlotTable slots_;
  Cost cost_;
};

struct Timetable::State {
  CostState cost;
};

}  // namespace exameval::itc
