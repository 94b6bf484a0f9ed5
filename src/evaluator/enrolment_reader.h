#pragma once

#include <string_view>
#include <vector>

#include "evaluator/input_source.h"
#include "evaluator/parallel.h"
#include "lists/student_roster.h"

namespace exameval {

// An enrolment file read in pieces, a roster each, on several threads, then
// joined into one roster; see enrolment_reader.cpp. Once read, the pieces no
// longer need the file, which can go before they are joined.
class EnrolmentPieces {
 public:
  // Reads file in about `pieces` pieces, on as many of the workers; false when
  // a piece fails, and then only the reading in one go tells what the file
  // holds. The pieces keep the identifiers, or not, for a roster that does.
  bool read(const FileContent& file, Workers& workers, unsigned pieces,
            bool keepIdentifiers = true);
  // Joins the pieces read into roster (replacing what it held) and returns
  // their largest exam number.
  ExamNumber join(StudentRoster& roster, Workers& workers);

 private:
  // A cache line each, so that the threads filling the rosters share none.
  struct alignas(64) Piece {
    std::string_view text;
    StudentRoster roster;
    ExamNumber largest = 0;
  };
  std::vector<Piece> pieces_;
  std::vector<StudentRoster::JoinPart> parts_;
};

// Reads the whole file into roster (replacing what it held) on the calling
// thread and returns its largest exam number; throws InputError for the first
// malformed pair, naming its line.
ExamNumber readEnrolments(const FileContent& file, StudentRoster& roster);

}  // namespace exameval
