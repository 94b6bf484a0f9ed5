#include "solve/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "evaluator/errors.h"
#include "files/atomic_write.h"
#include "solve/solve_options.h"

namespace exameval {

namespace {

std::string errnoText(int error) {
  return std::generic_category().message(error);
}

// The path up to and including its last slash: where the file's folder is named.
std::string folderPrefix(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string{} : path.substr(0, slash + 1);
}

}  // namespace

std::optional<int> checkOutput(const std::string& path, bool force, std::ostream& err) {
  struct stat info {};
  if (!force && ::lstat(path.c_str(), &info) == 0) {
    err << kSolveProgram << ": " << path << " exists already; --force replaces it\n";
    return kStatusMalformed;
  }
  const std::string prefix = folderPrefix(path);
  const std::string folder = prefix.empty() ? "." : prefix;
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    const int error = errno;
    err << kSolveProgram << ": cannot write " << path << ": " << errnoText(error) << '\n';
    return kStatusSystemFailure;
  }
  return std::nullopt;
}

int publish(std::string_view text, const std::string& path, bool force, std::ostream& err) {
  // Held over the message too: a signal that ended the program before it would
  // leave a temporary file that nobody was told of.
  const files::DeferredSignals deferred;
  try {
    files::StagedFile file(path);
    file.fill(text);
    if (force) {
      file.replace();
    } else if (!file.placeNew()) {
      // Kept: a long search is not lost for a name taken meanwhile.
      const std::string kept = file.path();
      file.keep();
      err << kSolveProgram << ": " << path
          << " appeared during the search and is kept; the timetable is in " << kept << '\n';
      return kStatusMalformed;
    }
    return kStatusOk;
  } catch (const std::system_error& failure) {
    err << kSolveProgram << ": cannot write " << path << ": " << errnoText(failure.code().value())
        << '\n';
    return kStatusSystemFailure;
  }
}

}  // namespace exameval
