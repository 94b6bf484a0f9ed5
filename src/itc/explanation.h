#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "exameval/itc.hpp"

namespace exameval::itc {

// One hard violation or one soft cost, as a person fixing the timetable reads
// it: what kind, the exams involved, where, how many students, and its amount
// (1 for a hard count, the weighted cost for a soft term).
struct Finding {
  const char* term = nullptr;  // a costTerms() name: "conflicts", "two_in_a_row", ...
  std::int64_t amount = 0;
  std::vector<Exam> exams;    // the exams involved: a pair, a slot's exams, one exam
  Period period = kUnplaced;  // the slot or the (first) period, kUnplaced if none
  Room room = kUnplaced;
  Period otherPeriod = kUnplaced;  // the second period of a pair term
  // Pair terms: the shared students; room_occupancy: the seats over capacity;
  // the other slot terms: the slot's students; exam terms: the exam's size.
  std::int64_t students = 0;
  std::int64_t line = 0;  // the instance line of a constraint, else 0
  // The keyword of a violated constraint line ("EXAM_COINCIDENCE", "EXCLUSION",
  // "AFTER", "ROOM_EXCLUSIVE"), else empty.
  const char* constraint = "";
};

// What each exam and each slot costs: an exam's distance counts every hard
// finding naming it (a slot over capacity names all its exams), its soft cost
// its own terms and half of each pair term it is in; a slot carries its slot
// terms.
struct ExamShare {
  Exam exam = 0;
  std::int64_t distance = 0;
  std::int64_t soft = 0;  // pair terms halved, rounded down: for ranking only
};
struct SlotShare {
  Period period = kUnplaced;
  Room room = kUnplaced;
  std::int64_t exams = 0;
  std::int64_t load = 0;
  std::int64_t distance = 0;
  std::int64_t soft = 0;
};

// Everything the text, JSON and HTML reports show of one timetable. findings
// are in the order of costTerms(), costliest first within a term (then the
// most students, then by exam numbers); the amounts of a term add up to that
// component of cost, and the students of the conflicts and room occupancy
// findings to conflictStudents and excessSeats. shares hold every exam and
// every occupied slot, costliest first (distance, then soft, then by number).
struct Explanation {
  Cost cost;
  std::vector<Finding> findings;
  std::vector<ExamShare> exams;
  std::vector<SlotShare> slots;
};

Explanation explain(const Timetable& timetable);

}  // namespace exameval::itc
