// End-to-end: the built program on small instances, checking standard output,
// standard error and the exit status.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace exameval {
namespace {

using testing::Instance;
using testing::RunResult;
using testing::TempDir;

// The exact bytes printed when the argument count is not one. The help test also expects them as
// the start of the --help output, so a change to the program's usage line must be matched here.
const std::string kUsage = "please provide the file name of the solution timetable (.sln):\n";
using testing::kT1;
using testing::kT1Result;
using testing::withExm;
using testing::withRes;
using testing::withSol;
using testing::withStu;

// Runs the built program with args behind its own path and hands back status, standard output and
// standard error. Relative base names resolve against cwd, so callers pass the directory that
// holds the instance files.
RunResult run(const std::vector<std::string>& args, const std::string& cwd) {
  std::vector<std::string> argv = {EXAMEVAL_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  return testing::runProgram(argv, cwd);
}

// One row of the table below. In an instance, a member given as {} is a file that is not written,
// while "" is a file that exists and is empty: for the period file the first ends in status 10,
// the second in status 2.
struct Case {
  const char* name;
  Instance instance;  // written as t1.*
  // Without the program path, which run() puts in front; an empty list means a call with no
  // arguments.
  std::vector<std::string> args;
  int status;
  std::string out;
  std::string err;  // exact; empty means nothing on standard error
};

// Most rows change one file of kT1, so the expected outcome comes from that change alone. Open
// failures give 10 for .RES and .sol but 1 for .exm and .stu, with a message on standard output
// that has no line end. Malformed content gives 2 and unplaced exams 3, both with standard output
// empty and the message on standard error. As kT1 has three exams, three pairs are read from the
// solution, which is why text after the third pair does no harm.
TEST(Cli, BehavesAsDocumented) {
  const Case cases[] = {
      {"no argument prints the usage line", kT1, {}, 0, kUsage, ""},
      {"two arguments print the usage line", kT1, {"t1", "t1"}, 0, kUsage, ""},
      {"a complete instance prints the result line", kT1, {"t1"}, 0, kT1Result, ""},
      {"crlf files read like lf files",
       {"6\r\n", "1 3\r\n2 2\r\n3 1\r\n", "s1 1\r\ns1 2\r\ns2 1\r\ns3 3\r\n", "1 0\r\n2 1\r\n3 4"},
       {"t1"},
       0,
       kT1Result,
       ""},
      {"version", kT1, {"--version"}, 0, "exameval 1.3.0\n", ""},
      // Open failures: the first file that cannot be opened decides.
      {"no files at all", {}, {"t1"}, 10, "Error.  Cannot open file:  t1.RES", ""},
      {"period file missing",
       withRes(kT1, {}),
       {"t1"},
       10,
       "Error.  Cannot open file:  t1.RES",
       ""},
      {"exam file missing", withExm(kT1, {}), {"t1"}, 1, "Error.  Cannot open file:  t1.exm", ""},
      {"enrolment file missing",
       withStu(kT1, {}),
       {"t1"},
       1,
       "Error.  Cannot open file:  t1.stu",
       ""},
      {"solution file missing",
       withSol(kT1, {}),
       {"t1"},
       10,
       "Error.  Cannot open file:  t1.sol",
       ""},
      {"exam and solution missing",
       withSol(withExm(kT1, {}), {}),
       {"t1"},
       1,
       "Error.  Cannot open file:  t1.exm",
       ""},
      {"a base name that ends in an extension keeps it",
       kT1,
       {"t1.sol"},
       10,
       "Error.  Cannot open file:  t1.sol.RES",
       ""},
      // Malformed content.
      {"empty period file",
       withRes(kT1, ""),
       {"t1"},
       2,
       "",
       "exameval: t1.RES:1: expected the number of periods, found the end of the file\n"},
      {"word in the exam file",
       withExm(kT1, "1 3\n2 2\nthree 1\n"),
       {"t1"},
       2,
       "",
       "exameval: t1.exm:3: expected an exam number, found 'three'\n"},
      {"lone last number in the exam file",
       withExm(kT1, "1 3\n2 2\n3\n"),
       {"t1"},
       2,
       "",
       "exameval: t1.exm:3: expected the value of exam 3, found the end of the file\n"},
      {"exam number above the maximum",
       withExm(kT1, "1 3\n2 2\n1000001 1\n"),
       {"t1"},
       2,
       "",
       "exameval: t1.exm:3: expected an exam number from 0 to 1000000, found '1000001'\n"},
      {"negative exam number",
       withStu(kT1, "s1 1\ns1 -2\n"),
       {"t1"},
       2,
       "",
       "exameval: t1.stu:2: expected an exam number from 0 to 1000000, found '-2'\n"},
      {"enrolment without exam number",
       withStu(kT1, "s1 1\ns2 x 3\n"),
       {"t1"},
       2,
       "",
       "exameval: t1.stu:2: expected an exam number, found 'x'\n"},
      {"enrolment file ends after an identifier",
       withStu(kT1, "s1 1\ns2\n"),
       {"t1"},
       2,
       "",
       "exameval: t1.stu:2: expected an exam number, found the end of the file\n"},
      {"32-bit overflow",
       withSol(kT1, "1 0\n2 4294967296\n3 4\n"),
       {"t1"},
       2,
       "",
       "exameval: t1.sol:2: expected the period of exam 2 from -2147483648 to 2147483647, found "
       "'4294967296'\n"},
      {"word in the solution",
       withSol(kT1, "1 0\n2 one\n3 4\n"),
       {"t1"},
       2,
       "",
       "exameval: t1.sol:2: expected the period of exam 2, found 'one'\n"},
      {"solution ends after an exam number",
       withSol(kT1, "1 0\n2 1\n3"),
       {"t1"},
       2,
       "",
       "exameval: t1.sol:3: expected the period of exam 3, found the end of the file\n"},
      {"garbage after the pairs read is ignored",
       withSol(kT1, "1 0\n2 1\n3 4\n%$ x -"),
       {"t1"},
       0,
       kT1Result,
       ""},
      // Unplaced exams.
      {"solution leaves an exam out",
       withSol(kT1, "1 0\n3 4\n"),
       {"t1"},
       3,
       "",
       "exameval: t1.sol: exam 2 has no period (1 of 3 exams unplaced)\n"},
      {"empty solution",
       withSol(kT1, ""),
       {"t1"},
       3,
       "",
       "exameval: t1.sol: exam 1 has no period (3 of 3 exams unplaced)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new directory for each row, so that a file a row leaves out cannot be supplied by the row
    // before.
    const TempDir dir;
    dir.writeInstance("t1", c.instance);
    const RunResult result = run(c.args, dir.path());
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
  }
}

// Runs inside the examples directory itself, with no copy made. The whole line is compared, so all
// six decimals and the line end count.
TEST(Cli, BundledExamplesGiveTheirKnownResults) {
  // The realistic example's figure was checked by an independent evaluation.
  const std::pair<const char*, const char*> examples[] = {
      {"t1", "penalty for the input timetable: 5.333333\n"},
      {"small", "penalty for the input timetable: 34.588333\n"},
  };
  for (const auto& [name, line] : examples) {
    const RunResult result = run({name}, EXAMEVAL_EXAMPLES);
    EXPECT_EQ(result.status, 0) << name;
    EXPECT_EQ(result.out, line);
    EXPECT_EQ(result.err, "");
  }
}

TEST(Cli, HelpStartsWithTheUsageLineAndListsStatuses) {
  const TempDir dir;
  const RunResult result = run({"--help"}, dir.path());
  EXPECT_EQ(result.status, 0);
  // substr from 0 cannot throw: output shorter than the usage line yields a shorter string, and
  // the comparison fails with both texts shown.
  EXPECT_EQ(result.out.substr(0, kUsage.size()), kUsage);
  // Each word may stand anywhere in the output, which leaves the layout and wording of the help
  // free to change.
  for (const char* word : {"BASE.RES", "BASE.exm", "BASE.stu", "BASE.sol", "10", "3"}) {
    EXPECT_NE(result.out.find(word), std::string::npos) << word;
  }
  EXPECT_EQ(result.err, "");
}

// The long name has 64 characters, "sub/" and 60 letters, and the second has exactly 27. Both must
// reach all four files uncut and give the same result as the short name t1.
TEST(Cli, BaseNamesOfAnyLengthAndWithDirectories) {
  const TempDir dir;
  ASSERT_EQ(::mkdir((dir.path() + "/sub").c_str(), 0755), 0);
  const std::string longName = "sub/" + std::string(60, 'n');
  dir.writeInstance(longName, kT1);
  EXPECT_EQ(run({longName}, dir.path()).out, kT1Result);
  // The parentheses matter: braces would make a string of two characters, one with code 27 and a
  // q.
  const std::string exactly27(27, 'q');
  dir.writeInstance(exactly27, kT1);
  EXPECT_EQ(run({exactly27}, dir.path()).out, kT1Result);
}

TEST(Cli, ADirectoryCountsAsAFileThatCannotBeOpened) {
  const TempDir dir;
  // Leaving the enrolment file out keeps its name free; mkdir fails where a file of that name
  // exists.
  dir.writeInstance("t1", withStu(kT1, {}));
  ASSERT_EQ(::mkdir((dir.path() + "/t1.stu").c_str(), 0755), 0);
  const RunResult result = run({"t1"}, dir.path());
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "Error.  Cannot open file:  t1.stu");
}

// The first round, with one thread, sets the reference that later rounds must equal byte for byte.
// The penalty itself is not pinned, just its text in front and its sameness across settings. A
// setting that is no number must still give the normal results.
TEST(Cli, SameOutputAtAnyThreadCount) {
  const TempDir dir;
  const Instance instance = testing::threadedInstance();
  dir.writeInstance("big", instance);
  // A malformed pair far into the file: the message names its line whatever
  // piece of the file it falls in.
  std::string stu = *instance.stu;
  std::size_t line30001 = 0;
  for (int line = 1; line <= 30000; ++line) line30001 = stu.find('\n', line30001) + 1;
  stu.insert(line30001, "late x\n");
  dir.writeInstance("broken", withStu(instance, stu));
  std::vector<RunResult> results;
  for (const char* threads : {"1", "4", "not a count"}) {
    // Set before both runs, as a child process takes over the environment it is started with.
    const testing::ScopedVariable setting("EXAMEVAL_THREADS", threads);
    const RunResult good = run({"big"}, dir.path());
    const RunResult bad = run({"broken"}, dir.path());
    EXPECT_EQ(good.status, 0) << threads;
    // rfind with position 0 tries the start of the string alone, which makes this a prefix test.
    EXPECT_EQ(good.out.rfind("penalty for the input timetable: ", 0), 0U) << threads;
    EXPECT_EQ(bad.status, 2) << threads;
    EXPECT_EQ(bad.err, "exameval: broken.stu:30001: expected an exam number, found 'x'\n")
        << threads;
    if (!results.empty()) {
      EXPECT_EQ(good.out, results[0].out) << threads;
      EXPECT_EQ(bad.err, results[1].err) << threads;
    } else {
      // The order is relied on above: index 0 is the good run, index 1 the broken one.
      results = {good, bad};
    }
  }
}

// /dev/full opens normally but refuses every write for lack of space. With buffered output such an
// error may surface only at the flush, so the program has to check that before it picks its exit
// status; a valid instance then ends in 4, not 0.
TEST(Cli, UnwritableOutputIsNoSuccess) {
  const TempDir dir;
  dir.writeInstance("t1", kT1);
  const RunResult result = testing::runProgram({EXAMEVAL_BINARY, "t1"}, dir.path(), "/dev/full");
  EXPECT_EQ(result.status, 4);
  EXPECT_EQ(result.err, "exameval: cannot write to standard output\n");
}

}  // namespace
}  // namespace exameval
