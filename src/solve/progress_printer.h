#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "exameval/itc.hpp"
#include "exameval/solve.hpp"

namespace exameval {

// The search's progress on standard error. On a terminal one line is rewritten
// in place ("\r...\x1b[K") at most once a second; in a log, where rewritten
// lines would pile up, a plain line at about one second and then every five.
class ProgressPrinter {
 public:
  ProgressPrinter(std::ostream& err, bool terminal) : err_(err), terminal_(terminal) {}

  void show(const SolveProgress& progress) { show(progress.seconds, describe(progress)); }
  void show(const itc::SolveProgress& progress) { show(progress.seconds, describe(progress)); }
  // Ends the rewritten line, so that what follows starts on a line of its own.
  void finish();

  // One line of progress, without a line end.
  static std::string describe(const SolveProgress& progress);
  static std::string describe(const itc::SolveProgress& progress);

 private:
  void show(double seconds, const std::string& line);

  std::ostream& err_;
  bool terminal_;
  bool shown_ = false;
  bool open_ = false;  // a rewritten line waits for its end
  double lastShown_ = 0;
  double nextPlain_ = 1.0;
};

// "1234 moves/s", "56.7 k moves/s", "8.90 M moves/s".
std::string describeRate(double movesPerSecond);
// "1 exam clashes", "12 exams clash".
std::string describeClashes(std::int64_t exams);
// The search in one line: its time, its moves, when the best was found.
std::string describeSummary(const SolveSummary& summary);
// The same for the exam track, with the accepted moves and when the first
// feasible timetable was held. A benchmark script reads this line: keep its shape.
std::string describeSummary(const itc::SolveSummary& summary);

}  // namespace exameval
