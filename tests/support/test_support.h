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

// The instance of examples/t1 and its result line; the with* helpers replace one
// of its files (nullopt: the file is missing).
inline const Instance kT1 = {"6\n", "1 3\n2 2\n3 1\n", "s1 1\ns1 2\ns2 1\ns3 3\n",
                             "1 0\n2 1\n3 4\n"};
inline const std::string kT1Result = "penalty for the input timetable: 5.333333\n";
inline Instance withRes(Instance i, std::optional<std::string> v) {
  return i.res = std::move(v), i;
}
inline Instance withExm(Instance i, std::optional<std::string> v) {
  return i.exm = std::move(v), i;
}
inline Instance withStu(Instance i, std::optional<std::string> v) {
  return i.stu = std::move(v), i;
}
inline Instance withSol(Instance i, std::optional<std::string> v) {
  return i.sol = std::move(v), i;
}

// An instance large enough for the programs to read and evaluate it on
// several threads: 9000 records of 4 exams among 280 in 40 periods, some
// students split in two records, no clash, 600 KB of enrolments.
Instance threadedInstance();

// Sets an environment variable for the life of the object, for the programs
// that tests start; the variable is unset again afterwards.
class ScopedVariable {
 public:
  ScopedVariable(const std::string& name, const std::string& value);
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;
  ~ScopedVariable();

 private:
  std::string name_;
};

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
// directory cwd, standard output going to stdoutPath when that is given. With
// unprivileged set, a child of root runs as nobody, so that file permissions
// bind it (cwd and the program must then be reachable by nobody).
RunResult runProgram(const std::vector<std::string>& argv, const std::string& cwd,
                     const std::string& stdoutPath = "", bool unprivileged = false);

}  // namespace exameval::testing
