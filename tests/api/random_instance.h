#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "exameval/exameval.hpp"

namespace exameval::testing {

// The three instance files of a random instance that reaches the corners of
// the penalty: tiny and zero period counts, exams outside 1 to N in the
// enrolments, duplicate enrolments and split students.
struct RandomInstanceText {
  std::string res, exm, stu;
  std::int32_t periods = 0;
  std::int32_t exams = 0;
};

inline RandomInstanceText randomInstanceText(std::mt19937& random) {
  RandomInstanceText text;
  text.periods = std::uniform_int_distribution<int>(-1, 7)(random);
  text.exams = std::uniform_int_distribution<int>(1, 14)(random);
  text.res = std::to_string(text.periods) + "\n";
  for (int exam = 1; exam <= text.exams; ++exam) text.exm += std::to_string(exam) + " 1\n";
  const int records = std::uniform_int_distribution<int>(0, 25)(random);
  std::uniform_int_distribution<int> examOf(0, text.exams + 2);
  std::uniform_int_distribution<int> studentOf(0, 9);
  for (int record = 0; record < records; ++record) {
    // A few identifiers come back later: split students.
    const std::string id = "s" + std::to_string(studentOf(random));
    const int size = std::uniform_int_distribution<int>(1, 5)(random);
    for (int k = 0; k < size; ++k) text.stu += id + " " + std::to_string(examOf(random)) + "\n";
    text.stu += "\n";
  }
  return text;
}

// One period: mostly in the timetable, sometimes just outside it, and
// unplaced only where allowUnplaced says so.
inline Period randomPeriod(std::mt19937& random, std::int32_t periodCount, bool allowUnplaced) {
  const int kind = std::uniform_int_distribution<int>(0, 9)(random);
  const int top = periodCount > 0 ? periodCount - 1 : 0;
  if (kind == 0) {
    const Period period = std::uniform_int_distribution<int>(-7, top + 7)(random);
    return period == kUnplaced && !allowUnplaced ? -2 : period;
  }
  if (kind == 1 && allowUnplaced) return kUnplaced;
  return std::uniform_int_distribution<int>(0, top)(random);
}

// A random period table for exams 0 to limit - 1.
inline std::vector<Period> randomPeriods(std::mt19937& random, std::int32_t periodCount, Exam limit,
                                         bool allowUnplaced) {
  std::vector<Period> periods(static_cast<std::size_t>(limit));
  for (auto& period : periods) period = randomPeriod(random, periodCount, allowUnplaced);
  return periods;
}

}  // namespace exameval::testing
