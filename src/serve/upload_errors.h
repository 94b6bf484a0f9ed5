#pragma once

#include <string>
#include <utility>
#include <vector>

#include "exameval/errors.hpp"
#include "serve/api_error.h"

namespace exameval::serve {

// An input error of an upload as a 400, its message naming the file as
// uploaded: the library names the first family's files after one base name,
// so a leading library name is put back as the name it was uploaded under.
using FileNames = std::vector<std::pair<std::string, std::string>>;  // library, uploaded
ApiError uploadError(const exameval::Error& error, const FileNames& names = {});

}  // namespace exameval::serve
