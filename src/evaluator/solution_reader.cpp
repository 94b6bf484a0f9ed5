#include <algorithm>
#include <string>
#include <vector>

#include "evaluator/scanner.h"
#include "evaluator/timetable_evaluator.h"

namespace exameval {

std::vector<Period> readPeriods(const FileContent& file, std::int32_t examCount,
                                SolutionLayout* layout) {
  struct Placement {
    ExamNumber exam;
    Period period;
  };
  std::vector<Placement> placements;
  placements.reserve(static_cast<std::size_t>(std::max(examCount, 0)));
  ExamNumber largest = 0;
  Scanner scanner(file.text(), file.name());
  // Only the first examCount pairs are read; the rest of the file is ignored.
  // A file that ends between two pairs is no error here: the exams that it
  // leaves out stay unplaced.
  for (std::int32_t read = 0; read < examCount && !scanner.atEnd(); ++read) {
    const ExamNumber exam = scanner.readExamNumber("an exam number");
    const Period period = scanner.readInt("the period", exam);
    placements.push_back({exam, period});
    largest = std::max(largest, exam);
  }
  std::vector<Period> periods(static_cast<std::size_t>(largest) + 1, kUnassignedPeriod);
  // The later pair for an exam wins.
  for (const Placement& placement : placements) {
    periods[static_cast<std::size_t>(placement.exam)] = placement.period;
  }
  if (layout != nullptr) {
    layout->pairsRead = static_cast<std::int32_t>(placements.size());
    std::vector<ExamNumber> named;
    named.reserve(placements.size());
    for (const Placement& placement : placements) named.push_back(placement.exam);
    std::sort(named.begin(), named.end());
    layout->repeatedExams.clear();
    for (std::size_t i = 1; i < named.size(); ++i) {
      if (named[i] == named[i - 1] &&
          (layout->repeatedExams.empty() || layout->repeatedExams.back() != named[i])) {
        layout->repeatedExams.push_back(named[i]);
      }
    }
    layout->ignoredTokens = 0;
    for (; !scanner.atEnd(); scanner.readWord()) ++layout->ignoredTokens;
  }
  return periods;
}

void TimetableEvaluator::readSolution(const FileContent& file) {
  periodTable_ = readPeriods(file, examCount_);
  coverExam(static_cast<ExamNumber>(periodTable_.size() - 1));
  periodTable_.resize(tableSize_, kUnassignedPeriod);
}

}  // namespace exameval
