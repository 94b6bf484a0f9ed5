// End-to-end: the built exameval-import on hand-made published files, and
// exameval on what it wrote.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace exameval {
namespace {

using testing::RunResult;
using testing::TempDir;

// Follows the message when the argument count or an option is wrong, but not when PERIODS holds a
// bad value. The help tests compare just this many leading characters of the output.
const std::string kUsage = "usage: exameval-import COURSES STUDENTS PERIODS BASE [--force]\n";

// Four exams, the published way: leading zeros, trailing blanks, CR LF, a blank
// line, exam 1 repeated on line 3, exam 2 taken by three lines but written as 2,
// exam 4 taken by none.
const std::string kCourses = "0001 0002\r\n0002 0002\r\n0003 0001\r\n0004 0000\r\n";
const std::string kStudents = "0001 0002 \r\n\r\n0002 0001 0001\r\n0003 0002\r\n";
const std::string kWarnings =
    "exameval-import: warning: c.stu: 1 repeated exam on 1 line, each kept once on its line "
    "(the first: exam 1 on line 3)\n"
    "exameval-import: warning: c.crs: the enrolment of 1 exam differs from the number of "
    "student lines that take it, kept as written: exam 2 (2 written, 3 lines)\n";
// Seven exam numbers stand in kStudents; dropping the repeat leaves 6 enrolments. The 4 periods
// are the PERIODS argument, not something counted in the files.
const std::string kWrote =
    "wrote t.RES, t.exm and t.stu: 4 exams, 3 student records, 6 enrolments, 4 periods\n";

// Runs the built program with `cwd` as its working folder, so the tests pass bare file names and
// the expected messages need no temporary path.
RunResult import(const std::vector<std::string>& args, const std::string& cwd) {
  std::vector<std::string> argv = {EXAMEVAL_IMPORT_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  return testing::runProgram(argv, cwd);
}

// Binary mode keeps CR LF as it is, which the comparison with kStudents relies on. A file that
// cannot be opened gives "", the same as an empty one, so compare with text that is not empty.
std::string slurp(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// A set, because directory iteration has no fixed order. Folders and leftover temporary files are
// listed too, so comparing the whole set also shows stray output.
std::set<std::string> names(const std::string& dir) {
  std::set<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    found.insert(entry.path().filename().string());
  }
  return found;
}

TEST(ImportCli, WritesWhatExamevalCostsAsPublished) {
  const TempDir dir;
  dir.write("c.crs", kCourses);
  dir.write("c.stu", kStudents);
  const RunResult imported = import({"c.crs", "c.stu", "4", "t"}, dir.path());
  EXPECT_EQ(imported.status, 0);
  EXPECT_EQ(imported.out, kWrote);
  EXPECT_EQ(imported.err, kWarnings);
  EXPECT_EQ(slurp(dir.path() + "/t.RES"), "4\n");
  // The count of exam 2 stays 2, as in the course file, although three lines take it: the mismatch
  // is warned about, not corrected.
  EXPECT_EQ(slurp(dir.path() + "/t.exm"), "1 2\n2 2\n3 1\n4 0\n");

  // Records {1, 2}, {2, 1}, {3, 2}. Periods 0, 1, 3, 0: exams 1 and 2 one period
  // apart in two records (16 x 2), 2 and 3 two apart in one (8): 40 / 3. Had the
  // repeat stayed, exam 1 would clash; had the blank line counted, it would be 40 / 4.
  const struct {
    std::string solution;
    std::string penalty;
  } cases[] = {
      {"1 0\n2 1\n3 3\n4 0\n", "13.333333"},
      // Both pairs three apart (4 x 2 + 4): 12 / 3; exams 1, 3 and 4 share no record.
      {"1 0\n2 3\n3 0\n4 0\n", "4.000000"},
  };
  // Only t.sol changes between the rounds; both penalties come from the same three imported files.
  for (const auto& c : cases) {
    dir.write("t.sol", c.solution);
    const RunResult evaluated = testing::runProgram({EXAMEVAL_BINARY, "t"}, dir.path());
    EXPECT_EQ(evaluated.status, 0) << evaluated.err;
    EXPECT_EQ(evaluated.out, "penalty for the input timetable: " + c.penalty + "\n");
  }
}

TEST(ImportCli, FailsWithTheDocumentedStatusAndWritesNothing) {
  const struct {
    const char* name;
    std::vector<std::string> args;
    // In these cases 1 is an input that cannot be opened, 2 a bad command line or malformed input,
    // and 4 an output that cannot be written.
    int status;
    // The whole of stderr. Only the last case expects kWarnings, as there both inputs are read to
    // the end before the failure.
    std::string err;
  } cases[] = {
      {"no arguments",
       {},
       2,
       "exameval-import: expected 4 arguments, COURSES STUDENTS PERIODS BASE, found 0\n" + kUsage},
      {"five operands",
       {"c.crs", "c.stu", "4", "t", "u"},
       2,
       "exameval-import: expected 4 arguments, COURSES STUDENTS PERIODS BASE, found 5\n" + kUsage},
      {"unknown option",
       {"c.crs", "c.stu", "4", "t", "--forse"},
       2,
       "exameval-import: unknown option '--forse'\n" + kUsage},
      {"periods zero",
       {"c.crs", "c.stu", "0", "t"},
       2,
       "exameval-import: PERIODS: expected the number of periods, a whole number from 1 to "
       "2147483647, found '0'\n"},
      {"periods not a number",
       {"c.crs", "c.stu", "4x", "t"},
       2,
       "exameval-import: PERIODS: expected the number of periods, a whole number from 1 to "
       "2147483647, found '4x'\n"},
      {"courses missing",
       {"none.crs", "c.stu", "4", "t"},
       1,
       "exameval-import: cannot open none.crs: No such file or directory\n"},
      {"students a folder",
       {"c.crs", "folder", "4", "t"},
       1,
       "exameval-import: cannot open folder: Is a directory\n"},
      {"courses out of order",
       {"gap.crs", "c.stu", "4", "t"},
       2,
       "exameval-import: gap.crs:3: expected exam number 3 (the exams run 1, 2, 3, ... in "
       "order), found '0004'\n"},
      {"student exam beyond the courses",
       {"c.crs", "far.stu", "4", "t"},
       2,
       "exameval-import: far.stu:2: expected an exam number from 1 to 4, found '0005'\n"},
      {"student line with a word",
       {"c.crs", "word.stu", "4", "t"},
       2,
       "exameval-import: word.stu:1: expected an exam number from 1 to 4, found 'x'\n"},
      {"output folder missing",
       {"c.crs", "c.stu", "4", "none/t"},
       4,
       kWarnings + "exameval-import: cannot write none/t.RES: No such file or directory\n"},
  };
  for (const auto& c : cases) {
    const TempDir dir;
    dir.write("c.crs", kCourses);
    dir.write("c.stu", kStudents);
    // Jumps from 2 to 4 on its third line, hence the error at gap.crs:3.
    dir.write("gap.crs", "0001 0002\r\n0002 0002\r\n0004 0001\r\n");
    dir.write("far.stu", "1 2\n3 0005 \n");
    dir.write("word.stu", "x\n");
    std::filesystem::create_directory(dir.path() + "/folder");
    // Taken after the fixtures are written and before the run, so any name the command leaves
    // behind, temporary ones included, breaks the comparison below.
    const std::set<std::string> before = names(dir.path());
    const RunResult result = import(c.args, dir.path());
    EXPECT_EQ(result.status, c.status) << c.name;
    EXPECT_EQ(result.out, "") << c.name;
    EXPECT_EQ(result.err, c.err) << c.name;
    EXPECT_EQ(names(dir.path()), before) << c.name;
  }
}

TEST(ImportCli, ReplacesOutputsOnlyWithForce) {
  const TempDir dir;
  dir.write("c.crs", kCourses);
  dir.write("c.stu", kStudents);
  dir.write("t.exm", "kept\n");
  const RunResult refused = import({"c.crs", "c.stu", "4", "t"}, dir.path());
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, "exameval-import: t.exm exists already; --force replaces it\n");
  // One existing output holds back all three: neither t.RES nor t.stu may appear beside the old
  // t.exm.
  EXPECT_EQ(names(dir.path()), (std::set<std::string>{"c.crs", "c.stu", "t.exm"}));
  EXPECT_EQ(slurp(dir.path() + "/t.exm"), "kept\n");

  // With t.exm still there, all three outputs now exist, which brings the plural form of the
  // message.
  dir.write("t.RES", "kept\n");
  dir.write("t.stu", "kept\n");
  EXPECT_EQ(import({"c.crs", "c.stu", "4", "t"}, dir.path()).err,
            "exameval-import: t.RES, t.exm and t.stu exist already; --force replaces them\n");

  // The option comes before the operands here and after them in other tests; both places have to
  // work.
  const RunResult forced = import({"--force", "c.crs", "c.stu", "4", "t"}, dir.path());
  EXPECT_EQ(forced.status, 0);
  EXPECT_EQ(forced.out, kWrote);
  EXPECT_EQ(slurp(dir.path() + "/t.RES"), "4\n");
  EXPECT_EQ(slurp(dir.path() + "/t.exm"), "1 2\n2 2\n3 1\n4 0\n");
  EXPECT_EQ(slurp(dir.path() + "/t.stu"), "1 1\n1 2\n3 2\n3 1\n4 3\n4 2\n");
  EXPECT_EQ(names(dir.path()),
            (std::set<std::string>{"c.crs", "c.stu", "t.RES", "t.exm", "t.stu"}));
}

TEST(ImportCli, ForceMayReplaceTheStudentFileItReads) {
  // The published student files often end in .stu too.
  const TempDir dir;
  dir.write("c.crs", kCourses);
  dir.write("c.stu", kStudents);
  // BASE c makes c.stu both input and output. Without --force the run must stop with the input
  // unchanged, byte for byte.
  EXPECT_EQ(import({"c.crs", "c.stu", "4", "c"}, dir.path()).status, 2);
  EXPECT_EQ(slurp(dir.path() + "/c.stu"), kStudents);
  EXPECT_EQ(import({"c.crs", "c.stu", "4", "c", "--force"}, dir.path()).status, 0);
  // The full result shows that the input was read to its end before its name was taken over;
  // truncating it first would lose the records.
  EXPECT_EQ(slurp(dir.path() + "/c.stu"), "1 1\n1 2\n3 2\n3 1\n4 3\n4 2\n");
}

TEST(ImportCli, AFailedWriteReplacesNoOutput) {
  const TempDir dir;
  dir.write("c.crs", kCourses);
  dir.write("c.stu", kStudents);
  dir.write("t.RES", "kept\n");
  // A folder under an output's name makes that output fail even with --force.
  std::filesystem::create_directory(dir.path() + "/t.stu");
  const RunResult result = import({"c.crs", "c.stu", "4", "t", "--force"}, dir.path());
  EXPECT_EQ(result.status, 4);
  EXPECT_EQ(result.err, kWarnings + "exameval-import: cannot write t.stu: Is a directory\n");
  // t.RES could have been replaced, yet it keeps its old text: the outputs change together or not
  // at all.
  EXPECT_EQ(slurp(dir.path() + "/t.RES"), "kept\n");
  // t.exm did not exist before, so it must not be left behind either.
  EXPECT_EQ(names(dir.path()), (std::set<std::string>{"c.crs", "c.stu", "t.RES", "t.stu"}));
}

TEST(ImportCli, HelpPrintsTheUsage) {
  const TempDir dir;
  // One operand is too few and c.crs does not exist in this folder, but --help is answered before
  // either matters.
  const RunResult result = import({"c.crs", "--help"}, dir.path());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out.substr(0, kUsage.size()), kUsage);
  EXPECT_EQ(result.err, "");
}

// --version ends the command before the operands are looked at, as --help does
// (which wins when both are given), and names the program as help2man expects.
TEST(ImportCli, VersionPrintsTheNameAndVersion) {
  const TempDir dir;
  const struct {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"--version"}, "exameval-import 1.3.0\n"},
      {{"c.crs", "c.stu", "--version"}, "exameval-import 1.3.0\n"},
      {{"--version", "--help"}, ""},
  };
  for (const auto& c : cases) {
    const RunResult result = import(c.args, dir.path());
    EXPECT_EQ(result.status, 0);
    // An empty `out` marks the case where help wins, so the usage is expected instead of the
    // version.
    if (c.out.empty()) {
      EXPECT_EQ(result.out.substr(0, kUsage.size()), kUsage);
    } else {
      EXPECT_EQ(result.out, c.out);
    }
    EXPECT_EQ(result.err, "");
  }
  // The folder starts empty, so the operands above name files that do not exist, and nothing may
  // have been created.
  EXPECT_TRUE(names(dir.path()).empty());
}

}  // namespace
}  // namespace exameval
