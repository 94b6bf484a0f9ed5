// What the library promises at its edges: the errors it throws, with their
// statuses and fields, and the calls that break a contract.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>

#include "exameval/exameval.hpp"
#include "support/test_support.h"

namespace exameval {
namespace {

using testing::TempDir;

// The worked example: 6 periods, exams 1 to 3, records {1, 2}, {1}, {3}.
Instance t1() {
  return Instance::fromText("6\n", "1 3\n2 2\n3 1\n", "s1 1\ns1 2\ns2 1\ns3 3\n");
}

// Each case starts from the files of kT1, removes or replaces one of them and loads the rest
// unchanged, so the error can come from that file alone. The type thrown picks the catch branch:
// OpenError for an absent file, InputError for a malformed one.
TEST(ApiErrors, LoadReportsWhatExamevalReports) {
  // BASE stands for the base name in the expected messages.
  struct Case {
    const char* file;
    // No value means the file is absent; a value replaces its content.
    std::optional<std::string> content;
    int status;
    std::string message;
    // Compared for InputError only, so the rows for absent files carry 0.
    std::int64_t line;
  };
  const Case cases[] = {
      {".RES", std::nullopt, 10, "Error.  Cannot open file:  BASE.RES", 0},
      {".exm", std::nullopt, 1, "Error.  Cannot open file:  BASE.exm", 0},
      {".stu", std::nullopt, 1, "Error.  Cannot open file:  BASE.stu", 0},
      {".stu", "s1 1\ns1 x\n", 2, "BASE.stu:2: expected an exam number, found 'x'", 2},
      {".exm", "1 3\n2", 2, "BASE.exm:2: expected the value of exam 2, found the end of the file",
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const TempDir dir;
    dir.writeInstance("t", testing::kT1);
    const std::string base = dir.path() + "/t";
    const std::string path = base + c.file;
    // Removed for every case, so that a row without content leaves no file behind to open.
    std::filesystem::remove(path);
    if (c.content) dir.write(std::string("t") + c.file, *c.content);
    std::string expected = c.message;
    // Each message must contain BASE: without it find returns npos and replace throws
    // std::out_of_range.
    expected.replace(expected.find("BASE"), 4, base);
    try {
      (void)Instance::load(base);
      ADD_FAILURE() << "no error";
    } catch (const OpenError& error) {
      EXPECT_EQ(error.what(), expected);
      EXPECT_EQ(error.status(), c.status);
      EXPECT_EQ(error.path(), path);
    } catch (const InputError& error) {
      EXPECT_EQ(error.what(), expected);
      EXPECT_EQ(error.status(), c.status);
      EXPECT_EQ(error.file(), path);
      EXPECT_EQ(error.line(), c.line);
    }
  }
}

TEST(ApiErrors, ReadSolutionMatchesTheCommand) {
  const Instance instance = t1();
  const TempDir dir;
  dir.write("ok.sol", "1 0\n2 1\n3 4\n");
  dir.write("short.sol", "1 0\n2 1\n");
  dir.write("bad.sol", "1 0\n2 -x\n3 4\n");
  // The vector is indexed by exam number, so slot 0, which no exam from 1 to 3 uses, holds -1.
  EXPECT_EQ(readSolution(instance, dir.path() + "/ok.sol"), (std::vector<Period>{-1, 0, 1, 4}));
  try {
    (void)readSolution(instance, dir.path() + "/short.sol");
    ADD_FAILURE() << "no error";
  } catch (const InputError& error) {
    // Status 3 means a well-formed file that leaves an exam without a period; the malformed one
    // below gives 2.
    EXPECT_EQ(error.status(), 3);
    EXPECT_EQ(std::string(error.what()),
              dir.path() + "/short.sol: exam 3 has no period (1 of 3 exams unplaced)");
  }
  try {
    (void)readSolution(instance, dir.path() + "/bad.sol");
    ADD_FAILURE() << "no error";
  } catch (const InputError& error) {
    EXPECT_EQ(error.status(), 2);
    EXPECT_EQ(error.line(), 2);
  }
  try {
    (void)readSolution(instance, dir.path() + "/missing.sol");
    ADD_FAILURE() << "no error";
  } catch (const OpenError& error) {
    EXPECT_EQ(error.status(), 10);
  }
}

TEST(ApiContracts, CallsOutsideTheirDomainThrow) {
  const Instance instance = t1();
  Timetable timetable(instance, {-1, 0, 1, 4});
  // The numbers just outside 1 to 3, and a negative one.
  for (const Exam exam : {0, 4, -1}) {
    EXPECT_THROW((void)timetable.moveDelta(exam, 0), std::out_of_range);
    EXPECT_THROW(timetable.move(exam, 0), std::out_of_range);
    // Exam 1 is valid, so the throw must come from the check of the second argument.
    EXPECT_THROW((void)timetable.swapDelta(1, exam), std::out_of_range);
    EXPECT_THROW((void)timetable.kempeChain(exam, 0), std::out_of_range);
  }
  // Unlike the calls above, period() accepts any exam number and answers kUnplaced outside the
  // range.
  EXPECT_EQ(timetable.period(-5), kUnplaced);
  EXPECT_EQ(timetable.period(1000), kUnplaced);

  timetable.move(2, kUnplaced);
  EXPECT_EQ(timetable.unplacedCount(), 1);
  try {
    (void)timetable.penaltyText();
    ADD_FAILURE() << "no error";
  } catch (const InputError& error) {
    EXPECT_EQ(error.status(), 3);
    // The timetable comes from no file, so the message lacks the path that readSolution puts
    // before it.
    EXPECT_EQ(std::string(error.what()), "exam 2 has no period (1 of 3 exams unplaced)");
  }
  // Two entries reach only exams 0 and 1, which leaves exams 2 and 3 without a period.
  EXPECT_THROW((void)instance.penalty(std::vector<Period>{0, 1}), InputError);

  const TempDir dir;
  try {
    timetable.write(dir.path() + "/no/such/dir.sol");
    ADD_FAILURE() << "no error";
  } catch (const Error& error) {
    // Exam 2 is still unplaced here, yet the status is 4 for the failed write, not 3.
    EXPECT_EQ(error.status(), 4);
  }
}

TEST(ApiContracts, FromTextNamesItsFiles) {
  try {
    (void)Instance::fromText("x", "", "");
    ADD_FAILURE() << "no error";
  } catch (const InputError& error) {
    // Without a fourth argument the base name in messages is "instance".
    EXPECT_EQ(std::string(error.what()),
              "instance.RES:1: expected the number of periods, found 'x'");
  }
  try {
    (void)Instance::fromText("3", "1 1\n", "a", "mine");
  } catch (const InputError& error) {
    EXPECT_EQ(error.file(), "mine.stu");
  }
}

TEST(ApiCost, CompareOrdersByTheExactPenalty) {
  const Instance instance = t1();  // 3 records
  EXPECT_EQ(instance.compare({0, 16}, {0, 16}), std::strong_ordering::equal);
  EXPECT_EQ(instance.compare({0, 17}, {0, 16}), std::strong_ordering::greater);
  // With 3 records, one unit of the first field weighs as much as 1200000000 of the second:
  // 1200000000 / (2 * 3) = 200000000 in the penalty.
  EXPECT_EQ(instance.compare({1, 0}, {0, 1200000000}), std::strong_ordering::equal);
  EXPECT_EQ(instance.compare({0, -8}, Cost{}), std::strong_ordering::less);
  // One unit short of cancelling out: -1200000000 + 1199999999 = -1, so the sum decides and not
  // the first field alone.
  EXPECT_EQ(instance.compare({-1, 1199999999}, Cost{}), std::strong_ordering::less);
}

TEST(ApiTimetable, WriteRoundTripsThroughTheCommand) {
  const Instance instance = t1();
  Timetable timetable(instance, {-1, 0, 1, 4});
  // Exams 1 and 2 share one record and stand one period apart, which weighs 16 and is counted from
  // both sides: 2 * 16 = 32. The text divides by twice the 3 records: 32 / 6 = 5.333333.
  EXPECT_EQ(timetable.cost(), (Cost{0, 32}));
  EXPECT_EQ(timetable.penaltyText(), "5.333333");
  timetable.move(2, 3);  // exams 1 and 2 three periods apart
  const TempDir dir;
  timetable.write(dir.path() + "/t.sol");
  EXPECT_EQ(readSolution(instance, dir.path() + "/t.sol"), (std::vector<Period>{-1, 0, 3, 4}));
  // Three periods apart weighs 4, so 2 * 4 / 6 = 1.333333.
  EXPECT_EQ(timetable.penaltyText(), "1.333333");
}

TEST(ApiTimetable, WritesAStreamAndAFileWhole) {
  const Instance instance = t1();
  Timetable timetable(instance, {-1, 0, 1, 4});
  std::ostringstream stream;
  timetable.write(stream);
  EXPECT_EQ(stream.str(), "1 0\n2 1\n3 4\n");
  std::ostringstream failed;
  // The stream is bad before the call, so nothing can be written and the failure must surface as
  // an Error with the status of a failed file.
  failed.setstate(std::ios::badbit);
  try {
    timetable.write(failed);
    ADD_FAILURE() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(error.status(), 4);
  }
  // An existing file is replaced, and nothing else is left in the folder.
  const TempDir dir;
  // The new text has only 12 bytes, so overwriting in place without truncation would leave a tail
  // of this one.
  dir.write("t.sol", "old content, longer than the timetable's\n");
  timetable.move(2, 3);
  timetable.write(dir.path() + "/t.sol");
  std::ifstream file(dir.path() + "/t.sol", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "1 0\n2 3\n3 4\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator{}),
            1);
}

}  // namespace
}  // namespace exameval
