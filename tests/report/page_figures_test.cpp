// The page's own figures (loads per period, the period grid, the spread of
// record costs) against the report's, and how input bytes become page text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "evaluator/timetable_evaluator.h"
#include "explain/period_grid.h"
#include "explain/period_loads.h"
#include "explain/record_costs.h"
#include "explain/record_spread.h"
#include "explain/solution_analysis.h"
#include "page_kit/html_text.h"
#include "page_kit/svg_chart.h"
#include "support/test_support.h"

namespace exameval::report {
namespace {

TEST(HtmlText, KeepsUtf8AndShowsEverythingElseAsText) {
  const struct {
    std::string bytes;
    std::string shown;
  } cases[] = {
      {"s1", "s1"},
      {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"\"&'", "&quot;&amp;&#39;"},
      {"&amp;", "&amp;amp;"},
      {"\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
       "\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
      {"\xff\xfe<", "\\xff\\xfe&lt;"},
      {"a\x80"
       "b",
       "a\\x80b"},                                   // a lone continuation byte
      {"\xc0\xaf", "\\xc0\\xaf"},                    // an overlong '/'
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},           // a surrogate
      {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},  // beyond U+10FFFF
      {"\xe2\x82", "\\xe2\\x82"},                    // cut short by the end
      {"\xe2\x82"
       "a",
       "\\xe2\\x82a"},
      {std::string("a\0b\x01\x7f", 5), "a\\x00b\\x01\\x7f"},
      {"\xc2\x85", "\\xc2\\x85"},  // a C1 control
      {"a\xe2\x80\xae"
       "b",
       "a\\xe2\\x80\\xaeb"},  // a right-to-left override
  };
  for (const auto& c : cases) EXPECT_EQ(htmlText(c.bytes), c.shown) << c.bytes;
  // A cut counts characters, an escape as one.
  EXPECT_EQ(htmlText("\xc3\xa9<\xff"
                     "bcd",
                     4),
            "\xc3\xa9&lt;\\xffb...");
  EXPECT_EQ(htmlText("abcd", 4), "abcd");
}

TEST(SvgChart, TicksAreRoundNumbersCoveringTheLargestValue) {
  const struct {
    double high;
    std::vector<double> values;
    int decimals;
  } cases[] = {
      {19.47, {0, 5, 10, 15, 20}, 0},
      {20, {0, 5, 10, 15, 20}, 0},
      {0.8, {0, 0.2, 0.4, 0.6000000000000001, 0.8}, 1},
      {0, {0, 1}, 0},
      {400000004.5, {0, 1e8, 2e8, 3e8, 4e8, 5e8}, 0},
  };
  for (const auto& c : cases) {
    const Ticks ticks = niceTicks(c.high, 5);
    EXPECT_EQ(ticks.values, c.values) << c.high;
    EXPECT_EQ(ticks.decimals, c.decimals) << c.high;
  }
  EXPECT_EQ(svgNumber(0.6000000000000001, 1), "0.6");
  EXPECT_EQ(svgNumber(-0.04), "0");
  EXPECT_EQ(svgNumber(12.0), "12");
}

struct Loaded {
  TimetableEvaluator evaluator;
  std::vector<Period> periods;
};

// Reads extraPairs solution pairs beyond examCount, as a table covering more exams.
void load(Loaded& loaded, const testing::Instance& instance, std::int32_t extraPairs = 0) {
  const InputSource source = testing::memorySource(instance);
  loaded.evaluator.readPeriodCount(source);
  loaded.evaluator.readExams(source);
  loaded.evaluator.readStudents(source);
  loaded.evaluator.buildConflictGraph();
  loaded.periods =
      readPeriods(source.load(InputFile::solution), loaded.evaluator.examCount() + extraPairs);
}

TEST(PeriodLoads, CountPlacedExamsAndEveryEnrolmentPair) {
  // Exams 1 and 2 in period 0, exam 4 in 4, exam 3 in 9 (outside 0 to 4);
  // exam 1 has three enrolment pairs (s1 twice, s4), the others two. Exam 9
  // gets period 2 from a fifth pair read but is not evaluated.
  Loaded a;
  load(
      a,
      {"5\n", "1 3\n2 2\n3 2\n4 5\n",
       "s1 1\ns1 2\ns2 3\ns3 2\ns3 3\ns3 4\ns1 4\ns1 1\ns4 1\ns5 9\n", "1 0\n2 0\n3 9\n4 4\n9 2\n"},
      5);
  const std::vector<PeriodLoad> loads = periodLoads(a.evaluator, a.periods);
  ASSERT_EQ(loads.size(), 3U);
  EXPECT_EQ(loads[0].period, 0);
  EXPECT_EQ(loads[0].exams, 2);
  EXPECT_EQ(loads[0].enrolments, 5);
  EXPECT_EQ(loads[1].period, 4);
  EXPECT_EQ(loads[1].enrolments, 2);
  EXPECT_EQ(loads[2].period, 9);
  EXPECT_EQ(loads[2].exams, 1);

  // Unplaced exams sit nowhere; an exam listed twice in a record counts twice.
  // Exam 2 is named twice (the later pair, period 1, counts), exam 3 unplaced.
  Loaded c;
  load(c, {"3\n", "1 1\n2 1\n3 1\n", "a 1\na 1\na 2\nb 3\n", "2 0\n2 1\n1 2\n"});
  const std::vector<PeriodLoad> loadsC = periodLoads(c.evaluator, c.periods);
  ASSERT_EQ(loadsC.size(), 2U);
  EXPECT_EQ(loadsC[0].period, 1);
  EXPECT_EQ(loadsC[0].enrolments, 1);
  EXPECT_EQ(loadsC[1].period, 2);
  EXPECT_EQ(loadsC[1].enrolments, 2);
}

// Random instances whose solutions mostly stay inside the timetable, with
// exams outside 1 to examCount and exams listed twice in a record.
testing::Instance gridInstance(std::mt19937& random) {
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const int examCount = 2 + pick(7);
  const int periods = 1 + pick(12);
  testing::Instance instance{std::to_string(periods) + "\n", "", "", ""};
  for (int e = 1; e <= examCount; ++e) *instance.exm += std::to_string(e) + " 1\n";
  for (int i = 0, n = 1 + pick(40); i < n; ++i) {
    *instance.stu +=
        "s" + std::to_string(pick(6)) + " " + std::to_string(pick(examCount + 2)) + "\n";
  }
  const bool inside = pick(3) != 0;
  // Exams 0 and examCount + 1 too: read beyond examCount's pairs, the table has them.
  for (int e = 0; e <= examCount + 1; ++e) {
    const int period = inside ? pick(periods) : pick(periods + 4) - 2;
    *instance.sol += std::to_string(e) + " " + std::to_string(period) + "\n";
  }
  return instance;
}

std::int64_t total(const PeriodGrid& grid) {
  std::int64_t sum = grid.sharedOutside;
  for (int row = 0; row < grid.cells; ++row) {
    for (int column = row; column < grid.cells; ++column) sum += grid.at(row, column);
  }
  return sum;
}

TEST(PeriodGrid, HoldsTheSharedRecordsOfTheCostByDistance) {
  std::mt19937 random(11);
  for (int round = 0; round < 2000; ++round) {
    const testing::Instance instance = gridInstance(random);
    SCOPED_TRACE(*instance.res + "--\n" + *instance.stu + "--\n" + *instance.sol);
    Loaded x;
    load(x, instance, 2);
    const SolutionAnalysis analysis = analyseSolution(x.evaluator, x.periods, 0);
    const PeriodGrid grid = sharedByPeriod(x.evaluator, x.periods, 1000);
    ASSERT_EQ(grid.periodsPerCell, 1);
    ASSERT_EQ(grid.cells, x.evaluator.periodCount());
    for (int row = 0; row < grid.cells; ++row) {
      for (int column = 0; column < grid.cells; ++column) {
        ASSERT_EQ(grid.at(row, column), grid.at(column, row));
      }
    }
    const bool allInside = std::all_of(x.periods.begin(), x.periods.end(), [&](Period p) {
      return p >= 0 && p < x.evaluator.periodCount();
    });
    if (allInside) {
      EXPECT_EQ(grid.sharedOutside, 0);
      std::int64_t clashes = 0;
      for (const ClashingPair& clash : analysis.clashes) clashes += clash.shared;
      std::int64_t diagonal = 0;
      for (int p = 0; p < grid.cells; ++p) diagonal += grid.at(p, p);
      ASSERT_EQ(diagonal, clashes);
      for (int d = 1; d <= kProximityWindow; ++d) {
        std::int64_t shared = 0;
        for (int p = 0; p + d < grid.cells; ++p) shared += grid.at(p, p + d);
        ASSERT_EQ(shared, analysis.byDistance[static_cast<std::size_t>(d - 1)].shared) << d;
      }
    }
    // Grouped into at most 3 cells a side, the same records.
    const PeriodGrid grouped = sharedByPeriod(x.evaluator, x.periods, 3);
    ASSERT_LE(grouped.cells, 3);
    ASSERT_GE(std::int64_t{grouped.cells} * grouped.periodsPerCell, grid.periods);
    ASSERT_EQ(total(grouped), total(grid));

    std::int64_t placed = 0;
    for (const PeriodLoad& load : periodLoads(x.evaluator, x.periods)) placed += load.exams;
    ASSERT_EQ(placed,
              x.evaluator.examCount() - static_cast<std::int64_t>(analysis.unplaced.size()));
  }
}

TEST(PeriodGrid, StaysSmallForAnyPeriodCount) {
  for (const char* periods : {"0\n", "-4\n", "2147483647\n"}) {
    Loaded x;
    load(x, testing::withRes(testing::kT1, periods));
    const PeriodGrid grid = sharedByPeriod(x.evaluator, x.periods, 80);
    EXPECT_LE(grid.cells, 80) << periods;
    EXPECT_EQ(grid.shared.size(), static_cast<std::size_t>(grid.cells) * grid.cells);
  }
  Loaded wide;
  load(wide, testing::withRes(testing::kT1, "2147483647\n"));
  EXPECT_EQ(sharedByPeriod(wide.evaluator, wide.periods, 80).periodsPerCell, 26843546);
}

TEST(RecordSpread, BinsCostsAndKeepsTheCostliestInFileOrder) {
  const auto record = [](const std::string& id, std::size_t exams) {
    static const std::vector<ExamNumber> many(30, 1);
    return StudentRecord{id, {many.data(), exams}};
  };
  RecordSpread spread(2);
  // Costs in half units: 0, 7 (3.5), 7, 96 (48), 7.
  const std::uint64_t costs[] = {0, 7, 7, 96, 7};
  for (std::size_t i = 0; i < 5; ++i) {
    spread.add(i, record("r" + std::to_string(i), i == 3 ? 30 : 2), {costs[i], 0});
  }
  const std::vector<CostlyRecord> costliest = spread.costliest();
  ASSERT_EQ(costliest.size(), 2U);
  EXPECT_EQ(costliest[0].identifier, "r3");
  EXPECT_EQ(costliest[0].exams.size(), RecordSpread::kExamsKept);
  EXPECT_EQ(costliest[0].examCount, 30U);
  EXPECT_EQ(costliest[1].identifier, "r1");  // of three at 3.5, the first

  // Widths of 1, 2 or 5 times a power of ten in cost units (halves: 2, 4, 10, ...).
  const struct {
    std::size_t maxBins;
    std::uint64_t width;
    std::size_t bins;
  } cases[] = {{100, 2, 49}, {49, 2, 49}, {48, 4, 25}, {10, 10, 10}, {9, 20, 5}, {1, 100, 1}};
  for (const auto& c : cases) {
    const std::vector<CostBin> bins = spread.histogram(c.maxBins);
    ASSERT_EQ(bins.size(), c.bins) << c.maxBins;
    EXPECT_EQ(bins[0].toHalves, c.width) << c.maxBins;
    std::int64_t records = 0;
    for (const CostBin& bin : bins) records += bin.records;
    EXPECT_EQ(records, 5);
    EXPECT_EQ(bins.back().records, c.bins > 1 ? 1 : 5);  // the 48 alone, unless one bin
  }
  EXPECT_EQ(spread.histogram(10)[0].records, 4);  // 0 and the three 3.5 below 5

  // A cost beyond the dense table's: 4500 in bins of 500.
  RecordSpread large(1);
  large.add(0, record("a", 2), {4, 0});
  large.add(1, record("b", 2), {9000, 0});
  const std::vector<CostBin> largeBins = large.histogram(10);
  ASSERT_EQ(largeBins.size(), 10U);
  EXPECT_EQ(largeBins[0].records, 1);
  EXPECT_EQ(largeBins[9].fromHalves, 9000U);
  EXPECT_EQ(largeBins[9].records, 1);
  EXPECT_EQ(large.costliest()[0].identifier, "b");

  EXPECT_TRUE(RecordSpread(0).histogram(10).empty());
  RecordSpread none(0);
  none.add(0, record("x", 2), {5, 0});
  EXPECT_TRUE(none.costliest().empty());
  EXPECT_EQ(none.histogram(10).size(), 3U);  // 2.5 in the third bin of 1
}

}  // namespace
}  // namespace exameval::report
