/*
 * Turns the text of a course file and a student file into the text of three output files, wholly
 * in memory. Lines cuts a text into numbered lines, Tokens cuts a line into words, and parseNumber
 * accepts a word within a range; readCourses and readStudents are built on these. convert calls
 * readCourses first, because the number of exams found there bounds the exam numbers that students
 * may take. Malformed content throws at the first fault, while repeats and differing enrolments
 * only become warnings.
 */
#include "import/raw_import.h"

#include <algorithm>
#include <limits>

#include "evaluator/constants.h"
#include "evaluator/errors.h"
#include "evaluator/scanner.h"

namespace exameval::import {

namespace {

// The 32-bit limit held in 64 bits, so that parseNumber can compare before anything is cast down
// to std::int32_t.
constexpr std::int64_t kMaxValue = std::numeric_limits<std::int32_t>::max();
// Exams named in the enrolment warning; the rest are counted.
constexpr std::size_t kNamedMismatches = 3;

// Walks a text line by line: LF, CR LF and a lone CR all end a line, since the
// published files come from several systems.
class Lines {
 public:
  explicit Lines(std::string_view text) : rest_(text) {}

  // Sets line to the next line without its end, and returns false when none is left. The view
  // points into the text given to the constructor, which must outlive it.
  bool next(std::string_view& line) {
    if (done_) return false;
    ++number_;
    const std::size_t end = rest_.find_first_of("\r\n");
    if (end == std::string_view::npos) {
      line = rest_;
      done_ = true;
      // What follows the last line end is a line only if it holds something: 'a' and an LF make
      // one line, not two. An empty text still gives one empty line, number 1.
      return !line.empty() || number_ == 1;
    }
    line = rest_.substr(0, end);
    // At a CR that is the last character, compare sees one character only, finds no match and
    // skips 1.
    const std::size_t skip = rest_.compare(end, 2, "\r\n") == 0 ? 2 : 1;
    rest_.remove_prefix(end + skip);
    return true;
  }

  std::size_t number() const { return number_; }

 private:
  std::string_view rest_;
  std::size_t number_ = 0;
  bool done_ = false;
};

// Splits one line at blanks, tabs and the other white space left in a line.
class Tokens {
 public:
  explicit Tokens(std::string_view line) : rest_(line) {}

  bool next(std::string_view& token) {
    const std::size_t start = rest_.find_first_not_of(kBlanks);
    if (start == std::string_view::npos) return false;
    rest_.remove_prefix(start);
    // With no blank after the token the search gives npos, which min turns into the length of the
    // rest.
    const std::size_t end = std::min(rest_.find_first_of(kBlanks), rest_.size());
    token = rest_.substr(0, end);
    rest_.remove_prefix(end);
    return true;
  }

 private:
  static constexpr std::string_view kBlanks = " \t\v\f";
  std::string_view rest_;
};

// Decimal digits only (leading zeros allowed), from low to high.
bool parseNumber(std::string_view token, std::int64_t low, std::int64_t high, std::int64_t& value) {
  if (token.empty()) return false;
  std::int64_t v = 0;
  for (const char c : token) {
    if (c < '0' || c > '9') return false;
    // The limit is checked after each digit, so with high at most kMaxValue the next v * 10 + 9
    // still fits in 64 bits, however long the token is.
    v = v * 10 + (c - '0');
    if (v > high) return false;
  }
  if (v < low) return false;
  value = v;
  return true;
}

[[noreturn]] void fail(const std::string& file, std::size_t line, const std::string& expected,
                       const std::string& found) {
  throw InputError(
      file + ":" + std::to_string(line) + ": expected " + expected + ", found " + found,
      kStatusMalformed, file, static_cast<std::int64_t>(line));
}

std::string plural(std::size_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

std::string repeatWarning(const Students& students, const std::string& studentsName) {
  return studentsName + ": " + plural(students.repeats, "repeated exam", "repeated exams") +
         " on " + plural(students.linesWithRepeats, "line", "lines") +
         ", each kept once on its line (the first: exam " +
         std::to_string(students.firstRepeatExam) + " on line " +
         std::to_string(students.firstRepeatLine) + ")";
}

// Empty when every enrolment written matches the lines that take the exam.
std::string enrolmentWarning(const std::vector<std::int32_t>& enrolments, const Students& students,
                             const std::string& coursesName) {
  // Indexed by exam number, so slot 0 stays unused. readStudents has checked each exam against the
  // same count, which keeps the index in range, and has dropped repeats, so an exam gains 1 per
  // line.
  std::vector<std::int64_t> taking(enrolments.size() + 1, 0);
  for (const StudentLine& record : students.records) {
    for (const std::int32_t exam : record.exams) ++taking[static_cast<std::size_t>(exam)];
  }
  std::size_t differing = 0;
  std::string named;
  for (std::size_t exam = 1; exam <= enrolments.size(); ++exam) {
    if (enrolments[exam - 1] == taking[exam]) continue;
    // Counts every difference but names the first three: five differing exams end in ' and 2
    // more'.
    if (++differing <= kNamedMismatches) {
      if (differing > 1) named += ", ";
      named += "exam " + std::to_string(exam) + " (" + std::to_string(enrolments[exam - 1]) +
               " written, " + plural(static_cast<std::size_t>(taking[exam]), "line", "lines") + ")";
    }
  }
  if (differing == 0) return {};
  std::string text = coursesName + ": the enrolment of " + plural(differing, "exam", "exams") +
                     " differs from the number of student lines that take " +
                     (differing == 1 ? "it" : "them") + ", kept as written: " + named;
  if (differing > kNamedMismatches) {
    text += " and " + std::to_string(differing - kNamedMismatches) + " more";
  }
  return text;
}

void appendPair(std::string& text, std::size_t first, std::int64_t second) {
  text += std::to_string(first);
  text += ' ';
  text += std::to_string(second);
  text += '\n';
}

}  // namespace

std::vector<std::int32_t> readCourses(std::string_view text, const std::string& fileName) {
  std::vector<std::int32_t> enrolments;
  Lines lines(text);
  std::string_view line;
  while (lines.next(line)) {
    Tokens tokens(line);
    std::string_view token;
    if (!tokens.next(token)) continue;
    const std::size_t exam = enrolments.size() + 1;
    // Tested before the number is parsed, so that one exam too many is reported as such, whatever
    // its token is.
    if (exam > static_cast<std::size_t>(kMaxExamNumber)) {
      fail(fileName, lines.number(),
           "the end of the file (at most " + std::to_string(kMaxExamNumber) + " exams)",
           Scanner::quote(token));
    }
    std::int64_t number = 0;
    // The number must equal the line's position among the non-blank lines, so a gap, a repeat or a
    // swap fails here: a file that begins with exam 2 fails with exam number 1 expected.
    if (!parseNumber(token, 1, kMaxExamNumber, number) ||
        static_cast<std::size_t>(number) != exam) {
      fail(fileName, lines.number(),
           "exam number " + std::to_string(exam) + " (the exams run 1, 2, 3, ... in order)",
           Scanner::quote(token));
    }
    const std::string what = "the enrolment of exam " + std::to_string(exam);
    if (!tokens.next(token)) fail(fileName, lines.number(), what, "the end of the line");
    std::int64_t enrolment = 0;
    if (!parseNumber(token, 0, kMaxValue, enrolment)) {
      fail(fileName, lines.number(), what + ", a number from 0 to " + std::to_string(kMaxValue),
           Scanner::quote(token));
    }
    if (tokens.next(token)) {
      fail(fileName, lines.number(), "the end of the line after " + what, Scanner::quote(token));
    }
    enrolments.push_back(static_cast<std::int32_t>(enrolment));
  }
  if (enrolments.empty()) fail(fileName, 1, "exam number 1", "the end of the file");
  return enrolments;
}

Students readStudents(std::string_view text, const std::string& fileName, std::int32_t examCount) {
  Students students;
  // seen[exam] is the number of the last record that took it: no clearing between lines.
  std::vector<std::size_t> seen(static_cast<std::size_t>(examCount) + 1, 0);
  const std::string expected = "an exam number from 1 to " + std::to_string(examCount);
  Lines lines(text);
  std::string_view line;
  while (lines.next(line)) {
    Tokens tokens(line);
    std::string_view token;
    StudentLine record{lines.number(), {}};
    // Counts from 1, so the initial 0 in seen matches no record. For a first line '3 5 3', seen[3]
    // becomes 1, the second 3 meets its own stamp and is dropped, and 3 and 5 remain; in the next
    // record the stamp is 2 and exam 3 is taken again.
    const std::size_t stamp = students.records.size() + 1;
    std::size_t repeats = 0;
    while (tokens.next(token)) {
      std::int64_t exam = 0;
      if (!parseNumber(token, 1, examCount, exam)) {
        fail(fileName, lines.number(), expected, Scanner::quote(token));
      }
      std::size_t& last = seen[static_cast<std::size_t>(exam)];
      if (last == stamp) {
        if (students.firstRepeatLine == 0) {
          students.firstRepeatLine = lines.number();
          students.firstRepeatExam = static_cast<std::int32_t>(exam);
        }
        ++repeats;
        continue;
      }
      last = stamp;
      record.exams.push_back(static_cast<std::int32_t>(exam));
    }
    // A blank line has marked nothing in seen, so the next line can use the same stamp. No repeat
    // is lost here, since a line with a repeat has kept that exam once.
    if (record.exams.empty()) continue;
    students.repeats += repeats;
    students.linesWithRepeats += repeats > 0 ? 1 : 0;
    students.records.push_back(std::move(record));
  }
  return students;
}

// Goes through parseNumber, so 0, a sign or a blank inside the argument is refused.
std::int32_t parsePeriods(std::string_view text) {
  std::int64_t periods = 0;
  if (!parseNumber(text, 1, kMaxValue, periods)) {
    throw InputError("PERIODS: expected the number of periods, a whole number from 1 to " +
                         std::to_string(kMaxValue) + ", found " + Scanner::quote(text),
                     kStatusMalformed);
  }
  return static_cast<std::int32_t>(periods);
}

Converted convert(std::string_view courses, const std::string& coursesName,
                  std::string_view students, const std::string& studentsName,
                  std::int32_t periods) {
  const std::vector<std::int32_t> enrolments = readCourses(courses, coursesName);
  const Students lines =
      readStudents(students, studentsName, static_cast<std::int32_t>(enrolments.size()));

  Converted converted;
  converted.res = std::to_string(periods) + "\n";
  // Written from the parsed values, so leading zeros in the course file do not carry over.
  for (std::size_t exam = 1; exam <= enrolments.size(); ++exam) {
    appendPair(converted.exm, exam, enrolments[exam - 1]);
  }
  for (const StudentLine& record : lines.records) {
    for (const std::int32_t exam : record.exams) {
      appendPair(converted.stu, record.line, exam);
    }
    // Counted after repeats are dropped, so it equals the number of lines in stu.
    converted.enrolments += record.exams.size();
  }
  converted.exams = enrolments.size();
  converted.records = lines.records.size();
  if (lines.repeats > 0) converted.warnings.push_back(repeatWarning(lines, studentsName));
  std::string mismatch = enrolmentWarning(enrolments, lines, coursesName);
  if (!mismatch.empty()) converted.warnings.push_back(std::move(mismatch));
  return converted;
}

}  // namespace exameval::import
