#pragma once

#include <ostream>
#include <span>

namespace exameval {

// The exameval command: evaluates the timetable named by the one argument,
// writes the result line (or the usage line, the help, the version or the
// open-failure message) to out and diagnostics to err, and returns the exit
// status. args holds the program's own name first, as argv does.
int runExamevalCommand(std::span<const char* const> args, std::ostream& out, std::ostream& err);

}  // namespace exameval
