/*
 * Divides the records among threads, then turns the counts each run gathered per exam into
 * offsets, so that the runs can write their items side by side without overlapping.
 */
#include "evaluator/exam_index.h"

#include <algorithm>

namespace exameval {

std::vector<RecordRun> splitRecords(const StudentRoster& roster, std::size_t tableSize,
                                    unsigned threads) {
  const std::size_t enrolments = roster.enrolmentCount();
  // Tables of 12 bytes per exam each (a count and a last record): at most six
  // bytes per enrolment together.
  const unsigned count = threadsFor(enrolments, 2 * std::max<std::size_t>(tableSize, 1), threads);
  const std::span<const StudentRoster::Offset> starts = roster.examStarts();
  std::vector<RecordRun> runs(count);
  for (unsigned r = 1; r < count; ++r) {
    const std::size_t from = enrolments / count * r;
    // Rounds up to the start of a record, so that none is split between runs. A long record can
    // leave a run empty: with starts 0, 10 and 12, targets 4 and 8 both give record 1.
    runs[r].firstRecord = static_cast<std::size_t>(
        std::lower_bound(starts.begin(), starts.end() - 1, from) - starts.begin());
    runs[r - 1].endRecord = runs[r].firstRecord;
  }
  runs.back().endRecord = roster.size();
  return runs;
}

std::vector<std::size_t> placeRuns(std::vector<RecordRun>& runs, std::size_t tableSize) {
  std::vector<std::size_t> begin(tableSize + 1);
  std::size_t offset = 0;
  for (std::size_t exam = 0; exam < tableSize; ++exam) {
    begin[exam] = offset;
    for (RecordRun& run : runs) {
      const std::size_t count = run.fill[exam];
      // Counts 2 and 3 of two runs for exam 0 become offsets 0 and 2, and exam 1 begins at 5.
      run.fill[exam] = offset;
      offset += count;
    }
  }
  begin[tableSize] = offset;
  return begin;
}

}  // namespace exameval
