#include <cstdint>
#include <cstring>
#include <string>

#include "evaluator/errors.h"
#include "evaluator/scanner.h"
#include "evaluator/timetable_evaluator.h"

namespace exameval {

namespace {

// Identifiers are short: eight bytes at a time beats a call to memcmp. `end`
// bounds the buffer that both lie in, so whole words can be loaded.
bool sameBytes(std::string_view a, std::string_view b, const char* end) {
  if (a.size() != b.size()) return false;
  std::size_t i = 0;
  for (; i + 8 <= a.size(); i += 8) {
    if (std::memcmp(a.data() + i, b.data() + i, 8) != 0) return false;
  }
  const std::size_t rest = a.size() - i;
  if (rest == 0) return true;
  if (a.data() + i + 8 <= end && b.data() + i + 8 <= end) {
    std::uint64_t x = 0;
    std::uint64_t y = 0;
    std::memcpy(&x, a.data() + i, 8);
    std::memcpy(&y, b.data() + i, 8);
    return ((x ^ y) & (~std::uint64_t{0} >> (64 - 8 * rest))) == 0;
  }
  return std::memcmp(a.data() + i, b.data() + i, rest) == 0;
}

}  // namespace

void TimetableEvaluator::readStudents(const FileContent& file) {
  // Each pair needs at least four bytes ("a 1\n"), which bounds what to reserve;
  // untouched reserved memory costs nothing.
  roster_.reserve(file.text().size() / 4 + 1, file.text().size() / 4 + 1,
                  file.text().size() / 2 + 1);
  Scanner scanner(file.text(), file.name());
  const char* textEnd = file.text().data() + file.text().size();
  std::string_view previous;
  bool first = true;
  ExamNumber largest = 0;
  while (!scanner.atEnd()) {
    const std::string_view identifier = scanner.readWord();
    const ExamNumber exam = scanner.readExamNumber("an exam number");
    if (exam > largest) largest = exam;
    // The roster's offsets are 32-bit: some 16 GB of enrolments in one file.
    if (roster_.enrolmentCount() == StudentRoster::kMaxOffset ||
        roster_.identifierBytes() + identifier.size() >= StudentRoster::kMaxOffset) [[unlikely]] {
      throw InputError(file.name() + ":" + std::to_string(scanner.line()) + ": expected at most " +
                           std::to_string(StudentRoster::kMaxOffset) +
                           " enrolments and bytes of identifiers, found more",
                       kStatusMalformed, file.name(), static_cast<std::int64_t>(scanner.line()));
    }
    // A student is a run of consecutive pairs with the same identifier.
    if (first || !sameBytes(identifier, previous, textEnd)) {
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
