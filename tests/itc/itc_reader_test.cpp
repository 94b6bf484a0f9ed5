// The instance and solution readers: every malformed form with its exact
// message and line, the quirks of the real files read as plain ones, and the
// statuses of a missing and a malformed file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "exameval/itc.hpp"
#include "support/test_support.h"

namespace exameval::itc {
namespace {

// Line numbers of the instance the error cases start from.
const std::string kBase =
    "[Exams:2]\n"                     //  1
    "60, 1, 2\n"                      //  2
    "90, 2\n"                         //  3
    "[Periods:2]\n"                   //  4
    "01:01:2020, 09:00:00, 120, 0\n"  //  5
    "01:01:2020, 14:00:00, 120, 5\n"  //  6
    "[Rooms:1]\n"                     //  7
    "10, 0\n"                         //  8
    "[PeriodHardConstraints]\n"       //  9
    "0, AFTER, 1\n"                   // 10
    "[RoomHardConstraints]\n"         // 11
    "0, ROOM_EXCLUSIVE\n"             // 12
    "[InstitutionalWeightings]\n"     // 13
    "TWOINAROW, 7\n"                  // 14
    "TWOINADAY, 5\n"                  // 15
    "PERIODSPREAD, 1\n"               // 16
    "NONMIXEDDURATIONS, 10\n"         // 17
    "FRONTLOAD, 1, 1, 5\n";           // 18

// kBase with its lines first to last (1-based) replaced by lines, which may
// be several or none.
std::string replaced(int first, int last, const std::string& lines) {
  // Walks kBase a line at a time, so first and last refer to the numbers beside its lines. A first
  // beyond 18 is never reached, and lines would then be left out silently.
  std::istringstream in(kBase);
  std::string out;
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    if (n == first) out += lines;
    // getline strips the line end, so it is put back here. The replacement gets none added:
    // without its own final newline it would run into the next kept line.
    if (n < first || n > last) out += line + "\n";
  }
  return out;
}
// Swaps a single line. Passing several lines or an empty string shifts what follows, so expected
// line numbers after that point must be counted in the new text, not in kBase.
std::string replaced(int line, const std::string& lines) {
  return replaced(line, line, lines);
}

// A malformed input with the complete what() text it must produce, including the name and line
// prefix.
struct ErrorCase {
  std::string text;
  std::string message;
};

// Runs read and returns the message of the InputError it throws, checking on the way that status,
// file and line agree with that message. Another type of exception passes through and fails the
// calling test. The checks are EXPECT, since ASSERT cannot be used in a function that returns a
// value.
std::string messageOf(const std::function<void()>& read, const std::string& name) {
  try {
    read();
  } catch (const InputError& e) {
    // Malformed input has status 2, which keeps it apart from a file that cannot be opened, status
    // 1.
    EXPECT_EQ(e.status(), 2);
    EXPECT_EQ(e.file(), name);
    // The line in the message is the one the error carries.
    EXPECT_TRUE(std::string(e.what()).starts_with(name + ":" + std::to_string(e.line()) + ": "))
        << e.what();
    return e.what();
  }
  // Reached when read accepts the text. No expected message equals this string, so the caller's
  // comparison fails and shows why.
  return "no error";
}

TEST(InstanceReader, MalformedTextsNameTheLineAndWhatWasExpected) {
  const std::string kExams = "EXAM_COINCIDENCE|EXCLUSION|AFTER";
  // In the case of the overlong room line, '10, 0, ' is 7 characters, so 33 of the 50 x's fill the
  // limit of 40 before the dots. The literal with \xc3\xa9 is split in two because a hex escape
  // takes in every hex digit after it and would swallow the 2.
  const ErrorCase cases[] = {
      {"", "i:1: expected '[Exams:N]', found the end of the file"},
      {replaced(1, "[Exams:x]\n"), "i:1: expected '[Exams:N]', found '[Exams:x]'"},
      {replaced(1, "[Exams:999999999]\n"), "i:1: expected '[Exams:N]', found '[Exams:999999999]'"},
      {replaced(1, "[Exams:3]\n"),
       "i:4: expected 3 exam lines after line 1, found 2 before '[Periods:2]'"},
      {replaced(1, "[Exams:1]\n"), "i:3: expected '[Periods:N]', found '90, 2'"},
      {replaced(3, 18, ""),
       "i:3: expected 2 exam lines after line 1, found 1 before the end of the file"},
      {replaced(4, 18, ""), "i:4: expected '[Periods:N]', found the end of the file"},
      {replaced(2, "-60, 1, 2\n"),
       "i:2: expected an exam duration (an integer from 0 to 1000000000), found '-60'"},
      {replaced(2, "60, 1, x\n"),
       "i:2: expected a student number (an integer from 0 to 2147483647), found 'x'"},
      {replaced(2, "60, 1,, 2\n"),
       "i:2: expected a student number (an integer from 0 to 2147483647), found ''"},
      {replaced(2, "60, 2147483648\n"),
       "i:2: expected a student number (an integer from 0 to 2147483647), found '2147483648'"},
      {replaced(4, "[Period:2]\n"), "i:4: expected '[Periods:N]', found '[Period:2]'"},
      {replaced(5, "01-01-2020, 09:00:00, 120, 0\n"),
       "i:5: expected a date DD:MM:YYYY, found '01-01-2020'"},
      {replaced(5, "01:01:2020, 9:00, 120, 0\n"), "i:5: expected a time HH:MM:SS, found '9:00'"},
      {replaced(5, "01:01:2020, 09:00:00, 120\n"),
       "i:5: expected 4 fields 'DD:MM:YYYY, HH:MM:SS, DURATION, PENALTY', found "
       "'01:01:2020, 09:00:00, 120'"},
      {replaced(6, "01:01:2020, 14:00:00, 120, abc\n"),
       "i:6: expected a period penalty (an integer from 0 to 1000000), found 'abc'"},
      {replaced(8, "10\n"), "i:8: expected 2 fields 'CAPACITY, PENALTY', found '10'"},
      // What was found is shown printable and at most 40 characters long.
      {replaced(8, "10, 0, " + std::string(50, 'x') + "\n"),
       "i:8: expected 2 fields 'CAPACITY, PENALTY', found '10, 0, " + std::string(33, 'x') +
           "...'"},
      {replaced(2, "60, 1\v2\n"),
       "i:2: expected a student number (an integer from 0 to 2147483647), found '1\\x0b2'"},
      {replaced(2, "60, 1\xc3\xa9" "2\n"),
       "i:2: expected a student number (an integer from 0 to 2147483647), found "
       "'1\\xc3\\xa92'"},
      {replaced(8, "10, -1\n"),
       "i:8: expected a room penalty (an integer from 0 to 1000000), found '-1'"},
      {replaced(7, "[Rooms:2]\n"),
       "i:9: expected 2 room lines after line 7, found 1 before '[PeriodHardConstraints]'"},
      {replaced(10, "0, BEFORE, 1\n"),
       "i:10: expected EXAM_COINCIDENCE, EXCLUSION or AFTER, found 'BEFORE'"},
      {replaced(10, "0, AFTER, 2\n"), "i:10: expected an exam number from 0 to 1, found '2'"},
      {replaced(10, "x, AFTER, 1\n"), "i:10: expected an exam number from 0 to 1, found 'x'"},
      {replaced(10, "0, AFTER\n"),
       "i:10: expected 3 fields 'EXAM, " + kExams + ", EXAM', found '0, AFTER'"},
      {replaced(12, "2, ROOM_EXCLUSIVE\n"), "i:12: expected an exam number from 0 to 1, found '2'"},
      {replaced(12, "0, ROOM_SHARED\n"), "i:12: expected ROOM_EXCLUSIVE, found 'ROOM_SHARED'"},
      {replaced(11, 12, ""),
       "i:11: expected '[RoomHardConstraints]', found '[InstitutionalWeightings]'"},
      {replaced(14, "THREEINAROW, 7\n"),
       "i:14: expected TWOINAROW, TWOINADAY, PERIODSPREAD, NONMIXEDDURATIONS or FRONTLOAD, found "
       "'THREEINAROW'"},
      {replaced(16, "PERIODSPREAD, x\n"),
       "i:16: expected a PERIODSPREAD value (an integer from 0 to 1000000), found 'x'"},
      {replaced(18, "FRONTLOAD, 1, 5\n"),
       "i:18: expected FRONTLOAD and 3 values, found 'FRONTLOAD, 1, 5'"},
      {replaced(18, "TWOINAROW, 7\n"),
       "i:18: expected one TWOINAROW line, found a second (the first is line 14)"},
      {replaced(18, ""), "i:18: expected a FRONTLOAD line, found the end of the file"},
      {replaced(14, 18, ""), "i:14: expected a TWOINAROW line, found the end of the file"},
      // No exams: any exam number is out of range.
      {"[Exams:0]\n[Periods:0]\n[Rooms:0]\n[PeriodHardConstraints]\n0, AFTER, 0\n",
       "i:5: expected no exam number (the instance has no exams), found '0'"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.text);
    // The name "i" is given both to the reader and to messageOf, as the prefix of the message is
    // built from it.
    EXPECT_EQ(messageOf([&] { (void)Instance::fromText(c.text, "i"); }, "i"), c.message);
  }
}

TEST(SolutionReader, MalformedTextsNameTheLineAndWhatWasExpected) {
  // Two exams, two periods and one room: this fixes the ranges in the messages below, periods 0 to
  // 1 and room 0 only, and makes a third placement line one too many.
  const Instance instance = Instance::fromText(kBase);
  const ErrorCase cases[] = {
      {"0, 0\n1\n", "s:2: expected 'PERIOD, ROOM', found '1'"},
      {"0 0\n", "s:1: expected 'PERIOD, ROOM', found '0 0'"},
      {"0, 0, 0\n", "s:1: expected 'PERIOD, ROOM', found '0, 0, 0'"},
      {"2, 0\n", "s:1: expected a period from 0 to 1, found '2'"},
      {"-1, -1\n", "s:1: expected a period from 0 to 1, found '-1'"},
      {"0, 1\n", "s:1: expected a room from 0 to 0, found '1'"},
      {"\n\n0, x\n", "s:3: expected a room from 0 to 0, found 'x'"},
      {"0, 0\r\n1, x\r\n", "s:2: expected a room from 0 to 0, found 'x'"},
      {"0, 0\n1, 0\n0, 0", "s:3: expected the end of the file after 2 exams, found '0, 0'"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(messageOf([&] { (void)parseSolution(instance, c.text, "s"); }, "s"), c.message);
  }
  const Instance noPeriods =
      Instance::fromText("[Exams:1]\n60\n[Periods:0]\n[Rooms:1]\n1, 0\n[PeriodHardConstraints]\n" +
                         replaced(1, 10, ""));
  EXPECT_EQ(messageOf([&] { (void)parseSolution(noPeriods, "0, 0\n", "s"); }, "s"),
            "s:1: expected no period (the instance has no periods), found '0'");
}

// Everything the accessors show, to compare instances read from two texts.
std::string summary(const Instance& in) {
  // Fields are written in a fixed order with a label for each record, so a failed comparison of
  // two summaries shows which accessor differs.
  std::ostringstream out;
  for (Exam e = 0; e < in.examCount(); ++e) {
    out << "exam " << in.duration(e) << ':';
    // Students are written in the order the accessor gives them, so a difference in order counts
    // as a difference between instances.
    for (const auto s : in.students(e)) out << ' ' << s;
    out << " front " << in.frontLoaded(e) << '\n';
  }
  for (Period p = 0; p < in.periodCount(); ++p) {
    out << "period " << in.date(p) << ' ' << in.time(p) << ' ' << in.day(p) << ' '
        << in.periodDuration(p) << ' ' << in.periodPenalty(p) << '\n';
  }
  for (Room r = 0; r < in.roomCount(); ++r)
    out << "room " << in.capacity(r) << ' ' << in.roomPenalty(r) << '\n';
  for (const PeriodConstraint& c : in.periodConstraints())
    out << "line " << c.first << ' ' << static_cast<int>(c.kind) << ' ' << c.second << '\n';
  for (const Exam e : in.roomExclusive()) out << "exclusive " << e << '\n';
  const Weights& w = in.weights();
  out << "weights " << w.twoInARow << ' ' << w.twoInADay << ' ' << w.periodSpread << ' '
      << w.nonMixedDurations << ' ' << w.frontLoadLargest << ' ' << w.frontLoadLast << ' '
      << w.frontLoad << " students " << in.studentCount() << '\n';
  return out.str();
}

// Expects bare LF line ends; a text that already has CR LF would end up with two CRs per line.
std::string crlf(const std::string& text) {
  std::string out;
  // Both branches build a std::string so that the conditional has a single type.
  for (const char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

TEST(InstanceReader, QuirksOfTheRealFilesReadAsPlainText) {
  const std::string plain = summary(Instance::fromText(kBase));
  const std::string crlfText = crlf(kBase);
  // Each variant must read as exactly the same instance as kBase. Removing the last line end takes
  // two characters from the CR LF text but one from the plain text.
  const std::string quirks[] = {
      crlfText,
      crlfText.substr(0, crlfText.size() - 2),  // no final line end
      kBase.substr(0, kBase.size() - 1),
      kBase + "\n",  // a trailing blank line
      crlfText + "\r\n  \r\n",
      replaced(17, 18, "NONMIXEDDURATIONS,10\nFRONTLOAD,1,1,5\n"),
      replaced(1, 1, "  [Exams:2]\t\n"),
      replaced(2, 3, "\n60, 1, 2\n \t\n90, 2\n\n"),  // blank lines inside a section
  };
  for (const std::string& text : quirks) {
    SCOPED_TRACE(text);
    EXPECT_EQ(summary(Instance::fromText(text)), plain);
  }
  // An exam without students, a student listed twice.
  const Instance odd = Instance::fromText(replaced(2, 3, "60\r\n90, 2, 2, 1\r\n"));
  EXPECT_EQ(odd.size(0), 0);
  EXPECT_TRUE(odd.students(0).empty());
  // The line lists 2, 2, 1: the repeat is dropped, giving size 2, and the students come out in
  // ascending order as 1, 2.
  EXPECT_EQ(odd.size(1), 2);
  EXPECT_EQ(std::vector<std::int64_t>(odd.students(1).begin(), odd.students(1).end()),
            (std::vector<std::int64_t>{1, 2}));
  // Counts distinct students over the whole instance: none from exam 0 and two from exam 1.
  EXPECT_EQ(odd.studentCount(), 2);
  // Solutions: CR LF, no final line end, blank lines.
  const Instance instance = Instance::fromText(kBase);
  // The two exams are in different periods, so reading the lines in the wrong order would show.
  const std::vector<Placement> expected = {{1, 0}, {0, 0}};
  for (const char* text : {"1, 0\r\n0, 0\r\n", "1, 0\n0,0", "\n1 ,0\n\n0, 0\n\n"}) {
    EXPECT_EQ(parseSolution(instance, text), expected) << text;
  }
}

TEST(Readers, FilesReportOpenAndInputErrors) {
  const exameval::testing::TempDir dir;
  // Nothing creates this file. messageOf does not suit the open errors, because it expects status
  // 2 and a line number.
  const std::string missing = dir.path() + "/missing.exam";
  try {
    (void)Instance::load(missing);
    ADD_FAILURE() << "no error";
  } catch (const OpenError& e) {
    EXPECT_EQ(e.status(), 1);
    EXPECT_EQ(std::string(e.what()), "Error.  Cannot open file:  " + missing);
  }
  // On some platforms a directory can be opened as a stream and fails only when read, yet it has
  // to be reported as an open error too.
  try {
    (void)Instance::load(dir.path());  // a directory
    ADD_FAILURE() << "no error";
  } catch (const OpenError& e) {
    EXPECT_EQ(e.status(), 1);
  }
  const std::string bad = dir.path() + "/bad.exam";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before load reads it.
  std::ofstream(bad) << replaced(5, "01-01-2020, 09:00:00, 120, 0\n");
  EXPECT_EQ(messageOf([&] { (void)Instance::load(bad); }, bad),
            bad + ":5: expected a date DD:MM:YYYY, found '01-01-2020'");

  const std::string good = dir.path() + "/good.exam";
  std::ofstream(good) << kBase;
  // Reading from disk must give the same instance as reading the same text from memory.
  const Instance instance = Instance::load(good);
  EXPECT_EQ(summary(instance), summary(Instance::fromText(kBase)));
  try {
    (void)readSolution(instance, dir.path() + "/missing.sol");
    ADD_FAILURE() << "no error";
  } catch (const OpenError& e) {
    EXPECT_EQ(e.status(), 1);
  }
  const std::string sol = dir.path() + "/bad.sol";
  std::ofstream(sol) << "0, 0\n0, 3\n";
  EXPECT_EQ(messageOf([&] { (void)readSolution(instance, sol); }, sol),
            sol + ":2: expected a room from 0 to 0, found '3'");
}

}  // namespace
}  // namespace exameval::itc
