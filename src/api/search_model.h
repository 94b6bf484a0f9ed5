// The first family's model for the search engine: a clash-free timetable
// held with its exam-period table, so that a single move is priced by two
// look-ups, and Kempe chains priced by a walk of their members' lists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "api/period_costs.h"
#include "evaluator/timetable_evaluator.h"
#include "search/engine.h"
#include "search/random.h"

namespace exameval {

using search::Score;

// A timetable as a chain holds it: exams 1 to examCount in periods 0 to
// periodCount - 1, all others unplaced, and no clash but among the clashing
// exams that the colouring left (which never move) and of exams with
// themselves (a record that lists an exam twice). Pinned exams never move
// either, but their share counts. Its score is exact: hard, the clashing
// exams (fixed for the state's life); soft, the weighted sum, kept by the
// exam-period table.
class SearchState {
 public:
  struct Move {
    Score delta;
    ExamNumber exam = 0;
    Period to = 0;
    bool kempe = false;
  };
  using Snapshot = std::vector<Period>;

  // periods: indexed by exam number, covering the evaluator's table size;
  // clashing: the exams that clash with others there (both ends of each
  // pair); pinned: the exams that must stay (either may be empty: none).
  SearchState(const TimetableEvaluator& evaluator, std::vector<Period> periods,
              const std::vector<std::uint8_t>& clashing, const std::vector<std::uint8_t>& pinned);

  const TimetableEvaluator& evaluator() const { return *evaluator_; }
  std::int32_t periodCount() const { return costs_.periodCount(); }
  Period period(ExamNumber exam) const { return periods_[static_cast<std::size_t>(exam)]; }
  const std::vector<Period>& periods() const { return periods_; }
  std::int64_t sum() const { return sum_; }
  const PeriodCosts& costs() const { return costs_; }
  // The exams a move may take: with a neighbour, not clashing, not pinned.
  std::span<const ExamNumber> movable() const { return movable_; }

  // The engine's side. Of every 65536 proposals, kempeShare() are Kempe
  // chains; the others single moves, dropped where they would clash.
  Score score() const { return {clashingExams_, sum_}; }
  Snapshot snapshot() const { return periods_; }
  bool propose(search::Random& random, Move& move) {
    const auto count = static_cast<std::uint32_t>(movable_.size());
    const Period periods = periodCount();
    if (count == 0 || periods < 2) return false;
    const std::uint64_t r = random.next();
    const ExamNumber exam = movable_[((r >> 32) * count) >> 32];
    const Period from = period(exam);
    // The low bits choose the kind: `to` rests on the word's upper half.
    auto to =
        static_cast<Period>(((r & 0xffffffffULL) * static_cast<std::uint64_t>(periods - 1)) >> 32);
    to += to >= from ? 1 : 0;
    move.exam = exam;
    move.to = to;
    move.delta.hard = 0;
    move.kempe = (r & 0xffff) < kempeShare_;
    if (move.kempe) return kempeDelta(exam, to, move.delta.soft);
    if (costs_.conflicts(exam, to) != 0) return false;
    move.delta.soft = moveDelta(exam, to);
    return true;
  }
  void apply(const Move& move) {
    if (move.kempe) {
      applyKempe(period(move.exam), move.to, move.delta.soft);
    } else {
      this->move(move.exam, move.to, move.delta.soft);
    }
  }
  std::uint32_t kempeShare() const { return kempeShare_; }
  void setKempeShare(std::uint32_t share) { kempeShare_ = share; }
  // The share that gives the Kempe chains about as much time as the single
  // moves, from the size of a sample of chains.
  void calibrateKempeShare(std::uint64_t seed);

  // A single move, where costs().conflicts(exam, to) is 0.
  std::int64_t moveDelta(ExamNumber exam, Period to) const {
    const std::int64_t* row = costs_.costRow(exam);
    return row[to] - row[period(exam)];
  }
  void move(ExamNumber exam, Period to, std::int64_t delta) {
    costs_.move(exam, period(exam), to);
    periods_[static_cast<std::size_t>(exam)] = to;
    sum_ += delta;
  }

  // The Kempe chain of exam towards period `to` (another period), into
  // chain(); false when an exam that may not move belongs to it.
  bool kempeDelta(ExamNumber exam, Period to, std::int64_t& delta);
  // Applies the chain that the last kempeDelta found.
  void applyKempe(Period from, Period to, std::int64_t delta);
  std::span<const ExamNumber> chain() const { return members_; }

 private:
  const TimetableEvaluator* evaluator_;
  std::vector<Period> periods_;
  PeriodCosts costs_;
  std::vector<std::uint8_t> frozen_;  // clashing or pinned
  std::vector<ExamNumber> movable_;
  std::int64_t sum_ = 0;
  std::int64_t clashingExams_ = 0;
  std::uint32_t kempeShare_ = 1280;
  // Kempe scratch: marks by epoch, and the members in the order found.
  std::vector<std::uint32_t> mark_;
  std::uint32_t epoch_ = 0;
  std::vector<ExamNumber> members_;
};

// Whether the exam's conflict list names itself: a record lists it twice, so
// it clashes wherever it is.
bool listsItself(const TimetableEvaluator& evaluator, ExamNumber exam);

// Whether the exam (1 to examCount) clashes in periods: with itself, or with
// another exam of its list in its own period.
bool clashesIn(const TimetableEvaluator& evaluator, std::span<const Period> periods,
               ExamNumber exam);

}  // namespace exameval
