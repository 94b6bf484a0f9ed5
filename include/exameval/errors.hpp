#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

namespace exameval {

// Every failure that exameval reports for its input. what() is the message that
// the exameval command prints (after "exameval: " for an InputError), and
// status() the exit status it ends with.
class Error : public std::runtime_error {
 public:
  Error(const std::string& message, int status) : std::runtime_error(message), status_(status) {}
  int status() const noexcept { return status_; }

 private:
  int status_;
};

// An input file that cannot be opened (missing, a directory, unreadable):
// status 10 for the period and solution files, 1 for the exam and enrolment
// files. what() is "Error.  Cannot open file:  PATH".
class OpenError : public Error {
 public:
  OpenError(std::string path, int status)
      : Error("Error.  Cannot open file:  " + path, status), path_(std::move(path)) {}
  const std::string& path() const noexcept { return path_; }

 private:
  std::string path_;
};

// Content that cannot be evaluated: status 2 for anything malformed or out of
// range, 3 for a solution that leaves exams without a period. what() names the
// file and, where there is one, the line: "t1.stu:3: expected an exam number,
// found 'x'". file() is empty and line() 0 where the message names none.
class InputError : public Error {
 public:
  explicit InputError(const std::string& message, int status = 2, std::string file = {},
                      std::int64_t line = 0)
      : Error(message, status), file_(std::move(file)), line_(line) {}
  const std::string& file() const noexcept { return file_; }
  std::int64_t line() const noexcept { return line_; }

 private:
  std::string file_;
  std::int64_t line_;
};

}  // namespace exameval
