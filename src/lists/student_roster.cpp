#include "lists/student_roster.h"

#include <algorithm>

namespace exameval {

void StudentRoster::appendCopy(const StudentRecord& source) {
  exams_.insert(exams_.end(), source.exams.begin(), source.exams.end());
  examStarts_.push_back(static_cast<Offset>(exams_.size()));
  identifiers_.insert(identifiers_.end(), source.identifier.begin(), source.identifier.end());
  identifierStarts_.push_back(static_cast<Offset>(identifiers_.size()));
}

StudentRecord StudentRoster::recordAt(std::size_t index) const {
  const std::size_t idBegin = identifierStarts_[index];
  return {std::string_view(identifiers_.data() + idBegin,
                           std::size_t{identifierStarts_[index + 1]} - idBegin),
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

std::vector<StudentRoster::PieceStart> StudentRoster::layOut(std::span<const Piece> pieces) {
  std::vector<PieceStart> starts;
  PieceStart at;
  for (const Piece& piece : pieces) {
    starts.push_back(at);
    at.exam += piece.enrolments;
    at.record += piece.records - (piece.continuesPrevious ? 1 : 0);
    at.identifierByte +=
        piece.identifierBytes - (piece.continuesPrevious ? piece.firstIdentifierBytes : 0);
  }
  // Sized without a pass over memory: the writers write every other element.
  exams_.resize(at.exam);
  examStarts_.resize(at.record + 1);
  identifiers_.resize(at.identifierByte);
  identifierStarts_.resize(at.record + 1);
  examStarts_[at.record] = static_cast<Offset>(at.exam);
  identifierStarts_[0] = 0;
  return starts;
}

StudentRoster::PieceWriter::PieceWriter(StudentRoster& roster, const Piece& piece,
                                        const PieceStart& start)
    : roster_(roster),
      continues_(piece.continuesPrevious),
      exam_(roster.exams_.data() + start.exam),
      record_(start.record),
      identifier_(roster.identifiers_.data() + start.identifierByte) {}

void StudentRoster::PieceWriter::newRecord(std::string_view identifier, ExamNumber exam) {
  if (continues_) {
    continues_ = false;
  } else {
    roster_.examStarts_[record_] = static_cast<Offset>(exam_ - roster_.exams_.data());
    identifier_ = std::copy(identifier.begin(), identifier.end(), identifier_);
    roster_.identifierStarts_[++record_] =
        static_cast<Offset>(identifier_ - roster_.identifiers_.data());
  }
  *exam_++ = exam;
}

}  // namespace exameval
