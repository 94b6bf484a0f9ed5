// End-to-end: the built exameval-solve on hand-made instances of the exam track.
// Every file it writes is scored again by the built exameval-itc, whose first
// two lines its standard output must repeat.
#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "exameval/itc.hpp"
#include "solve/solve_run.h"
#include "support/test_support.h"

namespace exameval {
namespace {

using solvetest::Background;
using solvetest::filesOf;
using solvetest::lastLine;
using solvetest::slurp;
using solvetest::solve;
using testing::RunResult;
using testing::TempDir;

constexpr const char* kWeights =
    "[InstitutionalWeightings]\n"
    "TWOINAROW, 7\n"
    "TWOINADAY, 5\n"
    "PERIODSPREAD, 2\n"
    "NONMIXEDDURATIONS, 10\n"
    "FRONTLOAD, 1, 1, 3\n";

// Three exams without a common student, three periods, two rooms: every
// placement is feasible.
const std::string kOpen = std::string(
                              "[Exams:3]\n"
                              "60, 1\n"
                              "60, 2\n"
                              "60, 3\n"
                              "[Periods:3]\n"
                              "01:01:2030, 09:00:00, 120, 0\n"
                              "01:01:2030, 13:00:00, 120, 0\n"
                              "02:01:2030, 09:00:00, 120, 0\n"
                              "[Rooms:2]\n"
                              "10, 0\n"
                              "10, 0\n"
                              "[PeriodHardConstraints]\n"
                              "[RoomHardConstraints]\n") +
                          kWeights;

// Two exams of one student and a single period: every placement has a conflict.
const std::string kClash = std::string(
                               "[Exams:2]\n"
                               "60, 1\n"
                               "60, 1\n"
                               "[Periods:1]\n"
                               "01:01:2030, 09:00:00, 120, 0\n"
                               "[Rooms:2]\n"
                               "10, 0\n"
                               "10, 0\n"
                               "[PeriodHardConstraints]\n"
                               "[RoomHardConstraints]\n") +
                           kWeights;

// The first two lines exameval-itc prints for the solution, as exameval-solve
// prints them for the file it wrote.
std::string itcLines(const std::string& instance, const std::string& solution) {
#ifdef EXAMEVAL_ITC_BINARY
  const TempDir here;
  const RunResult result =
      testing::runProgram({EXAMEVAL_ITC_BINARY, instance, solution}, here.path());
  EXPECT_EQ(result.status, 0) << result.err;
  const std::size_t second = result.out.find('\n', result.out.find('\n') + 1);
  return result.out.substr(0, second == std::string::npos ? second : second + 1);
#else
  // Without exameval-itc, the library reads the file as exameval-itc would.
  const itc::Instance loaded = itc::Instance::load(instance);
  const itc::Timetable timetable(loaded, itc::readSolution(loaded, solution));
  return "distance to feasibility: " + std::to_string(timetable.cost().distance()) +
         "\nsoft cost: " + std::to_string(timetable.cost().soft()) + "\n";
#endif
}

TEST(ItcSolveCli, TakesAFileOfTheExamTrackAndWritesBesideIt) {
  struct Case {
    const char* instance;
    const char* written;
  };
  // The header decides, whatever the name; .exam gives way to .sol.
  for (const Case& c :
       {Case{"set.exam", "set.sol"}, Case{"set.txt", "set.txt.sol"}, Case{"set", "set.sol"}}) {
    SCOPED_TRACE(c.instance);
    const TempDir dir;
    dir.write(c.instance, kOpen);
    const RunResult result = solve({c.instance, "--steps", "2000", "--threads", "2"}, dir.path());
    EXPECT_EQ(result.status, 0) << result.err;
    const std::string written = dir.path() + "/" + c.written;
    EXPECT_EQ(result.out, itcLines(dir.path() + "/" + c.instance, written));
    EXPECT_EQ(lastLine(result.err).rfind("searched for ", 0), 0U) << result.err;
    // Every exam placed, and nothing else left in the folder.
    const itc::Instance instance = itc::Instance::load(dir.path() + "/" + c.instance);
    for (const itc::Placement& at : itc::readSolution(instance, written)) {
      EXPECT_TRUE(at.placed());
    }
    EXPECT_EQ(itc::readSolution(instance, written).size(), 3U);
    EXPECT_EQ(filesOf(dir.path()).size(), 2U);
  }
}

TEST(ItcSolveCli, EndsWithTheStatusOfWhatHappened) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> files;
    std::vector<std::string> args;
    int status;
    std::string written;  // the file it writes; empty: the folder stays as it was
    std::string err;      // the last line of standard error, exact
  };
  const std::string steps = "--steps=500";
  const Case cases[] = {
      {"feasible", {{"i.exam", kOpen}}, {"i.exam", steps, "--quiet"}, 0, "i.sol", ""},
      {"infeasible, written all the same",
       {{"c.exam", kClash}},
       {"c.exam", steps},
       5,
       "c.sol",
       "exameval-solve: distance 1 to feasibility in c.sol (conflicts 1): no feasible "
       "timetable was found"},
      {"instance missing",
       {},
       {"none.exam", steps},
       1,
       "",
       "exameval-solve: cannot open none.exam"},
      // Named before the output, whose folder is missing too.
      {"instance in a missing folder",
       {},
       {"missing/dir/x.exam", steps},
       1,
       "",
       "exameval-solve: cannot open missing/dir/x.exam"},
      {"start missing",
       {{"i.exam", kOpen}},
       {"i.exam", "--start", "none.sol", steps},
       1,
       "",
       "exameval-solve: cannot open none.sol"},
      {"pins missing",
       {{"i.exam", kOpen}},
       {"i.exam", "--fix", "none.txt", steps},
       1,
       "",
       "exameval-solve: cannot open none.txt"},
      {"instance malformed",
       {{"bad.exam", "[Exams:1]\n90, 1\n[Periods:1]\nmonday\n"}},
       {"bad.exam", steps},
       2,
       "",
       "exameval-solve: bad.exam:4: expected 4 fields 'DD:MM:YYYY, HH:MM:SS, DURATION, PENALTY', "
       "found 'monday'"},
      {"start malformed",
       {{"i.exam", kOpen}, {"s.sol", "0, 0\n0, x\n"}},
       {"i.exam", "--start", "s.sol", steps},
       2,
       "",
       "exameval-solve: s.sol:2: expected a room from 0 to 1, found 'x'"},
      {"output exists",
       {{"i.exam", kOpen}, {"i.sol", "kept\n"}},
       {"i.exam", steps},
       2,
       "",
       "exameval-solve: i.sol exists already; --force replaces it"},
      {"output under a file",
       {{"i.exam", kOpen}, {"plain", "a file, not a folder\n"}},
       {"i.exam", "--out", "plain/i.sol", steps},
       4,
       "",
       "exameval-solve: cannot write plain/i.sol: Not a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir dir;
    for (const auto& [name, content] : c.files) dir.write(name, content);
    const std::map<std::string, std::string> before = filesOf(dir.path());
    const RunResult result = solve(c.args, dir.path());
    EXPECT_EQ(result.status, c.status) << result.err;
    EXPECT_EQ(lastLine(result.err), c.err);
    std::map<std::string, std::string> after = filesOf(dir.path());
    if (c.written.empty()) {
      EXPECT_EQ(result.out, "");
    } else {
      EXPECT_EQ(result.out, itcLines(dir.path() + "/" + c.args[0], dir.path() + "/" + c.written));
      // The output and nothing else is new: no temporary file stays beside it.
      EXPECT_EQ(after.erase(c.written), 1U);
    }
    EXPECT_EQ(after, before);
  }
}

TEST(ItcSolveCli, RejectsBadPinsWithTheirLine) {
  struct Case {
    std::string pins;
    std::string start;  // the --start file's content; empty: no --start
    std::string err;    // standard error after "exameval-solve: pins.txt:"
  };
  const Case cases[] = {
      {"3\n", "", "1: expected an exam number from 0 to 2, found '3'"},
      {"-1, 0, 0\n", "", "1: expected an exam number from 0 to 2, found '-1'"},
      {"0, 3, 0\n", "", "1: expected a period from 0 to 2, found '3'"},
      {"0,0,2\n", "", "1: expected a room from 0 to 1, found '2'"},
      {"0, 1\n", "", "1: expected 'EXAM' or 'EXAM, PERIOD, ROOM', found '0, 1'"},
      {"0, 1, 0, 0\n", "", "1: expected 'EXAM' or 'EXAM, PERIOD, ROOM', found '0, 1, 0, 0'"},
      {"\n1 , 2 , 0\r\n\n1, 0, 0\n", "",
       "4: expected an exam not pinned before, found exam 1 again (pinned at line 2)"},
      {"2, 0, 0\n1\n", "",
       "2: expected ', PERIOD, ROOM' after exam 1 (there is no --start to keep it where it is), "
       "found the end of the line"},
      {"1\n", "2, 1\n",
       "1: expected ', PERIOD, ROOM' after exam 1 (s.sol leaves it unplaced), found the end of "
       "the line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pins);
    const TempDir dir;
    dir.write("i.exam", kOpen);
    dir.write("pins.txt", c.pins);
    std::vector<std::string> args = {"i.exam", "--fix", "pins.txt", "--steps", "10"};
    if (!c.start.empty()) {
      dir.write("s.sol", c.start);
      args.insert(args.end(), {"--start", "s.sol"});
    }
    const RunResult result = solve(args, dir.path());
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "exameval-solve: pins.txt:" + c.err + "\n");
    EXPECT_EQ(result.out, "");
  }
}

TEST(ItcSolveCli, KeepsPinnedExamsWhereTheyArePinned) {
  const TempDir dir;
  dir.write("i.exam", kOpen);
  // Exam 0 where the start puts it, exam 2 where the line says; exam 1 is free.
  dir.write("s.sol", "1, 0\n");
  dir.write("pins.txt", "0\n 2,2 , 1\n");
  const RunResult result =
      solve({"i.exam", "--start", "s.sol", "--fix", "pins.txt", "--steps", "5000", "--quiet"},
            dir.path());
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  const itc::Instance instance = itc::Instance::load(dir.path() + "/i.exam");
  const std::vector<itc::Placement> written = itc::readSolution(instance, dir.path() + "/i.sol");
  ASSERT_EQ(written.size(), 3U);
  EXPECT_EQ(written[0], (itc::Placement{1, 0}));
  EXPECT_TRUE(written[1].placed());
  EXPECT_EQ(written[2], (itc::Placement{2, 1}));
  EXPECT_EQ(result.out, itcLines(dir.path() + "/i.exam", dir.path() + "/i.sol"));
}

TEST(ItcSolveCli, ASignalEndsTheSearchAndTheBestSoFarIsWritten) {
  const TempDir dir;
  dir.write("i.exam", kOpen);
  Background run({"i.exam", "--seconds", "100", "--threads", "2"}, dir.path());
  run.awaitProgress();
  // A progress line ("1.0 s  ...") says the search runs; a search that has
  // ended by itself already printed its summary, and is left to finish.
  const std::string shown = run.err();
  const bool searching = !shown.empty() && shown[0] >= '0' && shown[0] <= '9';
  if (searching) run.signal(SIGINT);
  EXPECT_EQ(run.finish(), 0) << run.err();
  EXPECT_EQ(run.out(), itcLines(dir.path() + "/i.exam", dir.path() + "/i.sol"));
  if (searching) {
    EXPECT_EQ(lastLine(run.err()).rfind("stopped after ", 0), 0U) << run.err();
  }
  EXPECT_EQ(filesOf(dir.path()).size(), 2U);
}

}  // namespace
}  // namespace exameval
