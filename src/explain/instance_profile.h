#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "evaluator/timetable_evaluator.h"

namespace exameval::report {

struct ValueMismatch {
  ExamNumber exam;
  std::int32_t value;    // in the exam file (the later pair for a repeated exam)
  std::int64_t records;  // student records that take the exam
};

// What an instance is made of, from the evaluator's own tables.
struct InstanceProfile {
  std::int32_t periods = 0;
  std::int32_t examsEvaluated = 0;
  // Distinct exam numbers in the exam and enrolment files, and the largest
  // (none, and shown as none, when examNumbersUsed is 0).
  std::int64_t examNumbersUsed = 0;
  ExamNumber largestExamNumber = 0;

  std::int64_t records = 0;
  std::int64_t distinctIdentifiers = 0;
  // Identifiers with more than one record: they come back after another student.
  std::int64_t splitStudents = 0;
  std::int64_t enrolments = 0;
  // Enrolments that repeat an earlier one of the same identifier and exam, and
  // those of them within one record (the penalty sees these as clashes).
  std::int64_t duplicateEnrolments = 0;
  std::int64_t duplicatesWithinRecord = 0;

  // Pairs of different exams among 1 to examCount that share a record, and
  // their share of all such pairs (none for fewer than two exams).
  std::int64_t conflictPairs = 0;
  std::optional<double> conflictDensity;

  // Exams of the exam file whose value is not the number of records taking them,
  // ascending; the list holds the first `limit`, the count all of them.
  std::int64_t valueMismatchCount = 0;
  std::vector<ValueMismatch> valueMismatches;
  // Exams that records take but that lie outside 1 to examCount, likewise.
  std::int64_t enrolledNotEvaluatedCount = 0;
  std::vector<ExamNumber> enrolledNotEvaluated;
};

InstanceProfile profileInstance(const TimetableEvaluator& evaluator, std::size_t limit);

}  // namespace exameval::report
