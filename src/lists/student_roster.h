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
  std::size_t identifierBytes() const { return identifiers_.size(); }
  void clear();
  // Capacity hints for a reader that knows roughly how much is coming.
  void reserve(std::size_t records, std::size_t enrolments, std::size_t identifierBytes);

  // Reading consecutive pieces of one file straight into the roster, a writer
  // per piece, from several threads. What a piece holds is counted first; its
  // first record continues the last record of the piece before when both have
  // the same identifier.
  struct Piece {
    std::size_t records = 0;  // runs of one identifier in the piece
    std::size_t enrolments = 0;
    std::size_t identifierBytes = 0;       // of its records' identifiers
    std::size_t firstIdentifierBytes = 0;  // of its first record's identifier
    bool continuesPrevious = false;        // its first record is the rest of the last before
  };
  // Where the writer of each piece starts; sized once for all of them.
  struct PieceStart {
    std::size_t exam = 0;
    std::size_t record = 0;  // of its first new record
    std::size_t identifierByte = 0;
  };
  // Sizes the roster for the pieces, in file order, replacing what it held.
  // Precondition: the totals fit in Offset.
  std::vector<PieceStart> layOut(std::span<const Piece> pieces);

  class PieceWriter {
   public:
    PieceWriter(StudentRoster& roster, const Piece& piece, const PieceStart& start);
    // A pair that starts a record, but for the first pair of a piece that
    // continues the record before, which only extends it.
    void newRecord(std::string_view identifier, ExamNumber exam);
    void sameRecord(ExamNumber exam) { *exam_++ = exam; }

   private:
    StudentRoster& roster_;
    bool continues_;
    ExamNumber* exam_;
    std::size_t record_;  // the next record to start
    char* identifier_;
  };

 private:
  LargeVector<ExamNumber> exams_;
  LargeVector<Offset> examStarts_{0};  // record r's exams: [examStarts_[r], examStarts_[r+1])
  LargeVector<char> identifiers_;
  LargeVector<Offset> identifierStarts_{0};
};

}  // namespace exameval
