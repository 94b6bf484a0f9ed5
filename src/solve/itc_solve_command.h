#pragma once

#include <ostream>
#include <string>

#include "solve/solve_options.h"

namespace exameval {

// Whether the operand is an instance of the exam track: a file whose first
// line starts with "[Exams:", or a name ending in ".exam" that the first
// family could not read either (no NAME.RES), so that its reader reports it.
bool namesExamTrackInstance(const std::string& path);

// INSTANCE.exam writes INSTANCE.sol by default; any other name gets ".sol" appended.
std::string defaultExamTrackOutput(const std::string& instance);

// exameval-solve on an exam-track instance, options.out already set: reads the
// instance, the start and the pins, searches, writes the best timetable and
// prints its distance to feasibility and soft cost on out. Returns the status.
int solveExamTrack(const SolveCommandOptions& options, std::ostream& out, std::ostream& err,
                   bool errIsTerminal);

}  // namespace exameval
