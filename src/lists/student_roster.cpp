#include "lists/student_roster.h"

namespace exameval {

void StudentRoster::appendCopy(const StudentRecord& source) {
  exams_.insert(exams_.end(), source.exams.begin(), source.exams.end());
  examEnds_.push_back(exams_.size());
  identifiers_.append(source.identifier);
  identifierEnds_.push_back(identifiers_.size());
}

StudentRecord StudentRoster::recordAt(std::size_t index) const {
  const std::size_t idBegin = index == 0 ? 0 : identifierEnds_[index - 1];
  return {std::string_view(identifiers_).substr(idBegin, identifierEnds_[index] - idBegin),
          examsAt(index)};
}

void StudentRoster::clear() {
  exams_.clear();
  examEnds_.clear();
  identifiers_.clear();
  identifierEnds_.clear();
}

void StudentRoster::reserve(std::size_t records, std::size_t enrolments,
                            std::size_t identifierBytes) {
  exams_.reserve(enrolments);
  examEnds_.reserve(records);
  identifiers_.reserve(identifierBytes);
  identifierEnds_.reserve(records);
}

}  // namespace exameval
