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
  const char* term;  // a costTerms() name: "conflicts", "two_in_a_row", ...
  std::int64_t amount = 0;
  std::vector<Exam> exams;    // the exams involved: a pair, a slot's exams, one exam
  Period period = kUnplaced;  // the slot or the (first) period, kUnplaced if none
  Room room = kUnplaced;
  Period otherPeriod = kUnplaced;  // the second period of a pair term
  std::int64_t students = 0;       // shared students, seats over capacity, exam size...
  std::int64_t line = 0;           // the instance line of a constraint, else 0
};

// What each exam and each slot costs: an exam carries its own terms and half
// of each pair term it is in; a slot carries its slot terms.
struct ExamShare {
  Exam exam;
  std::int64_t distance = 0;
  std::int64_t soft = 0;  // pair terms halved, rounded down: for ranking only
};
struct SlotShare {
  Period period;
  Room room;
  std::int64_t exams = 0;
  std::int64_t load = 0;
  std::int64_t distance = 0;
  std::int64_t soft = 0;
};

// Everything the text, JSON and HTML reports show of one timetable. findings
// are in the order of costTerms(), costliest first within a term (then by
// exam numbers); shares are costliest first (distance, then soft).
struct Explanation {
  Cost cost;
  std::vector<Finding> findings;
  std::vector<ExamShare> exams;
  std::vector<SlotShare> slots;
};

Explanation explain(const Timetable& timetable);

}  // namespace exameval::itc
