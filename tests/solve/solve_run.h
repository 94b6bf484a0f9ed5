// Running the built exameval-solve from the tests: at once, or in the
// background for signals; and what a test reads back from the folder.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"

namespace exameval::solvetest {

inline testing::RunResult solve(const std::vector<std::string>& args, const std::string& cwd) {
  std::vector<std::string> argv = {EXAMEVAL_SOLVE_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  return testing::runProgram(argv, cwd);
}

inline std::string slurp(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

inline std::string lastLine(const std::string& text) {
  const std::size_t end = text.empty() || text.back() != '\n' ? text.size() : text.size() - 1;
  const std::size_t start = text.rfind('\n', end == 0 ? 0 : end - 1);
  return text.substr(start == std::string::npos ? 0 : start + 1, end - (start + 1));
}

// Every file of a folder with its content.
inline std::map<std::string, std::string> filesOf(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    files[entry.path().filename().string()] = slurp(entry.path().string());
  }
  return files;
}

// exameval-solve started in the background, its standard output and error in files.
class Background {
 public:
  Background(const std::vector<std::string>& args, const std::string& cwd)
      : out_(capture_.path() + "/out"), err_(capture_.path() + "/err") {
    std::vector<std::string> argv = {EXAMEVAL_SOLVE_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    for (std::string& arg : argv) pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      const int out = ::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = ::open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out < 0 || err < 0 || ::chdir(cwd.c_str()) != 0) ::_exit(127);
      ::dup2(out, 1);
      ::dup2(err, 2);
      ::execv(pointers[0], pointers.data());
      ::_exit(127);
    }
  }
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;
  ~Background() {
    if (status_ < 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  // Waits until the search reports progress (so its handlers are in place), or
  // the program ends; the bound only keeps a broken program from hanging the test.
  void awaitProgress() {
    for (int i = 0; i < 600 && slurp(err_).empty() && !ended(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }

  // The exit status once the program has ended; killed after a generous bound.
  int finish() {
    for (int i = 0; i < 600 && !ended(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!ended()) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &wstatus_, 0);
      status_ = -2;
    }
    return status_;
  }

  void signal(int number) const { ::kill(pid_, number); }
  std::string out() const { return slurp(out_); }
  std::string err() const { return slurp(err_); }

 private:
  bool ended() {
    if (status_ >= 0) return true;
    if (::waitpid(pid_, &wstatus_, WNOHANG) != pid_) return false;
    status_ = WIFEXITED(wstatus_) ? WEXITSTATUS(wstatus_) : 128 + WTERMSIG(wstatus_);
    return true;
  }

  testing::TempDir capture_;
  std::string out_, err_;
  pid_t pid_ = -1;
  int wstatus_ = 0;
  int status_ = -1;
};

}  // namespace exameval::solvetest
