#pragma once

#include <stdexcept>
#include <string>

namespace exameval::serve {

// A request the API refuses: the HTTP status and the message of its
// {"error": MESSAGE} body.
class ApiError : public std::runtime_error {
 public:
  ApiError(int status, const std::string& message) : std::runtime_error(message), status_(status) {}
  int status() const noexcept { return status_; }

 private:
  int status_;
};

inline ApiError badRequest(const std::string& message) {
  return {400, message};
}
inline ApiError notFound(const std::string& message) {
  return {404, message};
}
inline ApiError conflict(const std::string& message) {
  return {409, message};
}

}  // namespace exameval::serve
