#include "api/colouring.h"

#include <algorithm>
#include <queue>
#include <tuple>

#include "api/period_costs.h"

namespace exameval {

namespace {

// The exams that clash with another in periods: both ends of each pair.
std::vector<std::uint8_t> clashingOf(const TimetableEvaluator& evaluator, const PeriodCosts& table,
                                     const std::vector<Period>& periods) {
  std::vector<std::uint8_t> clashing(periods.size(), 0);
  for (ExamNumber exam = 1; exam <= evaluator.examCount(); ++exam) {
    clashing[static_cast<std::size_t>(exam)] =
        table.conflicts(exam, periods[static_cast<std::size_t>(exam)]) > 0 ? 1 : 0;
  }
  return clashing;
}

// Places the exams without a period, most constrained first: the exam whose
// neighbours fill the most periods, then the one of most neighbours.
void placeBySaturation(const TimetableEvaluator& evaluator, std::vector<Period>& periods,
                       PeriodCosts& table, Random& random) {
  const ExamNumber examCount = evaluator.examCount();
  const Period periodCount = table.periodCount();
  std::vector<std::int32_t> saturation(periods.size(), 0);
  std::vector<std::int32_t> degree(periods.size(), 0);
  std::vector<std::uint32_t> tie(periods.size(), 0);
  using Entry = std::tuple<std::int32_t, std::int32_t, std::uint32_t, ExamNumber>;
  std::priority_queue<Entry> queue;
  for (ExamNumber exam = 1; exam <= examCount; ++exam) {
    const auto slot = static_cast<std::size_t>(exam);
    for (const ExamNumber other : evaluator.conflictList(exam).exams()) {
      degree[slot] += other != exam && other >= 1 && other <= examCount ? 1 : 0;
    }
    if (periods[slot] != kUnassignedPeriod) continue;
    const std::int32_t* conflicts = table.conflictRow(exam);
    for (Period p = 0; p < periodCount; ++p) saturation[slot] += conflicts[p] > 0 ? 1 : 0;
    tie[slot] = static_cast<std::uint32_t>(random.next() >> 32);
    queue.emplace(saturation[slot], degree[slot], tie[slot], exam);
  }
  while (!queue.empty()) {
    const auto [sat, deg, order, exam] = queue.top();
    queue.pop();
    const auto slot = static_cast<std::size_t>(exam);
    if (periods[slot] != kUnassignedPeriod || sat != saturation[slot]) continue;
    // The free period where the exam costs least; with none free, the one of
    // fewest neighbours, for the tabu search to repair.
    const std::int32_t* conflicts = table.conflictRow(exam);
    const std::int64_t* costs = table.costRow(exam);
    Period best = 0;
    for (Period p = 1; p < periodCount; ++p) {
      if (std::tie(conflicts[p], costs[p]) < std::tie(conflicts[best], costs[best])) best = p;
    }
    periods[slot] = best;
    table.move(exam, kUnassignedPeriod, best);
    for (const ExamNumber other : evaluator.conflictList(exam).exams()) {
      const auto otherSlot = static_cast<std::size_t>(other);
      if (other < 1 || other > examCount || periods[otherSlot] != kUnassignedPeriod) continue;
      if (table.conflicts(other, best) != 1) continue;
      ++saturation[otherSlot];
      queue.emplace(saturation[otherSlot], degree[otherSlot], tie[otherSlot], other);
    }
  }
}

// Tabu search on the clashing pairs: each step moves one clashing exam to the
// period that removes most clashes, among those not recently left.
class TabuRepair {
 public:
  TabuRepair(const TimetableEvaluator& evaluator, std::vector<Period>& periods, PeriodCosts& table,
             const std::vector<std::uint8_t>& pinned, Random& random)
      : evaluator_(evaluator),
        periods_(periods),
        table_(table),
        pinned_(pinned),
        random_(random),
        periodCount_(table.periodCount()),
        tabu_(static_cast<std::size_t>(evaluator.examCount()) *
                  static_cast<std::size_t>(table.periodCount()),
              0),
        position_(periods.size(), -1),
        pinnedClashes_(periods.size(), 0) {
    for (ExamNumber exam = 1; exam <= evaluator.examCount(); ++exam) {
      pairs_ += table.conflicts(exam, periodOf(exam));
      refresh(exam);
    }
    pairs_ /= 2;
  }

  std::int64_t clashingExams() const {
    return static_cast<std::int64_t>(clashing_.size()) + pinnedClashing_;
  }

  // False when no clashing exam may move.
  bool step(std::int64_t iteration) {
    if (clashing_.empty()) return false;
    // A sample of the clashing exams, every period each: enough to find a
    // good move, and the step stays cheap when thousands clash.
    constexpr std::size_t kSample = 24;
    const std::size_t candidates = std::min(clashing_.size(), kSample);
    ExamNumber bestExam = 0;
    Period bestPeriod = 0;
    std::int64_t bestGain = INT64_MIN;
    std::uint32_t ties = 0;
    for (std::size_t k = 0; k < candidates; ++k) {
      const ExamNumber exam =
          candidates == clashing_.size()
              ? clashing_[k]
              : clashing_[random_.below(static_cast<std::uint32_t>(clashing_.size()))];
      const Period own = periodOf(exam);
      const std::int32_t* conflicts = table_.conflictRow(exam);
      const std::int64_t* tabu = tabu_.data() + row(exam);
      for (Period p = 0; p < periodCount_; ++p) {
        if (p == own) continue;
        const std::int64_t gain = conflicts[own] - conflicts[p];
        // A tabu move is taken only when it reaches fewer pairs than ever.
        if (tabu[p] > iteration && pairs_ - gain >= bestPairs_) continue;
        if (gain > bestGain) {
          bestGain = gain;
          bestExam = exam;
          bestPeriod = p;
          ties = 1;
        } else if (gain == bestGain && random_.below(++ties) == 0) {
          bestExam = exam;
          bestPeriod = p;
        }
      }
    }
    if (bestExam == 0) return true;
    const Period from = periodOf(bestExam);
    tabu_[row(bestExam) + static_cast<std::size_t>(from)] =
        iteration + 1 + static_cast<std::int64_t>(clashing_.size()) * 6 / 10 + random_.below(10);
    table_.move(bestExam, from, bestPeriod);
    periods_[static_cast<std::size_t>(bestExam)] = bestPeriod;
    pairs_ -= bestGain;
    bestPairs_ = std::min(bestPairs_, pairs_);
    refresh(bestExam);
    for (const ExamNumber other : evaluator_.conflictList(bestExam).exams()) {
      if (other >= 1 && other <= evaluator_.examCount() && other != bestExam) refresh(other);
    }
    return true;
  }

 private:
  Period periodOf(ExamNumber exam) const { return periods_[static_cast<std::size_t>(exam)]; }
  std::size_t row(ExamNumber exam) const {
    return static_cast<std::size_t>(exam - 1) * static_cast<std::size_t>(periodCount_);
  }
  // Keeps the exam in the clashing list exactly while it clashes (a pinned
  // one only in the count).
  void refresh(ExamNumber exam) {
    const auto slot = static_cast<std::size_t>(exam);
    const bool clashes = table_.conflicts(exam, periodOf(exam)) > 0;
    if (slot < pinned_.size() && pinned_[slot] != 0) {
      if (clashes != (pinnedClashes_[slot] != 0)) {
        pinnedClashes_[slot] = clashes ? 1 : 0;
        pinnedClashing_ += clashes ? 1 : -1;
      }
      return;
    }
    if (clashes && position_[slot] < 0) {
      position_[slot] = static_cast<std::int32_t>(clashing_.size());
      clashing_.push_back(exam);
    } else if (!clashes && position_[slot] >= 0) {
      const ExamNumber last = clashing_.back();
      clashing_[static_cast<std::size_t>(position_[slot])] = last;
      position_[static_cast<std::size_t>(last)] = position_[slot];
      clashing_.pop_back();
      position_[slot] = -1;
    }
  }

  const TimetableEvaluator& evaluator_;
  std::vector<Period>& periods_;
  PeriodCosts& table_;
  const std::vector<std::uint8_t>& pinned_;
  Random& random_;
  Period periodCount_;
  std::vector<std::int64_t> tabu_;  // by exam and period: the step until which it is tabu
  std::vector<std::int32_t> position_;
  std::vector<ExamNumber> clashing_;  // not pinned
  std::vector<std::uint8_t> pinnedClashes_;
  std::int64_t pinnedClashing_ = 0;
  std::int64_t pairs_ = 0;  // clashing pairs (of entries, each pair once)
  std::int64_t bestPairs_ = INT64_MAX;
};

}  // namespace

Colouring colour(const TimetableEvaluator& evaluator, const std::vector<Period>& start,
                 const std::vector<std::uint8_t>& pinned, Random& random,
                 std::int64_t maxIterations, std::chrono::steady_clock::time_point until,
                 const std::atomic<bool>& halt, ColouringProgress& progress) {
  const Period periodCount = evaluator.periodCount();
  Colouring result;
  std::vector<Period> periods(evaluator.tableSize(), kUnassignedPeriod);
  for (ExamNumber exam = 1; exam <= evaluator.examCount(); ++exam) {
    const auto slot = static_cast<std::size_t>(exam);
    const Period given = slot < start.size() ? start[slot] : kUnassignedPeriod;
    if (given >= 0 && given < periodCount) periods[slot] = given;
  }
  // Costs count every exam, so that the order above places each exam where
  // it weighs least; clashes are the tabu search's, from the conflicts.
  std::vector<std::uint8_t> counted(evaluator.tableSize(), 0);
  for (ExamNumber exam = 1; exam <= evaluator.examCount(); ++exam) {
    counted[static_cast<std::size_t>(exam)] = 1;
  }
  PeriodCosts table(evaluator, periods, std::move(counted));
  placeBySaturation(evaluator, periods, table, random);
  TabuRepair repair(evaluator, periods, table, pinned, random);
  std::vector<Period> best = periods;
  std::int64_t fewest = repair.clashingExams();
  if (evaluator.periodCount() >= 2) {
    for (std::int64_t iteration = 0; fewest > 0 && iteration < maxIterations; ++iteration) {
      if ((iteration & 255) == 0) {
        progress.iterations.store(iteration, std::memory_order_relaxed);
        progress.clashingExams.store(repair.clashingExams(), std::memory_order_relaxed);
        if (halt.load(std::memory_order_relaxed)) break;
        if (std::chrono::steady_clock::now() >= until) break;
      }
      if (!repair.step(iteration)) break;
      ++result.iterations;
      if (repair.clashingExams() < fewest) {
        fewest = repair.clashingExams();
        best = periods;
      }
    }
  }
  const PeriodCosts bestTable(evaluator, best, std::vector<std::uint8_t>(best.size(), 0));
  result.clashing = clashingOf(evaluator, bestTable, best);
  result.clashingExams = fewest;
  progress.iterations.store(result.iterations, std::memory_order_relaxed);
  progress.clashingExams.store(fewest, std::memory_order_relaxed);
  result.periods = std::move(best);
  return result;
}

}  // namespace exameval
