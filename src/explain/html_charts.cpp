/*
 * Draws two SVG charts: a square heat map of the records shared between periods, and a histogram
 * of record costs with marker lines. Both functions find the largest count first, since shades and
 * heights are scaled by it, then add shapes to a local Svg and return what finish() gives. Nothing
 * is kept between calls. Tooltips and the heat map's vertical title are joined in as ready markup,
 * so a caller has to pass titles that are already valid HTML.
 */
#include "explain/html_charts.h"

#include <algorithm>
#include <cstdlib>

#include "evaluator/constants.h"
#include "explain/exact_number.h"
#include "page_kit/svg_chart.h"

namespace exameval::report {

namespace {

std::string periodRange(std::int32_t first, std::int32_t last) {
  return first == last ? std::to_string(first)
                       : std::to_string(first) + "&ndash;" + std::to_string(last);
}

}  // namespace

std::string heatMap(const ChartText& text, const PeriodGrid& grid) {
  const int cells = std::max(grid.cells, 1);
  // The map aims at 520 pixels a side: 20 cells get 26 pixels each, 4 cells are held at 40, and
  // 300 cells are raised from 1 to 3, so that map grows to 900 pixels.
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
  const auto lastPeriod = [&](int index) {
    // The last cell can be cut short: with 10 periods and 3 a cell, cell 3 starts at 9 and also
    // ends at min(12, 10) - 1 = 9.
    return static_cast<std::int32_t>(std::min<std::int64_t>((index + 1) * width, grid.periods) - 1);
  };
  for (int row = 0; row < grid.cells; ++row) {
    for (int column = 0; column < grid.cells; ++column) {
      const std::int64_t shared = grid.at(row, column);
      // Past this check the count is not 0, so `largest` is not 0 either when it divides below.
      if (shared == 0) continue;
      // The nearest two periods of the two cells: the cell can hold a costly pair.
      const std::int64_t nearest =
          std::max<std::int64_t>(std::abs(row - column) * width - width + 1, 0);
      // With 3 periods a cell, cells 2 apart have a nearest distance of 2 * 3 - 3 + 1 = 4 and take
      // the band colour, while cells 3 apart give 7 and do not. In a grouped grid a diagonal cell
      // can hold clashes and near pairs alike, so it counts as band.
      std::string cssClass = "cell";
      std::string apart;
      if (width == 1 && row == column) {
        cssClass += " clash";
        apart = "the same period, clashes";
      } else if (nearest <= kProximityWindow) {
        cssClass += " band";
      }
      if (width == 1 && row != column) {
        apart = std::to_string(std::abs(row - column)) + " apart";
      }
      // The floor of 0.1 keeps a cell with few records visible; half the largest count gives 0.55.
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
      // With 8 cells, offset 5 starts at column 6 and takes 8 - 5 - 1 = 2 steps to the edge; with
      // 6 cells or fewer no pair is further apart, so there is no outer line.
      const int steps = grid.cells - offset - 1;
      for (const bool above : {true, false}) {
        if (steps <= 0) continue;
        // Dashes on small cells would look like noise: solid lines there.
        std::string path = std::string("<path class=\"bandline") + (cell < 14 ? " solid" : "") +
                           "\" d=\"M" + svgNumber(left + (above ? offset + 1 : 0) * cell) + ' ' +
                           svgNumber(top + (above ? 0 : offset + 1) * cell);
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
  // The bracket before the closing quote ends the raw string and is not printed; the one that
  // closes translate follows the number.
  svg.raw(R"(<text class="axis-title" text-anchor="middle" transform="translate(14 )" +
          svgNumber(top + side / 2) + ") rotate(-90)\">" + text.yTitle + "</text>");
  return svg.finish();
}

std::string costHistogram(const ChartText& text, const std::vector<CostBin>& bins,
                          const std::vector<Marker>& markers) {
  constexpr double kHeight = 300;
  constexpr double kTop = 58;  // room for the markers' labels
  constexpr double kBottom = kHeight - 46;
  Svg svg(text.id, kChartWidth, kHeight, text.title, text.description);
  std::int64_t largest = 0;
  for (const CostBin& bin : bins) largest = std::max(largest, bin.records);
  const Ticks ticks = niceTicks(static_cast<double>(largest), 5);
  const LinearScale y{0.0, ticks.values.back(), kBottom, kTop};
  svg.yAxis(y, ticks, kPlotLeft, kPlotRight, text.yTitle);
  // Bins must come in rising order, as the last upper edge ends the cost axis. Without bins the
  // axis runs to 1, so the scale keeps a width.
  const double end = bins.empty() ? 1.0 : halvesValue(bins.back().toHalves);
  const LinearScale x{0.0, end, kPlotLeft, kPlotRight};
  for (const CostBin& bin : bins) {
    const double from = halvesValue(bin.fromHalves);
    const double to = halvesValue(bin.toHalves);
    const double top = y(static_cast<double>(bin.records));
    const std::string range =
        "cost " + formatHalves(bin.fromHalves) + " to under " + formatHalves(bin.toHalves);
    svg.rect(
        x(from) + 0.5, top, std::max(x(to) - x(from) - 1, 0.5), kBottom - top, "bar",
        range + ": " + std::to_string(bin.records) + (bin.records == 1 ? " record" : " records"));
  }
  const Ticks costTicks = niceTicks(end, 8);
  for (const double value : costTicks.values) {
    if (value > end) break;
    svg.text(x(value), kBottom + 16, svgNumber(value, costTicks.decimals), "tick", "middle");
  }
  for (std::size_t i = 0; i < markers.size(); ++i) {
    const Marker& marker = markers[i];
    // A value beyond the last bin is drawn at the right edge. Three labels stand at heights 16, 30
    // and 44, above kTop; a fourth would reach the plot.
    const double at = x(std::min(marker.value, end));
    const double labelY = 16 + 14 * static_cast<double>(i);
    svg.line(at, labelY + 3, at, kBottom, "marker " + marker.cssClass);
    svg.text(at + 3, labelY, marker.label, "value", at > kPlotRight - 120 ? "end" : "");
  }
  svg.xTitle((kPlotLeft + kPlotRight) / 2, kHeight - 8, text.xTitle);
  return svg.finish();
}

}  // namespace exameval::report
