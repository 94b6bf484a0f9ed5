#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "evaluator/input_source.h"
#include "evaluator/timetable_evaluator.h"
#include "explain/report.h"

namespace exameval::report {

// The instance steps of exameval's run, in its order, so that the first
// failure is the one exameval reports.
TimetableEvaluator readInstance(const InputSource& source);

// The four files of one report, read as exameval reads them: the instance in
// its order, then the solution's pairs. Throws OpenError and InputError as
// exameval does, except for unplaced exams: the report shows those, and
// requireAllPlaced then ends as exameval ends.
struct ReportInput {
  explicit ReportInput(const std::string& baseName);
  // The same from a source of its own (files held in memory), named baseName.
  ReportInput(std::string baseName, InputSource from);

  void requireAllPlaced() const { evaluator.requireAllPlaced(solution, periods); }

  std::string base;
  InputSource source;
  TimetableEvaluator evaluator;
  FileContent solution;
  SolutionLayout layout;
  std::vector<Period> periods;
};

// Every figure of the report but the records' (costRecords adds those, with
// the CSV's visitor where there is one); top bounds the lists.
Report describe(const ReportInput& input, std::size_t top);

}  // namespace exameval::report
