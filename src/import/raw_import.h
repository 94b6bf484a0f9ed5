#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace exameval::import {

// The published form of an instance: a course file of lines "EXAM ENROLMENT"
// for the exams 1, 2, ..., N in order, a student file with one line of exams
// per student, and a period count given apart. Readers throw InputError (status
// 2) naming the file, the line and what was expected; nothing here exits or
// touches the file system.

// The enrolment written for each exam, exam 1 first.
std::vector<std::int32_t> readCourses(std::string_view text, const std::string& fileName);

// One student line that holds exams.
struct StudentLine {
  std::size_t line = 0;             // in the student file, from 1
  std::vector<std::int32_t> exams;  // in the line's order, each exam once
};

struct Students {
  std::vector<StudentLine> records;  // blank lines give none
  std::size_t repeats = 0;           // exams dropped for repeating one on their line
  std::size_t linesWithRepeats = 0;
  std::size_t firstRepeatLine = 0;  // 0 when nothing repeats
  std::int32_t firstRepeatExam = 0;
};

// Exams must lie in 1 to examCount.
Students readStudents(std::string_view text, const std::string& fileName, std::int32_t examCount);

// The PERIODS argument: a whole number from 1.
std::int32_t parsePeriods(std::string_view text);

// The three files exameval reads, and what the conversion noticed without
// failing, one message a line (no program name, no line end).
struct Converted {
  std::string res, exm, stu;
  std::size_t exams = 0, records = 0, enrolments = 0;
  std::vector<std::string> warnings;
};

// The identifier of a record is its line number in the student file, so that a
// record named by exameval-report leads back to its line.
Converted convert(std::string_view courses, const std::string& coursesName,
                  std::string_view students, const std::string& studentsName, std::int32_t periods);

}  // namespace exameval::import
