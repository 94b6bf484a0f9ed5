#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace exameval::report {

// The width of a page's charts and the plot area inside it, so that the charts
// of one page line up.
inline constexpr double kChartWidth = 640;
inline constexpr double kPlotLeft = 64;  // room for the y labels and their title
inline constexpr double kPlotRight = kChartWidth - 16;

// What a chart says about itself; all of it HTML text.
struct ChartText {
  std::string id;
  std::string title;
  std::string description;
  std::string xTitle;
  std::string yTitle;
};

struct Bar {
  std::string label;
  double value = 0.0;
  std::string valueText;  // shown at the bar's end when not empty
  std::string tooltip;
  std::string cssClass = "bar";
};

// Vertical bars over categories, labels below (as many as fit).
std::string columnChart(const ChartText& text, const std::vector<Bar>& bars);
// One horizontal bar a line: the label at the left, the value text at the end;
// at most kMostBarsInAList of them.
inline constexpr std::size_t kMostBarsInAList = 50;
std::string barList(const ChartText& text, const std::vector<Bar>& bars);

}  // namespace exameval::report
