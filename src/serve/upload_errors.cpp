/*
 * Puts the uploaded file's name back at the front of a library error.
 */
#include "serve/upload_errors.h"

#include <string_view>

namespace exameval::serve {

ApiError uploadError(const exameval::Error& error, const FileNames& names) {
  const std::string message = error.what();
  for (const auto& [library, uploaded] : names) {
    // The character after the name must end it, so "a.crs" does not match "a.crs2: ...".
    if (std::string_view(message).starts_with(library) && message.size() > library.size() &&
        (message[library.size()] == ':' || message[library.size()] == ' ')) {
      return badRequest(uploaded + message.substr(library.size()));
    }
  }
  return badRequest(message);
}

}  // namespace exameval::serve
