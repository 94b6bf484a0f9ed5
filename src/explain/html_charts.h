#pragma once

#include <string>
#include <vector>

#include "explain/period_grid.h"
#include "explain/record_spread.h"
#include "page_kit/bar_charts.h"

namespace exameval::report {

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
