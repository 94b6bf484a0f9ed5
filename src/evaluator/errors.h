#pragma once

#include <stdexcept>
#include <string>

namespace exameval {

// Exit statuses of the programs.
inline constexpr int kStatusOk = 0;
inline constexpr int kStatusPeriodOrSolutionUnopened = 10;
inline constexpr int kStatusExamOrEnrolmentUnopened = 1;
inline constexpr int kStatusMalformed = 2;
inline constexpr int kStatusUnplaced = 3;
inline constexpr int kStatusSystemFailure = 4;

// An input file that cannot be opened (missing, a directory, unreadable). Its
// message is the fixed one that goes to standard output without a line end.
class OpenFailure : public std::runtime_error {
 public:
  OpenFailure(std::string path, int status);
  const std::string& path() const { return path_; }
  int status() const { return status_; }

 private:
  std::string path_;
  int status_;
};

// Content that cannot be evaluated. what() is the diagnostic without the
// program's name, e.g. "t1.stu:3: expected an exam number, found 'x'".
class InputError : public std::runtime_error {
 public:
  InputError(const std::string& message, int status = kStatusMalformed)
      : std::runtime_error(message), status_(status) {}
  int status() const { return status_; }

 private:
  int status_;
};

}  // namespace exameval
