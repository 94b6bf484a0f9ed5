// The fields of the API's requests, read strictly: a missing or mistyped
// field is a 400 that names it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "serve/family.h"

namespace exameval::serve {

// A JSON object body (an empty body is the empty object).
Json objectBody(const std::string& body);
std::int64_t integerField(const Json& body, const char* name);
std::optional<std::int64_t> optionalInteger(const Json& body, const char* name);
bool booleanField(const Json& body, const char* name, bool otherwise);
std::string stringField(const Json& body, const char* name);
// The fields of POST .../solve.
SolveRequest solveRequest(const Json& body);
// A query parameter as an integer.
std::int64_t integerParameter(const std::string& name, const std::string& text);

// An uploaded file's name as messages show it: its last path component, at
// most 100 bytes, the field's name where it has none.
std::string uploadName(const std::string& filename, const std::string& field);
// A name that is safe in a Content-Disposition header.
std::string downloadName(const std::string& name);

}  // namespace exameval::serve
