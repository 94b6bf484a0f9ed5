#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "evaluator/timetable_evaluator.h"

namespace exameval::report {

// One solution file of a batch, scored as exameval would score it as BASE.sol.
// The figures mean what they mean in SolutionAnalysis.
struct BatchRow {
  std::string file;
  // exameval's exit status for it: kStatusOk, kStatusUnplaced, kStatusMalformed
  // or kStatusPeriodOrSolutionUnopened; message holds its diagnostic otherwise.
  int status = 0;
  std::string message;
  std::int64_t clashes = 0;  // clashing exam pairs
  std::int64_t unplaced = 0;
  std::int64_t outOfRange = 0;     // exams 1 to examCount outside the timetable
  std::int64_t clashingExams = 0;  // exams 1 to examCount in a clashing pair
  std::optional<double> penalty;   // exameval's double; none when exams are unplaced
  // The exact sums (see exact_number.h): the soft cost's, and the penalty's
  // over the exams without a clash.
  std::uint64_t softSides = 0;
  std::uint64_t penaltySides = 0;
  std::size_t rank = 0;  // 1-based; 0 for a file that could not be scored

  bool scored() const { return status == 0 || status == 3; }
  // Unplaced exams, clashing pairs and exams outside the timetable: 0 for a timetable.
  std::int64_t hardViolations() const { return unplaced + clashes + outOfRange; }
};

// Scores solution files on one instance; one scorer serves every thread.
class BatchScorer {
 public:
  explicit BatchScorer(const TimetableEvaluator& evaluator);
  // `table` is the calling thread's scratch space.
  BatchRow score(const std::string& path, std::vector<Period>& table) const;
  // The counts and the soft sum of a row, for periods as readPeriods gives them.
  void countFigures(const std::vector<Period>& periods, std::vector<Period>& table,
                    BatchRow& row) const;

 private:
  static constexpr std::int64_t kTabledPeriods = 128;

  const TimetableEvaluator& evaluator_;
  std::vector<int> weights_;  // periodCount rows of periodCount + 1 weights
};

// Scores every file on `jobs` threads; the rows come in the order of files.
// Failures of one file stay in its row; only running out of memory (or the
// exact sums out of range) ends the batch, as an exception.
std::vector<BatchRow> scoreSolutions(const TimetableEvaluator& evaluator,
                                     const std::vector<std::string>& files, unsigned jobs);

// Ranks as hard and soft scores are compared: fewer hard violations first,
// then the lower exact soft cost (for a timetable, its exact penalty); rows
// equal on both share a rank (1, 1, 3). Both are compared as integers, never as
// doubles. Returns the positions of the rows in rank order, ties and the rows
// that could not be scored (at the end, rank 0) in input order.
std::vector<std::size_t> rankRows(std::vector<BatchRow>& rows);

// 0 when every file was scored completely, 2 when any could not be scored,
// otherwise 3 when any left exams unplaced.
int batchStatus(const std::vector<BatchRow>& rows);

// The paths of a list file, one a line, as written (so relative to the working
// directory); lines of white space only are skipped and a CR before the line
// end is dropped.
std::vector<std::string> readSolutionList(const std::string& listPath);

}  // namespace exameval::report
