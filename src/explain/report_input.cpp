/*
 * Reads one timetable's files in a fixed order and derives a Report from them; the instance comes
 * first because its exam count is needed to read the solution's periods.
 */
#include "explain/report_input.h"

#include "explain/period_loads.h"

namespace exameval::report {

TimetableEvaluator readInstance(const InputSource& source) {
  TimetableEvaluator evaluator;
  evaluator.readPeriodCount(source);
  evaluator.readExams(source);
  evaluator.readStudents(source);
  evaluator.buildConflictGraph();
  return evaluator;
}

ReportInput::ReportInput(const std::string& baseName)
    : ReportInput(baseName, InputSource(baseName)) {}

// Members initialise in declaration order, so layout, declared before periods, already exists when
// readPeriods gets its address.
ReportInput::ReportInput(std::string baseName, InputSource from)
    : base(std::move(baseName)),
      source(std::move(from)),
      evaluator(readInstance(source)),
      solution(source.load(InputFile::solution)),
      periods(readPeriods(solution, evaluator.examCount(), &layout)) {}

Report describe(const ReportInput& input, std::size_t top) {
  Report r;
  r.base = input.base;
  for (const InputFile file :
       {InputFile::period, InputFile::exam, InputFile::enrolment, InputFile::solution}) {
    // The enum value picks the slot, so these four must stay within 0 to 3.
    r.files[static_cast<std::size_t>(file)] = input.source.pathOf(file);
  }
  r.layout = input.layout;
  r.top = top;
  r.instance = profileInstance(input.evaluator, top);
  r.solution = analyseSolution(input.evaluator, input.periods, top);
  // Tests the unplaced list, so analyseSolution must have run first.
  if (r.solution.unplaced.empty()) r.penalty = penaltyFor(input.evaluator, input.periods);
  r.loads = periodLoads(input.evaluator, input.periods);
  return r;
}

}  // namespace exameval::report
