/*
 * Takes one evaluation from its input files to the penalty, and answers lookups in the per-exam
 * tables. The overloads that take an InputSource load a file and hand its content to the overload
 * that parses it. coverExam grows the period and value tables together, so one size describes
 * both. Lookups outside a table return a neutral default instead of failing.
 */
#include "evaluator/timetable_evaluator.h"

#include <algorithm>
#include <string>

#include "evaluator/conflict_graph.h"
#include "evaluator/errors.h"

namespace exameval {

double TimetableEvaluator::run(const InputSource& source) {
  readPeriodCount(source);
  readExams(source);
  // One team of threads for the steps that use them.
  std::optional<Workers> workers;
  // The penalty never reads an identifier: left out, they spare the roster a
  // third or more of its pages, each of which costs a fault and its zeroing.
  roster_.keepIdentifiers(false);
  // Has to leave a team in workers, because the last step dereferences it without a test.
  readStudents(source, workers);
  // The graph's one failure of its own comes before anything of the solution.
  requireIndexable(roster_);
  const FileContent solution = source.load(InputFile::solution);
  readSolution(solution);
  // Comes before the penalty so that a missing exam ends in an error naming the file, not in a
  // penalty figure.
  requireAllPlaced(solution);
  return streamPenalty(*workers, graphThreads(roster_, tableSize_));
}

void TimetableEvaluator::readPeriodCount(const InputSource& source) {
  readPeriodCount(source.load(InputFile::period));
}

void TimetableEvaluator::readExams(const InputSource& source) {
  readExams(source.load(InputFile::exam));
}

void TimetableEvaluator::readSolution(const InputSource& source) {
  readSolution(source.load(InputFile::solution));
}

void TimetableEvaluator::requireAllPlaced(const std::string& file,
                                          std::span<const Period> periods) const {
  std::int64_t unplaced = 0;
  ExamNumber first = 0;
  for (ExamNumber exam = 1; exam <= examCount_; ++exam) {
    const auto index = static_cast<std::size_t>(exam);
    // An exam beyond the end of the span counts as unplaced too. With examCount 4 and periods {-1,
    // 0, -1}, exams 2, 3 and 4 are unplaced, and the message names exam 2 and "3 of 4".
    if (index < periods.size() && periods[index] != kUnassignedPeriod) continue;
    if (unplaced++ == 0) first = exam;
  }
  if (unplaced == 0) return;
  const std::string message = (file.empty() ? "" : file + ": ") + "exam " + std::to_string(first) +
                              " has no period (" + std::to_string(unplaced) + " of " +
                              std::to_string(examCount_) + " exams unplaced)";
  throw InputError(message, kStatusUnplaced, file);
}

std::vector<ExamNumber> TimetableEvaluator::unplacedExams(
    const std::vector<Period>& periods) const {
  std::vector<ExamNumber> unplaced;
  for (ExamNumber exam = 1; exam <= examCount_; ++exam) {
    const auto index = static_cast<std::size_t>(exam);
    if (index >= periods.size() || periods[index] == kUnassignedPeriod) unplaced.push_back(exam);
  }
  return unplaced;
}

const ExamCountList& TimetableEvaluator::conflictList(ExamNumber exam) const {
  // Static, so that the returned reference outlives the call.
  static const ExamCountList kEmpty;
  const auto index = static_cast<std::size_t>(exam);
  return exam >= 0 && index < conflictLists_.size() ? conflictLists_[index] : kEmpty;
}

Period TimetableEvaluator::periodOf(ExamNumber exam) const {
  const auto index = static_cast<std::size_t>(exam);
  return exam >= 0 && index < periodTable_.size() ? periodTable_[index] : kUnassignedPeriod;
}

std::int32_t TimetableEvaluator::examValue(ExamNumber exam) const {
  const auto index = static_cast<std::size_t>(exam);
  return exam >= 0 && index < examValues_.size() ? examValues_[index] : 0;
}

void TimetableEvaluator::coverExam(ExamNumber exam) {
  // Index 0 exists as well, so exam 7 needs 8 entries. Growing keeps the entries already set, and
  // new exams start without a period and with value 0.
  const std::size_t needed = static_cast<std::size_t>(exam) + 1;
  if (needed <= tableSize_) return;
  tableSize_ = needed;
  periodTable_.resize(tableSize_, kUnassignedPeriod);
  examValues_.resize(tableSize_, 0);
}

}  // namespace exameval
