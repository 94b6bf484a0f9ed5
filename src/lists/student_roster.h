#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lists/exam_count_list.h"
#include "lists/huge_page_allocator.h"

namespace exameval {

// One student record: an identifier and the exams of one run of consecutive
// enrolment pairs, in file order (an exam named twice stands twice). A view into
// the roster (or, as a source for appendCopy, into the caller's data).
struct StudentRecord {
  std::string_view identifier;
  std::span<const ExamNumber> exams;
};

// The student records of an instance in file order. All records share flat
// arrays, so a roster of a million students costs a handful of allocations.
class StudentRoster {
 public:
  // Offsets into the flat arrays. 32 bits keep a roster of millions compact;
  // the reader keeps the enrolments and identifier bytes below kMaxOffset.
  using Offset = std::uint32_t;
  static constexpr std::size_t kMaxOffset = 0xffffffffU;

  // Appends a new record holding copies of source's identifier and exams.
  void appendCopy(const StudentRecord& source);
  // A roster for the penalty alone can leave the identifiers out, which makes
  // it a third smaller or more: recordAt then gives every record an empty
  // identifier, and identifierBytes still counts the bytes appended. Set
  // while the roster is empty; clear keeps the setting.
  void keepIdentifiers(bool keep) { keepsIdentifiers_ = keep; }
  bool keepsIdentifiers() const { return keepsIdentifiers_; }
  // appendCopy of a record of one exam, inline for the reader's loop.
  void appendRecord(std::string_view identifier, ExamNumber exam) {
    exams_.push_back(exam);
    closeRecord(identifier);
  }
  // Precondition: size() > 0. No test whether the last record already has exam.
  void addExamToLast(ExamNumber exam) {
    exams_.push_back(exam);
    ++examStarts_.back();
  }

  // Precondition: index < size(). The views stay valid until the roster changes.
  StudentRecord recordAt(std::size_t index) const;
  std::span<const ExamNumber> examsAt(std::size_t index) const {
    return {exams_.data() + examStarts_[index],
            std::size_t{examStarts_[index + 1]} - examStarts_[index]};
  }
  // Every record's exams, one record after another, and where each record's
  // exams start (size() + 1 offsets): for passes that need raw speed.
  std::span<const ExamNumber> allExams() const { return exams_; }
  std::span<const Offset> examStarts() const { return examStarts_; }

  std::size_t size() const { return examStarts_.size() - 1; }
  // Number of enrolments over all records.
  std::size_t enrolmentCount() const { return exams_.size(); }
  std::size_t identifierBytes() const { return identifierBytes_; }
  void clear();
  // Capacity hints for a reader that knows roughly how much is coming.
  void reserve(std::size_t records, std::size_t enrolments, std::size_t identifierBytes);

  // Joining the rosters of consecutive pieces of one file, a piece's first
  // record continuing the last of the piece before when it starts with the same
  // identifier. planJoin sizes this roster for all the parts and says where
  // each goes; then copyPart copies each part once, from any thread.
  struct JoinPart {
    const StudentRoster* roster = nullptr;
    bool continuesPrevious = false;  // its first record is the rest of the previous part's last
    bool continuedByNext = false;    // its last record goes on in the next part
    // Set by planJoin: where its exams, its first record end, its first kept
    // identifier byte and identifier end go in this roster.
    std::size_t exams = 0;
    std::size_t ends = 0;
    std::size_t identifiers = 0;
    std::size_t identifierEnds = 0;
  };
  // Preconditions: no part is empty; a continued part is followed by one that
  // continues it; every part keeps identifiers if this roster does. Total sizes
  // must fit in Offset. Without identifiers, identifierBytes is then the parts'
  // counts added.
  void planJoin(std::span<JoinPart> parts);
  void copyPart(const JoinPart& part);

 private:
  // Ends the record whose exams were just appended, under this identifier.
  void closeRecord(std::string_view identifier) {
    examStarts_.push_back(static_cast<Offset>(exams_.size()));
    identifierBytes_ += identifier.size();
    if (!keepsIdentifiers_) return;
    identifiers_.insert(identifiers_.end(), identifier.begin(), identifier.end());
    identifierStarts_.push_back(static_cast<Offset>(identifiers_.size()));
  }

  LargeVector<ExamNumber> exams_;
  LargeVector<Offset> examStarts_{0};  // record r's exams: [examStarts_[r], examStarts_[r+1])
  LargeVector<char> identifiers_;
  LargeVector<Offset> identifierStarts_{0};
  std::size_t identifierBytes_ = 0;
  bool keepsIdentifiers_ = true;
};

}  // namespace exameval
