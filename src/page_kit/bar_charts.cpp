/*
 * Draws bar charts as SVG strings. Both chart functions take the largest value to fix a linear
 * scale, write a rectangle and its texts for each bar through a local Svg, then add the axis title
 * and return svg.finish(). Strings from ChartText and Bar go into the markup as they are, so the
 * caller must have escaped them, as htmlText does.
 */
#include "page_kit/bar_charts.h"

#include <algorithm>
#include <cmath>

#include "page_kit/svg_chart.h"

namespace exameval::report {

namespace {

// Starting from 0 makes an empty list give 0, which niceTicks and barList each turn into a scale
// from 0 to 1.
double largestOf(const std::vector<Bar>& bars) {
  double largest = 0.0;
  for (const Bar& bar : bars) largest = std::max(largest, bar.value);
  return largest;
}

}  // namespace

std::string columnChart(const ChartText& text, const std::vector<Bar>& bars) {
  constexpr double kHeight = 270;
  constexpr double kTop = 22;
  constexpr double kBottom = kHeight - 46;
  Svg svg(text.id, kChartWidth, kHeight, text.title, text.description);
  const Ticks ticks = niceTicks(largestOf(bars), 5);
  const LinearScale y{0.0, ticks.values.back(), kBottom, kTop};
  svg.yAxis(y, ticks, kPlotLeft, kPlotRight, text.yTitle);
  // The plot is 560 pixels wide; max(..., 1) keeps an empty list from dividing by zero. With 80
  // bars a slot is 7 pixels, so every is ceil(28 / 7) = 4 and bars 0, 4, 8, ... get a label. Since
  // 28 / slot is above 0, every is at least 1 and the modulo below is defined.
  const double slot =
      (kPlotRight - kPlotLeft) / static_cast<double>(std::max<std::size_t>(bars.size(), 1));
  // Labels about 28 pixels apart at least.
  const std::size_t every = static_cast<std::size_t>(std::ceil(28.0 / slot));
  for (std::size_t i = 0; i < bars.size(); ++i) {
    const Bar& bar = bars[i];
    const double x = kPlotLeft + slot * static_cast<double>(i);
    const double top = y(bar.value);
    // SVG's y grows downwards, so the bar starts at its value's pixel and reaches down to kBottom.
    svg.rect(x + slot * 0.15, top, slot * 0.7, kBottom - top, bar.cssClass, bar.tooltip);
    if (!bar.valueText.empty()) {
      svg.text(x + slot / 2, top - 5, bar.valueText, "value", "middle");
    }
    if (i % every == 0) svg.text(x + slot / 2, kBottom + 16, bar.label, "tick", "middle");
  }
  svg.xTitle((kPlotLeft + kPlotRight) / 2, kHeight - 8, text.xTitle);
  return svg.finish();
}

std::string barList(const ChartText& text, const std::vector<Bar>& bars) {
  constexpr double kRow = 22;
  constexpr double kLabels = 230;  // the labels end here, the bars begin
  constexpr double kBarsEnd = kChartWidth - 96;
  // A long --top makes a long table, not a chart no one can read.
  const std::size_t drawn = std::min(bars.size(), kMostBarsInAList);
  const bool cut = drawn < bars.size();
  const double height = kRow * static_cast<double>(drawn) + (cut ? 56 : 34);
  Svg svg(text.id, kChartWidth, height, text.title, text.description);
  const double largest = largestOf(bars);
  const LinearScale x{0.0, largest > 0 ? largest : 1.0, kLabels + 4, kBarsEnd};
  for (std::size_t i = 0; i < drawn; ++i) {
    const Bar& bar = bars[i];
    const double top = kRow * static_cast<double>(i) + 4;
    svg.text(kLabels - 4, top + 14, bar.label, "label", "end");
    const double end = x(bar.value);
    // At least one pixel wide, so that a value of 0 still shows a mark that can carry the tooltip.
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

}  // namespace exameval::report
