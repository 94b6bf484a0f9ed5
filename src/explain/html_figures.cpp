/*
 * Builds the page sections that pair a chart with a table: cost by distance, the heat map, the
 * loads per period, the spread over records and the top exams and pairs. Each function reads
 * finished analysis results, fills the chart's bars and the table's rows in one pass so that the
 * two agree, and returns a complete section as a string. Exact integer counts are formatted for
 * the text, while doubles serve just for bar lengths and marker positions. Labels and cells are
 * ready markup, so text read from files goes through htmlText first. Where there is nothing to
 * draw, a section closes early with a sentence instead.
 */
#include <algorithm>
#include <cstdlib>

#include "evaluator/penalty.h"
#include "explain/exact_number.h"
#include "explain/html_charts.h"
#include "explain/html_sections.h"
#include "page_kit/html_page.h"
#include "page_kit/html_text.h"

namespace exameval::report::html {

namespace {

// Identifiers in chart labels are cut shorter than in tables.
constexpr std::size_t kLabelChars = 30;
constexpr std::size_t kIdentifierChars = 60;

// Both arguments are inserted as they are, so they must be complete markup. The chart and the
// scrolling table become the two children of one block; loadsSection passes two charts joined as
// the first.
std::string figure(const std::string& chart, const std::string& table) {
  return "<div class=\"figure\"><div>" + chart + "</div><div class=\"scroll\">" + table +
         "</div></div>\n";
}

// Gives a length for drawing, not a figure to print: the printed text comes from formatRatio on
// the same two integers, which avoids rounding through a double. A divisor of 0 yields a bar of
// length 0 instead of a division by zero.
double ratio(std::uint64_t sides, std::uint64_t divisor) {
  return divisor == 0 ? 0.0 : static_cast<double>(sides) / static_cast<double>(divisor);
}

}  // namespace

// The rows of byDistance are placed by index: row 0 holds the pairs 1 period apart, row 4 those 5
// apart. The chart's description is built in the same loop and spells out each contribution, so
// the figures can be read without seeing the bars.
std::string distanceSection(const Report& r) {
  const SolutionAnalysis& s = r.solution;
  const std::uint64_t divisor = halfUnitDivisor(r);
  std::vector<Bar> bars;
  HtmlTable table("by-distance",
                  {"periods apart", "exam pairs", "shared", "weight", "contribution"},
                  {true, true, true, true, true});
  std::string description = "Contributions to the soft cost by distance:";
  for (std::size_t i = 0; i < s.byDistance.size(); ++i) {
    const DistanceRow& row = s.byDistance[i];
    const int weight = static_cast<int>(proximityWeight(static_cast<double>(i)));
    // formatRatio may give no value; the dash then stands in the label, the tooltip, the table and
    // the description alike.
    const std::string contribution = formatRatio(row.sides, divisor).value_or("-");
    const std::string distance = str(static_cast<std::int64_t>(i + 1));
    bars.push_back({distance, ratio(row.sides, divisor), contribution,
                    concat(distance, i == 0 ? " period" : " periods",
                           " apart: ", plural(row.pairs, "exam pair", "exam pairs"), ", ",
                           plural(row.shared, "shared record", "shared records"), ", weight ",
                           str(weight), ", ", contribution),
                    "costbar"});
    table.addRow({distance, str(row.pairs), str(row.shared), str(weight), contribution});
    // Entries are parted by semicolons and the last one ends with a full stop, which is why the
    // index is compared with the size.
    description +=
        concat(" ", distance, " apart ", contribution, i + 1 < s.byDistance.size() ? ";" : ".");
  }
  const std::string chart = columnChart({"distance-chart", "Cost by distance", description,
                                         "periods between the two exams of a pair", "contribution"},
                                        bars);
  return "<section id=\"distance-section\">\n<h2>Cost by distance</h2>\n<p class=\"muted\">Where "
         "the soft cost comes from: pairs of exams 1 to 5 periods apart, each shared record "
         "weighing 16, 8, 4, 2 or 1.</p>\n" +
         figure(chart, table.finish()) + "</section>\n";
}

// Adds up the totals and the table from the diagonal and the half above it, so each pair of cells
// is counted once, while heatMap walks both halves of the grid. The grid is expected to hold the
// same count at (row, column) and (column, row).
std::string heatMapSection(const PeriodGrid& grid) {
  std::string out = "<section id=\"heat-map-section\">\n<h2>The timetable, period by period</h2>\n";
  if (grid.cells == 0) {
    return out + "<p>The timetable has no periods: there is nothing to draw.</p>\n</section>\n";
  }
  // The split into clashes, band and beyond can be told exactly just for one period a cell. In a
  // grouped grid one cell can mix these distances, so the description then gives the cell size
  // instead of the three totals.
  const bool single = grid.periodsPerCell == 1;
  std::int64_t clashes = 0;
  std::int64_t band = 0;
  std::int64_t beyond = 0;
  std::int64_t largest = 0;
  HtmlTable table("heat-map-table", {"periods", "periods", "shared"}, {true, true, true});
  const auto range = [&](int index) {
    const std::int64_t first = std::int64_t{index} * grid.periodsPerCell;
    // The last cell stops at the end of the timetable: with 10 periods and 4 a cell, cell 2 covers
    // 8 to min(12, 10) - 1 = 9.
    const std::int64_t last = std::min<std::int64_t>(first + grid.periodsPerCell, grid.periods) - 1;
    return first == last ? str(first) : str(first) + "&ndash;" + str(last);
  };
  for (int row = 0; row < grid.cells; ++row) {
    for (int column = row; column < grid.cells; ++column) {
      const std::int64_t shared = grid.at(row, column);
      if (shared == 0) continue;
      table.addRow({range(row), range(column), str(shared)});
      // The conditional below selects a variable, not a value, so the addition goes to exactly one
      // total: 0 apart adds to clashes, 3 apart to band and 6 apart to beyond.
      const int apart = column - row;
      (apart == 0 ? clashes : apart <= kProximityWindow ? band : beyond) += shared;
      largest = std::max(largest, shared);
    }
  }
  std::string description = "Shared student records between the exams of every two periods";
  if (single) {
    description += ": " + plural(clashes, "record", "records") + " in clashes (the diagonal), " +
                   str(band) + " between exams 1 to 5 periods apart (the cost-bearing band), " +
                   str(beyond) + " further apart.";
  } else {
    description += ", " + str(grid.periodsPerCell) + " periods a cell.";
  }
  const std::string chart = heatMap({"heat-map", "Shared records, period by period", description,
                                     single ? "period" : "periods (first of each cell)",
                                     single ? "period" : "periods (first of each cell)"},
                                    grid);
  out +=
      "<p class=\"muted\">Each cell holds the student records shared by the exams of two "
      "periods: the darker, the more. ";
  out += single ? "Cells between the dashed lines, 1 to 5 periods off the diagonal, carry the "
                  "cost; the diagonal holds clashes.</p>\n"
                : "Periods are grouped " + str(grid.periodsPerCell) +
                      " to a cell; cells that can hold pairs 1 to 5 periods apart take the cost "
                      "colour.</p>\n";
  out +=
      "<div class=\"legend\"><span><span class=\"key clash\"></span>same period (clash)</span>"
      "<span><span class=\"key cost\"></span>1 to 5 periods apart (cost)</span>"
      "<span><span class=\"key bar\"></span>further apart (no cost)</span><span>the "
      "darkest cell: " +
      plural(largest, "shared record", "shared records") + "</span></div>\n";
  // The table has a row for each cell pair that is not empty and can grow long, so it starts
  // folded.
  out += figure(chart,
                "<details><summary>The cells as a table</summary>" + table.finish() + "</details>");
  // These records have no cell in the grid; naming them here explains why the drawn counts can
  // fall short of all shared records.
  if (grid.sharedOutside > 0) {
    out += "<p class=\"muted\">Not drawn: " +
           plural(grid.sharedOutside, "shared record", "shared records") +
           " of pairs with an exam outside the timetable or without a period.</p>\n";
  }
  return out + "</section>\n";
}

// Groups periods so that at most kLoadColumns bars are drawn, then sums the loads into those bars.
// Loads outside the timetable go into one extra bar, so their exams stay visible. A negative
// number of periods is treated as 0.
std::string loadsSection(const Report& r) {
  const std::int64_t periods = std::max(r.instance.periods, 0);
  // Rounds up. If kLoadColumns were 60, 130 periods would give (130 + 59) / 60 = 3 periods a bar
  // and (130 + 2) / 3 = 44 bars. The minimum of 1 matters for a timetable without periods, where
  // the next line would otherwise divide by 0.
  const std::int64_t perColumn =
      std::max<std::int64_t>((periods + static_cast<std::int64_t>(kLoadColumns) - 1) /
                                 static_cast<std::int64_t>(kLoadColumns),
                             1);
  const auto columns = static_cast<std::size_t>((periods + perColumn - 1) / perColumn);
  std::vector<PeriodLoad> drawn(columns);
  for (std::size_t i = 0; i < columns; ++i) {
    // Each bar carries its first period, from which `label` later works out the range it covers.
    drawn[i].period = static_cast<Period>(static_cast<std::int64_t>(i) * perColumn);
  }
  PeriodLoad outside{0};
  for (const PeriodLoad& load : r.loads) {
    // The range check has to come before the index: a period below 0 or past the end would address
    // a bar that does not exist. With 0 periods `drawn` is empty and every load goes to `outside`.
    PeriodLoad& into = load.period >= 0 && load.period < periods
                           ? drawn[static_cast<std::size_t>(load.period / perColumn)]
                           : outside;
    into.exams += load.exams;
    into.enrolments += load.enrolments;
  }
  const auto label = [&](const PeriodLoad& load) {
    const std::int64_t last = std::min<std::int64_t>(load.period + perColumn, periods) - 1;
    return perColumn == 1 ? str(load.period) : str(load.period) + "&ndash;" + str(last);
  };
  std::vector<Bar> exams;
  std::vector<Bar> enrolments;
  HtmlTable table("loads-table", {perColumn == 1 ? "period" : "periods", "exams", "enrolments"},
                  {true, true, true});
  // Adds one load to both charts and the table, which keeps their rows in step. A null cssClass
  // means an ordinary bar, with a different class in each chart; otherwise the given class marks
  // both bars and the table row is flagged as bad.
  const auto add = [&](const PeriodLoad& load, const std::string& name, const char* cssClass) {
    const std::string where = name == "outside" ? "outside the timetable" : "period " + name;
    exams.push_back({name, static_cast<double>(load.exams), "",
                     where + ": " + plural(load.exams, "exam", "exams"),
                     cssClass == nullptr ? "bar" : cssClass});
    enrolments.push_back({name, static_cast<double>(load.enrolments), "",
                          where + ": " + plural(load.enrolments, "enrolment", "enrolments"),
                          cssClass == nullptr ? "bar2" : cssClass});
    table.addRow({name, str(load.exams), str(load.enrolments)}, cssClass == nullptr ? "" : "bad");
  };
  // The order matters: periods first, then the outside bar, because the paragraph below says that
  // it stands last.
  for (const PeriodLoad& load : drawn) add(load, label(load), nullptr);
  if (outside.exams > 0) add(outside, "outside", "outside");
  const std::string xTitle = perColumn == 1 ? "period" : "periods, " + str(perColumn) + " a bar";
  std::string out = "<section id=\"loads-section\">\n<h2>Load per period</h2>\n";
  // This happens just when the timetable has no periods and no exam lies outside it; periods
  // without exams still get their bars, of height 0.
  if (exams.empty()) {
    return out + "<p>No exam sits in a period.</p>\n</section>\n";
  }
  out += "<p class=\"muted\">The exams among 1 to " + str(r.instance.examsEvaluated) +
         " placed in each period and their enrolments (pairs of the enrolment file).";
  if (outside.exams > 0) out += " Exams placed outside the timetable stand in the last bar.";
  out += "</p>\n";
  const std::string exams_chart = columnChart(
      {"exams-chart", "Exams per period",
       "Exams placed in each period; the table beside gives every number.", xTitle, "exams"},
      exams);
  const std::string enrolments_chart =
      columnChart({"enrolments-chart", "Enrolments per period",
                   "Enrolments of the exams in each period; the table beside gives every number.",
                   xTitle, "enrolments"},
                  enrolments);
  return out +
         figure(exams_chart + enrolments_chart,
                // Open when short enough to sit beside the charts.
                (exams.size() <= 16 ? "<details open>" : "<details>") +
                    std::string("<summary>The loads as a table</summary>") + table.finish() +
                    "</details>") +
         "</section>\n";
}

// Shows how the cost is spread over the student records: key figures, a histogram and the
// costliest records. Costs are kept as whole numbers of halves, so 5 halves stand for a cost of
// 2.5 and sums stay exact; halvesValue turns them into doubles for the axis.
std::string spreadSection(const Report& r, const PageFigures& figures) {
  const RecordFigures& f = r.records;
  const std::uint64_t divisor = halfUnitDivisor(r);
  std::string out =
      "<section id=\"spread-section\">\n<h2>How the cost falls on the students</h2>\n";
  if (f.records == 0) return out + "<p>The instance has no student records.</p>\n</section>\n";
  // Records exist here, so the mean does.
  const std::string mean = formatRatio(f.totalHalves, divisor).value_or("-");
  HtmlTable table("record-figures", {"records", "value"}, {false, true});
  table.addRow({"student records", str(f.records)});
  table.addRow({"with a cost", str(f.withCost)});
  table.addRow({"with a clash (not in the costs)", str(f.withClashes)});
  table.addRow({"largest cost", formatHalves(f.largestHalves)});
  table.addRow({"mean cost", mean});
  table.addRow({"median cost", formatHalves(f.medianHalves)});
  table.addRow({"90th percentile", formatHalves(f.percentile90Halves)});
  // The order decides the label rows, as costHistogram puts each marker's label 14 pixels below
  // the one before. The mean is a quotient and so comes from ratio, while the other two are
  // themselves counts of halves.
  const std::vector<Marker> markers = {
      {"median " + formatHalves(f.medianHalves), halvesValue(f.medianHalves), "median"},
      {"mean " + mean, ratio(f.totalHalves, divisor), "mean"},
      {"90th percentile " + formatHalves(f.percentile90Halves), halvesValue(f.percentile90Halves),
       "p90"}};
  const std::string chart = costHistogram(
      {"histogram", "Records by cost",
       "A histogram of the student records by their own cost: " + str(f.withCost) + " of " +
           str(f.records) + " records have a cost; the median is " + formatHalves(f.medianHalves) +
           ", the mean " + mean + ", the 90th percentile " + formatHalves(f.percentile90Halves) +
           ", the largest " + formatHalves(f.largestHalves) + ".",
       "cost of a record (the weights of its pairs of exams 1 to 5 periods apart)", "records"},
      figures.histogram, markers);
  out +=
      "<p class=\"muted\">A record&rsquo;s cost is the weights of its pairs of exams 1 to 5 "
      "periods apart; the mean record cost is the soft cost. Median and 90th percentile by "
      "nearest rank.</p>\n<div class=\"legend\"><span><span class=\"key ok\"></span>median"
      "</span><span><span class=\"key clash\"></span>mean</span><span><span class=\"key "
      "bar2\"></span>90th percentile</span></div>\n";
  // The histogram and this table read the same bins. The lower bound belongs to a bin and the
  // upper one does not, hence the heading \"to under\".
  HtmlTable bins("histogram-table", {"cost from", "to under", "records"}, {true, true, true});
  for (const CostBin& bin : figures.histogram) {
    bins.addRow({formatHalves(bin.fromHalves), formatHalves(bin.toHalves), str(bin.records)});
  }
  out += figure(chart, table.finish() + "<details><summary>The bins as a table</summary>" +
                           bins.finish() + "</details>");
  if (!figures.costliest.empty()) {
    std::vector<Bar> bars;
    HtmlTable costly("costliest-records", {"record", "identifier", "exams", "cost", "clashes"},
                     {true, false, false, true, true});
    for (const CostlyRecord& c : figures.costliest) {
      // Records are numbered from 0 inside the program and from 1 on the page, as the chart's
      // description says.
      const std::string record = str(static_cast<std::int64_t>(c.record + 1));
      std::string exams;
      for (const ExamNumber exam : c.exams) {
        if (!exams.empty()) exams += ' ';
        exams += str(exam);
      }
      // The list may hold fewer exams than the record has. With 12 listed out of 20, the cell ends
      // in an ellipsis and \"(20 exams)\", so a shortened list is not taken for a full one.
      if (c.examCount > c.exams.size()) {
        exams += " &hellip; (" + str(static_cast<std::int64_t>(c.examCount)) + " exams)";
      }
      // The record number stays in the label because identifiers can repeat or become alike once
      // cut to kLabelChars. The tooltip and the table allow the longer kIdentifierChars.
      bars.push_back({htmlText(c.identifier, kLabelChars) + " (record " + record + ")",
                      halvesValue(c.cost.halves), formatHalves(c.cost.halves),
                      "record " + record + ", " + htmlText(c.identifier, kIdentifierChars) +
                          ": cost " + formatHalves(c.cost.halves),
                      "costbar"});
      costly.addRow({record,
                     "<span class=\"id\">" + htmlText(c.identifier, kIdentifierChars) + "</span>",
                     "<span class=\"mono\">" + exams + "</span>", formatHalves(c.cost.halves),
                     str(c.cost.clashes)});
    }
    out += "<h3>The costliest records</h3>\n" +
           figure(barList({"costliest-chart", "The costliest records",
                           "The student records with the largest cost, with their identifiers "
                           "and record numbers (in file order, from 1).",
                           "cost of the record", ""},
                          bars),
                  costly.finish());
  }
  return out + "</section>\n";
}

// Lists the exams and the pairs that carry the most cost, each part shown just if it has entries.
// The lists arrive chosen and ordered; this function keeps their order.
std::string topSection(const Report& r) {
  const SolutionAnalysis& s = r.solution;
  const std::uint64_t divisor = halfUnitDivisor(r);
  std::string out = "<section id=\"top-section\">\n<h2>Where the cost sits</h2>\n";
  // Empty lists can also come from a limit of 0, so the sentence then says that nothing is shown
  // rather than that nothing costs.
  if (s.topExams.empty() && s.topPairs.empty()) {
    return out + "<p>No exam carries a cost" + (r.top == 0 ? " shown (--top 0)" : "") +
           ".</p>\n</section>\n";
  }
  if (!s.topExams.empty()) {
    std::vector<Bar> bars;
    HtmlTable table("top-exams", {"exam", "period", "share", "of soft cost"},
                    {true, true, true, true});
    for (const ExamShare& x : s.topExams) {
      const std::string share = formatRatio(x.sides, divisor).value_or("-");
      // Two different denominators: the share is measured against the divisor and gives cost, the
      // percentage against softSides and gives the part of the whole. An exam with 30 of 120 sides
      // has 25 percent.
      const std::string part = formatPercent(x.sides, s.softSides).value_or("-");
      bars.push_back(
          {concat("exam ", str(x.exam), " (period ", str(x.period), ")"), ratio(x.sides, divisor),
           concat(share, " (", part, ")"),
           concat("exam ", str(x.exam), ": share ", share, ", ", part, " of the soft cost"),
           "bar"});
      table.addRow({str(x.exam), str(x.period), share, part});
    }
    out +=
        "<h3>Top exams by share</h3>\n<p class=\"muted\">An exam&rsquo;s share is its own "
        "side of its pairs; the shares add up to the soft cost.</p>\n" +
        figure(barList({"top-exams-chart", "Top exams by share",
                        "The exams with the largest share of the soft cost.", "share", ""},
                       bars),
               table.finish());
  }
  if (!s.topPairs.empty()) {
    std::vector<Bar> bars;
    HtmlTable table("top-pairs",
                    {"exam", "exam", "periods", "apart", "shared", "seen from", "cost"},
                    {true, true, true, true, true, false, true});
    for (const PairCost& x : s.topPairs) {
      const std::string cost = formatRatio(x.sides, divisor).value_or("-");
      // Widening one period to 64 bits before the subtraction keeps the difference from
      // overflowing for periods at the ends of their type. Periods 7 and 4 give 3 apart, in either
      // order.
      const std::int64_t apart = std::abs(std::int64_t{x.secondPeriod} - x.firstPeriod);
      // The label is markup, so the ampersand is written as an entity.
      bars.push_back({str(x.first) + " &amp; " + str(x.second) + " (" + str(apart) + " apart)",
                      ratio(x.sides, divisor), cost,
                      "exams " + str(x.first) + " and " + str(x.second) + ", periods " +
                          str(x.firstPeriod) + " and " + str(x.secondPeriod) + ": " +
                          plural(x.shared, "shared record", "shared records") + ", cost " + cost,
                      "costbar"});
      // Both periods share one cell, which is why the heading has a single \"periods\" column
      // against two \"exam\" columns.
      table.addRow({str(x.first), str(x.second), str(x.firstPeriod) + ", " + str(x.secondPeriod),
                    str(apart), str(x.shared), x.seenFrom == 2 ? "both" : "one", cost});
    }
    out += "<h3>Top pairs by cost</h3>\n" +
           figure(barList({"top-pairs-chart", "Top pairs by cost",
                           "The exam pairs that cost the most.", "cost", ""},
                          bars),
                  table.finish());
  }
  return out + "</section>\n";
}

}  // namespace exameval::report::html
