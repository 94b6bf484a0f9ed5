#pragma once

#include <cstdint>
#include <ostream>
#include <string_view>
#include <vector>

#include "explain/period_grid.h"
#include "explain/record_spread.h"
#include "explain/report.h"

namespace exameval::report {

// The page's bounds: its size stays within a couple of megabytes whatever the
// instance (the lists are cut at the report's top).
inline constexpr std::int32_t kHeatMapCells = 80;
inline constexpr std::size_t kHistogramBins = 60;
inline constexpr std::size_t kLoadColumns = 120;

// What the page shows beside the report's own figures.
struct PageFigures {
  PeriodGrid grid;
  std::vector<CostBin> histogram;
  std::vector<CostlyRecord> costliest;
};

// The report as one self-contained HTML page; generator names the program.
void writeHtmlReport(const Report& report, const PageFigures& figures, std::string_view generator,
                     std::ostream& out);

}  // namespace exameval::report
