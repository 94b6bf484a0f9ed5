// End-to-end: the built exameval-solve on small instances. Every file it writes
// is scored again by the built exameval, whose line its own must repeat.
#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "exameval/exameval.hpp"
#include "exameval/itc.hpp"
#include "solve/progress_printer.h"
#include "solve/solve_run.h"
#include "support/test_support.h"

namespace exameval {
namespace {

using solvetest::Background;
using solvetest::filesOf;
using solvetest::lastLine;
using solvetest::slurp;
using solvetest::solve;
using testing::kT1;
using testing::RunResult;
using testing::TempDir;

// Runs the built solver as a separate program in temporary folders and checks its exit status,
// both output streams and the files it leaves. Successful runs are scored again through
// examevalLine, which hands the written solution to the other program, and expectTimetableFile
// checks the file's form. Refusals come from tables of cases compared with exact messages.
// Background covers what happens while a search is under way, namely signals and files that
// appear. The ProgressPrinter tests need no program: they feed made-up figures to the formatting
// code and compare the text.
const std::string kResultPrefix = "penalty for the input timetable: ";
const char* const kExtensions[] = {".RES", ".exm", ".stu"};

// Three exams that share no record: clash-free in any placement, penalty 0.
const testing::Instance kApart = {"3\n", "1 1\n2 1\n3 1\n", "a 1\nb 2\nc 3\n", std::nullopt};

// An example's instance in dir, without its solution.
void copyExample(const TempDir& dir, const std::string& name) {
  // The .sol is left out because the solver's default output is BASE.sol, which it refuses to
  // replace without --force.
  for (const char* extension : kExtensions) {
    dir.write(name + extension, slurp(std::string(EXAMEVAL_EXAMPLES) + "/" + name + extension));
  }
}

// What exameval prints for the solution file with the instance dir/base.
std::string examevalLine(const TempDir& dir, const std::string& base, const std::string& solution) {
  // A folder of its own, so that scoring adds nothing to dir, whose files some tests compare or
  // count.
  const TempDir check;
  for (const char* extension : kExtensions) {
    check.write(std::string("check") + extension, slurp(dir.path() + "/" + base + extension));
  }
  // exameval is given just a base name and reads the solution beside the instance, so whatever the
  // solution was called it has to become check.sol here.
  check.write("check.sol", slurp(solution));
  const RunResult result = testing::runProgram({EXAMEVAL_BINARY, "check"}, check.path());
  EXPECT_EQ(result.status, 0) << result.err;
  return result.out;
}

double penaltyOf(const std::string& line) {
  // With position 0, rfind can match nowhere but at the start, which makes this a starts-with
  // test. The same idiom recurs below.
  EXPECT_EQ(line.rfind(kResultPrefix, 0), 0U) << line;
  // stod stops at the first character that is not part of the number, so the line end does no
  // harm.
  return std::stod(line.substr(kResultPrefix.size()));
}

// The file holds the pairs of exams 1 to N in order, each in a period of the timetable.
void expectTimetableFile(const std::string& path, const Instance& instance) {
  std::istringstream text(slurp(path));
  Exam exam = 0;
  Period period = 0;
  Exam expected = 1;
  // Reads pair by pair and stops at the first that is incomplete or not numeric. expected is the
  // next exam number due, so a gap, a repeat or a swapped pair fails at once.
  while (text >> exam >> period) {
    EXPECT_EQ(exam, expected);
    EXPECT_GE(period, 0) << "exam " << exam;
    EXPECT_LT(period, instance.periodCount()) << "exam " << exam;
    ++expected;
  }
  // Tells the end of the file from a token that is no number: after "1 0 2 x" the loop also stops,
  // but not at the end.
  EXPECT_TRUE(text.eof());
  // expected is one past the last exam read; this catches a file that ends early, such as two
  // pairs for three exams.
  EXPECT_EQ(expected - 1, instance.examCount());
}

TEST(SolveCli, WritesClashFreeTimetablesThatExamevalScoresAlike) {
  for (const char* name : {"t1", "small"}) {
    SCOPED_TRACE(name);
    const TempDir dir;
    copyExample(dir, name);
    const RunResult result = solve({name, "--steps", "20000", "--threads", "2"}, dir.path());
    EXPECT_EQ(result.status, 0) << result.err;
    // No --out is given, so the timetable goes to BASE.sol in the folder the solver runs in.
    const std::string written = dir.path() + "/" + name + ".sol";
    EXPECT_EQ(result.out, examevalLine(dir, name, written));
    expectTimetableFile(written, Instance::load(dir.path() + "/" + name));
    EXPECT_EQ(lastLine(result.err).rfind("searched for ", 0), 0U) << result.err;
  }
}

TEST(SolveCli, SameSeedStepsAndThreadsGiveTheSameFile) {
  const TempDir dir;
  copyExample(dir, "small");
  // Two output names in one folder: a second run to the same name would be refused because the
  // file exists.
  for (const char* out : {"a.sol", "b.sol"}) {
    const RunResult result = solve(
        {"small", "--seed", "7", "--steps", "20000", "--threads", "2", "--quiet", "--out", out},
        dir.path());
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");  // quiet: no progress, no summary
    EXPECT_EQ(result.out, examevalLine(dir, "small", dir.path() + "/" + out));
  }
  const std::string first = slurp(dir.path() + "/a.sol");
  // Two empty files would also be equal, so the comparison means something only once the first has
  // content.
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(first, slurp(dir.path() + "/b.sol"));
}

// One refused command line. A part of the instance without a value is not written, which is how
// the cases with missing files are made. The files are called t1.* even where the arguments name
// another base.
struct Case {
  const char* name;
  testing::Instance instance;  // written as t1.*
  std::vector<std::string> args;
  int status;
  std::string out;
  std::string err;  // the first line of standard error, exact
  bool usage;       // the usage follows it
};

TEST(SolveCli, RejectsWhatItCannotRunAndWritesNothing) {
  using testing::withExm;
  using testing::withRes;
  using testing::withSol;
  using testing::withStu;
  // Without a solution file, because t1.sol is the default output and its presence would be
  // refused in each case that gets as far as the output check.
  const testing::Instance t1 = withSol(kT1, std::nullopt);
  // Options appear as "--name value" and as "--name=value", since both forms are accepted. The
  // numeric cases sit just past a limit: 9223372036854775808 is 2^63, one more than a signed
  // 64-bit integer holds, and 18446744073709551616 is 2^64. Input files that cannot be opened are
  // reported on standard output with exameval's own statuses, 10 or 1, and leave standard error
  // empty; the other refusals go to standard error.
  const Case cases[] = {
      {"no base name",
       t1,
       {},
       2,
       "",
       "exameval-solve: expected the base name of an instance, found none",
       true},
      {"two base names",
       t1,
       {"t1", "t2"},
       2,
       "",
       "exameval-solve: expected one base name, found another: 't2'",
       true},
      {"unknown option",
       t1,
       {"t1", "--fast"},
       2,
       "",
       "exameval-solve: unknown option '--fast'",
       true},
      {"seconds not a number",
       t1,
       {"t1", "--seconds", "x"},
       2,
       "",
       "exameval-solve: --seconds: expected a positive number of seconds, found 'x'",
       true},
      {"seconds zero",
       t1,
       {"t1", "--seconds", "0.0"},
       2,
       "",
       "exameval-solve: --seconds: expected a positive number of seconds, found '0.0'",
       true},
      {"seconds with an exponent",
       t1,
       {"t1", "--seconds=1e3"},
       2,
       "",
       "exameval-solve: --seconds: expected a positive number of seconds, found '1e3'",
       true},
      {"seconds beyond any run",
       t1,
       {"t1", "--seconds", "2000000000"},
       2,
       "",
       "exameval-solve: --seconds: expected at most 1000000000 seconds, found '2000000000'",
       true},
      {"seconds without a value",
       t1,
       {"t1", "--seconds"},
       2,
       "",
       "exameval-solve: --seconds: expected a positive number of seconds, found the end of the "
       "command line",
       true},
      {"steps zero",
       t1,
       {"t1", "--steps=0"},
       2,
       "",
       "exameval-solve: --steps: expected a positive whole number of moves, found '0'",
       true},
      {"steps a fraction",
       t1,
       {"t1", "--steps", "1.5"},
       2,
       "",
       "exameval-solve: --steps: expected a positive whole number of moves, found '1.5'",
       true},
      {"steps beyond 63 bits",
       t1,
       {"t1", "--steps", "9223372036854775808"},
       2,
       "",
       "exameval-solve: --steps: expected a positive whole number of moves, found "
       "'9223372036854775808'",
       true},
      {"threads beyond 256",
       t1,
       {"t1", "--threads", "257"},
       2,
       "",
       "exameval-solve: --threads: expected a thread count from 1 to 256, found '257'",
       true},
      {"negative seed",
       t1,
       {"t1", "--seed", "-1"},
       2,
       "",
       "exameval-solve: --seed: expected a seed from 0 to 18446744073709551615, found '-1'",
       true},
      {"seed beyond 64 bits",
       t1,
       {"t1", "--seed", "18446744073709551616"},
       2,
       "",
       "exameval-solve: --seed: expected a seed from 0 to 18446744073709551615, found "
       "'18446744073709551616'",
       true},
      {"empty output name",
       t1,
       {"t1", "--out", ""},
       2,
       "",
       "exameval-solve: --out: expected a file name, found ''",
       true},
      {"flag with a value",
       t1,
       {"t1", "--force=yes"},
       2,
       "",
       "exameval-solve: --force: expected no value, found 'yes'",
       true},
      // The input, read and reported as exameval reads and reports it.
      {"no files at all", {}, {"t1"}, 10, "Error.  Cannot open file:  t1.RES", "", false},
      {"exam file missing",
       withExm(t1, {}),
       {"t1"},
       1,
       "Error.  Cannot open file:  t1.exm",
       "",
       false},
      {"malformed enrolment",
       withStu(t1, "s1 1\ns2 x 3\n"),
       {"t1"},
       2,
       "",
       "exameval-solve: t1.stu:2: expected an exam number, found 'x'",
       false},
      {"start file missing",
       t1,
       {"t1", "--start", "nope.sol"},
       10,
       "Error.  Cannot open file:  nope.sol",
       "",
       false},
      {"malformed start",
       withSol(t1, "1 0\n2 one\n"),
       {"t1", "--start", "t1.sol", "--out", "new.sol"},
       2,
       "",
       "exameval-solve: t1.sol:2: expected the period of exam 2, found 'one'",
       false},
      // The output, checked once the input is read and before the search.
      {"output folder missing",
       t1,
       {"t1", "--out", "nowhere/t1.sol"},
       4,
       "",
       "exameval-solve: cannot write nowhere/t1.sol: No such file or directory",
       false},
      {"output exists",
       withSol(t1, "kept\n"),
       {"t1"},
       2,
       "",
       "exameval-solve: t1.sol exists already; --force replaces it",
       false},
      // A missing instance is named first, whatever the output.
      {"instance in a missing folder",
       {},
       {"missing/dir/base"},
       10,
       "Error.  Cannot open file:  missing/dir/base.RES",
       "",
       false},
      {"instance missing, output exists",
       withRes(withSol(t1, "kept\n"), {}),
       {"t1"},
       10,
       "Error.  Cannot open file:  t1.RES",
       "",
       false},
      {"output named exists",
       withSol(kApart, "kept\n"),
       {"t1", "--out", "t1.sol", "--steps", "10"},
       2,
       "",
       "exameval-solve: t1.sol exists already; --force replaces it",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir dir;
    dir.writeInstance("t1", c.instance);
    // Maps each file to its content and is taken before the run, so the comparison at the end
    // notices new, missing and changed files alike.
    const std::map<std::string, std::string> before = filesOf(dir.path());
    const RunResult result = solve(c.args, dir.path());
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, c.out);
    // When standard error is empty, find gives npos and substr returns the whole empty string,
    // which matches the cases that expect no message.
    EXPECT_EQ(result.err.substr(0, result.err.find('\n')), c.err);
    // The leading line break requires the usage to come after the message, not in its place.
    EXPECT_EQ(result.err.find("\nusage: exameval-solve BASE") != std::string::npos, c.usage)
        << result.err;
    // Besides a stray output or temporary file, this catches a "kept" solution that was
    // overwritten in spite of the refusal.
    EXPECT_EQ(filesOf(dir.path()), before);
  }
}

TEST(SolveCli, RejectsBadPinsWithTheirLine) {
  struct PinCase {
    std::string pins;
    std::optional<std::string> start;  // the --start file's content
    std::string err;                   // standard error after "exameval-solve: pins.txt:"
  };
  const PinCase cases[] = {
      {"1 x\n", {}, "1: expected a period from 0 to 5, found 'x'"},
      {"1 6\n", {}, "1: expected a period from 0 to 5, found '6'"},
      {"4 0\n", {}, "1: expected an exam number from 1 to 3, found '4'"},
      {"0 0\n", {}, "1: expected an exam number from 1 to 3, found '0'"},
      {"1,2\n", {}, "1: expected an exam number from 1 to 3, found '1,2'"},
      {"1 2 3\n", {}, "1: expected the end of the line after the period, found '3'"},
      {"\n1 2\r\n\n1\t3\n",
       {},
       "4: expected an exam not pinned before, found exam 1 again (pinned at line 2)"},
      {"2\n",
       {},
       "1: expected a period after exam 2 (there is no --start to keep it where it is), found "
       "the end of the line"},
      {"2\n", "1 0\n",
       "1: expected a period after exam 2 (start.sol leaves it without a period), found the end "
       "of the line"},
      {"3\n", "3 99\n",
       "1: expected a period after exam 3 (start.sol puts it in period 99, outside the "
       "timetable), found the end of the line"},
  };
  for (const PinCase& c : cases) {
    SCOPED_TRACE(c.pins);
    const TempDir dir;
    dir.writeInstance("t1", testing::withSol(kT1, std::nullopt));
    dir.write("pins.txt", c.pins);
    // The few steps keep the run short should a bad pin be accepted by mistake.
    std::vector<std::string> args = {"t1", "--fix", "pins.txt", "--steps", "10"};
    if (c.start) {
      dir.write("start.sol", *c.start);
      args.insert(args.end(), {"--start", "start.sol"});
    }
    const RunResult result = solve(args, dir.path());
    EXPECT_EQ(result.status, 2);
    // The whole of standard error is compared, so neither the usage nor a progress line may follow
    // the message.
    EXPECT_EQ(result.err, "exameval-solve: pins.txt:" + c.err + "\n");
    EXPECT_EQ(result.out, "");
  }
  // Opened as the --start file is.
  const TempDir dir;
  dir.writeInstance("t1", testing::withSol(kT1, std::nullopt));
  const RunResult missing = solve({"t1", "--fix", "none.txt"}, dir.path());
  EXPECT_EQ(missing.status, 10);
  EXPECT_EQ(missing.out, "Error.  Cannot open file:  none.txt");
}

TEST(SolveCli, HelpAndVersion) {
  const TempDir dir;
  // Runs in an empty folder: help and version must work without an instance and print to standard
  // output.
  const RunResult help = solve({"--help"}, dir.path());
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage: exameval-solve BASE", 0), 0U);
  for (const char* word :
       {"--out", "--force", "--start", "--fix", "--seconds", "--steps", "--threads", "--seed",
        "--quiet", "SIGINT", "\n  5 ", "INSTANCE.exam", "'EXAM PERIOD'", "'EXAM, PERIOD, ROOM'"}) {
    EXPECT_NE(help.out.find(word), std::string::npos) << word;
  }
  const RunResult version = solve({"--version"}, dir.path());
  EXPECT_EQ(version.status, 0);
  // The literals are joined at compile time, so EXAMEVAL_VERSION has to be a string literal and
  // not a number.
  EXPECT_EQ(version.out, "exameval-solve " EXAMEVAL_VERSION "\n");
}

TEST(SolveCli, ForceReplacesTheOutputAndMayReadItFirst) {
  const TempDir dir;
  // withSol is found without its namespace through the type of kApart; the using declaration in
  // the earlier test does not reach here.
  dir.writeInstance("t1", withSol(kApart, "1 2\n2 2\n3 2\n"));
  // The start is read whole before its file is replaced.
  const RunResult result =
      solve({"t1", "--start", "t1.sol", "--force", "--steps", "100", "--quiet"}, dir.path());
  EXPECT_EQ(result.status, 0) << result.err;
  // No two exams of kApart share a record, so any placement scores exactly 0 and the line can be
  // written out in full.
  EXPECT_EQ(result.out, kResultPrefix + "0.000000\n");
  expectTimetableFile(dir.path() + "/t1.sol", Instance::load(dir.path() + "/t1"));
  // The three instance files and t1.sol.
  EXPECT_EQ(filesOf(dir.path()).size(), 4U);  // no temporary file left beside it
}

TEST(SolveCli, StartsFromAGivenTimetable) {
  const TempDir dir;
  copyExample(dir, "small");
  dir.write("start.sol", slurp(std::string(EXAMEVAL_EXAMPLES) + "/small.sol"));
  // A single step on one thread leaves next to no room for improvement, so a result as good as the
  // start has to come from the start itself.
  const RunResult fromGood =
      solve({"small", "--start", "start.sol", "--steps", "1", "--threads", "1"}, dir.path());
  EXPECT_EQ(fromGood.status, 0) << fromGood.err;
  EXPECT_EQ(fromGood.out, examevalLine(dir, "small", dir.path() + "/small.sol"));
  // The best found is never worse than the start.
  EXPECT_LE(penaltyOf(fromGood.out),
            penaltyOf(examevalLine(dir, "small", dir.path() + "/start.sol")));

  // Exams left without a period, or outside the timetable, are placed.
  const TempDir partial;
  // Of the three exams, 1 is outside the timetable, 2 is missing and 3 is validly placed in period
  // 4.
  partial.writeInstance("t1", withSol(kT1, "1 99\n3 4\n"));
  // --out is needed because t1.sol, here the start, is also the default output and exists.
  const RunResult fromPartial =
      solve({"t1", "--start", "t1.sol", "--out", "new.sol", "--steps", "2000"}, partial.path());
  EXPECT_EQ(fromPartial.status, 0) << fromPartial.err;
  EXPECT_EQ(fromPartial.out, examevalLine(partial, "t1", partial.path() + "/new.sol"));
  expectTimetableFile(partial.path() + "/new.sol", Instance::load(partial.path() + "/t1"));
}

TEST(SolveCli, ASignalEndsTheSearchAndTheBestSoFarIsWritten) {
  for (const int number : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(number);
    const TempDir dir;
    copyExample(dir, "small");
    // With 100 seconds to go, the run ends early through the signal and not by its own limit.
    Background run({"small", "--seconds", "100", "--threads", "2"}, dir.path());
    // Waits until the search reports, so that the signal reaches a search under way and not a
    // program still reading its input.
    run.awaitProgress();
    run.signal(number);
    // A signalled run counts as a success: status 0, with the scored line on standard output as
    // after a full search.
    EXPECT_EQ(run.finish(), 0) << run.err();
    EXPECT_EQ(run.out(), examevalLine(dir, "small", dir.path() + "/small.sol"));
    EXPECT_EQ(lastLine(run.err()).rfind("stopped after ", 0), 0U) << run.err();
  }
}

TEST(SolveCli, AnOutputThatAppearsDuringTheSearchIsKept) {
  const TempDir dir;
  copyExample(dir, "small");
  Background run({"small", "--seconds", "100", "--threads", "2"}, dir.path());
  run.awaitProgress();
  // small.sol did not exist when the output was checked before the search, so that check passed.
  // Writing it now, before the signal, tests that the solver looks again when it comes to write.
  dir.write("small.sol", "kept\n");
  run.signal(SIGINT);
  EXPECT_EQ(run.finish(), 2);
  EXPECT_EQ(slurp(dir.path() + "/small.sol"), "kept\n");
  // No result line is printed, since the requested file does not hold the timetable.
  EXPECT_EQ(run.out(), "");
  // The message names the file that holds the timetable instead.
  const std::string message = lastLine(run.err());
  const std::string where =
      "exameval-solve: small.sol appeared during the search and is kept; "
      "the timetable is in ";
  // An ASSERT, because the next step cuts off a prefix of this length and needs it to be there.
  ASSERT_EQ(message.rfind(where, 0), 0U) << run.err();
  // The message gives the name relative to the folder the solver ran in, so the folder is put in
  // front.
  const std::string kept = dir.path() + "/" + message.substr(where.size());
  expectTimetableFile(kept, Instance::load(dir.path() + "/small"));
  // Called for the check inside it that exameval ends with status 0; the line it returns is not
  // needed.
  examevalLine(dir, "small", kept);  // which exameval reads
}

TEST(ProgressPrinter, ShowsExamevalsDigitsAndTheRate) {
  SolveProgress progress;
  progress.seconds = 12.34;
  progress.movesPerSecond = 1.5e6;
  // This is 2^-7, exactly halfway between two six-digit decimals, so the result shows how ties are
  // rounded: up here, to the even digit in printf.
  progress.bestPenalty = 0.0078125;  // exameval prints 0.007813 where printf gives 0.007812
  progress.bestSeconds = 8.04;
  progress.currentPenalty = 36.1;
  progress.searching = true;
  EXPECT_EQ(ProgressPrinter::describe(progress),
            "12.3 s  best 0.007813 (at 8.0 s)  current 36.100000  1.50 M moves/s");
  // While searching is false there is no best to show, so the line gives the number of clashing
  // exams and leaves out both penalties. The rate changes unit as well: 1.5e6 is shown in M with
  // two decimals, 25000 in k with one.
  progress.searching = false;
  progress.current.clashingExams = 3;  // the colouring reports in current
  progress.movesPerSecond = 25000;
  EXPECT_EQ(ProgressPrinter::describe(progress),
            "12.3 s  seeking a clash-free timetable: 3 exams clash  25.0 k moves/s");
}

TEST(ProgressPrinter, ShowsTheExamTracksDistanceAndSoftCost) {
  itc::SolveProgress progress;
  progress.seconds = 12.04;
  progress.movesPerSecond = 850000;
  // The distance shown is the sum of the two, 4 + 3 = 7.
  progress.best.conflicts = 4;
  progress.best.roomRelated = 3;
  EXPECT_EQ(ProgressPrinter::describe(progress),
            "12.0 s  building a feasible timetable: distance 7  850.0 k moves/s");
  progress.searching = true;
  // Fields not named are zero, so the distance becomes 0 and the soft cost is 4000 + 321 = 4321.
  progress.best = itc::Cost{.twoInARow = 4000, .periodPenalty = 321};
  progress.bestSeconds = 11.2;
  EXPECT_EQ(ProgressPrinter::describe(progress),
            "12.0 s  best distance 0, soft cost 4321 (at 11.2 s)  850.0 k moves/s");
}

TEST(ProgressPrinter, SumsUpTheExamTracksSearchInOneLine) {
  itc::SolveSummary summary;
  // Times are rounded to one decimal: 60.04 becomes 60.0 and 58.06 becomes 58.1.
  summary.seconds = 60.04;
  summary.moves = 52000000;
  summary.accepted = 1200000;
  summary.threads = 15;
  summary.bestSeconds = 58.06;
  summary.feasibleSeconds = 0.4;
  EXPECT_EQ(describeSummary(summary),
            "searched for 60.0 s: 52000000 moves (1200000 accepted) on 15 threads, the best found "
            "at 58.1 s, the first feasible at 0.4 s");
  summary.stopped = true;
  summary.threads = 1;
  // A negative time stands for no feasible timetable found and changes the end of the line.
  // Together with stopped and a single thread, this covers the other wording of each variable
  // part.
  summary.feasibleSeconds = -1;
  EXPECT_EQ(describeSummary(summary),
            "stopped after 60.0 s: 52000000 moves (1200000 accepted) on 1 thread, the best found "
            "at 58.1 s, no feasible timetable found");
}

// Returns the text a printer writes when show is called at the given times and then finish. The
// times come from the figures and not from a clock, so the result is exact and needs no waiting.
std::string printed(bool terminal, const std::vector<double>& calls) {
  std::ostringstream err;
  ProgressPrinter printer(err, terminal);
  SolveProgress progress;
  for (const double seconds : calls) {
    progress.seconds = seconds;
    printer.show(progress);
  }
  printer.finish();
  return err.str();
}

// The line for a progress with just its time set, the same figures printed() passes in, so that
// expected texts need not spell out the format.
std::string lineAt(double seconds) {
  SolveProgress progress;
  progress.seconds = seconds;
  return ProgressPrinter::describe(progress);
}

TEST(ProgressPrinter, RewritesOnATerminalAndLogsEveryFiveSeconds) {
  const std::vector<double> calls = {0.0, 0.98, 1.3, 2.0, 3.0, 4.0, 5.0, 6.01, 7.0, 10.97, 11.5};
  // In a log, 0.0 prints nothing and 0.98 is the first line. At 5.0 just 4.02 s have passed, so
  // the next is 6.01. The gap from there to 10.97 is 4.96 s and still counts, so an interval may
  // fall slightly short of five seconds.
  EXPECT_EQ(printed(false, calls),
            lineAt(0.98) + "\n" + lineAt(6.01) + "\n" + lineAt(10.97) + "\n");
  // At most once a second, each over the last, and one line end at the close.
  std::string terminal;
  // The calls at 1.3 and 11.5 are missing because they come 0.32 s and 0.53 s after the line
  // before. Gaps of 0.98 and 0.99 s are close enough to a second to be shown.
  for (const double seconds : {0.0, 0.98, 2.0, 3.0, 4.0, 5.0, 6.01, 7.0, 10.97}) {
    // The carriage return goes back to the start of the line, and the escape sequence clears what
    // a longer earlier line left to the right.
    terminal += "\r" + lineAt(seconds) + "\x1b[K";
  }
  EXPECT_EQ(printed(true, calls), terminal + "\n");
  // finish ends a line only if one was shown; without calls it must print nothing at all.
  EXPECT_EQ(printed(true, {}), "");
}

}  // namespace
}  // namespace exameval
