#pragma once

#include <ostream>
#include <span>

namespace exameval {

// The exameval-itc command: parses args (the program's name first, as argv
// holds it), writes the cost, the violations or the ranking to out and
// diagnostics to err, and returns the exit status.
int runItcCommand(std::span<const char* const> args, std::ostream& out, std::ostream& err);

}  // namespace exameval
