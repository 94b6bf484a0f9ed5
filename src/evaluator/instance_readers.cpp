// Readers of the two files that give the instance its size: the period file
// and the exam file.
#include <string>
#include <vector>

#include "evaluator/errors.h"
#include "evaluator/scanner.h"
#include "evaluator/timetable_evaluator.h"

namespace exameval {

void TimetableEvaluator::readPeriodCount(const FileContent& file) {
  // Only the first integer counts; whatever follows it is ignored.
  Scanner scanner(file.text(), file.name());
  periodCount_ = scanner.readInt("the number of periods");
}

void TimetableEvaluator::readExams(const FileContent& file) {
  struct ExamPair {
    ExamNumber exam;
    std::int32_t value;
  };
  std::vector<ExamPair> pairs;
  ExamNumber largest = 0;
  Scanner scanner(file.text(), file.name());
  while (!scanner.atEnd()) {
    if (pairs.size() == static_cast<std::size_t>(kMaxExamNumber)) {
      throw InputError(file.name() + ":" + std::to_string(scanner.line()) + ": expected at most " +
                           std::to_string(kMaxExamNumber) + " exams, found more",
                       kStatusMalformed, file.name(), static_cast<std::int64_t>(scanner.line()));
    }
    const ExamNumber exam = scanner.readExamNumber("an exam number");
    const std::int32_t value = scanner.readInt("the value", exam);
    pairs.push_back({exam, value});
    largest = std::max(largest, exam);
  }
  // Exams are counted, not named: the instance's exams are 1 to examCount.
  examCount_ = static_cast<std::int32_t>(pairs.size());
  coverExam(std::max(largest, examCount_));
  examFileNumbers_.clear();
  examFileNumbers_.reserve(pairs.size());
  for (const ExamPair& pair : pairs) {
    examValues_[static_cast<std::size_t>(pair.exam)] = pair.value;
    examFileNumbers_.push_back(pair.exam);
  }
}

}  // namespace exameval
