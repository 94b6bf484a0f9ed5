#pragma once

#include <ostream>
#include <span>

namespace exameval {

// The exameval-report command: parses args (the program's name first, as argv
// holds it), writes the report or the batch table to out and diagnostics to
// err, and returns the exit status.
int runReportCommand(std::span<const char* const> args, std::ostream& out, std::ostream& err);

}  // namespace exameval
