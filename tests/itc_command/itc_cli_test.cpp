// exameval-itc on the hand-made instance of itc_fixture.h, whose figures are
// worked out in its comments: statuses, text, JSON, violations and rankings;
// and on the public data, the library's cost for every published solution.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "exameval/itc.hpp"
#include "itc_command/itc_command.h"
#include "itc_command/itc_fixture.h"
#include "support/test_support.h"

namespace exameval {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::RunResult;
using testing::TempDir;

// Runs the command inside the test process, with string streams taking what would go to standard
// output and standard error. argv holds pointers into the strings of args, which the caller keeps
// alive until the call returns.
RunResult run(const std::vector<std::string>& args) {
  std::vector<const char*> argv = {"exameval-itc"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  std::ostringstream out;
  std::ostringstream err;
  RunResult result;
  result.status = runItcCommand(argv, out, err);
  result.out = out.str();
  result.err = err.str();
  return result;
}

// The instance and its solutions in a fresh directory; paths are absolute.
class ItcFiles {
 public:
  ItcFiles() {
    dir_.write("i.exam", testing::kItcInstance);
    dir_.write("broken.sol", testing::kBrokenSolution);
    dir_.write("feasible.sol", testing::kFeasibleSolution);
    dir_.write("crowded.sol", testing::kCrowdedSolution);
    dir_.write("bad.sol", "0, 0\n0, x\n");
    dir_.write("bad.exam", "[Exams:1]\n90, 1\n[Periods:1]\nmonday\n");
  }
  // Joins the path without looking for the file, so tests can also name files that don't exist,
  // such as none.exam, or that the command is yet to write, such as page.html.
  std::string operator()(const std::string& name) const { return dir_.path() + "/" + name; }
  const std::string& dir() const { return dir_.path(); }

 private:
  TempDir dir_;
};

TEST(ItcCommand, EndsWithTheStatusOfWhatHappened) {
  const ItcFiles f;
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;  // the whole of standard error
  };
  // Ends the message of a wrong command line. Errors about the files themselves come without it,
  // though both kinds can end with status 2.
  const std::string help = "\nRun with --help for more information.\n";
  // The statuses: 0 evaluated, 1 a file that can't be opened, 2 a malformed file or command line,
  // 3 exams left unplaced, 4 output that can't be written. An error stays plain text on standard
  // error even with --json, as the case of none.sol shows.
  const std::vector<Case> cases = {
      {{f("i.exam"), f("feasible.sol")}, 0, ""},
      {{f("i.exam"), f("broken.sol")},
       3,
       "exameval-itc: " + f("broken.sol") + " leaves 1 of 8 exams unplaced\n"},
      {{f("none.exam"), f("feasible.sol")},
       1,
       "exameval-itc: cannot open " + f("none.exam") + "\n"},
      {{f("i.exam"), f("none.sol"), "--json"},
       1,
       "exameval-itc: cannot open " + f("none.sol") + "\n"},
      {{f("i.exam"), f("bad.sol")},
       2,
       "exameval-itc: " + f("bad.sol") + ":2: expected a room from 0 to 1, found 'x'\n"},
      {{f("bad.exam"), f("feasible.sol")},
       2,
       "exameval-itc: " + f("bad.exam") +
           ":4: expected 4 fields 'DD:MM:YYYY, HH:MM:SS, DURATION, PENALTY', "
           "found 'monday'\n"},
      {{f("i.exam"), f("feasible.sol"), "--html", f("")},
       4,
       "exameval-itc: cannot write " + f("") + "\n"},
      {{}, 2, "exameval-itc: INSTANCE is required" + help},
      {{f("i.exam")}, 2, "exameval-itc: expected SOLUTION or --solutions FILE..." + help},
      {{f("i.exam"), f("feasible.sol"), "--solutions", f("broken.sol")},
       2,
       "exameval-itc: SOLUTION and --solutions: give one or the other" + help},
      {{f("i.exam"), "--violations", "--solutions", f("broken.sol")},
       2,
       "exameval-itc: --violations explains one SOLUTION: not with --solutions" + help},
      {{f("i.exam"), f("feasible.sol"), "--threads", "2"},
       2,
       "exameval-itc: --threads needs --solutions" + help},
      {{f("i.exam"), f("feasible.sol"), "--colour"},
       2,
       "exameval-itc: The following argument was not expected: --colour" + help},
  };
  for (const Case& c : cases) {
    const RunResult result = run(c.args);
    // Rebuilds the command line, so a failure in the loop tells which case it belongs to.
    std::string line = "exameval-itc";
    for (const std::string& arg : c.args) line += " " + arg;
    SCOPED_TRACE(line);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err, c.err);
  }
}

TEST(ItcCommand, AnUnwritableStandardOutputEndsWithStatus4) {
  const ItcFiles f;
  // /dev/full is a Linux device that fails each write as if the disk were full. The built program
  // runs here, since the string streams of run() would accept the output. So short an output can
  // sit in a buffer until it's flushed, so the program has to check the stream after that to
  // notice the failure.
  const RunResult result = testing::runProgram(
      {EXAMEVAL_ITC_BINARY, f("i.exam"), f("feasible.sol")}, f.dir(), "/dev/full");
  EXPECT_EQ(result.status, 4);
  EXPECT_EQ(result.err, "exameval-itc: cannot write to standard output\n");
}

TEST(ItcCommand, HelpShowsUsageAndStatuses) {
  const RunResult result = run({"--help"});
  EXPECT_EQ(result.status, 0);
  // Two fragments are compared, not the whole help, so the text of single options can change
  // without touching this test.
  EXPECT_NE(result.out.find("Usage: exameval-itc [OPTIONS] INSTANCE [SOLUTION]"),
            std::string::npos);
  EXPECT_NE(result.out.find("Exit status:\n  0  evaluated"), std::string::npos);
}

TEST(ItcCommand, PrintsTheCostAndEachComponent) {
  const ItcFiles f;
  const RunResult result = run({f("i.exam"), f("broken.sol")});
  EXPECT_EQ(result.status, 3);
  // The distance is the sum of the six hard lines, 1 + 2 + 1 + 1 + 2 + 1 = 8, and the soft cost
  // that of the seven soft ones, 28 + 5 + 7 + 10 + 3 + 80 + 35 = 168. The last two lines enter
  // neither sum. Underscores in the terms' names are printed as spaces, and two lines have a
  // wording of their own: conflict_students is "students in conflict" and excess_seats "seats over
  // capacity".
  EXPECT_EQ(result.out,
            "distance to feasibility: 8\n"
            "soft cost: 168\n"
            "unplaced: 1\n"
            "conflicts: 2\n"
            "room occupancy: 1\n"
            "period utilisation: 1\n"
            "period related: 2\n"
            "room related: 1\n"
            "two in a row: 28\n"
            "two in a day: 5\n"
            "period spread: 7\n"
            "mixed durations: 10\n"
            "front load: 3\n"
            "room penalty: 80\n"
            "period penalty: 35\n"
            "students in conflict: 2\n"
            "seats over capacity: 2\n");
}

TEST(ItcCommand, WritesTheCostAsOneJsonObject) {
  const ItcFiles f;
  const RunResult result = run({f("i.exam"), f("feasible.sol"), "--json"});
  EXPECT_EQ(result.status, 0);
  // Compared as text, so the order of the keys, the lack of spaces and the newline at the end are
  // all fixed here. The soft terms add up to 164: 14 + 10 + 7 + 0 + 3 + 100 + 30.
  EXPECT_EQ(result.out,
            R"({"distance":0,"soft":164,"hard":{"unplaced":0,"conflicts":0,"room_occupancy":0,)"
            R"("period_utilisation":0,"period_related":0,"room_related":0},"soft_terms":)"
            R"({"two_in_a_row":14,"two_in_a_day":10,"period_spread":7,"mixed_durations":0,)"
            R"("front_load":3,"room_penalty":100,"period_penalty":30},"conflict_students":0,)"
            R"("excess_seats":0})"
            "\n");

  // With --violations, the findings too: every one of explain()'s, in its order.
  const RunResult explained = run({f("i.exam"), f("broken.sol"), "--json", "--violations"});
  EXPECT_EQ(explained.status, 3);
  const json findings = json::parse(explained.out).at("findings");
  // Eight hard findings and twenty soft ones. The assertion ends the test before a shorter array
  // is indexed below.
  ASSERT_EQ(findings.size(), 28U);
  // Compared as parsed JSON, so the order of keys doesn't matter here. A period or room that is
  // kUnplaced in the finding becomes null, and a finding that comes from no constraint line has
  // neither a "line" nor a "constraint" key, unlike findings[5].
  EXPECT_EQ(findings[0], json::parse(R"({"term":"unplaced","amount":1,"exams":[7],"period":null,)"
                                     R"("room":null,"other_period":null,"students":1})"));
  EXPECT_EQ(findings[5],
            json::parse(R"({"term":"period_related","amount":1,"exams":[0,2],"period":0,"room":0,)"
                        R"("other_period":1,"students":0,"line":19,"constraint":"AFTER"})"));
}

TEST(ItcCommand, ListsTheViolationsByKindCostliestFirst) {
  const ItcFiles f;
  const RunResult result = run({f("i.exam"), f("broken.sol"), "--violations"});
  EXPECT_EQ(result.status, 3);
  // The listing gives a period's number with its date and time, and names the earlier period of a
  // pair first. These three lie on one day, which is why pairs across them can cost two in a row
  // or two in a day.
  const std::string p0 = "period 0 (01:01:2030 09:00:00)";
  const std::string p1 = "period 1 (01:01:2030 13:00:00)";
  const std::string p2 = "period 2 (01:01:2030 17:00:00)";
  const std::string p01 = "periods 0 (01:01:2030 09:00:00) and 1 (01:01:2030 13:00:00)";
  const std::string p02 = "periods 0 (01:01:2030 09:00:00) and 2 (01:01:2030 17:00:00)";
  // The listing starts after the first blank line, below the cost. Without the assertion, a
  // missing blank line would make npos + 2 wrap round to 1, and the comparison would run on the
  // wrong text.
  const std::size_t listing = result.out.find("\n\n");
  ASSERT_NE(listing, std::string::npos);
  // Each kind has a heading with the number of its findings and, for soft kinds, their total: two
  // in a row costs 14 + 7 + 7 = 28. Soft findings start with their amount, aligned to the right
  // within the kind, so 7 stands under the last digit of 14. Hard findings show no amount, as each
  // counts 1. A finding of a constraint quotes the line with its number in the instance file.
  EXPECT_EQ(result.out.substr(listing + 2),
            "hard violations: distance 8\n"
            "  unplaced: 1 exam\n"
            "    exam 7 (1 student) has no period\n"
            "  conflicts: 2 pairs, 2 students\n"
            "    exams 0 and 1 share 1 student in " +
                p0 +
                ", both in room 0\n"
                "    exams 1 and 5 share 1 student in " +
                p0 +
                ", rooms 0 and 1\n"
                "  room occupancy: 1 slot, 2 seats over capacity\n"
                "    " +
                p0 +
                ", room 0: exams 0 and 1 seat 6 students in 4 seats, 2 over\n"
                "  period utilisation: 1 exam\n"
                "    exam 4 lasts 200 min in " +
                p2 +
                " of 180 min\n"
                "  period related: 2 lines\n"
                "    line 19 \"0, AFTER, 2\": exam 0 in " +
                p0 + " is not after exam 2 in " + p1 +
                "\n"
                "    line 20 \"1, EXCLUSION, 5\": exams 1 and 5 are both in " +
                p0 +
                "\n"
                "  room related: 1 line\n"
                "    line 24 \"3, ROOM_EXCLUSIVE\": exam 3 shares room 1 in " +
                p1 +
                " with exam 2\n"
                "soft costs: total 168\n"
                "  two in a row: 3 pairs, cost 28\n"
                "    14  exams 5 and 2 share 2 students in " +
                p01 +
                "\n"
                "     7  exams 0 and 2 share 1 student in " +
                p01 +
                "\n"
                "     7  exams 0 and 3 share 1 student in " +
                p01 +
                "\n"
                "  two in a day: 1 pair, cost 5\n"
                "    5  exams 0 and 4 share 1 student in " +
                p02 +
                "\n"
                "  period spread: 6 pairs, cost 7\n"
                "    2  exams 5 and 2 share 2 students in " +
                p01 +
                "\n"
                "    1  exams 0 and 1 share 1 student in " +
                p0 +
                "\n"
                "    1  exams 0 and 2 share 1 student in " +
                p01 +
                "\n"
                "    1  exams 0 and 3 share 1 student in " +
                p01 +
                "\n"
                "    1  exams 0 and 4 share 1 student in " +
                p02 +
                "\n"
                "    1  exams 1 and 5 share 1 student in " +
                p0 +
                "\n"
                "  mixed durations: 1 slot, cost 10\n"
                "    10  " +
                p1 +
                ", room 1: exams 2 and 3 of 60 and 120 min\n"
                "  front load: 1 exam, cost 3\n"
                "    3  exam 3 (4 students, one of the 2 largest) in " +
                p1 +
                ", one of the last 3 periods\n"
                "  room penalty: 4 exams, cost 80\n"
                "    20  exam 3 in room 1\n"
                "    20  exam 2 in room 1\n"
                "    20  exam 5 in room 1\n"
                "    20  exam 6 in room 1\n"
                "  period penalty: 4 exams, cost 35\n"
                "    10  exam 0 in " +
                p0 +
                "\n"
                "    10  exam 5 in " +
                p0 +
                "\n"
                "    10  exam 1 in " +
                p0 +
                "\n"
                "     5  exam 4 in " +
                p2 + "\n");

  // A coincidence broken (exam 3 away from exam 2, beside exam 1 against line
  // 24); a feasible timetable's listing holds no hard kind.
  std::string apart = testing::kFeasibleSolution;
  // Swaps the first "0, 1\n", the line of exam 3, for a line of the same five characters' length.
  // If the fixture's lines are reordered, find() may hit another exam; if nothing matches,
  // replace() throws std::out_of_range.
  apart.replace(apart.find("0, 1\n"), 5, "3, 1\n");
  const TempDir dir;
  dir.write("apart.sol", apart);
  const RunResult split = run({f("i.exam"), dir.path() + "/apart.sol", "--violations"});
  EXPECT_NE(split.out.find("  period related: 1 line\n"
                           "    line 21 \"2, EXAM_COINCIDENCE, 3\": exam 2 in " +
                           p0 + " and exam 3 in period 3 (02:01:2030 09:00:00) are apart\n"),
            std::string::npos)
      << split.out;
  const RunResult feasible = run({f("i.exam"), f("feasible.sol"), "--violations"});
  // The soft heading follows the hard one directly: a hard kind without findings gets no heading,
  // not one with a count of 0.
  EXPECT_NE(feasible.out.find("\n\nhard violations: distance 0\nsoft costs: total 164\n"),
            std::string::npos)
      << feasible.out;
}

TEST(ItcCommand, RanksSolutionsDistanceFirstWithTiesAndFailures) {
  const ItcFiles f;
  // feasible.sol is given twice to make a tie. Two files fail in different ways: bad.sol can't be
  // parsed and none.sol can't be opened.
  const std::vector<std::string> files = {f("broken.sol"),  f("bad.sol"),  f("feasible.sol"),
                                          f("crowded.sol"), f("none.sol"), f("feasible.sol")};
  std::vector<std::string> args = {f("i.exam"), "--solutions"};
  args.insert(args.end(), files.begin(), files.end());
  const RunResult table = run(args);
  // A file that fails doesn't stop the ranking: the others are still evaluated, and the failure is
  // reported in its row, which leaves standard error empty. The 2 is the status of bad.sol;
  // none.sol given alone ends with 1, and broken.sol with 3.
  EXPECT_EQ(table.status, 2);
  EXPECT_EQ(table.err, "");
  // The crowded timetable costs less but breaks a rule: it ranks after both feasible ones.
  const std::string bad = f("bad.sol");
  const std::string none = f("none.sol");
  // Equal costs share a rank and the next rank counts them both, hence 1, 1, 3, 4. Failed files
  // come last, with dashes for their figures and in the order they were given. Their names are
  // padded to the longest among the failed ones: "none.sol" is one character longer than
  // "bad.sol", so bad gets one extra space. The subtraction relies on none being the longer name.
  EXPECT_EQ(table.out,
            "rank  distance  soft  file\n"
            "   1         0   164  " +
                f("feasible.sol") +
                "\n"
                "   1         0   164  " +
                f("feasible.sol") +
                "\n"
                "   3         1   154  " +
                f("crowded.sol") +
                "\n"
                "   4         8   168  " +
                f("broken.sol") +
                "\n"
                "   -         -     -  " +
                bad + std::string(none.size() - bad.size(), ' ') + "  " + bad +
                ":2: expected a room from 0 to 1, found 'x'\n"
                "   -         -     -  " +
                none + "  cannot open " + none + "\n");

  // The same files again, now as JSON on three threads. The rows have to come in the same order as
  // before, whichever thread finishes first.
  args.push_back("--json");
  args.insert(args.end(), {"--threads", "3"});
  const RunResult lines = run(args);
  EXPECT_EQ(lines.status, 2);
  std::istringstream in(lines.out);
  std::vector<json> rows;
  // The ranking isn't one JSON array: each line is an object of its own and is parsed alone.
  for (std::string line; std::getline(in, line);) rows.push_back(json::parse(line));
  ASSERT_EQ(rows.size(), 6U);
  // nullptr becomes JSON null, the rank of a file that failed.
  const std::vector<std::pair<json, std::string>> expected = {
      {1, f("feasible.sol")}, {1, f("feasible.sol")}, {3, f("crowded.sol")},
      {4, f("broken.sol")},   {nullptr, bad},         {nullptr, none}};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].at("rank"), expected[i].first) << i;
    EXPECT_EQ(rows[i].at("file"), expected[i].second) << i;
  }
  // Row 2 is the crowded timetable. Exams of different lengths share a slot there, which costs 10,
  // and the one broken room_related line is its whole distance of 1.
  EXPECT_EQ(rows[2].at("soft_terms").at("mixed_durations"), 10);
  EXPECT_EQ(rows[2].at("hard").at("room_related"), 1);
  // The row carries the message without the "exameval-itc: " that standard error puts before it.
  EXPECT_EQ(rows[5].at("error"), "cannot open " + none);

  // Without a failure: 3 when a ranked solution leaves exams unplaced, else 0.
  EXPECT_EQ(run({f("i.exam"), "--solutions", f("feasible.sol"), f("broken.sol")}).status, 3);
  // A broken hard rule alone doesn't change the status: the crowded timetable has distance 1 but
  // places each of its exams.
  EXPECT_EQ(run({f("i.exam"), "--solutions", f("feasible.sol"), f("crowded.sol")}).status, 0);
}

TEST(ItcCommand, WritesThePageOfTheTimetable) {
  const ItcFiles f;
  const RunResult result = run({f("i.exam"), f("broken.sol"), "--html", f("page.html")});
  EXPECT_EQ(result.status, 3);
  // The page comes on top of the usual report: standard output still begins with the distance,
  // whose line is 27 characters long with its newline.
  EXPECT_EQ(result.out.substr(0, 27), "distance to feasibility: 8\n");
  std::ifstream page(f("page.html"));
  const std::string text((std::istreambuf_iterator<char>(page)), std::istreambuf_iterator<char>());
  // The closing tag comes at the end of a page, so finding it shows that the file was written to
  // its end.
  EXPECT_NE(text.find("</html>"), std::string::npos);
}

// Every published solution of set 4: the JSON of one and of the ranking is the
// library's cost.
TEST(ItcCommand, ReportsTheLibrarysCostOnPublishedSolutions) {
  const fs::path set = fs::path(EXAMEVAL_ITC_DATA) / "set4";
  if (!fs::exists(set)) GTEST_SKIP() << "no data at " << set;
  const std::string instancePath = (set / "exam_comp_set4.exam").string();
  const itc::Instance instance = itc::Instance::load(instancePath);
  // --solutions stands last because the loop below appends the paths it takes.
  std::vector<std::string> args = {instancePath, "--json", "--solutions"};
  std::map<std::string, json> expected;
  for (const fs::directory_entry& entry : fs::directory_iterator(set / "solutions")) {
    const std::string path = entry.path().string();
    const itc::Timetable timetable(instance, itc::readSolution(instance, path));
    json cost;
    cost["distance"] = timetable.cost().distance();
    cost["soft"] = timetable.cost().soft();
    for (const itc::CostTerm& term : itc::costTerms()) {
      // Puts each term where the command's JSON has it: under "hard", under "soft_terms", or, for
      // conflict_students and excess_seats, at the top level. into has to be a reference, as
      // writing to a copy would leave cost unchanged; the nested object is created on its first
      // use.
      json& into = term.hard ? cost["hard"] : term.soft ? cost["soft_terms"] : cost;
      into[term.name] = timetable.cost().*term.field;
    }
    const RunResult one = run({instancePath, path, "--json"});
    // Status 0 also means that the solution leaves no exam unplaced, which would give 3.
    EXPECT_EQ(one.status, 0) << path;
    EXPECT_EQ(json::parse(one.out), cost) << path;
    // Keyed by path, because a directory is listed in no particular order and the ranking sorts
    // its rows by cost.
    expected[path] = cost;
    args.push_back(path);
  }
  const RunResult ranking = run(args);
  EXPECT_EQ(ranking.status, 0);
  std::istringstream in(ranking.out);
  std::size_t rows = 0;
  for (std::string line; std::getline(in, line); ++rows) {
    json row = json::parse(line);
    const std::string file = row.at("file");
    // The file and the rank are what a ranking adds to a row. Once they are gone, the row has to
    // equal the JSON that the same solution gave when run alone.
    row.erase("file");
    row.erase("rank");
    EXPECT_EQ(row, expected.at(file)) << file;
  }
  // The loop checks the rows that were printed; this comparison catches a solution that got none.
  EXPECT_EQ(rows, expected.size());
}

}  // namespace
}  // namespace exameval
