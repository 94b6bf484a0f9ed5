// The readers of the published course and student files, and what the
// conversion writes and warns about.
#include "import/raw_import.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "evaluator/errors.h"

namespace exameval::import {
namespace {

// Returns the message of the InputError that the callable throws, and checks its status on the
// way, so each comparison of a message also covers status 2. Without an exception the result is
// "no error", which matches no expected message; an exception of another type is not caught and
// fails the test.
std::string errorOf(const auto& read) {
  try {
    read();
  } catch (const InputError& error) {
    EXPECT_EQ(error.status(), 2);
    return error.what();
  }
  return "no error";
}

TEST(Courses, ReadsTheEnrolmentsOfExamsInOrder) {
  const struct {
    const char* name;
    std::string text;
    // Element i belongs to exam i + 1, since exams are numbered from 1 without gaps.
    std::vector<std::int32_t> enrolments;
  } cases[] = {
      {"leading zeros, CR LF", "0001 0014\r\n0002 0000\r\n0003 0120\r\n", {14, 0, 120}},
      {"blank lines, tabs and trailing blanks", "\n1\t5  \n\n  2 6\t\n \r\n", {5, 6}},
      {"no line end after the last", "1 3\n2 4", {3, 4}},
      {"lone CR line ends", "1 3\r2 4\r", {3, 4}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(readCourses(c.text, "c.crs"), c.enrolments) << c.name;
  }
}

TEST(Courses, NamesTheLineAndWhatWasExpected) {
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"1 3\n3 4\n",
       "c.crs:2: expected exam number 2 (the exams run 1, 2, 3, ... in order), "
       "found '3'"},
      {"0 3\n",
       "c.crs:1: expected exam number 1 (the exams run 1, 2, 3, ... in order), "
       "found '0'"},
      {"1 3\n1 4\n",
       "c.crs:2: expected exam number 2 (the exams run 1, 2, 3, ... in order), "
       "found '1'"},
      {"1 3\n\nx 4\n",
       "c.crs:3: expected exam number 2 (the exams run 1, 2, 3, ... in order), "
       "found 'x'"},
      {"1 3\n2\n", "c.crs:2: expected the enrolment of exam 2, found the end of the line"},
      {"1 -3\n",
       "c.crs:1: expected the enrolment of exam 1, a number from 0 to 2147483647, "
       "found '-3'"},
      {"1 2147483648\n",
       "c.crs:1: expected the enrolment of exam 1, a number from 0 to "
       "2147483647, found '2147483648'"},
      {"1 3 4\n",
       "c.crs:1: expected the end of the line after the enrolment of exam 1, "
       "found '4'"},
      {" \r\n\n", "c.crs:1: expected exam number 1, found the end of the file"},
  };
  for (const auto& c : cases) {
    // The lambda drops the result, as only the message matters; the text itself labels a failure
    // because these cases have no names.
    EXPECT_EQ(errorOf([&] { readCourses(c.text, "c.crs"); }), c.message) << c.text;
  }
}

TEST(Students, OneRecordPerLineThatHoldsExams) {
  const Students students = readStudents("0001 0003 \r\n\r\n \t\n3 1 3 3\n2\n1 2 1", "c.stu", 3);
  // Stops the test on a wrong size, because the loop below indexes records 0 to 3.
  ASSERT_EQ(students.records.size(), 4U);
  const std::vector<std::size_t> lines = {1, 4, 5, 6};
  // The first occurrence of an exam decides its place: 3 1 3 3 becomes {3, 1}.
  const std::vector<std::vector<std::int32_t>> exams = {{1, 3}, {3, 1}, {2}, {1, 2}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(students.records[i].line, lines[i]);
    EXPECT_EQ(students.records[i].exams, exams[i]);
  }
  // Line 4 repeats exam 3 twice, line 6 exam 1 once.
  EXPECT_EQ(students.repeats, 3U);
  EXPECT_EQ(students.linesWithRepeats, 2U);
  EXPECT_EQ(students.firstRepeatLine, 4U);
  EXPECT_EQ(students.firstRepeatExam, 3);
}

TEST(Students, AcceptsOnlyExamNumbersOfTheCourseFile) {
  // 0 and 5 lie just outside the range 1 to 4. The others check that a token must consist of
  // digits alone, and that a number too long for any integer type gets the same message instead of
  // wrapping round.
  for (const std::string token : {"0", "5", "x", "3B", "-1", "+2", "99999999999999999999"}) {
    EXPECT_EQ(errorOf([&] { readStudents("1 2\n\n2 " + token + " 1\n", "c.stu", 4); }),
              "c.stu:3: expected an exam number from 1 to 4, found '" + token + "'");
  }
}

TEST(PeriodsArgument, IsAWholeNumberFromOne) {
  EXPECT_EQ(parsePeriods("1"), 1);
  // Leading zeros don't make the number octal: 0035 is 35, not 29.
  EXPECT_EQ(parsePeriods("0035"), 35);
  EXPECT_EQ(parsePeriods("2147483647"), 2147483647);
  for (const std::string text : {"0", "-3", "x", "", "3.5", "2147483648"}) {
    EXPECT_EQ(errorOf([&] { parsePeriods(text); }),
              "PERIODS: expected the number of periods, a whole number from 1 to 2147483647, "
              "found '" +
                  text + "'");
  }
}

TEST(Convert, WritesTheThreeFilesWithLineNumbersAsIdentifiers) {
  // The enrolments agree with the student lines (exam 1 on two, exam 2 on one, exam 3 on none), so
  // no warning is expected.
  const Converted converted = convert("0001 0002\r\n0002 0001\r\n0003 0000\r\n", "c.crs",
                                      "0002 0001\r\n\r\n0001\r\n", "c.stu", 18);
  EXPECT_EQ(converted.res, "18\n");
  EXPECT_EQ(converted.exm, "1 2\n2 1\n3 0\n");
  // The second record is numbered 3, its line in the student file, not 2, so an identifier leads
  // back to its source line.
  EXPECT_EQ(converted.stu, "1 2\n1 1\n3 1\n");
  EXPECT_EQ(converted.exams, 3U);
  EXPECT_EQ(converted.records, 2U);
  EXPECT_EQ(converted.enrolments, 3U);
  EXPECT_TRUE(converted.warnings.empty());
}

TEST(Convert, WarnsOnceForRepeatsAndOnceForEnrolmentsThatDiffer) {
  const struct {
    const char* name;
    // The courses are already in the form of the .exm output, without leading zeros or extra
    // blanks, since the loop compares that output with them directly.
    std::string courses, students;
    std::vector<std::string> warnings;
  } cases[] = {
      {"a repeat: counted over the de-duplicated lines",
       "1 2\n2 1\n",
       "1 2 2\n1\n",
       {"c.stu: 1 repeated exam on 1 line, each kept once on its line (the first: exam 2 on "
        "line 1)"}},
      {"repeats on several lines",
       "1 2\n2 3\n",
       "1 2\n2 2 2\n\n1 1 2\n",
       {"c.stu: 3 repeated exams on 2 lines, each kept once on its line (the first: exam 2 on "
        "line 2)"}},
      {"one enrolment differs",
       "1 1\n2 0\n3 0\n",
       "1\n2\n",
       {"c.crs: the enrolment of 1 exam differs from the number of student lines that take it, "
        "kept as written: exam 2 (0 written, 1 line)"}},
      {"past three, the rest counted",
       "1 0\n2 0\n3 0\n4 0\n5 0\n",
       "1 2 3 4 5\n1\n",
       {"c.crs: the enrolment of 5 exams differs from the number of student lines that take "
        "them, kept as written: exam 1 (0 written, 2 lines), exam 2 (0 written, 1 line), exam 3 "
        "(0 written, 1 line) and 2 more"}},
  };
  for (const auto& c : cases) {
    const Converted converted = convert(c.courses, "c.crs", c.students, "c.stu", 5);
    EXPECT_EQ(converted.warnings, c.warnings) << c.name;
    EXPECT_EQ(converted.exm, c.courses) << c.name;  // the values written, not the counts
  }
}

}  // namespace
}  // namespace exameval::import
