// End-to-end: exameval-report on small instances whose every figure is worked
// out by hand in the comments, in text, JSON and CSV, and its agreement with
// exameval on broken input.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "report/report_fixtures.h"
#include "support/test_support.h"

namespace exameval {
namespace {

using nlohmann::json;
using testing::Instance;
using testing::RunResult;
using testing::TempDir;

using testing::runReport;

// Binary mode keeps line ends as written, which matters because the CSV is compared byte for byte.
// A file that cannot be opened reads as empty and so fails those comparisons.
std::string slurp(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The whole report is compared as one string, so a changed label, column width or order of rows
// fails here. Density is 5 conflict pairs of the 6 possible among four exams, 0.833333; seven
// records share six identifiers because s1 heads two of them.
TEST(ReportText, ExplainsAFeasibleTimetable) {
  const TempDir dir;
  dir.writeInstance("a", testing::kInstanceA);
  const RunResult result = runReport({"a"}, dir.path());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  // Pairs: 1-2 (0, 1) and 3-4 (4, 3) weigh 16, 2-4 (1, 3) 8, 2-3 (1, 4) and
  // 1-4 (0, 3) 4, one record each: 48, seen from both exams 96; 96 / 7 / 2 =
  // 6.857143. Distance 1: 32 / 7 = 4.571429; 2 and 3: 8 / 7 = 1.142857.
  // Exam sides: 2 and 4 see 28 (2.000000, 28 / 96 = 29.17%), 1 and 3 see 20.
  // Records: s1 {1 2} 16, s3 {2 3 4} 4 + 8 + 16 = 28, s1 {4 1} 4, the rest 0:
  // sorted 0 0 0 0 4 16 28, median (rank 4) 0, 90th percentile (rank 7) 28.
  EXPECT_EQ(
      result.out,
      "exameval-report a (.RES .exm .stu .sol)\n"
      "\n"
      "Instance\n"
      "  periods                       5\n"
      "  exams evaluated               4  exam numbers used 5, largest 9\n"
      "  student records               7  distinct identifiers 6, split students 1\n"
      "  enrolments                   11  duplicate enrolments 1, within one record 0\n"
      "  conflict pairs                5  density 0.833333\n"
      "  values unlike record counts   1\n"
      "  enrolled, not evaluated       1\n"
      "  values unlike record counts:\n"
      "    exam  value  records\n"
      "       4      5        2\n"
      "  enrolled, not evaluated:\n"
      "    9\n"
      "\n"
      "Feasibility\n"
      "  feasible              yes  every exam placed in a period of the timetable, no clash\n"
      "  unplaced exams          0\n"
      "  clashing pairs          0  records affected 0, exams with a clash 0\n"
      "  periods out of range    0  the timetable has periods 0 to 4\n"
      "  solution pairs read     4  2 tokens after them, ignored\n"
      "  exams named twice       0\n"
      "\n"
      "Cost\n"
      "  penalty    6.857143  = 96 / 7 / 2\n"
      "  soft cost  6.857143  = 96 / 7 / 2, clashes left out\n"
      "  by distance:\n"
      "    distance  exam pairs  shared  weight  contribution\n"
      "           1           2       2      16      4.571429\n"
      "           2           1       1       8      1.142857\n"
      "           3           2       2       4      1.142857\n"
      "           4           0       0       2      0.000000\n"
      "           5           0       0       1      0.000000\n"
      "  top exams by share:\n"
      "    exam  period     share  of soft cost\n"
      "       2       1  2.000000        29.17%\n"
      "       4       3  2.000000        29.17%\n"
      "       1       0  1.428571        20.83%\n"
      "       3       4  1.428571        20.83%\n"
      "  top pairs by cost:\n"
      "    exam  exam  period  period  distance  shared  seen from      cost\n"
      "       1     2       0       1         1       1       both  2.285714\n"
      "       3     4       4       3         1       1       both  2.285714\n"
      "       2     4       1       3         2       1       both  1.142857\n"
      "       1     4       0       3         3       1       both  0.571429\n"
      "       2     3       1       4         3       1       both  0.571429\n"
      "  records:\n"
      "    with a cost             3  of 7\n"
      "    with a clash            0  clashing pairs are not in the costs\n"
      "    largest cost           28\n"
      "    mean cost        6.857143\n"
      "    median cost             0\n"
      "    90th percentile        28\n");
  // The text is already fixed by the comparison above; this holds the expected layout itself to
  // 100 bytes a line, and it still reports if the two differ.
  std::istringstream lines(result.out);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 100U) << line;
}

// Exams 1 and 2 clash in period 0 and exam 3 sits in period 9 of a timetable with periods 0 to 4.
// An infeasible timetable still ends with status 0; status 3 is kept for unplaced exams.
TEST(ReportJson, ClashAndPeriodOutOfRange) {
  const TempDir dir;
  dir.writeInstance("a", testing::withSol(testing::kInstanceA, testing::kClashingA));
  const RunResult result = runReport({"a", "--json"}, dir.path());
  // Stops here on failure, with the error text, because json::parse would throw on output that is
  // not JSON.
  ASSERT_EQ(result.status, 0) << result.err;
  const json j = json::parse(result.out);
  EXPECT_EQ(j["schema"], "exameval-report/1");
  EXPECT_EQ(j["base"], "a");
  EXPECT_EQ(j["files"]["solution"], "a.sol");

  const json& instance = j["instance"];
  EXPECT_EQ(instance["periods"], 5);
  EXPECT_EQ(instance["examsEvaluated"], 4);
  EXPECT_EQ(instance["examNumbersUsed"], 5);  // 1 to 4 and 9
  EXPECT_EQ(instance["largestExamNumber"], 9);
  EXPECT_EQ(instance["records"], 7);
  EXPECT_EQ(instance["distinctIdentifiers"], 6);
  EXPECT_EQ(instance["splitStudents"], 1);
  EXPECT_EQ(instance["enrolments"], 11);
  EXPECT_EQ(instance["duplicateEnrolments"], 1);  // s1 takes exam 1 in both its records
  EXPECT_EQ(instance["duplicatesWithinRecord"], 0);
  EXPECT_EQ(instance["conflictPairs"], 5);  // all pairs of 1 to 4 but 1-3
  EXPECT_DOUBLE_EQ(instance["conflictDensity"].get<double>(), 5.0 / 6.0);
  // Parsed values are compared, so spacing and the order of keys in the expected text do not
  // matter, while the order of array elements does.
  EXPECT_EQ(instance["valueMismatches"],
            json::parse(R"({"count": 1, "exams": [{"exam": 4, "value": 5, "records": 2}]})"));
  EXPECT_EQ(instance["enrolledNotEvaluated"], json::parse(R"({"count": 1, "exams": [9]})"));

  const json& feasibility = j["feasibility"];
  EXPECT_EQ(feasibility["feasible"], false);
  EXPECT_EQ(feasibility["hardViolations"], 2);  // the clash and exam 3 in period 9
  EXPECT_EQ(feasibility["unplaced"], json::array());
  EXPECT_EQ(feasibility["clashingPairs"],
            json::parse(R"([{"exams": [1, 2], "period": 0, "shared": 1}])"));
  EXPECT_EQ(feasibility["recordsWithClashes"], 1);
  EXPECT_EQ(feasibility["clashingExams"], 2);
  EXPECT_EQ(feasibility["outOfRange"], json::parse(R"([{"exam": 3, "period": 9}])"));
  EXPECT_EQ(feasibility["solutionPairsRead"], 4);
  EXPECT_EQ(feasibility["ignoredTokens"], 0);
  EXPECT_EQ(feasibility["examsNamedTwice"], json::array());
  // Exams 1 (enrolled by s1 twice and s4) and 2 in period 0, 4 in 4, 3 in 9.
  EXPECT_EQ(j["loads"], json::parse(R"([{"period": 0, "exams": 2, "enrolments": 5},
                                        {"period": 4, "exams": 1, "enrolments": 2},
                                        {"period": 9, "exams": 1, "enrolments": 2}])"));

  // Soft sides: 2-4 and 1-4, four apart, 2 from each exam: 4 + 4; 3-4, five
  // apart, seen only from exam 3 (period 9 lies beyond the timetable from exam
  // 4's side): 1. 9 / 7 / 2 = 0.642857. The penalty drops exams 1 and 2 (the
  // clash) and keeps exam 3's 1 and exam 4's 2 + 2: (2 x 400000000 + 5 / 7) / 2.
  const json& cost = j["cost"];
  // The printed penalty is a string so that its digits are compared exactly. The other fields are
  // the whole numbers it is made from: (2 x 400000000 + 5 / 7) / 2.
  EXPECT_EQ(cost["penalty"], json::parse(R"({"printed": "400000000.357143", "clashingExams": 2,
                                             "weightedSum": 5, "records": 7})"));
  // Here the sides of the clashing exams 1 and 2 stay in, 2 each, so the sum is 5 + 4 = 9.
  EXPECT_EQ(cost["softCost"],
            json::parse(R"({"weightedSum": 9, "value": "0.642857", "records": 7})"));
  const json& byDistance = cost["byDistance"];
  ASSERT_EQ(byDistance.size(), 5U);
  // Index d holds distance d + 1. Distances 1 to 3 are empty: the pairs that share a record lie 0,
  // 4, 5 or, for exams 2 and 3, 9 periods apart, and 9 is beyond the largest distance that costs
  // anything.
  for (std::size_t d = 0; d < 3; ++d) {
    EXPECT_EQ(byDistance[d]["pairs"], 0);
    EXPECT_EQ(byDistance[d]["contribution"]["weightedSum"], 0);
  }
  // Two pairs, one shared record each, weight 2, seen from both exams: 2 x 1 x 2 x 2 = 8, and 8 /
  // 7 / 2 = 0.571429.
  EXPECT_EQ(byDistance[3], json::parse(R"({"distance": 4, "pairs": 2, "shared": 2, "weight": 2,
                                          "contribution": {"weightedSum": 8, "value": "0.571429"}})"));
  // The single pair counts from exam 3's side only, so its weight is not doubled: 1 / 7 / 2 =
  // 0.071429.
  EXPECT_EQ(byDistance[4], json::parse(R"({"distance": 5, "pairs": 1, "shared": 1, "weight": 1,
                                          "contribution": {"weightedSum": 1, "value": "0.071429"}})"));
  EXPECT_EQ(cost["top"], 10);
  // Exam 4 sees 2 + 2, exams 1 and 2 see 2 each (their clash is no cost), exam 3 sees 1.
  EXPECT_EQ(cost["topExams"], json::parse(R"([
      {"exam": 4, "period": 4, "share": {"weightedSum": 4, "value": "0.285714"}},
      {"exam": 1, "period": 0, "share": {"weightedSum": 2, "value": "0.142857"}},
      {"exam": 2, "period": 0, "share": {"weightedSum": 2, "value": "0.142857"}},
      {"exam": 3, "period": 9, "share": {"weightedSum": 1, "value": "0.071429"}}])"));
  // Periods follow the order of the exams, hence [9, 4] for exams 3 and 4. The two pairs that cost
  // 4 come with the lower exam number first.
  EXPECT_EQ(cost["topPairs"], json::parse(R"([
      {"exams": [1, 4], "periods": [0, 4], "shared": 1, "seenFrom": 2,
       "cost": {"weightedSum": 4, "value": "0.285714"}},
      {"exams": [2, 4], "periods": [0, 4], "shared": 1, "seenFrom": 2,
       "cost": {"weightedSum": 4, "value": "0.285714"}},
      {"exams": [3, 4], "periods": [9, 4], "shared": 1, "seenFrom": 1,
       "cost": {"weightedSum": 1, "value": "0.071429"}}])"));
  // Records: s3 {2 3 4} 2 + 0.5, s1 {4 1} 2, s1 {1 2} only its clash.
  EXPECT_EQ(cost["records"], json::parse(R"({"withCost": 2, "withClashes": 1, "largest": 2.5,
                                             "mean": "0.642857", "median": 0,
                                             "percentile90": 2.5})"));
}

// The same exam twice in one record and an exam without a period, together: the first makes an
// exam clash with itself, the second takes away the penalty but not the rest of the report.
TEST(ReportJson, ExamListedTwiceInARecordAndUnplacedExam) {
  const TempDir dir;
  dir.writeInstance("c", testing::kInstanceC);
  const RunResult result = runReport({"c", "--json"}, dir.path());
  // The report is written, then exameval's message and status for the unplaced exam.
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(result.err, "exameval-report: c.sol: exam 3 has no period (1 of 3 exams unplaced)\n");
  const json j = json::parse(result.out);
  const json& instance = j["instance"];
  EXPECT_EQ(instance["records"], 2);
  EXPECT_EQ(instance["enrolments"], 4);
  EXPECT_EQ(instance["duplicateEnrolments"], 1);
  // The repeat lies inside record a, so it counts in both figures. In instance A the repeat is
  // spread over two records of s1, which gives 1 and 0.
  EXPECT_EQ(instance["duplicatesWithinRecord"], 1);
  EXPECT_EQ(instance["splitStudents"], 0);
  // Only exams 1 and 2. Exam 1 paired with itself is no conflict pair, although it is listed as a
  // clash below.
  EXPECT_EQ(instance["conflictPairs"], 1);
  EXPECT_EQ(instance["valueMismatches"]["count"], 0);

  // Exam 2 is named twice (period 1 wins); "3 0" is the fourth pair, never read.
  const json& feasibility = j["feasibility"];
  EXPECT_EQ(feasibility["unplaced"], json::parse("[3]"));
  EXPECT_EQ(feasibility["examsNamedTwice"], json::parse("[2]"));
  // As many pairs are read as there are exams, three. The repeated exam 2 uses one of them up,
  // which leaves exam 3 without a period and its "3 0" as two ignored tokens.
  EXPECT_EQ(feasibility["solutionPairsRead"], 3);
  EXPECT_EQ(feasibility["ignoredTokens"], 2);
  // Exam 1 twice in record a: a clash of exam 1 with itself in its period 2.
  EXPECT_EQ(feasibility["clashingPairs"],
            json::parse(R"([{"exams": [1, 1], "period": 2, "shared": 1}])"));
  // Exam 1 is on both sides of its clash but counts once.
  EXPECT_EQ(feasibility["clashingExams"], 1);
  EXPECT_EQ(feasibility["recordsWithClashes"], 1);

  // Both copies of exam 1 (period 2) sit next to exam 2 (period 1): count 2,
  // weight 16, from both exams: 64; 64 / 2 records / 2 = 16.
  const json& cost = j["cost"];
  // Without a period for every exam there is no penalty, so the field is null; the soft cost
  // covers the exams that are placed.
  EXPECT_TRUE(cost["penalty"].is_null());
  EXPECT_EQ(cost["softCost"],
            json::parse(R"({"weightedSum": 64, "value": "16.000000", "records": 2})"));
  // pairs counts distinct exam pairs, shared counts pairs of enrolments: exam 1's two entries each
  // meet exam 2 once.
  EXPECT_EQ(cost["byDistance"][0]["pairs"], 1);
  EXPECT_EQ(cost["byDistance"][0]["shared"], 2);
  EXPECT_EQ(cost["topPairs"][0]["exams"], json::parse("[1, 2]"));
  // Record a costs 2 x 16 = 32 and record b nothing. The median of 0 and 32 is the lower value,
  // not their average; the 90th percentile is the upper one.
  EXPECT_EQ(cost["records"], json::parse(R"({"withCost": 1, "withClashes": 1, "largest": 32,
                                             "mean": "16.000000", "median": 0,
                                             "percentile90": 32})"));
}

// The text line of a figure: the first line that starts with its label.
std::string lineOf(const std::string& text, const std::string& label) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // The two-space indent is added here, so a label that itself begins with two spaces finds a
    // line indented by four, as the record figures are. When no line matches, the result is empty
    // and the caller's comparison fails.
    if (line.rfind("  " + label, 0) == 0) return line;
  }
  return "";
}

// Hard violations are the unplaced exams, the clashing pairs and the exams outside the timetable
// added together; a timetable is feasible only at zero. With no period or a negative count, all
// three exams are outside, which makes 3.
TEST(ReportFeasibility, MeansATimetable) {
  const struct {
    const char* what;
    Instance instance;
    bool feasible;
    int hardViolations;
    // The infeasible cases have one space fewer before the number: the column is as wide as the
    // verdict in it, three characters for "yes" and two for "no".
    std::string periodsLine;
  } cases[] = {
      {"a timetable", testing::kT1, true, 0,
       "  periods out of range    0  the timetable has periods 0 to 5"},
      {"a period beyond the last", testing::withSol(testing::kT1, "1 0\n2 6\n3 4\n"), false, 1,
       "  periods out of range   1  the timetable has periods 0 to 5"},
      {"one period", testing::withRes(testing::withSol(testing::kT1, "1 0\n2 0\n3 0\n"), "1\n"),
       false, 1, "  periods out of range   0  the timetable has period 0 only"},
      {"no period", testing::withRes(testing::kT1, "0\n"), false, 3,
       "  periods out of range   3  the timetable has no period: every period is outside"},
      {"a negative period count", testing::withRes(testing::kT1, "-4\n"), false, 3,
       "  periods out of range   3  the timetable has no period: every period is outside"},
      {"an unplaced exam and a clash",
       testing::withStu(testing::withSol(testing::kT1, "1 0\n3 0\n"), "s1 1\ns1 3\n"), false, 2,
       "  periods out of range   0  the timetable has periods 0 to 5"},
  };
  for (const auto& c : cases) {
    const TempDir dir;
    dir.writeInstance("t1", c.instance);
    // The status is not checked, because the case with an unplaced exam ends with 3 and still
    // prints a complete report.
    const json j = json::parse(runReport({"t1", "--json"}, dir.path()).out);
    EXPECT_EQ(j["feasibility"]["feasible"], c.feasible) << c.what;
    EXPECT_EQ(j["feasibility"]["hardViolations"], c.hardViolations) << c.what;
    const std::string text = runReport({"t1"}, dir.path()).out;
    EXPECT_EQ(lineOf(text, "periods out of range"), c.periodsLine) << c.what;
    // Reading word by word skips the padding between label and verdict. If the line is missing,
    // verdict stays empty and matches neither "yes" nor "no".
    std::istringstream feasible(lineOf(text, "feasible"));
    std::string label, verdict;
    feasible >> label >> verdict;
    EXPECT_EQ(verdict, c.feasible ? "yes" : "no") << c.what;
  }
}

TEST(ReportFeasibility, ExamsOutsideOneToNCountOnlyAsSeenFromThem) {
  // Exams 1 and 2; exam 0, enrolled beside exam 1, takes exam 2's solution
  // pair: exam 2 is unplaced, and exams 0 and 1 share period 7, beyond the
  // timetable. The pair 0-1 is exam 1's clash; exam 0 itself is neither a
  // clashing exam nor out of range.
  const TempDir dir;
  // Two exams are evaluated, so two solution pairs are read, and the one for exam 0 uses up a
  // place. Record a is {0 1} and record b is {2 0}.
  dir.writeInstance("o", {"3\n", "1 1\n2 1\n", "a 0\na 1\nb 2\nb 0\n", "0 7\n1 7\n"});
  const RunResult result = runReport({"o", "--json", "--records", "o.csv"}, dir.path());
  EXPECT_EQ(result.status, 3);
  const json j = json::parse(result.out);
  const json& f = j["feasibility"];
  EXPECT_EQ(f["unplaced"], json::parse("[2]"));
  EXPECT_EQ(f["clashingPairs"], json::parse(R"([{"exams": [0, 1], "period": 7, "shared": 1}])"));
  EXPECT_EQ(f["clashingExams"], 1);
  EXPECT_EQ(f["outOfRange"], json::parse(R"([{"exam": 1, "period": 7}])"));
  // One each: exam 2 unplaced, the clash of exams 0 and 1, and exam 1 out of range.
  EXPECT_EQ(f["hardViolations"], 3);
  // Exams stay in the order of the student data, hence "2 0". Record b has neither clash nor cost,
  // because exam 2 has no period to compare with exam 0's.
  EXPECT_EQ(slurp(dir.path() + "/o.csv"),
            "record,identifier,exams,clashes,cost\n1,a,0 1,1,0\n2,b,2 0,0,0\n");
  // The batch counts the same.
  const json row = json::parse(runReport({"o", "--solutions", "o.sol", "--json"}, dir.path()).out);
  // With a single solution the batch prints a single JSON object, so the whole output can be
  // parsed at once.
  EXPECT_EQ(row["clashes"], 1);
  EXPECT_EQ(row["unplaced"], 1);
  EXPECT_EQ(row["outOfRange"], 1);
}

TEST(ReportFeasibility, SharedCountsPairsOfEnrolments) {
  // Record a lists exam 1 three times and exam 2 once, all in period 0: three
  // pairs of exam 1's enrolments, three of exam 1 with exam 2; the record has
  // the six pairs of its four enrolments as clashes.
  const TempDir dir;
  // Record b holds exam 2 alone and shows that a record with a single enrolment adds no clash.
  dir.writeInstance("d", {"3\n", "1 1\n2 1\n", "a 1\na 1\na 1\na 2\nb 2\n", "1 0\n2 0\n"});
  const RunResult result = runReport({"d", "--json", "--records", "d.csv"}, dir.path());
  const json j = json::parse(result.out);
  const json& f = j["feasibility"];
  // The pair of exam 1 with itself sorts before the pair with exam 2. The shared counts, 3 + 3,
  // add up to the 6 clashes in record a's CSV row.
  EXPECT_EQ(f["clashingPairs"], json::parse(R"([{"exams": [1, 1], "period": 0, "shared": 3},
                                                {"exams": [1, 2], "period": 0, "shared": 3}])"));
  EXPECT_EQ(f["clashingExams"], 2);
  EXPECT_EQ(f["recordsWithClashes"], 1);
  EXPECT_EQ(slurp(dir.path() + "/d.csv"),
            "record,identifier,exams,clashes,cost\n1,a,1 1 1 2,6,0\n2,b,2,0,0\n");
  const std::string text = runReport({"d"}, dir.path()).out;
  EXPECT_NE(text.find("    exam  exam  period  shared\n"
                      "       1     1       0       3\n"
                      "       1     2       0       3\n"),
            std::string::npos)
      << text;
}

TEST(ReportFigures, ThoseThatDoNotExistAreNullOrDash) {
  // No exam and no record: no largest exam number, no density, no cost per
  // record; the penalty is exameval's 0.000000.
  const TempDir dir;
  // The files are there but empty, apart from the period count; this is a valid instance and must
  // not be taken for broken input.
  dir.writeInstance("e", {"3\n", "", "", ""});
  const RunResult result = runReport({"e", "--json"}, dir.path());
  ASSERT_EQ(result.status, 0) << result.err;
  const json j = json::parse(result.out);
  EXPECT_TRUE(j["instance"]["largestExamNumber"].is_null());
  EXPECT_TRUE(j["instance"]["conflictDensity"].is_null());
  EXPECT_EQ(j["cost"]["penalty"]["printed"], "0.000000");
  // The sum and the record count are known to be 0; only the value, which would divide by the
  // number of records, is null.
  EXPECT_EQ(j["cost"]["softCost"],
            json::parse(R"({"weightedSum": 0, "value": null, "records": 0})"));
  for (const json& row : j["cost"]["byDistance"]) {
    EXPECT_TRUE(row["contribution"]["value"].is_null());
  }
  EXPECT_EQ(j["cost"]["records"], json::parse(R"({"withCost": 0, "withClashes": 0,
      "largest": null, "mean": null, "median": null, "percentile90": null})"));

  const std::string text = runReport({"e"}, dir.path()).out;
  // Each entry is the label to look for and the full line expected. Labels with two leading spaces
  // reach the record figures, which are indented deeper.
  const std::pair<const char*, const char*> lines[] = {
      {"exams evaluated", "  exams evaluated              0  exam numbers used 0, largest -"},
      {"conflict pairs", "  conflict pairs               0  density -"},
      {"soft cost", "  soft cost         -  no student records"},
      {"  largest cost", "    largest cost     -"},
      {"  mean cost", "    mean cost        -"},
      {"  median cost", "    median cost      -"},
      {"  90th percentile", "    90th percentile  -"},
  };
  for (const auto& [label, line] : lines) EXPECT_EQ(lineOf(text, label), line);
  // The row for distance 1 is still printed with its weight; only the contribution becomes a dash.
  EXPECT_NE(text.find("           1           0       0      16             -\n"),
            std::string::npos);
  // The batch likewise.
  const json row = json::parse(runReport({"e", "--solutions", "e.sol", "--json"}, dir.path()).out);
  EXPECT_TRUE(row["softCost"].is_null());
  EXPECT_EQ(row["penalty"], "0.000000");
}

TEST(ReportFigures, DecimalsRoundHalfUp) {
  // Five exams in 11 periods; records {1 2} 3 apart, {1 3} 5, {2 3} 2, {3 4}
  // 4, {3 5} 5: sides 2 x (4 + 1 + 8 + 2 + 1) = 32. Exam 1 sees 4 + 1: 5 / 32 =
  // 15.625 %; exam 5 sees 1: 3.125 %. Density: 5 of 10 pairs.
  const TempDir dir;
  // Eleven periods keep period 10 inside the timetable, so every pair is seen from both exams. The
  // sides are 5, 12, 12, 2 and 1 for exams 1 to 5, together 32.
  dir.writeInstance(
      "h", {"11\n", "1 2\n2 2\n3 3\n4 1\n5 1\n",
            "a 1\na 2\nb 1\nb 3\nc 2\nc 3\nd 3\nd 4\ne 3\ne 5\n", "1 0\n2 3\n3 5\n4 9\n5 10\n"});
  const std::string text = runReport({"h"}, dir.path()).out;
  // 15.625 and 3.125 are exact in binary, so they are true ties: rounding half to even would print
  // 15.62 and 3.12. The share is 5 / 5 records / 2 = 0.5.
  EXPECT_NE(text.find("       1       0  0.500000        15.63%\n"), std::string::npos) << text;
  EXPECT_NE(text.find("       5      10  0.100000         3.13%\n"), std::string::npos) << text;
  EXPECT_EQ(lineOf(text, "conflict pairs"), "  conflict pairs                5  density 0.500000");
}

TEST(ReportText, LongBaseNamesStayWithinTheWidth) {
  const TempDir dir;
  // The base name has 120 + 1 + 97 + 1 = 219 columns. Lines of 98 take 98 d, then 22 d with the
  // slash and 75 b, which leaves 22 b and the two-byte letter for the last.
  const std::string folder(120, 'd');
  // 98 columns a line after the indent: the last line holds 20 bytes and é,
  // two bytes but one column.
  const std::string base = folder + "/" + std::string(97, 'b') + "\xc3\xa9";
  // The base name contains a slash, and opening a file for writing does not create the folder it
  // lies in.
  std::filesystem::create_directory(dir.path() + "/" + folder);
  dir.writeInstance(base, testing::kT1);
  const RunResult result = runReport({base}, dir.path());
  ASSERT_EQ(result.status, 0) << result.err;
  // Only the part before the Instance section is compared. A base name too long for the title line
  // moves below it, and the title then ends in "of the base name".
  EXPECT_EQ(result.out.substr(0, result.out.find("\n\nInstance\n")),
            "exameval-report (.RES .exm .stu .sol) of the base name\n"
            "  " +
                folder.substr(0, 98) +
                "\n"
                "  " +
                folder.substr(98) + "/" + std::string(75, 'b') +
                "\n"
                "  " +
                std::string(22, 'b') + "\xc3\xa9");
  // This counts bytes, not columns. That is close enough here, because the line with the two-byte
  // letter is far shorter than the limit.
  std::istringstream lines(result.out);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 100U) << line;
}

TEST(ReportRecords, WritesEachRecordsCostAsCsv) {
  const TempDir dir;
  dir.writeInstance("a", testing::withSol(testing::kInstanceA, testing::kClashingA));
  const RunResult result = runReport({"a", "--records", "records.csv"}, dir.path());
  ASSERT_EQ(result.status, 0) << result.err;
  // One row per record, not per student, so s1 has rows 1 and 4. The clash of row 1 adds nothing
  // to its cost, and records 6 and 7 hold only exam 9, which is not evaluated. Row 3 has 2 for
  // exams 2 and 4 plus half of 1 for the pair seen from one side.
  EXPECT_EQ(slurp(dir.path() + "/records.csv"),
            "record,identifier,exams,clashes,cost\n"
            "1,s1,1 2,1,0\n"
            "2,s2,3,0,0\n"
            "3,s3,2 3 4,0,2.5\n"
            "4,s1,4 1,0,2\n"
            "5,s4,1,0,0\n"
            "6,s5,9,0,0\n"
            "7,s6,9,0,0\n");

  // Identifiers are any bytes but blanks: a comma or a quote gets quoted.
  dir.writeInstance("q", {"2\n", "1 1\n2 1\n", "x,\"y 1\nx,\"y 2\n", "1 0\n2 1\n"});
  ASSERT_EQ(runReport({"q", "--records", "q.csv"}, dir.path()).status, 0);
  // The field is put in quotes and its own quote is doubled, as is usual in CSV. Exams 1 and 2 are
  // in neighbouring periods, which costs the record 16.
  EXPECT_EQ(slurp(dir.path() + "/q.csv"),
            "record,identifier,exams,clashes,cost\n1,\"x,\"\"y\",1 2,0,16\n");

  // Empty standard output means the CSV's path is tried before the report is printed.
  const RunResult unwritable = runReport({"a", "--records", "no/such/dir.csv"}, dir.path());
  EXPECT_EQ(unwritable.status, 4);
  EXPECT_EQ(unwritable.out, "");
  EXPECT_EQ(unwritable.err, "exameval-report: cannot write no/such/dir.csv\n");
}

TEST(ReportErrors, RejectsWhatExamevalRejectsWithItsMessageAndStatus) {
  using testing::kT1;
  // An empty brace leaves a file out, while an empty string writes one without content; the two
  // fail differently. 4294967296 is 2 to the power 32, which would turn into period 0 if cut to 32
  // bits. The last two solutions end in the middle of a pair and leave out exam 2.
  const Instance cases[] = {
      {},
      testing::withRes(kT1, {}),
      testing::withExm(kT1, {}),
      testing::withStu(kT1, {}),
      testing::withSol(kT1, {}),
      testing::withRes(kT1, ""),
      testing::withExm(kT1, "1 3\n2 2\nthree 1\n"),
      testing::withStu(kT1, "s1 1\ns1 -2\n"),
      testing::withSol(kT1, "1 0\n2 4294967296\n3 4\n"),
      testing::withSol(kT1, "1 0\n2 1\n3"),
      testing::withSol(kT1, "1 0\n3 4\n"),
  };
  for (const Instance& instance : cases) {
    const TempDir dir;
    dir.writeInstance("t1", instance);
    // exameval runs on the same files and its output is the expected result, so apart from the
    // unplaced exam no message is spelled out here.
    const RunResult expected = testing::runProgram({EXAMEVAL_BINARY, "t1"}, dir.path());
    const RunResult actual = runReport({"t1"}, dir.path());
    SCOPED_TRACE(expected.out + expected.err);
    // Guards the list itself: a case that exameval accepts would prove nothing about rejection.
    ASSERT_NE(expected.status, 0);
    EXPECT_EQ(actual.status, expected.status);
    if (expected.status == 3) {
      EXPECT_EQ(actual.err,
                "exameval-report: t1.sol: exam 2 has no period (1 of 3 exams unplaced)\n");
      // Standard output cannot be compared in this case, as it holds the report.
      continue;  // the report itself is written
    }
    EXPECT_EQ(actual.out, expected.out);
    // The first 8 characters are the name exameval, replaced by this program's own. An empty text
    // is kept apart, because substr(8) on it would throw.
    EXPECT_EQ(actual.err, expected.err.empty() ? "" : "exameval-report" + expected.err.substr(8));
    // With --json, standard output holds JSON or nothing: an open failure goes
    // to standard error.
    const RunResult json = runReport({"t1", "--json"}, dir.path());
    EXPECT_EQ(json.status, expected.status);
    EXPECT_EQ(json.out, "");
    // exameval writes this message to standard output, unlike its other errors, so it is
    // recognised by its opening words.
    const std::string opening = "Error.  Cannot open file:  ";
    if (expected.out.rfind(opening, 0) == 0) {
      // What follows the opening words is the name of the file, with no line end after it, so one
      // is added for the comparison.
      EXPECT_EQ(json.err,
                "exameval-report: cannot open " + expected.out.substr(opening.size()) + "\n");
    } else {
      EXPECT_EQ(json.err, actual.err);
    }
  }
}

// Compared as text, not as numbers, so a difference in the last printed digit fails. The solutions
// cover a feasible timetable as well as one with a clash and a period out of range.
TEST(ReportCli, PenaltyDigitsAreExamevals) {
  const TempDir dir;
  const Instance instances[] = {testing::kT1, testing::kInstanceA,
                                testing::withSol(testing::kInstanceA, testing::kClashingA),
                                testing::withSol(testing::kInstanceA, testing::kCheapA)};
  for (const Instance& instance : instances) {
    dir.writeInstance("x", instance);
    const RunResult expected = testing::runProgram({EXAMEVAL_BINARY, "x"}, dir.path());
    const json j = json::parse(runReport({"x", "--json"}, dir.path()).out);
    EXPECT_EQ("penalty for the input timetable: " +
                  j["cost"]["penalty"]["printed"].get<std::string>() + "\n",
              expected.out);
  }
}

TEST(ReportCli, SameReportAndBatchAtAnyThreadCount) {
  const TempDir dir;
  dir.writeInstance("big", testing::threadedInstance());
  const auto printed = [](const std::string& report) {
    return json::parse(report)["cost"]["penalty"]["printed"].get<std::string>();
  };
  std::string oneThread;
  {
    // The inner block ends this setting before the next one is made, so the two never overlap.
    const testing::ScopedVariable setting("EXAMEVAL_THREADS", "1");
    oneThread = runReport({"big", "--json"}, dir.path()).out;
  }
  const testing::ScopedVariable setting("EXAMEVAL_THREADS", "4");
  const RunResult report = runReport({"big", "--json"}, dir.path());
  ASSERT_EQ(report.status, 0);
  // Byte for byte, so the order of lists and ties must not depend on the number of threads, and
  // neither must the figures.
  EXPECT_EQ(report.out, oneThread);
  const RunResult batch = runReport({"big", "--solutions", "big.sol", "--json"}, dir.path());
  EXPECT_EQ(json::parse(batch.out)["penalty"].get<std::string>(), printed(oneThread));
  // exameval runs with four threads here and is held to the penalty from the report made with one.
  EXPECT_EQ(testing::runProgram({EXAMEVAL_BINARY, "big"}, dir.path()).out,
            "penalty for the input timetable: " + printed(oneThread) + "\n");
}

TEST(ReportCli, OptionsHelpAndVersion) {
  const TempDir dir;
  dir.writeInstance("a", testing::withSol(testing::kInstanceA, testing::kClashingA));

  const RunResult help = runReport({"--help"}, dir.path());
  EXPECT_EQ(help.status, 0);
  // Besides the options, the help must state the exit status and the order of the ranking, so
  // rewording those phrases means changing this list.
  for (const char* word :
       {"--json", "--top", "--records", "--solutions", "--solutions-from", "--jobs", "--sort",
        "--best-known", "Exit status", "fewer hard violations first", "then the lower soft cost"}) {
    EXPECT_NE(help.out.find(word), std::string::npos) << word;
  }
  // The version is compared exactly and has to change together with the program's own.
  EXPECT_EQ(runReport({"--version"}, dir.path()).out, "exameval-report 1.3.0\n");

  // --top limits the top lists and the listed exams, not the counts.
  const json top1 = json::parse(runReport({"a", "--json", "--top", "1"}, dir.path()).out);
  EXPECT_EQ(top1["cost"]["top"], 1);
  EXPECT_EQ(top1["cost"]["topExams"].size(), 1U);
  // Pairs 1-4 and 2-4 both cost 4; with room for one, the pair with the lower exam number stays.
  EXPECT_EQ(top1["cost"]["topPairs"][0]["exams"], json::parse("[1, 4]"));
  // Zero is a valid limit: the lists are empty while the counts, such as one value mismatch,
  // remain.
  const json top0 = json::parse(runReport({"a", "--json", "--top", "0"}, dir.path()).out);
  EXPECT_EQ(top0["cost"]["topPairs"], json::array());
  EXPECT_EQ(top0["instance"]["valueMismatches"], json::parse(R"({"count": 1, "exams": []})"));

  // Some messages concern a single option's value, others options that only make sense together.
  // All take the same form: program name, message, then the hint about --help.
  const struct {
    std::vector<std::string> args;
    std::string message;
  } usage[] = {
      {{}, "BASE is required"},
      {{"a", "--top", "-1"}, "--top: Value -1 not in range 0 to 1000000"},
      {{"a", "--jobs", "2"}, "--jobs needs --solutions or --solutions-from"},
      {{"a", "--best-known", "3"}, "--best-known needs --solutions or --solutions-from"},
      {{"a", "--solutions", "a.sol", "--records", "r.csv"},
       "--records reports on BASE.sol alone: not with --solutions"},
      {{"a", "--solutions", "a.sol", "--sort", "size"}, "--sort: size not in {rank,input}"},
      {{"a", "--solutions", "a.sol", "--best-known", "0"},
       "--best-known: expected a positive number, found '0'"},
      {{"a", "--colour"}, "The following argument was not expected: --colour"},
  };
  for (const auto& c : usage) {
    const RunResult result = runReport(c.args, dir.path());
    // Wrong usage ends with 2, apart from 3 for unplaced exams and 4 for output that cannot be
    // written.
    EXPECT_EQ(result.status, 2) << c.message;
    EXPECT_EQ(result.err,
              "exameval-report: " + c.message + "\nRun with --help for more information.\n");
  }
}

TEST(ReportCli, UnwritableOutputIsNoSuccess) {
  const TempDir dir;
  dir.writeInstance("a", testing::kInstanceA);
  // Standard output is /dev/full, a Linux device that opens normally but fails on writing for lack
  // of space. Buffered output may meet that error only when it is flushed, so success cannot be
  // assumed before then.
  const RunResult result =
      testing::runProgram({EXAMEVAL_REPORT_BINARY, "a"}, dir.path(), "/dev/full");
  EXPECT_EQ(result.status, 4);
  EXPECT_EQ(result.err, "exameval-report: cannot write to standard output\n");
}

}  // namespace
}  // namespace exameval
