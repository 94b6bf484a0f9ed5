/*
 * Draws the report's charts as SVG text: columns, a list of horizontal bars, a heat map of period
 * pairs and a histogram of costs. Each chart function finds its largest value, derives a scale or
 * shade from it, adds shapes and labels to its own Svg object and returns the finished text, so no
 * state passes between calls. Labels, titles and tooltips must arrive as HTML text.
 */
#include "explain/html_charts.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "evaluator/constants.h"
#include "explain/exact_number.h"
#include "explain/svg_chart.h"

namespace exameval::report {

namespace {

constexpr double kWidth = 640;
constexpr double kLeft = 64;  // room for the y labels and their title
constexpr double kRight = kWidth - 16;

// Starts from 0, so no bars, or only bars of 0, give 0; the callers must cope with that when they
// build a scale.
double largestOf(const std::vector<Bar>& bars) {
  double largest = 0.0;
  for (const Bar& bar : bars) largest = std::max(largest, bar.value);
  return largest;
}

std::string periodRange(std::int32_t first, std::int32_t last) {
  return first == last ? std::to_string(first)
                       : std::to_string(first) + "&ndash;" + std::to_string(last);
}

}  // namespace

std::string columnChart(const ChartText& text, const std::vector<Bar>& bars) {
  constexpr double kHeight = 270;
  constexpr double kTop = 22;
  constexpr double kBottom = kHeight - 46;
  Svg svg(text.id, kWidth, kHeight, text.title, text.description);
  const Ticks ticks = niceTicks(largestOf(bars), 5);
  const LinearScale y{0.0, ticks.values.back(), kBottom, kTop};
  svg.yAxis(y, ticks, kLeft, kRight, text.yTitle);
  // The bars share 560 units of width. Counting at least one bar avoids a division by zero for an
  // empty chart.
  const double slot = (kRight - kLeft) / static_cast<double>(std::max<std::size_t>(bars.size(), 1));
  // Labels about 28 pixels apart at least.
  const std::size_t every = static_cast<std::size_t>(std::ceil(28.0 / slot));
  // Rounding up makes the label step at least 1, as the modulo below requires: 40 bars have slots
  // of 14 and label every second one, 10 bars have slots of 56 and label each.
  for (std::size_t i = 0; i < bars.size(); ++i) {
    const Bar& bar = bars[i];
    const double x = kLeft + slot * static_cast<double>(i);
    const double top = y(bar.value);
    // The bar fills the middle 70 percent of its slot. Since y grows downwards, its height is the
    // bottom edge less its top.
    svg.rect(x + slot * 0.15, top, slot * 0.7, kBottom - top, bar.cssClass, bar.tooltip);
    if (!bar.valueText.empty()) {
      svg.text(x + slot / 2, top - 5, bar.valueText, "value", "middle");
    }
    if (i % every == 0) svg.text(x + slot / 2, kBottom + 16, bar.label, "tick", "middle");
  }
  svg.xTitle((kLeft + kRight) / 2, kHeight - 8, text.xTitle);
  return svg.finish();
}

std::string barList(const ChartText& text, const std::vector<Bar>& bars) {
  constexpr double kRow = 22;
  constexpr double kLabels = 230;  // the labels end here, the bars begin
  constexpr double kBarsEnd = kWidth - 96;
  // A long --top makes a long table, not a chart no one can read.
  const std::size_t drawn = std::min(bars.size(), kMostBarsInAList);
  const bool cut = drawn < bars.size();
  // A cut list needs 22 more units, one row, for the note under the bars: 80 bars draw 50 and take
  // 1100 + 56 = 1156.
  const double height = kRow * static_cast<double>(drawn) + (cut ? 56 : 34);
  Svg svg(text.id, kWidth, height, text.title, text.description);
  const double largest = largestOf(bars);
  // When every value is 0 the scale runs to 1, as a scale from 0 to 0 would have no width to
  // divide by. The largest value is taken over all the bars, drawn or not.
  const LinearScale x{0.0, largest > 0 ? largest : 1.0, kLabels + 4, kBarsEnd};
  for (std::size_t i = 0; i < drawn; ++i) {
    const Bar& bar = bars[i];
    const double top = kRow * static_cast<double>(i) + 4;
    svg.text(kLabels - 4, top + 14, bar.label, "label", "end");
    const double end = x(bar.value);
    // At least one unit wide, so a bar of 0 is still visible and has a tooltip.
    svg.rect(kLabels + 4, top + 2, std::max(end - kLabels - 4, 1.0), kRow - 6, bar.cssClass,
             bar.tooltip);
    svg.text(end + 5, top + 14, bar.valueText, "value");
  }
  if (cut) {
    svg.text(kLabels + 4, kRow * static_cast<double>(drawn) + 18,
             "the first " + std::to_string(drawn) + " of " + std::to_string(bars.size()) +
                 "; the table lists them all",
             "tick");
  }
  svg.line(kLabels + 4, 2, kLabels + 4, kRow * static_cast<double>(drawn) + 4, "axis");
  svg.xTitle((kLabels + kBarsEnd) / 2, height - 10, text.xTitle);
  return svg.finish();
}

std::string heatMap(const ChartText& text, const PeriodGrid& grid) {
  // An empty grid counts as one cell here, which keeps the division below valid; the loops over
  // grid.cells then draw nothing inside the frame.
  const int cells = std::max(grid.cells, 1);
  // Whole units, so cell edges meet exactly: 45 cells get 11 each, 13 or fewer get the limit of
  // 40. From 174 cells on the minimum of 3 applies and the map grows wider than 520.
  const int cell = std::clamp(520 / cells, 3, 40);
  const double left = 52;
  const double top = 8;
  const double side = static_cast<double>(cell) * cells;
  Svg svg(text.id, left + side + 12, top + side + 46, text.title, text.description);
  svg.rect(left, top, side, side, "frame");
  std::int64_t largest = 0;
  for (const std::int64_t shared : grid.shared) largest = std::max(largest, shared);
  const std::int64_t width = grid.periodsPerCell;
  const auto firstPeriod = [&](int index) { return static_cast<std::int32_t>(index * width); };
  // The last cell may be only partly filled: of 50 periods at 3 a cell, cell 16 covers 48 to 49
  // and not 50.
  const auto lastPeriod = [&](int index) {
    return static_cast<std::int32_t>(std::min<std::int64_t>((index + 1) * width, grid.periods) - 1);
  };
  for (int row = 0; row < grid.cells; ++row) {
    for (int column = 0; column < grid.cells; ++column) {
      const std::int64_t shared = grid.at(row, column);
      if (shared == 0) continue;
      // The nearest two periods of the two cells: the cell can hold a costly pair.
      const std::int64_t nearest =
          std::max<std::int64_t>(std::abs(row - column) * width - width + 1, 0);
      std::string cssClass = "cell";
      std::string apart;
      // Only with one period a cell does the diagonal hold nothing but clashes; wider cells there
      // mix in costly pairs and take the band colour. At 3 periods a cell, cells 2 apart are 6 - 3
      // + 1 = 4 periods apart at the nearest and get it too, while cells 3 apart start at 7 and do
      // not.
      if (width == 1 && row == column) {
        cssClass += " clash";
        apart = "the same period, clashes";
      } else if (nearest <= kProximityWindow) {
        cssClass += " band";
      }
      if (width == 1 && row != column) {
        apart = std::to_string(std::abs(row - column)) + " apart";
      }
      // The floor of 0.1 keeps a cell with few records visible: 50 of at most 200 gives 0.325.
      // Cells of 0 were skipped above, so the divisor is not 0 here.
      const double level = 0.1 + 0.9 * static_cast<double>(shared) / static_cast<double>(largest);
      std::string tooltip = "periods " + periodRange(firstPeriod(row), lastPeriod(row)) + " and " +
                            periodRange(firstPeriod(column), lastPeriod(column));
      if (!apart.empty()) tooltip += " (" + apart + ")";
      tooltip +=
          ": " + std::to_string(shared) + (shared == 1 ? " shared record" : " shared records");
      svg.rect(left + column * cell, top + row * cell, cell, cell, cssClass, tooltip,
               "fill-opacity=\"" + svgNumber(level, 2) + '"');
    }
  }
  if (width == 1) {
    // Staircases along the cell edges, between distances `offset` and
    // `offset + 1`: between the pairs of them lie the pairs 1 to 5 apart.
    const std::string step = std::to_string(cell);
    for (const int offset : {0, kProximityWindow}) {
      // One step for each cell at distance offset + 1: 10 cells and offset 5 give 4. A grid too
      // small to have such cells gets no line.
      const int steps = grid.cells - offset - 1;
      for (const bool above : {true, false}) {
        if (steps <= 0) continue;
        // Dashes on small cells would look like noise: solid lines there.
        std::string path = std::string("<path class=\"bandline") + (cell < 14 ? " solid" : "") +
                           "\" d=\"M" + svgNumber(left + (above ? offset + 1 : 0) * cell) + ' ' +
                           svgNumber(top + (above ? 0 : offset + 1) * cell);
        // Lower-case path commands are relative, so each round moves one cell down and one to the
        // right, in the order that keeps the line on its side of the diagonal.
        for (int i = 0; i < steps; ++i) {
          path += above ? 'v' : 'h';
          path += step;
          path += above ? 'h' : 'v';
          path += step;
        }
        svg.raw(path + "\"/>");
      }
    }
  }
  // Period labels about 26 pixels apart.
  const int every = std::max(1, (26 + cell - 1) / cell);
  for (int index = 0; index < grid.cells; index += every) {
    const double middle = (index + 0.5) * cell;
    const std::string label = std::to_string(firstPeriod(index));
    svg.text(left - 5, top + middle + 4, label, "tick", "end");
    svg.text(left + middle, top + side + 15, label, "tick", "middle");
  }
  svg.xTitle(left + side / 2, top + side + 36, text.xTitle);
  // The raw string ends with "translate(14 " and the bracket is closed after the number. The
  // rotation turns the title about its own anchor point, so it reads upwards.
  svg.raw(R"(<text class="axis-title" text-anchor="middle" transform="translate(14 )" +
          svgNumber(top + side / 2) + ") rotate(-90)\">" + text.yTitle + "</text>");
  return svg.finish();
}

std::string costHistogram(const ChartText& text, const std::vector<CostBin>& bins,
                          const std::vector<Marker>& markers) {
  constexpr double kHeight = 300;
  constexpr double kTop = 58;  // room for the markers' labels
  constexpr double kBottom = kHeight - 46;
  Svg svg(text.id, kWidth, kHeight, text.title, text.description);
  std::int64_t largest = 0;
  for (const CostBin& bin : bins) largest = std::max(largest, bin.records);
  const Ticks ticks = niceTicks(static_cast<double>(largest), 5);
  const LinearScale y{0.0, ticks.values.back(), kBottom, kTop};
  svg.yAxis(y, ticks, kLeft, kRight, text.yTitle);
  // The axis ends at the upper edge of the last bin, which relies on the bins being in ascending
  // order.
  const double end = bins.empty() ? 1.0 : halvesValue(bins.back().toHalves);
  const LinearScale x{0.0, end, kLeft, kRight};
  for (const CostBin& bin : bins) {
    const double from = halvesValue(bin.fromHalves);
    const double to = halvesValue(bin.toHalves);
    const double top = y(static_cast<double>(bin.records));
    const std::string range =
        "cost " + formatHalves(bin.fromHalves) + " to under " + formatHalves(bin.toHalves);
    // Half a unit is left free on either side to separate neighbouring bars, and very narrow bins
    // keep a width of 0.5.
    svg.rect(
        x(from) + 0.5, top, std::max(x(to) - x(from) - 1, 0.5), kBottom - top, "bar",
        range + ": " + std::to_string(bin.records) + (bin.records == 1 ? " record" : " records"));
  }
  const Ticks costTicks = niceTicks(end, 8);
  for (const double value : costTicks.values) {
    // The axis ends at the last bin and not at a tick, so a tick beyond it would fall outside the
    // plot.
    if (value > end) break;
    svg.text(x(value), kBottom + 16, svgNumber(value, costTicks.decimals), "tick", "middle");
  }
  for (std::size_t i = 0; i < markers.size(); ++i) {
    const Marker& marker = markers[i];
    // A marker past the last bin is drawn at the right edge. Each label sits 14 lower than the one
    // before, so close values stay readable: three labels at 16, 30 and 44 fit above the plot at
    // 58.
    const double at = x(std::min(marker.value, end));
    const double labelY = 16 + 14 * static_cast<double>(i);
    svg.line(at, labelY + 3, at, kBottom, "marker " + marker.cssClass);
    svg.text(at + 3, labelY, marker.label, "value", at > kRight - 120 ? "end" : "");
  }
  svg.xTitle((kLeft + kRight) / 2, kHeight - 8, text.xTitle);
  return svg.finish();
}

}  // namespace exameval::report
