/*
 * Builds the exception for an unopened file, with its message, path and status.
 */
#include "evaluator/errors.h"

#include <utility>

namespace exameval {

// The base is initialised first, so the message reads path before it is moved from.
OpenFailure::OpenFailure(std::string path, int status)
    : std::runtime_error("Error.  Cannot open file:  " + path),
      path_(std::move(path)),
      status_(status) {}

}  // namespace exameval
