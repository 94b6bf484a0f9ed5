#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace exameval::import {

// The whole content of an input file; a file that cannot be opened or read
// throws Error with status 1 and "cannot open PATH: REASON".
std::string readInputFile(const std::string& path);

// The paths of the list that name something already (a dangling link too).
std::vector<std::string> existingPaths(const std::vector<std::string>& paths);

struct OutputFile {
  std::string path;
  std::string_view content;
};

// Writes every file under a temporary name in its own folder and then renames
// them into place, so that no path ever holds part of a file; SIGINT and
// SIGTERM wait meanwhile. A failure throws Error with status 4 and "cannot
// write PATH: REASON" and removes what was left under temporary names. Without
// replace, a path that names something by the time its file is placed throws
// Error with status 2 ("PATH exists already; --force replaces it"), and the
// files placed before it are removed again: no file is ever replaced.
void writeOutputs(const std::vector<OutputFile>& files, bool replace);

}  // namespace exameval::import
