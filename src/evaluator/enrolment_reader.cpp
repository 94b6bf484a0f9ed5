#include <string>

#include "evaluator/scanner.h"
#include "evaluator/timetable_evaluator.h"

namespace exameval {

namespace {

// Identifiers are short: a plain loop beats a call to memcmp.
bool sameBytes(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

}  // namespace

void TimetableEvaluator::readStudents(const FileContent& file) {
  // Each pair needs at least four bytes ("a 1\n"), which bounds what to reserve;
  // untouched reserved memory costs nothing.
  roster_.reserve(file.text().size() / 4 + 1, file.text().size() / 4 + 1,
                  file.text().size() / 2 + 1);
  Scanner scanner(file.text(), file.name());
  std::string_view previous;
  bool first = true;
  ExamNumber largest = 0;
  while (!scanner.atEnd()) {
    const std::string_view identifier = scanner.readWord();
    const ExamNumber exam = scanner.readExamNumber("an exam number");
    if (exam > largest) largest = exam;
    // A student is a run of consecutive pairs with the same identifier.
    if (first || !sameBytes(identifier, previous)) {
      roster_.appendCopy({identifier, {&exam, 1}});
      previous = identifier;
      first = false;
    } else {
      roster_.addExamToLast(exam);
    }
  }
  studentCount_ = static_cast<std::int64_t>(roster_.size());
  coverExam(largest);
  constexpr std::size_t kQuotients = 2048;
  quotients_.clear();
  const auto students = static_cast<double>(studentCount_);
  for (std::size_t k = 0; studentCount_ > 0 && k < kQuotients; ++k) {
    quotients_.push_back(static_cast<double>(k) / students);
  }
}

}  // namespace exameval
