// libexameval: the exact proximity penalty of examination timetables, and the
// exact change of each move, for programs that make or study timetables.
//
//   #include <exameval/exameval.hpp>
//
//   const exameval::Instance instance = exameval::Instance::load("examples/t1");
//   exameval::Timetable timetable(instance, exameval::readSolution(instance, "examples/t1.sol"));
//   std::cout << timetable.penaltyText() << '\n';           // 5.333333
//   const exameval::Cost delta = timetable.moveDelta(2, 3);  // exam 2 to period 3
//   if (instance.compare(delta, exameval::Cost{}) < 0) timetable.move(2, 3);
//   std::cout << timetable.penaltyText() << '\n';           // 1.333333
//   timetable.write("t1-better.sol");                       // exameval prints the same digits
//
// (This example runs as a test: tests/api/header_example_test.cpp.)
//
// The penalty is the one the exameval command prints: two exams that share
// student records and sit 1 to 5 periods apart cost 16, 8, 4, 2 or 1 per shared
// record, divided by the number of records; an exam with a clash (another exam
// of one of its records in its own period) costs 400000000 in place of all its
// other costs; the sum is halved, as every pair is seen from both of its exams.
//
// Versioning is semantic: minor and patch releases never break a caller.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "exameval/errors.hpp"
#include "exameval/version.hpp"

namespace exameval {

// Exam numbers as the files hold them: the exams evaluated are 1 to examCount().
using Exam = std::int32_t;
// Periods are 0 to periodCount() - 1 in the timetable; any other value is
// allowed and costed by the gap rule (below). kUnplaced marks an exam without one.
using Period = std::int32_t;
inline constexpr Period kUnplaced = -1;

// The exact form of a penalty:
//   penalty = (400000000 * clashingExams + weightedSum / records) / 2
// clashingExams counts the exams 1 to examCount() that have a period and share
// a record with an exam in that same period (an exam that a record lists twice
// clashes with itself). weightedSum adds count x weight over the conflict
// entries of every other exam that has a period: weight 16, 8, 4, 2, 1 for an
// entry 1 to 5 periods away, when the other exam lies in the timetable on its
// side (at 0 or above when below, at periodCount() - 1 or below when above).
// So a pair inside the timetable adds its weight twice, once from each exam.
// The same struct holds the change that a move makes (a delta).
struct Cost {
  std::int64_t clashingExams = 0;
  std::int64_t weightedSum = 0;

  friend bool operator==(const Cost&, const Cost&) = default;
  friend Cost operator+(Cost a, const Cost& b) {
    return {a.clashingExams + b.clashingExams, a.weightedSum + b.weightedSum};
  }
  friend Cost operator-(Cost a, const Cost& b) {
    return {a.clashingExams - b.clashingExams, a.weightedSum - b.weightedSum};
  }
  Cost& operator+=(const Cost& other) { return *this = *this + other; }
};

// The read-only data of one instance: its period count, exams, student records
// and the conflict list of every exam. An Instance is a handle: copies share the
// same data, which is never changed, so one instance may serve many threads and
// a Timetable keeps the data it needs alive.
class Instance {
 public:
  // Reads BASE.RES, BASE.exm and BASE.stu exactly as the exameval command does
  // (same readers, same order, same messages), then builds the conflict lists.
  // Throws OpenError (status 10 for BASE.RES, 1 for BASE.exm and BASE.stu) and
  // InputError (status 2) as exameval reports them; std::bad_alloc when memory
  // runs out.
  static Instance load(const std::string& base);
  // The same from the three files' contents. Messages name the files
  // NAME.RES, NAME.exm and NAME.stu.
  static Instance fromText(std::string_view res, std::string_view exm, std::string_view stu,
                           const std::string& name = "instance");

  std::int32_t periodCount() const noexcept;
  // The number of exams: the exams evaluated are 1 to examCount().
  std::int32_t examCount() const noexcept;
  std::int64_t recordCount() const noexcept;
  // One past the largest exam number that the instance's files use: every
  // exam a conflict list names lies below it.
  Exam examLimit() const noexcept;

  // The conflict list of an exam (any number; empty outside 0 to examLimit() - 1):
  // the exams that share records with it, in the order the enrolment file first
  // pairs them, and how many pairs of enrolments of one record they share (the
  // number of records that take both, unless a record lists an exam twice).
  // The span stays valid while any copy of the instance lives.
  std::span<const Exam> conflictExams(Exam exam) const;
  std::vector<std::int64_t> conflictCounts(Exam exam) const;

  // Orders two costs (or deltas) of this instance by the exact penalty they
  // stand for: less means a lower penalty.
  std::strong_ordering compare(const Cost& a, const Cost& b) const noexcept;

  // The penalty exameval would print for a period table (indexed by exam
  // number; exams beyond its end are unplaced), as a double from the fixed
  // sequence of operations. Throws InputError (status 3) when an exam 1 to
  // examCount() has no period. Thread-safe.
  double penalty(std::span<const Period> periods) const;

  struct Data;  // the internals: not part of the API
  const Data& data() const noexcept { return *data_; }

 private:
  explicit Instance(std::shared_ptr<const Data> data) : data_(std::move(data)) {}
  std::shared_ptr<const Data> data_;
};

// The period table that exameval takes from a solution file: the first
// examCount() pairs EXAM PERIOD (the later pair for an exam wins), indexed by
// exam number, kUnplaced where no pair gives a period. Throws OpenError
// (status 10), InputError (status 2) for a malformed pair, and InputError
// (status 3, exameval's message) when an exam 1 to examCount() is unplaced.
std::vector<Period> readSolution(const Instance& instance, const std::string& path);
// The same from a solution file's contents; messages name the file `name`.
std::vector<Period> parseSolution(const Instance& instance, std::string_view text,
                                  const std::string& name = "solution");

// The printing rule of exameval: the double's exact value rounded to 17
// significant digits, then to 6 decimals, each halfway case up ("5.333333").
std::string formatPenalty(double penalty);

// A mutable assignment of periods to the exams of one instance, which keeps its
// exact Cost up to date as exams move.
//
// Moves change exams 1 to examCount() only; other exam numbers keep the
// periods the table was built with. A move may use any period, kUnplaced
// included (the exam then sees nothing, and others see it through the gap rule).
// Every ...Delta is exact: applying the move changes cost() by exactly the
// returned Cost, and cost() always equals that of a fresh Timetable built from
// the same periods. A delta costs time linear in the conflict lists it touches.
//
// A Timetable belongs to one thread at a time: its delta calls use scratch
// space of its own. Calls that break a contract throw std::out_of_range.
class Timetable {
 public:
  // periods is indexed by exam number; it may be shorter than examLimit() (the
  // missing exams are unplaced) or longer (the extra entries are kept).
  Timetable(const Instance& instance, std::vector<Period> periods);
  Timetable(const Timetable&);
  Timetable(Timetable&&) noexcept;
  Timetable& operator=(const Timetable&);
  Timetable& operator=(Timetable&&) noexcept;
  ~Timetable();

  const Instance& instance() const noexcept;
  // kUnplaced for a negative exam or one beyond the table.
  Period period(Exam exam) const noexcept;
  // The whole table, indexed by exam number (at least examLimit() entries).
  std::span<const Period> periods() const noexcept;
  Cost cost() const noexcept;
  // The number of exams 1 to examCount() without a period.
  std::int64_t unplacedCount() const noexcept;

  // The double exameval would print for this assignment, bit for bit, and its
  // digits. Both throw InputError (status 3) while exams are unplaced.
  double penalty() const;
  std::string penaltyText() const;

  // Writes the pairs EXAM PERIOD of exams 1 to examCount(): a solution file
  // that exameval reads back to the same penalty, provided no exam outside 1 to
  // examCount() holds a period (exameval reads only examCount() pairs). Throws
  // Error (status 4) when the file cannot be written.
  void write(const std::string& path) const;
  // The same pairs to a stream; throws Error (status 4) when the stream fails.
  void write(std::ostream& out) const;

  // Puts exam into period. Requires 1 <= exam <= examCount().
  Cost moveDelta(Exam exam, Period period) const;
  void move(Exam exam, Period period);

  // Exchanges the periods of two exams. Requires both in 1 to examCount().
  Cost swapDelta(Exam first, Exam second) const;
  void swap(Exam first, Exam second);

  // The Kempe chain of exam towards period: starting from exam in its period p,
  // the exams 1 to examCount() reached through conflict entries among the exams
  // in periods p and period, ascending; exam alone when period is p. Applying
  // it exchanges p and period for all of them. Requires 1 <= exam <= examCount().
  std::vector<Exam> kempeChain(Exam exam, Period period) const;
  Cost kempeDelta(Exam exam, Period period) const;
  void kempe(Exam exam, Period period);

  // The exam-period table, off until asked for: for every exam 1 to
  // examCount() and period 0 to periodCount() - 1, what the exam's conflict
  // entries would weigh there and how many of its neighbours sit there. With
  // it on, moveDelta is a look-up whenever no exam clashes (but those that a
  // record lists twice), every exam 1 to examCount() sits in the timetable and
  // the move keeps it so without a new clash; the result is the same exact
  // Cost as without it. Every applied move (move, swap, kempe) then also
  // updates the rows of the moved exam's neighbours, up to 10 periods around
  // each end: time in its conflict list times the window. Copies keep it.
  void trackPeriodCosts(bool on = true);
  bool tracksPeriodCosts() const noexcept;
  // With the table on, for 1 <= exam <= examCount() and 0 <= period <
  // periodCount(): the weighted sum that moving exam to period would give the
  // exam's entries, counted from each side whose share counts (16, 8, 4, 2, 1
  // times the shared count per entry 1 to 5 periods away, twice for a pair of
  // exams that both count), and the number of its neighbours in that period
  // (itself aside). In a timetable as above, moving exam from a to b where
  // periodConflicts(exam, b) is 0 changes weightedSum by periodCost(exam, b) -
  // periodCost(exam, a). Throw std::logic_error with the table off and
  // std::out_of_range outside those ranges.
  std::int64_t periodCost(Exam exam, Period period) const;
  std::int32_t periodConflicts(Exam exam, Period period) const;

  struct State;  // the internals: not part of the API

 private:
  std::unique_ptr<State> state_;
};

}  // namespace exameval
