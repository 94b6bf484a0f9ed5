// The four readers, each on the content of one file.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "evaluator/enrolment_reader.h"
#include "evaluator/errors.h"
#include "evaluator/timetable_evaluator.h"

namespace exameval {
namespace {

// Feeds short texts wrapped in FileContent to a TimetableEvaluator, or straight to readEnrolments,
// and compares either the state that results or the error. errorOf turns a call into one string,
// "no error" or status and message, so a table of cases can check both with a plain comparison.
// Enrolments also get two checks on random texts: against plainlyRead, a simple second parser, and
// between one reading and a reading in pieces on several threads. Solution tests go through
// withExams first, because the exam file's pair count limits how many solution pairs are read.
std::string errorOf(auto read) {
  try {
    read();
  } catch (const InputError& error) {
    // The leading number of each expected string is thus the status: "2 t1.RES:1: ..." means
    // status 2 and a message that starts with file name and line. Only InputError is caught;
    // another exception type escapes and fails the test.
    return std::to_string(error.status()) + " " + error.what();
  }
  return "no error";
}

TEST(PeriodFile, TakesTheFirstIntegerAndIgnoresTheRest) {
  // The number ends at the first character that is not a digit, so "12abc" gives 12 and no blank
  // is needed after it. Blanks and line ends before it are skipped, and either sign is accepted.
  const std::pair<std::string, std::int32_t> cases[] = {
      {"12", 12}, {"12abc\nmore", 12}, {"-3", -3}, {"+7\n", 7}, {"  \r\n 0", 0}, {"6 x y", 6},
  };
  for (const auto& [text, expected] : cases) {
    TimetableEvaluator evaluator;
    evaluator.readPeriodCount(FileContent{"t1.RES", text});
    EXPECT_EQ(evaluator.periodCount(), expected) << text;
  }
}

TEST(PeriodFile, RejectsContentWithoutALeadingInteger) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "2 t1.RES:1: expected the number of periods, found the end of the file"},
      {" \n\t", "2 t1.RES:1: expected the number of periods, found the end of the file"},
      {"\nsix", "2 t1.RES:2: expected the number of periods, found 'six'"},
      {"-", "2 t1.RES:1: expected the number of periods, found '-'"},
      {"2147483648",
       "2 t1.RES:1: expected the number of periods from -2147483648 to 2147483647, found "
       "'2147483648'"},
  };
  for (const auto& [text, expected] : cases) {
    TimetableEvaluator evaluator;
    EXPECT_EQ(errorOf([&] { evaluator.readPeriodCount(FileContent{"t1.RES", text}); }), expected);
  }
}

TEST(ExamFile, CountsPairsWhateverTheLayout) {
  // Line ends count as ordinary blanks: a missing last line end, all pairs on one line, one token
  // a line and CR LF must all give the same three pairs.
  for (const std::string text : {"1 10\n2 20\n3 30\n", "1 10\n2 20\n3 30", "1 10 2 20 3 30",
                                 "1\n10\n2\n20\n3\n30\n", "1 10\r\n2 20\r\n3 30\r\n"}) {
    TimetableEvaluator evaluator;
    evaluator.readExams(FileContent{"t1.exm", text});
    EXPECT_EQ(evaluator.examCount(), 3);
    EXPECT_EQ(evaluator.examValue(2), 20);
  }
}

TEST(ExamFile, CountsPairsNotExamNumbersAndKeepsTheLaterValue) {
  TimetableEvaluator evaluator;
  // Four pairs but three different exams: the count is 4 because exam 5 is counted twice, and its
  // value 4 is replaced by 6.
  evaluator.readExams(FileContent{"t1.exm", "7 1 9 1 5 4 5 6"});
  EXPECT_EQ(evaluator.examCount(), 4);
  EXPECT_EQ(evaluator.examValue(5), 6);
  EXPECT_EQ(evaluator.examValue(9), 1);
  // The table is indexed by exam number from 0, so the largest number, 9, needs at least ten
  // entries.
  EXPECT_GE(evaluator.tableSize(), 10U);

  TimetableEvaluator empty;
  empty.readExams(FileContent{"t1.exm", " \n "});
  EXPECT_EQ(empty.examCount(), 0);
}

TEST(ExamFile, RejectsMalformedPairs) {
  // A value stops at its first non-digit and the rest starts the next pair. In "1 1.5" exam 1 gets
  // the value 1, and ".5" is then refused as an exam number, not as a value. At the end of the
  // text the line named is that of the last token.
  const std::pair<std::string, std::string> cases[] = {
      {"1 10\n2 20\n3", "2 t1.exm:3: expected the value of exam 3, found the end of the file"},
      {"1 10\nx 20", "2 t1.exm:2: expected an exam number, found 'x'"},
      {"1 10 -", "2 t1.exm:1: expected an exam number, found '-'"},
      {"1 1.5", "2 t1.exm:1: expected an exam number, found '.5'"},
      {"1 10abc", "2 t1.exm:1: expected an exam number, found 'abc'"},
      {"-2 5", "2 t1.exm:1: expected an exam number from 0 to 1000000, found '-2'"},
      {"1000001 5", "2 t1.exm:1: expected an exam number from 0 to 1000000, found '1000001'"},
      {"1 99999999999",
       "2 t1.exm:1: expected the value of exam 1 from -2147483648 to 2147483647, found "
       "'99999999999'"},
  };
  for (const auto& [text, expected] : cases) {
    TimetableEvaluator evaluator;
    EXPECT_EQ(errorOf([&] { evaluator.readExams(FileContent{"t1.exm", text}); }), expected);
  }
}

// Holds copies of the identifier and the exam numbers, so a record can still be compared after the
// evaluator or roster it came from is gone.
struct RosterShape {
  std::string identifier;
  std::vector<ExamNumber> exams;
  friend bool operator==(const RosterShape&, const RosterShape&) = default;
};

// Reads through the evaluator, unlike shapeOf, which takes a roster already filled, so that
// studentCount can be checked against the roster on the way.
std::vector<RosterShape> rosterOf(const std::string& text) {
  TimetableEvaluator evaluator;
  evaluator.readStudents(FileContent{"t1.stu", text});
  std::vector<RosterShape> shape;
  for (std::size_t r = 0; r < evaluator.roster().size(); ++r) {
    const StudentRecord record = evaluator.roster().recordAt(r);
    shape.push_back({std::string(record.identifier), {record.exams.begin(), record.exams.end()}});
  }
  // Counts records, not different identifiers: "A 3 A 7 B 3 A 9" counts 3. It has to be an EXPECT,
  // since the ASSERT macros return without a value and do not compile in a function that returns
  // one.
  EXPECT_EQ(evaluator.studentCount(), static_cast<std::int64_t>(shape.size()));
  return shape;
}

TEST(EnrolmentFile, GroupsConsecutivePairsIntoRecords) {
  using R = std::vector<RosterShape>;
  EXPECT_EQ(rosterOf(""), R{});
  EXPECT_EQ(rosterOf(" \n\r\n"), R{});
  EXPECT_EQ(rosterOf("A 3"), (R{{"A", {3}}}));
  // A record ends where the identifier changes. The last A follows B and so opens a third record
  // instead of joining the first.
  const R split = {{"A", {3, 7}}, {"B", {3}}, {"A", {9}}};
  EXPECT_EQ(rosterOf("A 3\nA 7\nB 3\nA 9\n"), split);
  EXPECT_EQ(rosterOf("A 3 A 7 B 3 A 9"), split);
  EXPECT_EQ(rosterOf("A\n3\nA\n7\nB\n3\nA\n9"), split);
  EXPECT_EQ(rosterOf("A 3\r\nA 7\r\nB 3\r\nA 9\r\n"), split);
  // An exam repeated within a record is kept twice; the reader does not remove duplicates.
  EXPECT_EQ(rosterOf("A 5 A 5"), (R{{"A", {5, 5}}}));
  EXPECT_EQ(rosterOf("a 1 A 1"), (R{{"a", {1}}, {"A", {1}}}));
  EXPECT_EQ(rosterOf("12 1 12 2"), (R{{"12", {1, 2}}}));
  // The exam number ends at its last digit, so the B glued to it begins the next identifier.
  EXPECT_EQ(rosterOf("A 3B 4"), (R{{"A", {3}}, {"B", {4}}}));
  // Identifiers of any length, compared whole and byte for byte.
  const std::string longA = std::string(40, 'x') + "a";
  // The two differ only in their 41st character, so comparing a prefix would merge them into one
  // record.
  const std::string longB = std::string(40, 'x') + "b";
  EXPECT_EQ(rosterOf(longA + " 1 " + longB + " 2"), (R{{longA, {1}}, {longB, {2}}}));
}

TEST(EnrolmentFile, RejectsPairsWithoutAnExamNumber) {
  const std::pair<std::string, std::string> cases[] = {
      {"A 3 B x 4", "2 t1.stu:1: expected an exam number, found 'x'"},
      {"A x", "2 t1.stu:1: expected an exam number, found 'x'"},
      {"A 3\nB\n", "2 t1.stu:2: expected an exam number, found the end of the file"},
      {"A 3\nB -1", "2 t1.stu:2: expected an exam number from 0 to 1000000, found '-1'"},
      {"A 3\nB 5000000000",
       "2 t1.stu:2: expected an exam number from 0 to 1000000, found '5000000000'"},
  };
  for (const auto& [text, expected] : cases) {
    TimetableEvaluator evaluator;
    EXPECT_EQ(errorOf([&] { evaluator.readStudents(FileContent{"t1.stu", text}); }), expected);
  }
}

std::vector<RosterShape> shapeOf(const StudentRoster& roster) {
  std::vector<RosterShape> shape;
  for (std::size_t r = 0; r < roster.size(); ++r) {
    const StudentRecord record = roster.recordAt(r);
    shape.push_back({std::string(record.identifier), {record.exams.begin(), record.exams.end()}});
  }
  return shape;
}

// The enrolment file read the plainest way, scanf's: a word, then an optional
// sign and digits. Where a pair is malformed or out of range, the line that a
// message names: that of the place where the number should stand, or at the
// end, that of the last token.
struct PlainReading {
  // Empty whenever failedLine is set: an error drops the pairs read before it.
  std::vector<RosterShape> records;
  std::optional<std::size_t> failedLine;
};

// Words and numbers end differently: an identifier runs to the next blank, a number to its first
// non-digit. "a 3x 7" is therefore exam 3 for a, then exam 7 for the identifier x.
PlainReading plainlyRead(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\n\v\f\r";
  // Counts the line ends before the position, so lines start at 1 and a line end still belongs to
  // the line it closes.
  const auto lineAt = [&](std::size_t at) {
    return 1 + static_cast<std::size_t>(
                   std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
  };
  std::size_t i = 0;
  // The search gives npos when only blanks are left; the minimum turns that into text.size(), the
  // value the checks for the end compare with.
  const auto skip = [&] { i = std::min(text.find_first_not_of(kBlanks, i), text.size()); };
  std::vector<RosterShape> records;
  // Blanks are skipped before each test of the condition, so trailing blanks end the loop instead
  // of starting a pair without an identifier.
  for (skip(); i < text.size(); skip()) {
    const std::size_t start = i;
    i = std::min(text.find_first_of(kBlanks, i), text.size());
    const std::string identifier(text.substr(start, i - start));
    skip();
    const std::size_t number = i;
    // An identifier has just been read, so the search for a last non-blank finds one.
    if (number == text.size()) return {{}, lineAt(text.find_last_not_of(kBlanks))};
    const bool negative = text[i] == '-';
    if (text[i] == '-' || text[i] == '+') ++i;
    const std::size_t digits = i;
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      // Stops growing at one above the maximum. Further digits keep it there, so a number of any
      // length is seen as too large and the 64-bit value cannot overflow.
      value = std::min<std::int64_t>(value * 10 + (text[i] - '0'), kMaxExamNumber + 1);
    }
    // Three refusals: no digit at all (also a lone sign), too large, or negative. "-0" passes
    // because its value is 0.
    if (i == digits || value > kMaxExamNumber || (negative && value != 0))
      return {{}, lineAt(number)};
    // Only the last record is compared, which is what makes a returning identifier open a new one.
    if (records.empty() || records.back().identifier != identifier) {
      records.push_back({identifier, {}});
    }
    records.back().exams.push_back(static_cast<ExamNumber>(value));
  }
  return {records, std::nullopt};
}

TEST(EnrolmentFile, ReadsEveryPairAsTheScanfWayWouldWhateverItsShape) {
  // Words and numbers about the lengths where the usual pair is read eight
  // bytes at a time, and what breaks that shape: blanks, glued tokens, signs,
  // control characters inside a word, numbers out of range.
  const char* const words[] = {"a", "abcdefg", "abcdefgh", "x\x01y", "\xc3\xa9", "7", "abcdefg"};
  // Repeated entries weight the draw: three of seven gaps are a single space, and the line ends
  // below favour a plain "\n" in the same way.
  const char* const gaps[] = {" ", " ", " ", "  ", "\t", " \n", "\v"};
  // The order matters: the draw below takes two times in three only from the first five entries,
  // so those must be plain numbers in range. Put new odd or failing values after them.
  const char* const numbers[] = {"0",  "7",  "007", "1000000", "999999", "1000001", "12345678",
                                 "+5", "-0", "-3",  "3x",      "42",     "123456",  "65535"};
  const char* const ends[] = {"\n", "\n", "\n", "\r\n", " ", "\t\n", "\f"};
  // The sequence of mt19937 is fixed by the standard, so this seed gives the same texts on each
  // run and the round number in a failure can be reproduced.
  std::mt19937 random(2212);
  for (int round = 0; round < 400; ++round) {
    std::string text;
    for (int pairs = static_cast<int>(random() % 40); pairs > 0; --pairs) {
      text += words[random() % 7];
      text += gaps[random() % 7];
      // Mostly numbers in range, so that most texts read without error.
      text += numbers[random() % 3 == 0 ? random() % 14 : random() % 5];
      text += ends[random() % 7];
    }
    const PlainReading expected = plainlyRead(text);
    StudentRoster roster;
    const std::string error = errorOf([&] { readEnrolments(FileContent{"t1.stu", text}, roster); });
    if (expected.failedLine) {
      ASSERT_TRUE(error.starts_with("2 t1.stu:" + std::to_string(*expected.failedLine) + ": "))
          << "round " << round << ": " << error << " in " << text;
    } else {
      ASSERT_EQ(error, "no error") << "round " << round << ": " << text;
      ASSERT_EQ(shapeOf(roster), expected.records) << "round " << round << ": " << text;
    }
  }
  // Failures name the line of the pair, wherever it stands.
  const std::string before = "abcdefg 12\nabcdefg 13\n";
  const std::pair<std::string, std::string> cases[] = {
      {before + "abc 1000001\nabcdefg 14\n",
       "2 t1.stu:3: expected an exam number from 0 to 1000000, found '1000001'"},
      {before + "abc 12x45678\nabcdefg 14\n",
       "2 t1.stu:4: expected an exam number, found 'abcdefg'"},
      {before + "abc -1 abcdefg 14\n",
       "2 t1.stu:3: expected an exam number from 0 to 1000000, found '-1'"},
  };
  for (const auto& [text, message] : cases) {
    StudentRoster roster;
    EXPECT_EQ(errorOf([&] { readEnrolments(FileContent{"t1.stu", text}, roster); }), message);
  }
}

// Enrolment text with records split across pieces, odd layouts and, now and
// then, a malformed token.
std::string randomEnrolments(std::mt19937& random) {
  // So few identifiers make equal neighbours common, which gives records long enough to run across
  // the border between two pieces.
  const char* const identifiers[] = {"a", "b", "ab", "B", "xxxxxxxxxxxxxxxxxx1", "7"};
  const char* const blanks[] = {"\n", "\n", "\n", " ", "\r\n", "\t", " \n\n"};
  const bool tidy = random() % 2 == 0;  // one pair a line, as most files are
  std::string text;
  for (int pairs = static_cast<int>(random() % 120); pairs > 0; --pairs) {
    const std::string identifier = identifiers[random() % 6];
    const int exam = static_cast<int>(random() % 40);
    text += identifier + (tidy ? " " : blanks[random() % 7]) + std::to_string(exam);
    // Two pairs in sixty get an odd token, about four in the longest text of 119 pairs; shorter
    // texts often have none and read without error.
    switch (random() % 60) {
      case 0:
        text += "x";  // glued: "3x" is exam 3 and then the identifier x
        break;
      case 1:
        text += " -";  // a lone identifier, or a pair that lacks its number
        break;
      default:
        break;
    }
    text += tidy ? "\n" : blanks[random() % 7];
  }
  return text;
}

TEST(EnrolmentFile, PiecesReadOnSeveralThreadsGiveTheRosterOfOneReading) {
  std::mt19937 random(1222);
  std::vector<std::unique_ptr<Workers>> teams;
  for (const unsigned threads : {2U, 3U, 7U}) teams.push_back(std::make_unique<Workers>(threads));
  for (int round = 0; round < 200; ++round) {
    const FileContent file{"t1.stu", randomEnrolments(random)};
    StudentRoster whole;
    // Stays empty when the reading throws, which marks the text as malformed. The roster may then
    // be partly filled, but it is not compared, since the assertion on this value comes first.
    std::optional<ExamNumber> wholeLargest;
    try {
      wholeLargest = readEnrolments(file, whole);
    } catch (const InputError&) {
    }
    for (const auto& workers : teams) {
      // Every other round, a roster for the penalty alone: the same records, no identifiers.
      const bool keep = round % 2 == 0;
      EnrolmentPieces pieces;
      if (!pieces.read(file, *workers, workers->count(), keep)) continue;  // read again in one go
      // Pieces read without error only where the whole file reads so.
      ASSERT_TRUE(wholeLargest) << "round " << round << ", threads " << workers->count();
      StudentRoster joined;
      // Takes the same flag as the pieces were read with, and is set before join fills the roster.
      joined.keepIdentifiers(keep);
      ASSERT_EQ(pieces.join(joined, *workers), *wholeLargest) << "round " << round;
      std::vector<RosterShape> expected = shapeOf(whole);
      // Cleared only after grouping, so neighbouring records of different students must stay
      // separate even though the joined roster has no identifiers to tell them apart.
      if (!keep) {
        for (RosterShape& record : expected) record.identifier.clear();
      }
      ASSERT_EQ(shapeOf(joined), expected) << "round " << round << ", threads " << workers->count();
      ASSERT_EQ(joined.enrolmentCount(), whole.enrolmentCount());
    }
  }
}

// An evaluator whose exam file held `exams` pairs.
TimetableEvaluator withExams(int exams) {
  TimetableEvaluator evaluator;
  std::string text;
  for (int e = 1; e <= exams; ++e) text += std::to_string(e) + " 1\n";
  evaluator.readExams(FileContent{"t1.exm", text});
  return evaluator;
}

// Gives the periods of exams 0 to 3 regardless of the exam count, so the first entry of each
// expected list is exam 0 and -1 stands for no period.
std::vector<Period> periodsOf(int exams, const std::string& solution) {
  TimetableEvaluator evaluator = withExams(exams);
  evaluator.readSolution(FileContent{"t1.sol", solution});
  std::vector<Period> periods;
  for (ExamNumber e = 0; e <= 3; ++e) periods.push_back(evaluator.periodOf(e));
  return periods;
}

TEST(SolutionFile, ReadsExactlyExamCountPairsAndTheLaterPairWins) {
  using P = std::vector<Period>;
  EXPECT_EQ(periodsOf(3, "1 0\n2 3\n3 1\n"), (P{-1, 0, 3, 1}));
  EXPECT_EQ(periodsOf(3, "1 0 2 3 3 1"), (P{-1, 0, 3, 1}));
  EXPECT_EQ(periodsOf(3, "1\n0\n2\n3\n3\n1"), (P{-1, 0, 3, 1}));
  EXPECT_EQ(periodsOf(3, "3 1\n1 0\n2 3\n"), (P{-1, 0, 3, 1}));
  // Running out of text between two pairs is accepted: exam 3 just stays without a period.
  EXPECT_EQ(periodsOf(3, "1 0\n2 3\n"), (P{-1, 0, 3, -1}));
  // With two exams only two pairs are read. What follows is not parsed, so even text that is no
  // pair raises no error.
  EXPECT_EQ(periodsOf(2, "1 0\n2 3\n3 1\n"), (P{-1, 0, 3, -1}));
  EXPECT_EQ(periodsOf(2, "1 0\n2 3\nanything at all -x 1.5"), (P{-1, 0, 3, -1}));
  // Both pairs for exam 1 use up the count of two, the later period wins and exam 2 is left
  // without one.
  EXPECT_EQ(periodsOf(2, "1 0\n1 5\n"), (P{-1, 5, -1, -1}));
  // Periods are stored as written, with no check against a timetable length; a written -1 looks
  // the same here as no period.
  EXPECT_EQ(periodsOf(3, "1 -1\n2 -7\n3 99\n"), (P{-1, -1, -7, 99}));
  EXPECT_EQ(periodsOf(1, "0 4\n"), (P{4, -1, -1, -1}));
  EXPECT_EQ(periodsOf(0, "not read at all"), (P{-1, -1, -1, -1}));
}

TEST(SolutionFile, RejectsMalformedPairsAmongThoseRead) {
  const std::pair<std::string, std::string> cases[] = {
      {"1 0 x 2 3", "2 t1.sol:1: expected an exam number, found 'x'"},
      {"1 0\n2 3\n3", "2 t1.sol:3: expected the period of exam 3, found the end of the file"},
      {"1 0\n2 y", "2 t1.sol:2: expected the period of exam 2, found 'y'"},
      {"-1 0", "2 t1.sol:1: expected an exam number from 0 to 1000000, found '-1'"},
      {"1 2147483648",
       "2 t1.sol:1: expected the period of exam 1 from -2147483648 to 2147483647, found "
       "'2147483648'"},
  };
  for (const auto& [text, expected] : cases) {
    // Three exams, so that the faulty pair, at the latest the third, is among those read.
    TimetableEvaluator evaluator = withExams(3);
    EXPECT_EQ(errorOf([&] { evaluator.readSolution(FileContent{"t1.sol", text}); }), expected);
  }
}

TEST(SolutionFile, CoversExamNumbersBeyondTheInstance) {
  TimetableEvaluator evaluator = withExams(2);
  // Exam 5000 is not in the exam file, but its pair still takes one of the two reads. Exam 2
  // therefore stays unplaced, and 5000 does not appear in that list.
  evaluator.readSolution(FileContent{"t1.sol", "1 0\n5000 2\n"});
  EXPECT_EQ(evaluator.periodOf(5000), 2);
  EXPECT_EQ(evaluator.unplacedExams(), (std::vector<ExamNumber>{2}));
}

}  // namespace
}  // namespace exameval
