#pragma once

#include <ostream>
#include <span>

namespace exameval::import {

// The exameval-import command: converts a course file and a student file into
// BASE.RES, BASE.exm and BASE.stu, writes a summary line (or the help) to out
// and warnings and failures to err, and returns the exit status. args holds the
// program's own name first, as argv does.
int runImportCommand(std::span<const char* const> args, std::ostream& out, std::ostream& err);

}  // namespace exameval::import
