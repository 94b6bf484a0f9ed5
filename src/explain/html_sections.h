#pragma once

#include <string>

#include "explain/html_report.h"

// The parts of the page for one timetable, each a section of HTML.
namespace exameval::report::html {

std::string distanceSection(const Report& report);
std::string heatMapSection(const PeriodGrid& grid);
std::string loadsSection(const Report& report);
std::string spreadSection(const Report& report, const PageFigures& figures);
std::string topSection(const Report& report);

}  // namespace exameval::report::html
