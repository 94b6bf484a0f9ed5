#pragma once

#include <functional>
#include <ostream>
#include <string_view>

namespace exameval {

// Runs one command's work and returns its exit status. The evaluator's failures
// end it the way exameval reports them: an input file that cannot be opened with
// the fixed message on out (no line end), malformed content and unplaced exams
// as "PROGRAM: MESSAGE" on err, running out of memory likewise; each with its
// status.
int runReportingFailures(std::string_view program, std::ostream& out, std::ostream& err,
                         const std::function<int()>& work);

// Flushes out and turns a write failure into a message and, unless the status
// already tells of a failure, the status kStatusSystemFailure.
int finishOutput(std::string_view program, std::ostream& out, std::ostream& err, int status);

}  // namespace exameval
