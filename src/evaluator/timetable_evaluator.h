#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "evaluator/constants.h"
#include "evaluator/input_source.h"
#include "evaluator/parallel.h"
#include "lists/exam_count_list.h"
#include "lists/student_roster.h"

namespace exameval {

// Owns every table of one evaluation and runs its fixed sequence of steps:
// period count, exams, students, conflict graph, solution, penalty.
//
// Per-exam tables cover exam numbers 0 to the largest that the instance uses
// (examCount and every exam number read), never more than kMaxExamNumber.
class TimetableEvaluator {
 public:
  TimetableEvaluator() = default;
  TimetableEvaluator(const TimetableEvaluator&) = delete;
  TimetableEvaluator& operator=(const TimetableEvaluator&) = delete;
  TimetableEvaluator(TimetableEvaluator&&) = default;
  TimetableEvaluator& operator=(TimetableEvaluator&&) = default;
  virtual ~TimetableEvaluator() = default;

  // Reads the four files in order and returns the penalty, computing each
  // exam's conflict list and share as it goes, on evaluationThreads() threads;
  // the graph itself is not kept (buildConflictGraph makes it), nor the
  // students' identifiers (the roster's records have empty ones). Throws
  // OpenError for a file that cannot be opened, InputError for malformed
  // content (status 2) or for exams left without a period (status 3).
  double run(const InputSource& source);

  void readPeriodCount(const InputSource& source);
  void readExams(const InputSource& source);
  void readStudents(const InputSource& source);
  void buildConflictGraph();
  void readSolution(const InputSource& source);

  void readPeriodCount(const FileContent& file);
  void readExams(const FileContent& file);
  void readStudents(const FileContent& file);
  void readSolution(const FileContent& file);

  // The total penalty, or kClashPenalty when an exam among 1 to examCount has
  // no period (run reports those as an error before it gets here); on
  // evaluationThreads() threads, but one for a small graph.
  double computePenalty() const;
  // The same from the roster and the period table, building every exam's list
  // on up to `threads` threads and dropping it once the exam's share is known:
  // computePenalty's digits at any thread count, without keeping the graph.
  double streamPenalty(unsigned threads) const;
  double streamPenalty(Workers& workers, unsigned threads) const;
  // The share of exam (in period) over its conflict list, or kClashPenalty.
  double examPenalty(Period period, ExamNumber exam) const;
  // Gap index 0..4 as a double, kOutsideWindow, or kClashPenalty.
  double periodGap(Period period, ExamNumber other) const;

  // Exams among 1 to examCount without a period in periods (or, without an
  // argument, in the period table), ascending.
  std::vector<ExamNumber> unplacedExams() const { return unplacedExams(periodTable_); }
  std::vector<ExamNumber> unplacedExams(const std::vector<Period>& periods) const;
  // Throws the status-3 InputError, naming the solution file, when exams are unplaced.
  void requireAllPlaced(const FileContent& solution) const {
    requireAllPlaced(solution.name(), periodTable_);
  }
  void requireAllPlaced(const FileContent& solution, std::span<const Period> periods) const {
    requireAllPlaced(solution.name(), periods);
  }
  // The same for a table of no file when `file` is empty: the message then
  // names none.
  void requireAllPlaced(const std::string& file, std::span<const Period> periods) const;

  std::int32_t periodCount() const { return periodCount_; }
  std::int32_t examCount() const { return examCount_; }
  std::int64_t studentCount() const { return studentCount_; }
  const StudentRoster& roster() const { return roster_; }
  // Entries (b, n): exam b shares n student records with exam, in first-met order.
  const ExamCountList& conflictList(ExamNumber exam) const;
  Period periodOf(ExamNumber exam) const;
  std::int32_t examValue(ExamNumber exam) const;
  // One past the largest exam number that any table covers.
  std::size_t tableSize() const { return tableSize_; }
  const std::vector<Period>& periodTable() const { return periodTable_; }
  const std::vector<std::int32_t>& examValues() const { return examValues_; }
  // The exam numbers of the exam file's pairs, in file order (repeats included).
  const std::vector<ExamNumber>& examFileNumbers() const { return examFileNumbers_; }
  // k / studentCount for small k, each the one division the penalty would make.
  std::span<const double> quotients() const { return quotients_; }

 private:
  void coverExam(ExamNumber exam);
  // After the roster is read: the student count, the tables' cover and the quotients.
  void finishStudents(ExamNumber largest);
  // With the team for all the threaded steps of run, made here.
  void readStudents(const InputSource& source, std::optional<Workers>& workers);

  // Hold the conflict lists' entries, an arena per thread that built them;
  // declared first so that they outlive the lists.
  std::vector<std::unique_ptr<std::pmr::monotonic_buffer_resource>> graphArenas_;
  std::vector<ExamCountList> conflictLists_;
  std::vector<Period> periodTable_;
  std::int64_t studentCount_ = 0;
  std::int32_t examCount_ = 0;
  std::int32_t periodCount_ = 0;
  StudentRoster roster_;
  std::vector<std::int32_t> examValues_;
  std::vector<ExamNumber> examFileNumbers_;
  std::size_t tableSize_ = 0;
  std::vector<double> quotients_;
};

// What a solution file holds besides the periods, for reports.
struct SolutionLayout {
  std::int32_t pairsRead = 0;  // at most examCount
  // Exams named by more than one of the pairs read, ascending, each once.
  std::vector<ExamNumber> repeatedExams;
  // Tokens after the pairs read: ignored, whatever they are.
  std::size_t ignoredTokens = 0;
};

// The periods given by the first examCount pairs of a solution file, indexed by
// exam number and covering every number read; kUnassignedPeriod where no pair
// gives one. Throws InputError for a malformed pair among those read. With a
// layout, also describes the rest of the file there.
std::vector<Period> readPeriods(const FileContent& file, std::int32_t examCount,
                                SolutionLayout* layout = nullptr);

// The penalty of the evaluator's instance under another period table (one
// period per exam number; numbers beyond its end count as unplaced), exactly
// as computePenalty would give it. With readPeriods, this scores several
// solutions of one instance, also from several threads at once: it runs on the
// calling thread. With `threads`, the exams' shares are computed on that many
// threads and added in ascending exam order, so the result is the same at any
// thread count.
double penaltyFor(const TimetableEvaluator& evaluator, std::span<const Period> given);
double penaltyFor(const TimetableEvaluator& evaluator, std::span<const Period> given,
                  unsigned threads);

// penaltyFor of the table with `exam` moved to each period 0 to periodCount - 1
// in turn, bit for bit: only the shares of the exam and its neighbours are
// computed again for each period, then all are added as penaltyFor adds them.
std::vector<double> penaltiesOfMoves(const TimetableEvaluator& evaluator,
                                     std::span<const Period> given, ExamNumber exam);

}  // namespace exameval
