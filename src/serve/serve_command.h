#pragma once

#include <ostream>
#include <span>

namespace exameval::serve {

// exameval-serve: parses the command line, serves until SIGINT or SIGTERM
// (which end the searches first) and returns the exit status.
int runServeCommand(std::span<const char* const> args, std::ostream& out, std::ostream& err);

}  // namespace exameval::serve
