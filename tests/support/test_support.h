#pragma once

#include <optional>
#include <string>
#include <vector>

#include "evaluator/input_source.h"

namespace exameval::testing {

// The four files of one instance; a missing file is nullopt.
struct Instance {
  std::optional<std::string> res, exm, stu, sol;
};

InputSource memorySource(const Instance& instance, const std::string& base = "t1");

// A fresh directory under the system's temporary directory, removed with its
// content when the object goes.
class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();
  const std::string& path() const { return path_; }
  void write(const std::string& name, const std::string& content) const;
  void writeInstance(const std::string& base, const Instance& instance) const;

 private:
  std::string path_;
};

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs a program with the given arguments (argv[0] is the program) in the
// directory cwd, standard output going to stdoutPath when that is given.
RunResult runProgram(const std::vector<std::string>& argv, const std::string& cwd,
                     const std::string& stdoutPath = "");

}  // namespace exameval::testing
