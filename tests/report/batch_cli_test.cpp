// End-to-end: exameval-report --solutions on instance "a" with solutions that
// are feasible, tied, clashing, incomplete, malformed and missing.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "report/report_fixtures.h"
#include "support/test_support.h"

namespace exameval {
namespace {

using nlohmann::json;
using testing::RunResult;
using testing::TempDir;

using testing::runReport;

// Instance "a" without its own solution, which a batch does not read.
void writeBatch(const TempDir& dir) {
  dir.writeInstance("a", testing::withSol(testing::kInstanceA, {}));
  dir.write("a.sol.txt", *testing::kInstanceA.sol);
  dir.write("bad.sol", "1 0\n2 x\n");
  dir.write("b.sol", testing::kClashingA);
  dir.write("good.sol", testing::kCheapA);
  dir.write("incomplete.sol", testing::kIncompleteA);
  dir.write("good2.sol", testing::kCheapA);
}

const std::vector<std::string> kBatch = {"a",        "--solutions", "a.sol.txt",      "bad.sol",
                                         "b.sol",    "good.sol",    "incomplete.sol", "missing.sol",
                                         "good2.sol"};

std::vector<std::string> withOptions(std::vector<std::string> args,
                                     const std::vector<std::string>& options) {
  args.insert(args.end(), options.begin(), options.end());
  return args;
}

TEST(Batch, RanksByHardViolationsThenExactSoftCost) {
  const TempDir dir;
  writeBatch(dir);
  const RunResult result = runReport(withOptions(kBatch, {"--best-known", "4"}), dir.path());
  // A malformed and a missing file: status 2, after every other file was scored.
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err, "");
  // good and good2 tie at 28 / 7 = 4 (rank 1 both, in input order); a.sol.txt
  // costs 6.857143, 71.43% above 4; incomplete.sol has no penalty (exam 4
  // unplaced: one hard violation) and only 1-2 (16) and 2-3 (4) in its soft
  // cost: 40 / 7 / 2; b.sol has a clash and exam 3 beyond the timetable: two.
  EXPECT_EQ(result.out,
            "rank  file            clashes  unplaced  out of range           penalty  soft cost"
            "          gap %\n"
            "   1  good.sol              0         0             0          4.000000   4.000000"
            "           0.00\n"
            "   1  good2.sol             0         0             0          4.000000   4.000000"
            "           0.00\n"
            "   3  a.sol.txt             0         0             0          6.857143   6.857143"
            "          71.43\n"
            "   4  incomplete.sol        0         1             0                 -   2.857143"
            "              -\n"
            "   5  b.sol                 1         0             1  400000000.357143   0.642857"
            "  9999999908.93\n"
            "   -  bad.sol         bad.sol:2: expected the period of exam 2, found 'x'\n"
            "   -  missing.sol     Error.  Cannot open file:  missing.sol\n");
}

// Instance "t": 6 periods, exams 1 to 3, records r0 {1 2}, r1 {1 3}, r2 {2 1}:
// the pair 1-2 shared by two records, 1-3 by one.
const testing::Instance kInstanceT = {
    "6\n", "1 1 2 1 3 1\n", "r0 1 r0 2 r1 1 r1 3 r2 2 r2 1\n", {}};

// The rank of each file of a JSON lines run, 0 for a file not scored.
std::map<std::string, int> ranksOf(const RunResult& result) {
  std::map<std::string, int> ranks;
  std::istringstream stream(result.out);
  for (std::string line; std::getline(stream, line);) {
    const json row = json::parse(line);
    ranks[row["file"]] = row["rank"].is_null() ? 0 : row["rank"].get<int>();
  }
  return ranks;
}

TEST(Batch, RankingRules) {
  const struct {
    const char* rule;
    std::vector<std::pair<std::string, int>> ranks;  // file and its rank
  } cases[] = {
      // Both cost exactly 48 / 3 / 2 = 8; their doubles are 7.999999999999999 and 8.
      {"equal exact penalties share a rank", {{"a.sol", 1}, {"b.sol", 1}}},
      // Three exams unplaced (and no clash) against one clashing pair.
      {"no timetable above a timetable", {{"empty.sol", 3}, {"clash.sol", 2}, {"a.sol", 1}}},
      // outside.sol costs 2 / 3 / 2 with exam 2 in period 9; costly.sol 80 / 3 / 2.
      {"a period outside the timetable is a hard violation",
       {{"outside.sol", 2}, {"costly.sol", 1}}},
      // Two hard violations (unplaced 3, exam 2 in period 9) against one clash.
      {"hard violations of every kind add up", {{"partial.sol", 2}, {"clash.sol", 1}}},
      // One violation each: 32 / 3 / 2 against 2 / 3 / 2.
      {"equal hard violations: the lower soft cost first", {{"dear.sol", 2}, {"outside.sol", 1}}},
      {"a file that cannot be scored comes last", {{"bad.sol", 0}, {"empty.sol", 1}}},
  };
  const TempDir dir;
  dir.writeInstance("t", kInstanceT);
  dir.write("a.sol", "1 3 2 5 3 5\n");
  dir.write("b.sol", "1 1 2 4 3 0\n");
  dir.write("empty.sol", "");
  dir.write("clash.sol", "1 0 2 0 3 1\n");
  dir.write("outside.sol", "1 0 2 9 3 5\n");
  dir.write("costly.sol", "1 0 2 1 3 2\n");
  dir.write("partial.sol", "1 0 2 9\n");
  dir.write("dear.sol", "1 0 2 9 3 1\n");
  dir.write("bad.sol", "1 x\n");
  for (const auto& c : cases) {
    std::vector<std::string> args = {"t", "--json", "--solutions"};
    std::map<std::string, int> expected;
    for (const auto& [file, rank] : c.ranks) {
      args.push_back(file);
      expected[file] = rank;
    }
    EXPECT_EQ(ranksOf(runReport(args, dir.path())), expected) << c.rule;
  }
  // The tie as the text shows it: equal digits, equal ranks.
  EXPECT_EQ(runReport({"t", "--solutions", "b.sol", "a.sol"}, dir.path()).out,
            "rank  file   clashes  unplaced  out of range   penalty  soft cost\n"
            "   1  b.sol        0         0             0  8.000000   8.000000\n"
            "   1  a.sol        0         0             0  8.000000   8.000000\n");
}

TEST(Batch, GapsAreExactAndAlikeInTextAndJson) {
  const TempDir dir;
  dir.writeInstance("t", kInstanceT);
  dir.write("a.sol", "1 3 2 5 3 5\n");  // exactly 8
  dir.write("empty.sol", "");
  const struct {
    const char* bestKnown;
    const char* gap;
  } cases[] = {
      {"8", "0.00"},        // equal: exactly 0, though the double is 7.999999999999999
      {"8.0004", "0.00"},   // -0.0049997 %: no "-0.00"
      {"10.24", "-21.88"},  // -21.875 %, away from zero
      {"6.4", "25.00"},
  };
  for (const auto& c : cases) {
    const RunResult text = runReport(
        {"t", "--solutions", "a.sol", "empty.sol", "--best-known", c.bestKnown}, dir.path());
    std::istringstream lines(text.out);
    std::string header, first, second;
    std::getline(lines, header);
    std::getline(lines, first);
    std::getline(lines, second);
    EXPECT_EQ(first.substr(first.rfind(' ') + 1), c.gap) << c.bestKnown;
    EXPECT_EQ(second.substr(second.rfind(' ') + 1), "-") << c.bestKnown;  // no penalty
    const RunResult lines2 =
        runReport({"t", "--json", "--solutions", "a.sol", "empty.sol", "--best-known", c.bestKnown},
                  dir.path());
    EXPECT_NE(lines2.out.find(std::string("\"gapPercent\":") + c.gap + "}"), std::string::npos)
        << lines2.out;
    EXPECT_NE(lines2.out.find("\"gapPercent\":null,"), std::string::npos) << lines2.out;
  }
}

TEST(Batch, AGapOfAnySizeIsPrintedWhole) {
  const TempDir dir;
  writeBatch(dir);
  const RunResult result = runReport(withOptions(kBatch, {"--best-known", "1e-300"}), dir.path());
  // good.sol's 4 lies 4e302 % above: 303 digits and two decimals, not cut short.
  std::istringstream lines(result.out);
  std::string header;
  std::string first;
  std::getline(lines, header);
  std::getline(lines, first);
  const std::string gap = first.substr(first.rfind(' ') + 1);
  EXPECT_EQ(gap.size(), 306U) << gap;
  EXPECT_DOUBLE_EQ(std::stod(gap), 4e302);
}

TEST(Batch, JsonLinesCarryEveryColumnAndMessage) {
  const TempDir dir;
  writeBatch(dir);
  const RunResult result = runReport(
      withOptions(kBatch, {"--json", "--sort", "input", "--best-known", "4"}), dir.path());
  EXPECT_EQ(result.status, 2);
  std::vector<json> lines;
  std::istringstream stream(result.out);
  for (std::string line; std::getline(stream, line);) lines.push_back(json::parse(line));
  ASSERT_EQ(lines.size(), 7U);
  // --sort input: the order of the command line, ranks as ranked. The gap has
  // the text's two decimals, as a JSON number.
  EXPECT_EQ(lines[0], json::parse(R"({"rank": 3, "file": "a.sol.txt", "status": 0, "clashes": 0,
      "unplaced": 0, "outOfRange": 0, "penalty": "6.857143", "softCost": "6.857143",
      "gapPercent": 71.43})"));
  EXPECT_NE(result.out.find("\"gapPercent\":71.43}"), std::string::npos);
  EXPECT_EQ(lines[1], json::parse(R"({"rank": null, "file": "bad.sol", "status": 2,
      "message": "bad.sol:2: expected the period of exam 2, found 'x'"})"));
  EXPECT_EQ(lines[2]["rank"], 5);
  EXPECT_EQ(lines[2]["clashes"], 1);
  EXPECT_EQ(lines[2]["outOfRange"], 1);
  EXPECT_EQ(lines[2]["penalty"], "400000000.357143");
  EXPECT_EQ(lines[2]["softCost"], "0.642857");
  EXPECT_EQ(lines[3]["rank"], 1);
  EXPECT_EQ(lines[3]["gapPercent"], 0.0);
  EXPECT_EQ(lines[4], json::parse(R"j({"rank": 4, "file": "incomplete.sol", "status": 3,
      "clashes": 0, "unplaced": 1, "outOfRange": 0, "penalty": null, "softCost": "2.857143",
      "gapPercent": null,
      "message": "incomplete.sol: exam 4 has no period (1 of 4 exams unplaced)"
})j"));
  EXPECT_EQ(lines[5], json::parse(R"({"rank": null, "file": "missing.sol", "status": 10,
      "message": "Error.  Cannot open file:  missing.sol"})"));
  EXPECT_EQ(lines[6]["rank"], 1);
  EXPECT_EQ(lines[6]["file"], "good2.sol");
}

TEST(Batch, StatusIsTheWorstOfTheFiles) {
  const TempDir dir;
  writeBatch(dir);
  dir.write("list", "good.sol\r\n\r\nincomplete.sol\n");
  const struct {
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {{"a", "--solutions", "good.sol", "b.sol"}, 0},
      {{"a", "--solutions", "good.sol", "incomplete.sol"}, 3},
      {{"a", "--solutions", "incomplete.sol", "missing.sol"}, 2},
      {{"a", "--solutions-from", "list"}, 3},
      {{"a", "--solutions", "b.sol", "--solutions-from", "list"}, 3},
  };
  for (const auto& c : cases) {
    const RunResult result = runReport(c.args, dir.path());
    EXPECT_EQ(result.status, c.status) << c.args.back();
  }
  // A list file with CR LF line ends and a blank line names two solutions.
  const RunResult listed = runReport({"a", "--solutions-from", "list", "--json"}, dir.path());
  EXPECT_EQ(std::count(listed.out.begin(), listed.out.end(), '\n'), 2);
  EXPECT_NE(listed.out.find("\"file\":\"incomplete.sol\""), std::string::npos);

  const RunResult noList = runReport({"a", "--solutions-from", "nolist"}, dir.path());
  EXPECT_EQ(noList.status, 10);
  EXPECT_EQ(noList.out, "Error.  Cannot open file:  nolist");
  // The instance is read as exameval reads it: a broken instance stops the batch.
  dir.write("a.stu", "s1 1\ns1 x\n");
  const RunResult broken = runReport({"a", "--solutions", "good.sol"}, dir.path());
  EXPECT_EQ(broken.status, 2);
  EXPECT_EQ(broken.out, "");
  EXPECT_EQ(broken.err, "exameval-report: a.stu:2: expected an exam number, found 'x'\n");
}

TEST(Batch, SolutionListsRepeatedAndMixedInCommandLineOrder) {
  const TempDir dir;
  writeBatch(dir);
  // Lines of white space only are skipped, CR LF line ends taken whole.
  dir.write("one.lst", "good.sol\n \t \n\r\n  \r\nincomplete.sol\r\n");
  dir.write("two.lst", "b.sol");
  dir.write("blank.lst", " \n\t\r\n\n");
  const RunResult mixed =
      runReport({"a", "--solutions", "a.sol.txt", "--solutions-from", "one.lst", "--solutions",
                 "good2.sol", "bad.sol", "--solutions-from=two.lst", "--sort", "input", "--json"},
                dir.path());
  EXPECT_EQ(mixed.status, 2);
  std::vector<std::string> files;
  std::istringstream stream(mixed.out);
  for (std::string line; std::getline(stream, line);) files.push_back(json::parse(line)["file"]);
  EXPECT_EQ(files, (std::vector<std::string>{"a.sol.txt", "good.sol", "incomplete.sol", "good2.sol",
                                             "bad.sol", "b.sol"}));

  // Names as written, relative to the working directory, not to the list: a
  // leading blank belongs to the name.
  std::filesystem::create_directory(dir.path() + "/sub");
  dir.write("sub/names.lst", "good.sol\n good.sol\n");
  EXPECT_EQ(runReport({"a", "--solutions-from", "sub/names.lst"}, dir.path()).out,
            "rank  file       clashes  unplaced  out of range   penalty  soft cost\n"
            "   1  good.sol         0         0             0  4.000000   4.000000\n"
            "   -   good.sol  Error.  Cannot open file:   good.sol\n");

  // A batch with no file to score is an error.
  for (const auto& [args, lists] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"a", "--solutions-from", "blank.lst"}, "blank.lst"},
           {{"a", "--solutions-from", "blank.lst", "--json", "--solutions-from", "blank.lst"},
            "blank.lst, blank.lst"}}) {
    const RunResult empty = runReport(args, dir.path());
    EXPECT_EQ(empty.status, 2);
    EXPECT_EQ(empty.out, "");
    EXPECT_EQ(empty.err,
              "exameval-report: expected a solution file to score, found none in " + lists + "\n");
  }
}

TEST(Batch, WithJsonStandardOutputHoldsJsonOrNothing) {
  const TempDir dir;
  writeBatch(dir);
  // A file that cannot be opened goes to standard error, with the status of
  // exameval; a solution that cannot be opened stays in its row.
  const struct {
    std::vector<std::string> args;
    std::string missing;
    int status;
  } cases[] = {
      {{"a", "--solutions-from", "nolist", "--json"}, "nolist", 10},
      {{"none", "--solutions", "good.sol", "--json"}, "none.RES", 10},
      {{"a", "--json"}, "a.sol", 10},
  };
  for (const auto& c : cases) {
    const RunResult result = runReport(c.args, dir.path());
    EXPECT_EQ(result.status, c.status) << c.missing;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "exameval-report: cannot open " + c.missing + "\n");
  }
  const RunResult row = runReport({"a", "--solutions", "missing.sol", "--json"}, dir.path());
  EXPECT_EQ(row.err, "");
  EXPECT_EQ(json::parse(row.out)["message"], "Error.  Cannot open file:  missing.sol");
}

TEST(Batch, ParallelRunsGiveTheOutputOfOneThread) {
  const TempDir dir;
  dir.writeInstance("a", testing::kInstanceA);
  std::mt19937 random(3);
  std::vector<std::string> args = {"a", "--solutions"};
  for (int i = 0; i < 80; ++i) {
    std::string solution;
    for (int exam = 1; exam <= 4; ++exam) {
      if (random() % 9 == 0) continue;  // unplaced now and then
      solution += std::to_string(exam) + " " + std::to_string(random() % 7) + "\n";
    }
    if (i % 17 == 0) solution = "1 0\n2 z\n";
    const std::string name = "s" + std::to_string(i) + ".sol";
    dir.write(name, solution);
    args.push_back(name);
  }
  for (const char* format : {"--sort=rank", "--json"}) {
    const RunResult one = runReport(withOptions(args, {format, "--jobs", "1"}), dir.path());
    const RunResult many = runReport(withOptions(args, {format, "--jobs", "8"}), dir.path());
    EXPECT_EQ(one.status, 2);
    EXPECT_EQ(many.status, one.status);
    EXPECT_EQ(many.out, one.out);
  }
}

}  // namespace
}  // namespace exameval
