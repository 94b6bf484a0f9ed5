#pragma once

#include <ostream>
#include <span>

namespace exameval {

// The exameval-solve command: parses args (the program's name first, as argv
// holds it), searches for a timetable of the instance, writes it and prints its
// result line on out; progress, the summary and diagnostics go to err, progress
// rewritten in place when err is a terminal. Returns the exit status.
int runSolveCommand(std::span<const char* const> args, std::ostream& out, std::ostream& err,
                    bool errIsTerminal = false);

}  // namespace exameval
