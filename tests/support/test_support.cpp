/*
 * Gives the tests their surroundings: instances in memory or on disk, temporary folders,
 * environment variables set for a scope, and programs run as child processes. An instance is a set
 * of optional texts, and a text without a value stands for a file that is not there. Programs
 * write to files in a temporary folder, which are read back once the child has ended.
 */
#include "support/test_support.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace exameval::testing {

InputSource memorySource(const Instance& instance, const std::string& base) {
  return InputSource::inMemory(base, {instance.res, instance.exm, instance.stu, instance.sol});
}

// Builds a large instance with a known clash-free solution: 280 exams in 40 periods and 9000
// records of four exams, 36000 enrolments in all. The fixed seed makes it the same on each call.
Instance threadedInstance() {
  constexpr int kPeriods = 40;
  constexpr int kExams = 7 * kPeriods;  // exam e sits in period (e - 1) % kPeriods
  std::mt19937 random(12);
  Instance instance{std::to_string(kPeriods) + "\n", "", "", ""};
  for (int e = 1; e <= kExams; ++e) {
    *instance.exm += std::to_string(e) + " 0\n";
    *instance.sol += std::to_string(e) + " " + std::to_string((e - 1) % kPeriods) + "\n";
  }
  std::vector<int> periods(kPeriods);
  for (int p = 0; p < kPeriods; ++p) periods[p] = p;
  for (int r = 0; r < 9000; ++r) {
    // Every hundredth record takes the identifier of the record before the one
    // before.
    const std::string number = std::to_string(r % 100 == 99 ? r - 2 : r);
    // Pads the number with zeros to 11 digits, so each identifier has 12 characters: 42 becomes s,
    // nine zeros and 42.
    const std::string identifier = "s" + std::string(11 - number.size(), '0') + number;
    // Four exams in four different periods: no clash, every share counts.
    std::shuffle(periods.begin(), periods.end(), random);
    for (int k = 0; k < 4; ++k) {
      // Picks one of the 7 exams of the chosen period. Period 5 with a draw of 2 gives 1 + 5 + 80
      // = 86, and (86 - 1) % 40 is 5 again.
      const int exam = 1 + periods[k] + kPeriods * static_cast<int>(random() % 7);
      *instance.stu += identifier + " " + std::to_string(exam) + "\n";
    }
  }
  return instance;
}

ScopedVariable::ScopedVariable(const std::string& name, const std::string& value) : name_(name) {
  ::setenv(name_.c_str(), value.c_str(), 1);  // NOLINT(concurrency-mt-unsafe)
}

ScopedVariable::~ScopedVariable() {
  ::unsetenv(name_.c_str());  // NOLINT(concurrency-mt-unsafe)
}

TempDir::TempDir() {
  // mkdtemp replaces the X characters in place, so the string must be writable and is stored only
  // after the call.
  std::string pattern = (std::filesystem::temp_directory_path() / "exameval-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // With an error code remove_all reports a failure instead of throwing, which a destructor must
  // not do.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void TempDir::write(const std::string& name, const std::string& content) const {
  std::ofstream file(path_ + "/" + name, std::ios::binary);
  file << content;
}

void TempDir::writeInstance(const std::string& base, const Instance& instance) const {
  if (instance.res) write(base + ".RES", *instance.res);
  if (instance.exm) write(base + ".exm", *instance.exm);
  if (instance.stu) write(base + ".stu", *instance.stu);
  if (instance.sol) write(base + ".sol", *instance.sol);
}

namespace {

std::string slurp(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace

// Runs a program to its end and returns its status and output. With a stdoutPath the output goes
// there and result.out stays empty.
RunResult runProgram(const std::vector<std::string>& argv, const std::string& cwd,
                     const std::string& stdoutPath, bool unprivileged) {
  const TempDir capture;
  const std::string outPath = stdoutPath.empty() ? capture.path() + "/out" : stdoutPath;
  const std::string errPath = capture.path() + "/err";
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0 || ::chdir(cwd.c_str()) != 0) ::_exit(127);
    constexpr id_t kNobody = 65534;
    // Rights are dropped only after the files are open and the folder entered, since the capture
    // folder belongs to root. The groups go before the user, because after setuid the process
    // could no longer change them. For a caller who is not root the flag changes nothing.
    if (unprivileged && ::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
      ::_exit(127);
    }
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  int wstatus = 0;
  ::waitpid(child, &wstatus, 0);
  RunResult result;
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  if (stdoutPath.empty()) result.out = slurp(outPath);
  // Has to be read before the return, when capture removes its folder.
  result.err = slurp(errPath);
  return result;
}

}  // namespace exameval::testing
