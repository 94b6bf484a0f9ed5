#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "evaluator/timetable_evaluator.h"
#include "explain/instance_profile.h"
#include "explain/period_loads.h"
#include "explain/record_costs.h"
#include "explain/solution_analysis.h"

namespace exameval::report {

// Everything one report shows, for the text and JSON writers alike. Each
// figure is defined where its type is declared; a figure that does not exist
// (a cost without records, the density of fewer than two exams) is written
// as "-" in the text and null in the JSON.
struct Report {
  std::string base;
  std::array<std::string, 4> files;  // .RES, .exm, .stu, .sol as opened
  InstanceProfile instance;
  SolutionLayout layout;
  SolutionAnalysis solution;
  RecordFigures records;
  std::vector<PeriodLoad> loads;  // the periods that hold an exam
  // exameval's penalty; none when exams are unplaced.
  std::optional<double> penalty;
  std::size_t top = 0;
};

// The penalty's exact sums are over half units: their divisor is twice the records.
inline std::uint64_t halfUnitDivisor(const Report& report) {
  return 2 * static_cast<std::uint64_t>(report.instance.records);
}

}  // namespace exameval::report
