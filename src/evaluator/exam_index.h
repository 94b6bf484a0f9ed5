#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "evaluator/list_builder.h"
#include "evaluator/parallel.h"
#include "lists/student_roster.h"

namespace exameval {

// The conflict list of an exam gathers what the records that hold it add to
// it, record after record in roster order. An exam index finds those records
// for every exam, so that the lists can be built one exam at a time, each on
// any thread and each the same whatever the thread count.
class ExamIndex {
 public:
  ExamIndex() = default;
  ExamIndex(const ExamIndex&) = delete;
  ExamIndex& operator=(const ExamIndex&) = delete;
  virtual ~ExamIndex() = default;

  // The work of building each exam's list, as offsets: begin()[a + 1] -
  // begin()[a] for exam a, tableSize + 1 of them.
  virtual const std::vector<std::size_t>& begin() const = 0;
  // Adds the entries of exam's list to the builder, in list order.
  virtual void collect(ExamNumber exam, ListBuilder& builder) const = 0;
};

// Which index to build, and how the holder index packs a record. Tests force
// the holder index, its 64-bit form, or a narrow length field that sends
// longer records down its looked-up path.
struct IndexLayout {
  bool partners = true;  // the partner index, where it fits
  bool wide = false;
  unsigned lengthBits = 0;  // 0: as many as the starts leave
};

// For every exam, the other exams of each record that holds it, in position
// order: each list is then one sequential pass. Made only where it takes
// little more room than the records (short records that list no exam twice,
// exam numbers in 16 bits); null otherwise.
std::unique_ptr<ExamIndex> partnerIndex(const StudentRoster& roster, std::size_t tableSize,
                                        Workers& workers, unsigned threads);

// For every exam, the records that hold it, each reached with one access into
// the roster. Fits every roster for which holdersFit(enrolments).
bool holdersFit(std::size_t enrolments);
std::unique_ptr<ExamIndex> holderIndex(const StudentRoster& roster, std::size_t tableSize,
                                       const IndexLayout& layout, Workers& workers,
                                       unsigned threads);

// A run of records indexed by one thread: first what it adds for every exam,
// then where the next of that goes.
struct RecordRun {
  std::size_t firstRecord = 0;
  std::size_t endRecord = 0;
  std::vector<std::size_t> fill;
};

// One run per thread, of about equal enrolments, but few enough runs that
// their tables by exam take no more room than the roster's exams.
std::vector<RecordRun> splitRecords(const StudentRoster& roster, std::size_t tableSize,
                                    unsigned threads);

// visit(r, runs[r]) for every run, on up to one worker a run: an index's
// filling pass.
template <class Visit>
void forEachRun(std::vector<RecordRun>& runs, Workers& workers, const Visit& visit) {
  TaskCounter tasks(runs.size());
  workers.run(
      [&](unsigned /*worker*/) {
        for (std::size_t r = 0; tasks.next(r);) visit(r, runs[r]);
      },
      static_cast<unsigned>(runs.size()));
}

// The counting pass of an index: count(r, runs[r], lastRecord) for every run,
// on up to one worker a run, with the run's fill zeroed first. lastRecord is
// the worker's table by exam, all ones before its first run, for telling
// whether a record names an exam again: marked with record numbers, which no
// two runs share, it serves one run after another without being reset.
template <class Count>
void countRuns(std::vector<RecordRun>& runs, std::size_t tableSize, Workers& workers,
               const Count& count) {
  TaskCounter counting(runs.size());
  workers.run(
      [&](unsigned /*worker*/) {
        // 32-bit marks keep the table small enough to stay in cache.
        std::vector<std::uint32_t> lastRecord;
        for (std::size_t r = 0; counting.next(r);) {
          if (lastRecord.empty()) {
            lastRecord.assign(tableSize, std::numeric_limits<std::uint32_t>::max());
          }
          runs[r].fill.assign(tableSize, 0);
          count(r, runs[r], lastRecord);
        }
      },
      static_cast<unsigned>(runs.size()));
}

// Turns the runs' counts into offsets: for every exam, the runs' items follow
// one another in run order. Returns begin (tableSize + 1 offsets).
std::vector<std::size_t> placeRuns(std::vector<RecordRun>& runs, std::size_t tableSize);

}  // namespace exameval
