/*
 * Keeps student records in flat arrays, with offset arrays one entry longer than the number of
 * records, so that each record ends where the next begins. Joining rosters takes two steps:
 * planJoin runs first, sizes the arrays and fixes each part's place, and copyPart then fills
 * ranges that do not overlap between parts.
 */
#include "lists/student_roster.h"

#include <algorithm>

namespace exameval {

void StudentRoster::appendCopy(const StudentRecord& source) {
  // The exams go in first because closeRecord takes the length of exams_ as the record's end.
  exams_.insert(exams_.end(), source.exams.begin(), source.exams.end());
  closeRecord(source.identifier);
}

StudentRecord StudentRoster::recordAt(std::size_t index) const {
  // Without identifiers, identifierStarts_ holds nothing but its initial 0, so indexing it would
  // run past its end.
  if (!keepsIdentifiers_) return {{}, examsAt(index)};
  const std::size_t idBegin = identifierStarts_[index];
  return {std::string_view(identifiers_.data() + idBegin,
                           std::size_t{identifierStarts_[index + 1]} - idBegin),
          examsAt(index)};
}

void StudentRoster::clear() {
  exams_.clear();
  // The single 0 makes size() give 0; with an empty array its subtraction would wrap around.
  examStarts_.assign(1, 0);
  identifiers_.clear();
  identifierStarts_.assign(1, 0);
  identifierBytes_ = 0;
}

void StudentRoster::reserve(std::size_t records, std::size_t enrolments,
                            std::size_t identifierBytes) {
  exams_.reserve(enrolments);
  examStarts_.reserve(records + 1);
  if (!keepsIdentifiers_) return;
  identifiers_.reserve(identifierBytes);
  identifierStarts_.reserve(records + 1);
}

void StudentRoster::planJoin(std::span<JoinPart> parts) {
  std::size_t exams = 0;
  std::size_t ends = 1;
  std::size_t identifiers = 0;
  std::size_t identifierEnds = 1;
  identifierBytes_ = 0;
  for (JoinPart& part : parts) {
    const StudentRoster& from = *part.roster;
    const std::size_t skipped = part.continuesPrevious ? 1 : 0;
    part.exams = exams;
    part.ends = ends;
    part.identifiers = identifiers;
    part.identifierEnds = identifierEnds;
    exams += from.exams_.size();
    // A record that goes on gets its end from the next part: parts of 3 and 2 records sharing one
    // give 1 + 2 + 2 = 5 ends, so 4 records.
    ends += from.size() - (part.continuedByNext ? 1 : 0);
    if (keepsIdentifiers_) {
      identifiers += from.identifiers_.size() - from.identifierStarts_[skipped];
      identifierEnds += from.size() - skipped;
    } else {
      identifierBytes_ += from.identifierBytes_;
    }
  }
  // Sized without a pass over memory: every element is written by copyPart.
  exams_.resize(exams);
  examStarts_.resize(ends);
  examStarts_[0] = 0;
  if (!keepsIdentifiers_) return;
  identifierBytes_ = identifiers;
  identifiers_.resize(identifiers);
  identifierStarts_.resize(identifierEnds);
  identifierStarts_[0] = 0;
}

void StudentRoster::copyPart(const JoinPart& part) {
  const StudentRoster& from = *part.roster;
  std::copy(from.exams_.begin(), from.exams_.end(),
            exams_.begin() + static_cast<std::ptrdiff_t>(part.exams));
  const std::size_t records = from.size();
  const std::size_t lastEnd = part.continuedByNext ? records - 1 : records;
  for (std::size_t r = 0; r < lastEnd; ++r) {
    examStarts_[part.ends + r] = static_cast<Offset>(from.examStarts_[r + 1] + part.exams);
  }
  if (!keepsIdentifiers_) return;
  const std::size_t skipped = part.continuesPrevious ? 1 : 0;
  const std::size_t firstByte = from.identifierStarts_[skipped];
  std::copy(from.identifiers_.begin() + static_cast<std::ptrdiff_t>(firstByte),
            from.identifiers_.end(),
            identifiers_.begin() + static_cast<std::ptrdiff_t>(part.identifiers));
  for (std::size_t r = skipped; r < records; ++r) {
    // Rebases the end: with firstByte 4 and part.identifiers 20, an end at 9 becomes 25.
    identifierStarts_[part.identifierEnds + r - skipped] =
        static_cast<Offset>(from.identifierStarts_[r + 1] - firstByte + part.identifiers);
  }
}

}  // namespace exameval
