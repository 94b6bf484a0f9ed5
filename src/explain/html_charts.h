#pragma once

#include <string>
#include <vector>

#include "explain/period_grid.h"
#include "explain/record_spread.h"

namespace exameval::report {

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

// The grid of shared records as a heat map; the cells 1 to 5 periods off the
// diagonal take the cost colour and, for one period a cell, lie between two
// dashed lines.
std::string heatMap(const ChartText& text, const PeriodGrid& grid);

// A marked value on a histogram's axis.
struct Marker {
  std::string label;
  double value;
  std::string cssClass;
};
// Records by cost, bins on a cost axis, with vertical lines at the markers.
std::string costHistogram(const ChartText& text, const std::vector<CostBin>& bins,
                          const std::vector<Marker>& markers);

}  // namespace exameval::report
