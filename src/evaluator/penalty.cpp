// The proximity penalty: a clash costs kClashPenalty for the whole exam,
// exams 1 to 5 periods apart cost 16 to 1 per shared student record, divided
// by the number of records. The double operations and their order are fixed:
// one division per conflict entry, entries in list order, exams ascending,
// then the halving that counts every pair once.
#include "evaluator/penalty.h"

#include <algorithm>
#include <span>
#include <vector>

#include "evaluator/conflict_graph.h"
#include "evaluator/constants.h"
#include "evaluator/parallel.h"
#include "evaluator/thread_count.h"
#include "evaluator/timetable_evaluator.h"

namespace exameval {

double gapBetween(std::int64_t period, std::int64_t other, std::int64_t periodCount) {
  if (other == period) return kClashPenalty;
  const std::int64_t distance = other > period ? other - period : period - other;
  if (distance > kProximityWindow) return kOutsideWindow;
  const bool inside = other < period ? other >= 0 : other <= periodCount - 1;
  return inside ? static_cast<double>(distance - 1) : kOutsideWindow;
}

double proximityWeight(double gapIndex) {
  static constexpr double kWeights[kProximityWindow] = {16.0, 8.0, 4.0, 2.0, 1.0};
  return kWeights[static_cast<int>(gapIndex)];
}

int gapWeight(std::int64_t period, std::int64_t other, std::int64_t periodCount) {
  static constexpr int kWeightByDistance[kProximityWindow + 2] = {0, 16, 8, 4, 2, 1, 0};
  const std::int64_t delta = other - period;
  const std::int64_t distance =
      std::min<std::int64_t>(delta < 0 ? -delta : delta, kProximityWindow + 1);
  // The other exam must lie in the timetable on its side; combined as bits, as
  // the side of a random pair defeats branch prediction.
  const bool inside = ((delta < 0) & (other >= 0)) | ((delta >= 0) & (other <= periodCount - 1));
  return kWeightByDistance[distance] & -static_cast<int>(inside);
}

namespace {

Period periodIn(std::span<const Period> periods, ExamNumber exam) {
  const auto index = static_cast<std::size_t>(exam);
  return index < periods.size() ? periods[index] : kUnassignedPeriod;
}

// An exam's share over its conflict list. The gap rule only ever counts the
// other exam's period q when it lies within five periods of the exam's own
// period p, so it becomes a row of eleven weights by q - p + 5 (zero for a
// clash and for a side outside the timetable), and every entry takes its
// weight from the row with no data-dependent branch, which the random periods
// of a list would mispredict. An entry outside the window then adds 0 /
// students, +0.0, which leaves the sum unchanged; a clash anywhere voids the
// sum, as stopping at it would. Divisions would dominate otherwise, so the
// quotients of small count * weight products come from a table of the very
// same divisions. countAt(i, exam) is the count of entry i, for exam; `periods`
// must cover every exam number of the list.
template <class CountAt>
double shareOf(std::span<const ExamNumber> exams, CountAt countAt, Period period,
               std::span<const Period> periods, std::int32_t periodCount, double students,
               std::span<const double> quotients) {
  std::int64_t row[2 * kProximityWindow + 2] = {};
  for (int k = 0; k <= 2 * kProximityWindow; ++k) {
    row[k] = gapWeight(period, std::int64_t{period} + k - kProximityWindow, periodCount);
  }
  const Period* table = periods.data();
  double sum = 0.0;
  bool clash = false;
  for (std::size_t i = 0; i < exams.size(); ++i) {
    const ExamNumber exam = exams[i];
    const std::int64_t delta = std::int64_t{table[exam]} - period;
    clash |= delta == 0;
    const auto slot = static_cast<std::uint64_t>(delta + kProximityWindow);
    constexpr std::uint64_t kOutside = std::uint64_t{2} * kProximityWindow + 1;
    const std::int64_t weight = row[slot < kOutside ? slot : kOutside];
    // count * weight is exact in a double: counts stay far below 2^49.
    const std::int64_t product = countAt(i, exam) * weight;
    const double term = static_cast<std::size_t>(product) < quotients.size()
                            ? quotients[static_cast<std::size_t>(product)]
                            : static_cast<double>(product) / students;
    sum = term + sum;
  }
  return clash ? kClashPenalty : sum;
}

double shareOf(const ExamCountList& list, Period period, std::span<const Period> periods,
               std::int32_t periodCount, double students, std::span<const double> quotients) {
  const std::span<const std::uint32_t> counts = list.narrowCounts();
  const auto countAt = [&](std::size_t i, ExamNumber /*exam*/) {
    std::int64_t count = counts[i];
    if (count == ExamCountList::kWideCount) [[unlikely]]
      count = list.countAt(i);
    return count;
  };
  return shareOf(list.exams(), countAt, period, periods, periodCount, students, quotients);
}

// periods, or a copy of it long enough for every exam number of the graph.
std::span<const Period> covering(const TimetableEvaluator& evaluator,
                                 std::span<const Period> periods, std::vector<Period>& padded) {
  if (periods.size() >= evaluator.tableSize()) return periods;
  padded.assign(periods.begin(), periods.end());
  padded.resize(evaluator.tableSize(), kUnassignedPeriod);
  return padded;
}

bool allPlaced(const TimetableEvaluator& evaluator, std::span<const Period> periods) {
  for (ExamNumber exam = 1; exam <= evaluator.examCount(); ++exam) {
    if (periodIn(periods, exam) == kUnassignedPeriod) return false;
  }
  return true;
}

// The shares added in ascending exam order, then halved.
double total(std::span<const double> shares) {
  double sum = 0.0;
  for (const double share : shares) sum = share + sum;
  return sum * 0.5;
}

// Below this many conflict entries per thread, the penalty stays on fewer threads.
constexpr std::size_t kEntriesPerThread = std::size_t{1} << 16;

}  // namespace

double penaltyFor(const TimetableEvaluator& evaluator, std::span<const Period> given) {
  return penaltyFor(evaluator, given, 1);
}

double penaltyFor(const TimetableEvaluator& evaluator, std::span<const Period> given,
                  unsigned threads) {
  std::vector<Period> padded;
  const std::span<const Period> periods = covering(evaluator, given, padded);
  if (!allPlaced(evaluator, periods)) return kClashPenalty;
  const double students = static_cast<double>(evaluator.studentCount());
  const auto exams = static_cast<std::size_t>(evaluator.examCount());
  // shares[i] is the share of exam i + 1.
  std::vector<double> shares(exams);
  Workers workers(threads);
  // Runs of exams claimed in turn, about a hundred per thread.
  const std::size_t perRun = exams / (std::size_t{100} * workers.count()) + 1;
  TaskCounter runs((exams + perRun - 1) / perRun);
  workers.run([&](unsigned /*worker*/) {
    for (std::size_t run = 0; runs.next(run);) {
      for (std::size_t i = run * perRun; i < std::min(exams, (run + 1) * perRun); ++i) {
        const auto exam = static_cast<ExamNumber>(i + 1);
        shares[i] = shareOf(evaluator.conflictList(exam), periodIn(periods, exam), periods,
                            evaluator.periodCount(), students, evaluator.quotients());
      }
    }
  });
  return total(shares);
}

std::vector<double> penaltiesOfMoves(const TimetableEvaluator& evaluator,
                                     std::span<const Period> given, ExamNumber exam) {
  std::vector<Period> table(given.begin(), given.end());
  table.resize(std::max(table.size(), evaluator.tableSize()), kUnassignedPeriod);
  std::vector<double> penalties;
  const Period periodCount = evaluator.periodCount();
  const auto movedTo = [&](Period period, const auto& penaltyOfTable) {
    const Period from = table[static_cast<std::size_t>(exam)];
    table[static_cast<std::size_t>(exam)] = period;
    penalties.push_back(penaltyOfTable());
    table[static_cast<std::size_t>(exam)] = from;
  };
  const Period from = table[static_cast<std::size_t>(exam)];
  table[static_cast<std::size_t>(exam)] = 0;
  const bool placed = allPlaced(evaluator, table);
  table[static_cast<std::size_t>(exam)] = from;
  if (!placed) {
    for (Period p = 0; p < periodCount; ++p)
      movedTo(p, [&] { return penaltyFor(evaluator, table); });
    return penalties;
  }
  const double students = static_cast<double>(evaluator.studentCount());
  const auto exams = static_cast<std::size_t>(evaluator.examCount());
  const auto share = [&](ExamNumber of) {
    return shareOf(evaluator.conflictList(of), table[static_cast<std::size_t>(of)], table,
                   periodCount, students, evaluator.quotients());
  };
  std::vector<double> shares(exams);
  for (std::size_t i = 0; i < exams; ++i) shares[i] = share(static_cast<ExamNumber>(i + 1));
  // The exams whose share a move of exam changes: itself and its neighbours.
  std::vector<ExamNumber> touched{exam};
  for (const ExamNumber other : evaluator.conflictList(exam).exams())
    if (other >= 1 && other <= evaluator.examCount() && other != exam) touched.push_back(other);
  std::vector<double> trial = shares;
  for (Period p = 0; p < periodCount; ++p) {
    movedTo(p, [&] {
      for (const ExamNumber other : touched)
        trial[static_cast<std::size_t>(other) - 1] = share(other);
      const double penalty = total(trial);
      for (const ExamNumber other : touched)
        trial[static_cast<std::size_t>(other) - 1] = shares[static_cast<std::size_t>(other) - 1];
      return penalty;
    });
  }
  return penalties;
}

double TimetableEvaluator::streamPenalty(unsigned threads) const {
  Workers workers(threads);
  return streamPenalty(workers, threads);
}

double TimetableEvaluator::streamPenalty(Workers& workers, unsigned threads) const {
  std::vector<Period> padded;
  const std::span<const Period> periods = covering(*this, periodTable_, padded);
  if (!allPlaced(*this, periods)) return kClashPenalty;
  const double students = static_cast<double>(studentCount_);
  std::vector<double> shares(static_cast<std::size_t>(examCount_));
  visitConflictLists(roster_, tableSize_, 1, examCount_ + 1, workers, threads,
                     [&](ExamNumber exam, const ConflictListView& list, unsigned /*worker*/) {
                       const auto countAt = [&list](std::size_t /*i*/, ExamNumber other) {
                         return list.countOf(other);
                       };
                       shares[static_cast<std::size_t>(exam) - 1] =
                           shareOf(list.exams(), countAt, periodIn(periods, exam), periods,
                                   periodCount_, students, quotients_);
                     });
  return total(shares);
}

double TimetableEvaluator::computePenalty() const {
  std::size_t entries = 0;
  for (ExamNumber exam = 1; exam <= examCount_; ++exam) entries += conflictList(exam).size();
  return penaltyFor(*this, periodTable_,
                    threadsFor(entries, kEntriesPerThread, evaluationThreads()));
}

double TimetableEvaluator::examPenalty(Period period, ExamNumber exam) const {
  std::vector<Period> padded;
  return shareOf(conflictList(exam), period, covering(*this, periodTable_, padded), periodCount_,
                 static_cast<double>(studentCount_), quotients_);
}

double TimetableEvaluator::periodGap(Period period, ExamNumber other) const {
  return gapBetween(period, periodOf(other), periodCount_);
}

}  // namespace exameval
