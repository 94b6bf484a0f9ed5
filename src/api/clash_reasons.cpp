/*
 * Explains clashes that no choice of periods can remove. One pass gathers the exams that are
 * listed with themselves, then a greedy clique search supplies a set of mutually conflicting
 * exams, which becomes a reason only when it outnumbers the periods. Only the evaluator is read,
 * not a timetable, so the text describes the instance rather than one result.
 */
#include "api/clash_reasons.h"

#include <algorithm>
#include <numeric>

#include "api/search_model.h"

namespace exameval {

namespace {

// With shown at 5, exams 1 to 3 give "1, 2 and 3", while 1 to 7 give "1, 2, 3, 4, 5 and 2 more".
std::string listed(const std::vector<ExamNumber>& exams, std::size_t shown) {
  std::string text;
  for (std::size_t i = 0; i < exams.size() && i < shown; ++i) {
    if (i > 0) text += i + 1 == exams.size() ? " and " : ", ";
    text += std::to_string(exams[i]);
  }
  if (exams.size() > shown) text += " and " + std::to_string(exams.size() - shown) + " more";
  return text;
}

}  // namespace

std::vector<ExamNumber> largeClique(const TimetableEvaluator& evaluator) {
  const ExamNumber examCount = evaluator.examCount();
  std::vector<ExamNumber> order(static_cast<std::size_t>(std::max(examCount, 0)));
  std::iota(order.begin(), order.end(), 1);
  const auto degree = [&](ExamNumber exam) { return evaluator.conflictList(exam).size(); };
  // The order starts ascending and the sort is stable, so equal degrees keep the lower number
  // first and the result repeats.
  std::stable_sort(order.begin(), order.end(),
                   [&](ExamNumber a, ExamNumber b) { return degree(a) > degree(b); });
  std::vector<std::uint32_t> mark(evaluator.tableSize(), 0);
  std::vector<ExamNumber> best;
  // A few starts among the exams of most neighbours; each takes, in order of
  // most neighbours, each of its neighbours that meets every member so far.
  constexpr std::size_t kStarts = 8;
  constexpr std::size_t kCandidates = 256;
  for (std::size_t start = 0; start < order.size() && start < kStarts; ++start) {
    // Stamps start at 1 because mark is filled with 0; a new stamp per start voids the older marks
    // without clearing the table.
    const auto stamp = static_cast<std::uint32_t>(start + 1);
    std::vector<ExamNumber> clique{order[start]};
    mark[static_cast<std::size_t>(order[start])] = stamp;
    std::vector<ExamNumber> candidates;
    for (const ExamNumber other : evaluator.conflictList(order[start]).exams()) {
      if (other >= 1 && other <= examCount && other != order[start]) candidates.push_back(other);
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [&](ExamNumber a, ExamNumber b) { return degree(a) > degree(b); });
    // Bounds the conflict lists scanned per start; the cut may cost members, but what is found is
    // still a clique.
    if (candidates.size() > kCandidates) candidates.resize(kCandidates);
    for (const ExamNumber candidate : candidates) {
      std::size_t meets = 0;
      for (const ExamNumber other : evaluator.conflictList(candidate).exams()) {
        meets += mark[static_cast<std::size_t>(other)] == stamp && other != candidate ? 1 : 0;
      }
      // Equality means the candidate conflicts with every member: with 3 members, a count of 2
      // rejects it.
      if (meets == clique.size()) {
        clique.push_back(candidate);
        mark[static_cast<std::size_t>(candidate)] = stamp;
      }
    }
    if (clique.size() > best.size()) best = clique;
  }
  std::sort(best.begin(), best.end());
  return best;
}

std::string clashReasons(const TimetableEvaluator& evaluator) {
  std::vector<std::string> reasons;
  std::vector<ExamNumber> selfListed;
  for (ExamNumber exam = 1; exam <= evaluator.examCount(); ++exam) {
    if (listsItself(evaluator, exam)) selfListed.push_back(exam);
  }
  if (!selfListed.empty()) {
    reasons.push_back((selfListed.size() == 1 ? "exam " : "exams ") + listed(selfListed, 5) +
                      (selfListed.size() == 1 ? " is" : " are each") +
                      " listed twice in one record, which clashes wherever it sits");
  }
  const std::vector<ExamNumber> clique = largeClique(evaluator);
  // A negative count would wrap to a huge size in the cast and suppress the reason below.
  const auto periods = static_cast<std::size_t>(std::max(evaluator.periodCount(), 0));
  if (clique.size() > periods) {
    reasons.push_back("exams " + listed(clique, 8) + " (" + std::to_string(clique.size()) +
                      ") all share records with each other, and the timetable has " +
                      std::to_string(periods) + (periods == 1 ? " period" : " periods"));
  }
  std::string text;
  for (const std::string& reason : reasons) text += (text.empty() ? "" : "; ") + reason;
  return text;
}

}  // namespace exameval
