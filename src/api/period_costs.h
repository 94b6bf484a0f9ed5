#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "evaluator/timetable_evaluator.h"

namespace exameval {

// The weight of two exams 1 to 5 periods apart in the timetable, by distance
// (0 and beyond the window: nothing).
inline constexpr std::int64_t kWeightAt[kProximityWindow + 1] = {0, 16, 8, 4, 2, 1};
inline std::int64_t weightBetween(Period a, Period b) {
  const Period distance = a > b ? a - b : b - a;
  return distance <= kProximityWindow ? kWeightAt[distance] : 0;
}

// The count of a list's entry from its narrow counts, for passes over the
// raw spans.
inline std::int64_t entryCount(const ExamCountList& list, std::size_t index,
                               std::span<const std::uint32_t> narrow) {
  return narrow[index] != ExamCountList::kWideCount ? narrow[index] : list.countAt(index);
}

// For every exam 1 to examCount and period 0 to periodCount - 1, what the
// exam's conflict entries would weigh if it sat there, and how many of them
// sit there already. Kept up to date as exams move, so that a move between
// periods of a clash-free timetable is priced by two look-ups.
//
// cost(e, p) = sum over the entries (x, c) of e, x != e, with x in the
// timetable, of c x weight(|p - period of x|) x (counted(e) + counted(x)):
// a pair counts from each side whose own share enters the penalty. counted is
// 1 for an exam among 1 to examCount whose share can count (no record lists it
// twice, and the caller keeps it free of clashes), 0 otherwise. Between
// periods of the timetable the gap rule is symmetric, so where no exam clashes
// (but the exams of counted 0) and every counted exam sits in the timetable,
// moving e from a to b, where conflicts(e, b) is 0, changes the weighted sum
// by exactly cost(e, b) - cost(e, a).
class PeriodCosts {
 public:
  PeriodCosts() = default;
  // counted is indexed by exam number and covers every exam a list names.
  PeriodCosts(const TimetableEvaluator& evaluator, std::span<const Period> periods,
              std::vector<std::uint8_t> counted);

  std::int32_t periodCount() const { return periodCount_; }
  // Rows of exams 1 to examCount, periods 0 to periodCount - 1.
  const std::int64_t* costRow(ExamNumber exam) const { return costs_.data() + offset(exam); }
  const std::int32_t* conflictRow(ExamNumber exam) const {
    return conflicts_.data() + offset(exam);
  }
  std::int64_t cost(ExamNumber exam, Period period) const { return costRow(exam)[period]; }
  std::int32_t conflicts(ExamNumber exam, Period period) const { return conflictRow(exam)[period]; }
  bool counted(ExamNumber exam) const { return counted_[static_cast<std::size_t>(exam)] != 0; }

  // Follows a move of exam (1 to examCount) from one period to another; either
  // may lie outside the timetable. Costs time in the exam's list times the
  // window: each neighbour's row changes in up to 10 periods around each end.
  void move(ExamNumber exam, Period from, Period to);

 private:
  std::size_t offset(ExamNumber exam) const {
    return static_cast<std::size_t>(exam - 1) * static_cast<std::size_t>(periodCount_);
  }

  const TimetableEvaluator* evaluator_ = nullptr;
  std::int32_t periodCount_ = 0;
  std::int32_t examCount_ = 0;
  std::vector<std::uint8_t> counted_;
  std::vector<std::int64_t> costs_;
  std::vector<std::int32_t> conflicts_;
};

}  // namespace exameval
