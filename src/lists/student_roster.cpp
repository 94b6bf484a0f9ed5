#include "lists/student_roster.h"

namespace exameval {

void StudentRoster::appendCopy(const StudentRecord& source) {
  exams_.insert(exams_.end(), source.exams.begin(), source.exams.end());
  examStarts_.push_back(static_cast<Offset>(exams_.size()));
  identifiers_.append(source.identifier);
  identifierStarts_.push_back(static_cast<Offset>(identifiers_.size()));
}

StudentRecord StudentRoster::recordAt(std::size_t index) const {
  const std::size_t idBegin = identifierStarts_[index];
  return {std::string_view(identifiers_)
              .substr(idBegin, std::size_t{identifierStarts_[index + 1]} - idBegin),
          examsAt(index)};
}

void StudentRoster::clear() {
  exams_.clear();
  examStarts_.assign(1, 0);
  identifiers_.clear();
  identifierStarts_.assign(1, 0);
}

void StudentRoster::reserve(std::size_t records, std::size_t enrolments,
                            std::size_t identifierBytes) {
  exams_.reserve(enrolments);
  examStarts_.reserve(records + 1);
  identifiers_.reserve(identifierBytes);
  identifierStarts_.reserve(records + 1);
}

}  // namespace exameval
