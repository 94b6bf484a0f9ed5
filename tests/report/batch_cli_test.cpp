// End-to-end: exameval-report --solutions on instance "a" with solutions that
// are feasible, tied, clashing, incomplete, malformed and missing.
#include <gtest/gtest.h>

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

TEST(Batch, RanksByClashesThenUnplacedThenPenalty) {
  const TempDir dir;
  writeBatch(dir);
  const RunResult result = runReport(withOptions(kBatch, {"--best-known", "4"}), dir.path());
  // A malformed and a missing file: status 2, after every other file was scored.
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err, "");
  // good and good2 tie at 28 / 7 = 4 (rank 1 both, in input order); a.sol.txt
  // costs 6.857143, 71.43% above 4; incomplete.sol has no penalty (exam 4
  // unplaced) and only 1-2 (16) and 2-3 (4) in its soft cost: 40 / 7 / 2;
  // b.sol clashes, which ranks it last whatever its unplaced count.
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
  // --sort input: the order of the command line, ranks as ranked.
  EXPECT_NEAR(lines[0]["gapPercent"].get<double>(), 71.428571, 1e-6);
  lines[0].erase("gapPercent");
  EXPECT_EQ(lines[0], json::parse(R"({"rank": 3, "file": "a.sol.txt", "status": 0, "clashes": 0,
      "unplaced": 0, "outOfRange": 0, "penalty": "6.857143", "softCost": "6.857143"})"));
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
