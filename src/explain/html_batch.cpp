/*
 * Writes a scored and ranked batch of solution files to a stream as one HTML page: the summary
 * counts, an SVG chart of the penalties and the ranking table. The rows must already carry their
 * ranks. The table follows the caller's order, while the chart picks out the scored rows and sorts
 * them by rank itself. Both split the scored rows by the same feasibility test, and both treat the
 * best-known value as optional. Text from outside, such as file names and messages, is escaped
 * here before it is joined into markup.
 */
#include "explain/html_batch.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "evaluator/fixed_format.h"
#include "explain/exact_number.h"
#include "page_kit/html_page.h"
#include "page_kit/html_text.h"
#include "page_kit/svg_chart.h"

namespace exameval::report {

namespace {

std::string str(std::int64_t value) {
  return std::to_string(value);
}

// Tells something about scored rows only: a row that could not be scored may have all its counts
// at 0 and would pass, so callers test scored() first.
bool feasible(const BatchRow& row) {
  return row.hardViolations() == 0;
}

// The best-known value to 6 decimals, trailing zeros dropped: for the chart only.
std::string bestKnownText(const Fraction& value) {
  // Six decimals always leave a point in the text, which stops the loop before it reaches zeros of
  // the whole part: "10.000000" becomes "10." and then "10", and "1234.500000" becomes "1234.5".
  std::string text = formatQuotient(value.numerator, value.denominator, 6);
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text;
}

// Joins the counts above 0, so 2 clashes and 1 unplaced exam give "2 clashing pairs, 1 exam
// unplaced". These are the three counts that hardViolations adds, so the text is empty exactly for
// a feasible row.
std::string describe(const BatchRow& row) {
  std::string what;
  const auto add = [&](std::int64_t count, const char* one, const char* many) {
    if (count == 0) return;
    if (!what.empty()) what += ", ";
    what += str(count) + " " + (count == 1 ? one : many);
  };
  add(row.clashes, "clashing pair", "clashing pairs");
  add(row.unplaced, "exam unplaced", "exams unplaced");
  add(row.outOfRange, "exam outside the timetable", "exams outside the timetable");
  return what;
}

std::string rankChart(const std::vector<BatchRow>& rows, const BatchOutput& output) {
  std::vector<std::size_t> ranked;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].scored()) ranked.push_back(i);
  }
  // Rows that share a rank stay in input order, as in the table. Unscored rows have rank 0 and
  // would come first, had they not been left out above.
  std::stable_sort(ranked.begin(), ranked.end(),
                   [&](std::size_t a, std::size_t b) { return rows[a].rank < rows[b].rank; });
  constexpr double kWidth = 640;
  constexpr double kHeight = 300;
  constexpr double kLeft = 80;
  constexpr double kRight = kWidth - 16;
  constexpr double kStrip = 22;  // the infeasible solutions' strip, above the plot
  // The strip covers y 20 to 42 and the plot 54 to 254, which leaves 12 units between them.
  constexpr double kTop = 20 + kStrip + 12;
  constexpr double kBottom = kHeight - 46;
  const std::string bestKnown = output.bestKnown ? bestKnownText(*output.bestKnown) : "";
  // A value too large for a double has no place on the scale (from_chars leaves 0 then).
  double bestKnownValue = 0.0;
  std::from_chars(bestKnown.data(), bestKnown.data() + bestKnown.size(), bestKnownValue);
  // A best-known value that rounds to 0 at six decimals is not drawn either, though the table
  // still has its gap column.
  const bool bestKnownDrawn = output.bestKnown && bestKnownValue > 0.0;
  double largest = bestKnownDrawn ? bestKnownValue : 0.0;
  std::size_t infeasible = 0;
  for (const std::size_t i : ranked) {
    // Penalties of infeasible rows stay out of the maximum: their crosses have no place on the
    // scale, and a clash penalty would squeeze the dots together at the bottom.
    if (feasible(rows[i]) && rows[i].penalty) largest = std::max(largest, *rows[i].penalty);
    if (!feasible(rows[i])) ++infeasible;
  }
  const std::size_t drawnFeasible = ranked.size() - infeasible;
  std::string description =
      "The penalties of " + str(static_cast<std::int64_t>(ranked.size())) +
      " scored solutions in rank order: " + str(static_cast<std::int64_t>(drawnFeasible)) +
      " feasible (dots on the scale), " + str(static_cast<std::int64_t>(infeasible)) +
      " not (crosses in the strip above it)";
  if (bestKnownDrawn) description += "; the dashed line is the best known value";
  Svg svg("rank-chart", kWidth, kHeight, "Penalties in rank order", description + ".");
  const Ticks ticks = niceTicks(largest, 5);
  // SVG's y grows downwards, so 0 maps to kBottom and the last tick to kTop. The scale ends at
  // that tick, not at the largest penalty.
  const LinearScale y{0.0, ticks.values.back(), kBottom, kTop};
  svg.yAxis(y, ticks, kLeft, kRight, "penalty");
  svg.rect(kLeft, 20, kRight - kLeft, kStrip, "frame");
  svg.text(kLeft - 6, 20 + kStrip / 2 + 4, "not feasible", "tick", "end");
  // Each scored row gets an equal share of the 544 units of width; the lower bound of 1 avoids a
  // division by zero when no row was scored.
  const double slot =
      (kRight - kLeft) / static_cast<double>(std::max<std::size_t>(ranked.size(), 1));
  // With 10 rows a slot is 54.4 wide and the mark is held at 5; with 50 it is 10.88 and the mark
  // 3.8; with 200 the mark stays at 1.5 to remain visible.
  const double mark = std::clamp(slot * 0.35, 1.5, 5.0);
  for (std::size_t position = 0; position < ranked.size(); ++position) {
    const BatchRow& row = rows[ranked[position]];
    const double x = kLeft + slot * (static_cast<double>(position) + 0.5);
    const std::string penalty = row.penalty ? formatFixed6(*row.penalty) : "none";
    std::string tooltip = "rank " + str(static_cast<std::int64_t>(row.rank)) + ", " +
                          htmlText(row.file) + ": penalty " + penalty;
    if (!feasible(row)) tooltip += " (" + describe(row) + ")";
    if (feasible(row)) {
      std::string circle = R"(<circle class="dot" cx=")";
      circle += svgNumber(x);
      circle += R"(" cy=")";
      // Relies on a scored row without unplaced exams having a penalty.
      circle += svgNumber(y(*row.penalty));
      circle += R"(" r=")";
      circle += svgNumber(mark);
      circle += R"("><title>)";
      circle += tooltip;
      circle += "</title></circle>";
      svg.raw(circle);
    } else {
      const double middle = 20 + kStrip / 2;
      // Draws one diagonal down to the right, moves straight up by the mark's full height, then
      // draws the other down to the left. At most 5 units either side of the middle, 31, the cross
      // stays inside the strip.
      svg.raw(R"(<path class="cross" d="M)" + svgNumber(x - mark) + ' ' + svgNumber(middle - mark) +
              "l" + svgNumber(2 * mark) + ' ' + svgNumber(2 * mark) + "m0 " + svgNumber(-2 * mark) +
              "l" + svgNumber(-2 * mark) + ' ' + svgNumber(2 * mark) + "\"><title>" + tooltip +
              "</title></path>");
    }
  }
  if (bestKnownDrawn) {
    const double at = y(bestKnownValue);
    svg.line(kLeft, at, kRight, at, "best");
    svg.text(kRight - 4, at - 5, "best known " + bestKnown, "value", "end");
  }
  // Keeps rank labels at least 32 units apart: 200 rows have slots of 2.72, so every 12th is
  // labelled. The label is the row's rank, not its position, so ties can repeat a number.
  const std::size_t every = static_cast<std::size_t>(std::max(1.0, std::ceil(32.0 / slot)));
  for (std::size_t position = 0; position < ranked.size(); position += every) {
    svg.text(kLeft + slot * (static_cast<double>(position) + 0.5), kBottom + 16,
             str(static_cast<std::int64_t>(rows[ranked[position]].rank)), "tick", "middle");
  }
  svg.xTitle((kLeft + kRight) / 2, kHeight - 8, "rank");
  return svg.finish();
}

}  // namespace

void writeBatchHtml(const std::vector<BatchRow>& rows, const std::vector<std::size_t>& order,
                    const BatchOutput& output, std::string_view base, std::string_view generator,
                    std::ostream& out) {
  std::int64_t scored = 0;
  std::int64_t feasibleRows = 0;
  for (const BatchRow& row : rows) {
    if (!row.scored()) continue;
    ++scored;
    if (feasible(row)) ++feasibleRows;
  }
  const auto total = static_cast<std::int64_t>(rows.size());
  std::vector<std::string> headers = {"rank",         "file",    "clashes",  "unplaced",
                                      "out of range", "penalty", "soft cost"};
  // Runs parallel to headers, so a new column needs an entry in both and a cell at the same place
  // in each row below.
  std::vector<bool> numeric = {true, false, true, true, true, true, true};
  if (output.bestKnown) {
    headers.push_back("gap %");
    numeric.push_back(true);
  }
  headers.push_back("message");
  numeric.push_back(false);
  HtmlTable table("ranking", headers, numeric);
  for (const std::size_t i : order) {
    const BatchRow& row = rows[i];
    const std::string file = "<span class=\"id\">" + htmlText(row.file) + "</span>";
    const std::string message = htmlText(row.message);
    if (!row.scored()) {
      // Sized from the headers so that the message lands in the last column with or without the
      // gap column.
      std::vector<std::string> cells(headers.size(), "");
      cells[0] = "-";
      cells[1] = file;
      cells.back() = message;
      table.addRow(cells, "bad");
      continue;
    }
    std::vector<std::string> cells = {str(static_cast<std::int64_t>(row.rank)),
                                      file,
                                      str(row.clashes),
                                      str(row.unplaced),
                                      str(row.outOfRange),
                                      row.penalty ? formatFixed6(*row.penalty) : "-",
                                      batchSoftCost(row, output).value_or("-")};
    if (output.bestKnown) cells.push_back(batchGapPercent(row, output).value_or("-"));
    cells.push_back(message);
    table.addRow(cells, feasible(row) ? "" : "bad");
  }
  // The verdict's class depends on whether every file was scored, not on feasibility. With 5
  // files, 4 scored and 3 of them feasible, the page shows 4, 3, 1 not feasible and 1 not scored,
  // marked "bad".
  out << pageStart("exameval-report " + htmlText(base) + ": ranking")
      << "<header>\n<h1>exameval-report <span class=\"id\" id=\"base\">" << htmlText(base)
      << "</span>: ranking</h1>\n<p class=\"files\">" << total
      << (total == 1 ? " solution file" : " solution files") << " scored on one instance, "
      << output.records << " student records.</p>\n</header>\n"
      << R"(<section id="summary" class="verdict )" << (scored == total ? "ok" : "bad")
      << "\">\n<div class=\"numbers\"><div><b id=\"scored-count\">" << scored
      << "</b>scored</div><div><b id=\"feasible-count\">" << feasibleRows
      << "</b>feasible</div><div><b" << (scored > feasibleRows ? " class=\"count\"" : "")
      << " id=\"infeasible-count\">" << scored - feasibleRows << "</b>not feasible</div><div><b"
      << (total > scored ? " class=\"count\"" : "") << " id=\"unscored-count\">" << total - scored
      << "</b>not scored</div></div>\n"
      << "<p class=\"muted\">Ranked by hard violations first (unplaced exams + clashing pairs + "
         "exams outside the timetable), then by the soft cost (for a timetable, its penalty), "
         "both compared exactly; equal rows share a rank. Files that could not be scored come "
         "last.</p>\n</section>\n"
      << "<section id=\"rank-section\">\n<h2>Penalties in rank order</h2>\n"
      << "<div class=\"legend\"><span><span class=\"key bar\"></span>feasible: the penalty on "
         "the scale</span><span><span class=\"key clash\"></span>not feasible: in the strip "
         "above, its figures in the tooltip and the table</span>"
      << (output.bestKnown ? "<span><span class=\"key ok\"></span>best known value</span>" : "")
      << "</div>\n"
      << rankChart(rows, output) << "</section>\n"
      << "<section id=\"ranking-section\">\n<h2>Ranking</h2>\n<div class=\"scroll\">"
      << table.finish() << "</div>\n</section>\n"
      << pageEnd("Written by " + htmlText(generator) + ". Penalties have exameval&rsquo;s digits.");
}

}  // namespace exameval::report
