/*
 * Measures a solution by walking the evaluator's conflict graph once and treating each pair of
 * exams as a clash, a soft cost or neither. The walk fills two tables indexed by exam number: the
 * cost each exam sees and whether it clashes. A second loop adds these up only after the walk,
 * because a clash found late still takes the whole share of its exam out of the penalty.
 */
#include "explain/solution_analysis.h"

#include <algorithm>
#include <cstdlib>
#include <queue>

#include "explain/exact_number.h"
#include "explain/pair_rule.h"

namespace exameval::report {

namespace {

// Exam numbers break ties, so the pairs kept do not depend on the order in which they are offered.
bool costsMore(const PairCost& a, const PairCost& b) {
  if (a.sides != b.sides) return a.sides > b.sides;
  return a.first != b.first ? a.first < b.first : a.second < b.second;
}

// Keeps the `limit` costliest pairs seen, without holding every pair.
class TopPairs {
 public:
  explicit TopPairs(std::size_t limit) : limit_(limit) {}

  // A full heap has its cheapest pair on top, so one comparison decides: with limit 2 and costs 8
  // and 5 kept, a 6 replaces the 5 and a 4 is dropped.
  void offer(const PairCost& pair) {
    if (limit_ == 0) return;
    if (heap_.size() < limit_) {
      heap_.push(pair);
    } else if (costsMore(pair, heap_.top())) {
      heap_.pop();
      heap_.push(pair);
    }
  }

  std::vector<PairCost> take() {
    std::vector<PairCost> pairs;
    // The heap gives up its cheapest pair first, hence the reversal.
    for (; !heap_.empty(); heap_.pop()) pairs.push_back(heap_.top());
    std::reverse(pairs.begin(), pairs.end());
    return pairs;
  }

 private:
  // priority_queue puts the last element of its order on top; under costsMore that is the
  // cheapest.
  struct CheapestOnTop {
    bool operator()(const PairCost& a, const PairCost& b) const { return costsMore(a, b); }
  };
  std::size_t limit_;
  std::priority_queue<PairCost, std::vector<PairCost>, CheapestOnTop> heap_;
};

void addSides(std::uint64_t& sum, std::uint64_t count, int weight) {
  sum = addExact(sum, multiplyExact(count, static_cast<std::uint64_t>(weight)));
}

}  // namespace

SolutionAnalysis analyseSolution(const TimetableEvaluator& evaluator,
                                 const std::vector<Period>& periods, std::size_t top) {
  SolutionAnalysis analysis;
  const PairRule rule(evaluator.examCount(), evaluator.periodCount());
  const std::size_t tableSize = evaluator.tableSize();
  analysis.unplaced = evaluator.unplacedExams(periods);
  for (ExamNumber exam = 1; exam <= evaluator.examCount(); ++exam) {
    const Period period = periodIn(periods, exam);
    // An exam without a period is already in unplaced; listing it here too would count it twice in
    // hardViolations.
    if (period != kUnassignedPeriod && !inTimetable(period, rule.periodCount())) {
      analysis.outOfRange.push_back({exam, period});
    }
  }

  std::vector<std::uint64_t> examSides(tableSize, 0);
  std::vector<bool> clashing(tableSize, false);
  TopPairs topPairs(top);
  // Each pair once, from the list of its smaller exam: the graph is symmetric.
  for (std::size_t a = 0; a < tableSize; ++a) {
    const auto first = static_cast<ExamNumber>(a);
    const Period firstPeriod = periodIn(periods, first);
    const ExamCountList& list = evaluator.conflictList(first);
    for (std::size_t i = 0; i < list.size(); ++i) {
      const ExamNumber second = list.examAt(i);
      if (second < first) continue;
      const Period secondPeriod = periodIn(periods, second);
      const PairView view = rule.view(first, firstPeriod, second, secondPeriod);
      const auto count = static_cast<std::uint64_t>(list.countAt(i));
      // A self pair is counted from both of its enrolments: an exam listed three times in one
      // record has count 6 and shared 3.
      const auto shared = static_cast<std::int64_t>(second == first ? count / 2 : count);
      if (view.clash) {
        analysis.clashes.push_back({first, second, firstPeriod, shared});
        // A clash means one common period, so firstPeriod serves both exams; evaluates decides
        // which of them is marked.
        for (const ExamNumber exam : {first, second}) {
          if (rule.evaluates(exam, firstPeriod)) clashing[static_cast<std::size_t>(exam)] = true;
        }
        continue;
      }
      // Past this test the distance must lie between 1 and kProximityWindow, or the index distance
      // - 1 would leave byDistance.
      if (view.sides() == 0) continue;
      const std::uint64_t sides = multiplyExact(count, static_cast<std::uint64_t>(view.sides()));
      addSides(examSides[a], count, view.weightFromFirst);
      addSides(examSides[static_cast<std::size_t>(second)], count, view.weightFromSecond);
      const std::int64_t distance = std::abs(std::int64_t{firstPeriod} - secondPeriod);
      DistanceRow& row = analysis.byDistance[static_cast<std::size_t>(distance - 1)];
      ++row.pairs;
      row.shared += shared;
      row.sides = addExact(row.sides, sides);
      const int seenFrom = (view.weightFromFirst > 0 ? 1 : 0) + (view.weightFromSecond > 0 ? 1 : 0);
      topPairs.offer({first, second, firstPeriod, secondPeriod, shared, seenFrom, sides});
    }
  }
  analysis.topPairs = topPairs.take();
  std::sort(analysis.clashes.begin(), analysis.clashes.end(),
            [](const ClashingPair& a, const ClashingPair& b) {
              return a.first != b.first ? a.first < b.first : a.second < b.second;
            });

  std::vector<ExamShare> shares;
  for (std::size_t e = 0; e < tableSize; ++e) {
    // With shares 40, 10 and 6 and a clash for the second exam, softSides becomes 56, penaltySides
    // 46 and clashingExams 1.
    analysis.softSides = addExact(analysis.softSides, examSides[e]);
    if (clashing[e]) {
      ++analysis.clashingExams;
    } else {
      analysis.penaltySides = addExact(analysis.penaltySides, examSides[e]);
    }
    if (examSides[e] > 0) {
      shares.push_back({static_cast<ExamNumber>(e), periodIn(periods, static_cast<ExamNumber>(e)),
                        examSides[e]});
    }
  }
  // A top larger than the list would put the middle iterator of partial_sort beyond the end.
  const std::size_t kept = std::min(top, shares.size());
  std::partial_sort(shares.begin(), shares.begin() + static_cast<std::ptrdiff_t>(kept),
                    shares.end(), [](const ExamShare& a, const ExamShare& b) {
                      return a.sides != b.sides ? a.sides > b.sides : a.exam < b.exam;
                    });
  shares.resize(kept);
  analysis.topExams = std::move(shares);
  return analysis;
}

}  // namespace exameval::report
