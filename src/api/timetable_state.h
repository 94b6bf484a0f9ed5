#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "api/instance_data.h"
#include "api/period_costs.h"
#include "api/weight_rows.h"
#include "exameval/exameval.hpp"

namespace exameval {

// A timetable's exact cost kept up to date as exams move. Every exam keeps the
// weighted sum of its own side and the number of its conflict entries in its
// own period, so a move revisits only the moved exam's list: its own figures
// are recomputed, and each neighbour's change by one entry.
struct Timetable::State {
  // Added to the clash count of an exam that the penalty does not evaluate
  // (outside 1 to examCount, or unplaced): it then reads as clashing for ever,
  // which hides every change of its figures from the cost.
  static constexpr std::int32_t kNotEvaluated = std::int32_t{1} << 30;

  // One exam's figures, together so that a neighbour costs one memory access.
  struct Figures {
    std::int64_t sum = 0;      // count x weight over the exam's own side
    std::int32_t clashes = 0;  // entries in its own period, + kNotEvaluated
    Period period = kUnplaced;
  };

  State(const Instance& shared, std::vector<Period> table);

  bool evaluated(Exam exam, Period period) const {
    return exam >= 1 && exam <= evaluator->examCount() && period != kUnassignedPeriod;
  }
  void requireMovable(Exam exam) const;

  // The exam-period table, made on demand and then kept with every move.
  void trackPeriodCosts(bool on);
  // A move's change by the table's look-up, where it applies: the table is
  // on, no exam clashes but those that a record lists twice, every exam 1 to
  // examCount sits in the timetable, and the move keeps it so without a clash.
  std::optional<Cost> tableDelta(Exam exam, Period to) const;

  // The change of moving exam to period `to`; with apply, also makes the move.
  template <bool apply>
  Cost moveCost(Exam exam, Period to);

  // The change of moving every exam of set at once to its period in target.
  Cost setCost(std::span<const Exam> set) const;
  // The Kempe chain of exam towards a period, ascending.
  std::vector<Exam> chain(Exam exam, Period towards) const;
  // Sets the targets of a chain's exams: they exchange from and towards.
  void targetChain(std::span<const Exam> members, Period from, Period towards) const;
  void prepareScratch() const;
  // The packed row of a period: from the table for the timetable's periods,
  // else made in spare.
  const PackedRow& rowOf(Period period, PackedRow& spare) const {
    const auto index = static_cast<std::size_t>(period);
    if (period >= 0 && index < rows.size()) return rows[index];
    return spare = PackedRow(period, evaluator->periodCount());
  }

  Instance instance;
  const TimetableEvaluator* evaluator;
  std::vector<Period> periods;   // covers examLimit at least; what periods() shows
  std::vector<Figures> figures;  // per exam below examLimit
  // Position of the entry by which an exam meets itself (a record lists it
  // twice), or -1.
  std::vector<std::int32_t> selfEntry;
  std::vector<PackedRow> rows;  // for the periods 0 to periodCount - 1, up to a bound
  Cost cost;
  std::int64_t unplaced = 0;
  // Exams 1 to examCount outside periods 0 to periodCount - 1 (unplaced
  // included), and those of them a record lists twice that have a period.
  std::int64_t outside = 0;
  std::int64_t selfPlaced = 0;
  std::optional<PeriodCosts> periodCosts;
  mutable std::optional<double> penalty;

  // Scratch space of the set moves (swaps and Kempe chains), by exam number.
  mutable std::vector<std::uint32_t> mark;
  mutable std::uint32_t epoch = 0;
  mutable std::vector<Period> target;
  mutable std::vector<std::int64_t> sumChange;
  mutable std::vector<std::int32_t> clashChange;
  mutable std::vector<Exam> touched;

 private:
  void computeFigures(Exam exam);
  // Counts exam in period into outside and selfPlaced (sign 1) or out of them (-1).
  void tally(Exam exam, Period period, int sign);
  void nextEpoch() const;
};

}  // namespace exameval
