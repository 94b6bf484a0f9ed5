/*
 * Turns search progress and summaries into lines of text, and limits how often progress lines
 * reach the stream. The public show overloads build a line with describe and hand it to the
 * private show, which decides by the search's own seconds whether to write it. On a terminal the
 * time since the last line counts, in a log a fixed schedule does. A rewritten line stays open
 * until finish is called, so finish belongs after the last show and before other output on the
 * stream.
 */
#include "solve/progress_printer.h"

#include <charconv>
#include <cmath>
#include <iterator>
#include <system_error>

namespace exameval {

namespace {

// The callback comes about once a second; a little slack keeps a call that is
// a few milliseconds early from skipping its turn.
constexpr double kSlack = 0.1;
// Seconds between two plain lines in a log.
constexpr double kPlainInterval = 5.0;

std::string fixed(double value, int decimals) {
  char text[64];
  const std::to_chars_result end =
      std::to_chars(std::begin(text), std::end(text), value, std::chars_format::fixed, decimals);
  // A number that does not fit the 64 characters, such as 1e70, gives an empty string rather than
  // a cut one.
  return {std::begin(text), end.ec == std::errc{} ? end.ptr : std::begin(text)};
}

}  // namespace

std::string describeClashes(std::int64_t exams) {
  return std::to_string(exams) + (exams == 1 ? " exam clashes" : " exams clash");
}

std::string describeSummary(const SolveSummary& summary) {
  return std::string(summary.stopped ? "stopped after " : "searched for ") +
         fixed(summary.seconds, 1) + " s: " + std::to_string(summary.moves) + " moves on " +
         std::to_string(summary.threads) + (summary.threads == 1 ? " thread" : " threads") +
         ", the best found at " + fixed(summary.bestSeconds, 1) + " s";
}

std::string describeSummary(const itc::SolveSummary& summary) {
  std::string line = std::string(summary.stopped ? "stopped after " : "searched for ") +
                     fixed(summary.seconds, 1) + " s: " + std::to_string(summary.moves) +
                     " moves (" + std::to_string(summary.accepted) + " accepted) on " +
                     std::to_string(summary.threads) +
                     (summary.threads == 1 ? " thread" : " threads") + ", the best found at " +
                     fixed(summary.bestSeconds, 1) + " s";
  // A negative time stands for no feasible timetable held.
  if (summary.feasibleSeconds < 0) return line + ", no feasible timetable found";
  return line + ", the first feasible at " + fixed(summary.feasibleSeconds, 1) + " s";
}

std::string describeRate(double movesPerSecond) {
  // Written as a negation so that NaN, which fails every comparison, becomes 0 too.
  if (!(movesPerSecond >= 0)) movesPerSecond = 0;
  // 2500000 gives "2.50 M moves/s", 12345 gives "12.3 k moves/s", and 9999 is still written in
  // full.
  if (movesPerSecond >= 1e6) return fixed(movesPerSecond / 1e6, 2) + " M moves/s";
  if (movesPerSecond >= 1e4) return fixed(movesPerSecond / 1e3, 1) + " k moves/s";
  return fixed(std::round(movesPerSecond), 0) + " moves/s";
}

std::string ProgressPrinter::describe(const SolveProgress& progress) {
  std::string line = fixed(progress.seconds, 1) + " s  ";
  // Before the search proper there is no penalty to show, so the line counts the clashing exams
  // instead.
  if (progress.searching) {
    line += "best " + formatPenalty(progress.bestPenalty) + " (at " +
            fixed(progress.bestSeconds, 1) + " s)  current " +
            formatPenalty(progress.currentPenalty);
  } else {
    line += "seeking a clash-free timetable: " + describeClashes(progress.current.clashingExams);
  }
  return line + "  " + describeRate(progress.movesPerSecond);
}

std::string ProgressPrinter::describe(const itc::SolveProgress& progress) {
  std::string line = fixed(progress.seconds, 1) + " s  ";
  if (progress.searching) {
    line += "best distance " + std::to_string(progress.best.distance()) + ", soft cost " +
            std::to_string(progress.best.soft()) + " (at " + fixed(progress.bestSeconds, 1) + " s)";
  } else {
    line += "building a feasible timetable: distance " + std::to_string(progress.best.distance());
  }
  return line + "  " + describeRate(progress.movesPerSecond);
}

void ProgressPrinter::show(double seconds, const std::string& line) {
  if (terminal_) {
    // The first line is shown at once. After one at 3.0 s, a call at 3.85 s is dropped, while one
    // at 3.95 s passes thanks to the slack.
    if (shown_ && seconds + kSlack < lastShown_ + 1.0) return;
    // The erase sequence comes after the text: it clears what a longer earlier line left to the
    // right.
    err_ << '\r' << line << "\x1b[K" << std::flush;
    open_ = true;
  } else {
    // If the next turn is at 6 s and the call comes at 12.3 s, one line is written and the turn
    // moves over 11 to 16; missed turns are not made up.
    if (seconds + kSlack < nextPlain_) return;
    // Counted from the schedule, not from the call, so that lines keep their pace.
    while (nextPlain_ <= seconds + kSlack) nextPlain_ += kPlainInterval;
    err_ << line << '\n' << std::flush;
  }
  shown_ = true;
  lastShown_ = seconds;
}

void ProgressPrinter::finish() {
  // Plain lines carry their own line end, so this writes nothing in a log, nor on a second call.
  if (open_) err_ << '\n' << std::flush;
  open_ = false;
}

}  // namespace exameval
