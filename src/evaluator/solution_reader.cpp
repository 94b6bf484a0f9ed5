#include <string>
#include <vector>

#include "evaluator/scanner.h"
#include "evaluator/timetable_evaluator.h"

namespace exameval {

void TimetableEvaluator::readSolution(const FileContent& file) {
  struct Placement {
    ExamNumber exam;
    Period period;
  };
  std::vector<Placement> placements;
  placements.reserve(static_cast<std::size_t>(examCount_));
  ExamNumber largest = 0;
  Scanner scanner(file.text, file.name);
  // Only the first examCount pairs are read; the rest of the file is ignored.
  // A file that ends between two pairs is no error here: the exams that it
  // leaves out stay unplaced.
  for (std::int32_t read = 0; read < examCount_ && !scanner.atEnd(); ++read) {
    const ExamNumber exam = scanner.readExamNumber("an exam number");
    const Period period = scanner.readInt("the period", exam);
    placements.push_back({exam, period});
    if (exam > largest) largest = exam;
  }
  coverExam(largest);
  // The later pair for an exam wins.
  for (const Placement& placement : placements) {
    periodTable_[static_cast<std::size_t>(placement.exam)] = placement.period;
  }
}

}  // namespace exameval
