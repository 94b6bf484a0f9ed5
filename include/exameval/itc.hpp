// libexameval for the exam track of the 2007 timetabling competition: exams
// with durations in rooms with capacities, periods with dates, hard
// constraints between exams and seven weighted soft terms. The exact cost of a
// timetable, every component of it, and the exact change of each move.
//
//   #include <exameval/itc.hpp>
//
//   namespace itc = exameval::itc;
//   const itc::Instance instance = itc::Instance::load("exam_comp_set4.exam");
//   itc::Timetable timetable(instance, itc::readSolution(instance, "set4.sol"));
//   std::cout << timetable.cost().distance() << ' ' << timetable.cost().soft() << '\n';
//   const itc::Cost delta = timetable.moveDelta(7, {3, 0});  // exam 7 to period 3, room 0
//   if (itc::compare(delta, itc::Cost{}) < 0) timetable.move(7, {3, 0});
//   timetable.write("set4-better.sol");
//
// (This example runs as a test: tests/itc/itc_header_example_test.cpp.)
//
// Exams, periods and rooms are numbered from 0 in file order. The rules:
// - the distance to feasibility adds six counts: unplaced exams; pairs of
//   exams sharing students in one period; (period, room) slots whose exams'
//   sizes exceed the room's capacity; exams longer than their period; violated
//   period-constraint lines; ROOM_EXCLUSIVE lines whose exam shares its slot;
// - the soft cost adds, over pairs of exams sharing s students in periods p <= q
//   (both placed): s x TWOINAROW when q = p + 1 on one day, s x TWOINADAY when
//   q >= p + 2 on one day, s when q - p <= PERIODSPREAD; per slot, NONMIXEDDURATIONS
//   for each distinct duration after the first; FRONTLOAD's weight for each of
//   its largest exams in its last periods; each exam's room and period penalty.
// A constraint line naming an unplaced exam is not violated: the exam already
// counts as unplaced.
#pragma once

#include <atomic>
#include <compare>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "exameval/errors.hpp"
#include "exameval/version.hpp"

namespace exameval::itc {

using Exam = std::int32_t;
using Period = std::int32_t;
using Room = std::int32_t;
inline constexpr std::int32_t kUnplaced = -1;

// Where an exam sits: both kUnplaced, or a period and a room of the instance.
struct Placement {
  Period period = kUnplaced;
  Room room = kUnplaced;
  bool placed() const noexcept { return period != kUnplaced; }
  friend bool operator==(const Placement&, const Placement&) = default;
};

// The cost of a timetable with every component, or the change a move makes.
struct Cost {
  // The hard counts; their sum is the distance to feasibility.
  std::int64_t unplaced = 0;
  std::int64_t conflicts = 0;
  std::int64_t roomOccupancy = 0;
  std::int64_t periodUtilisation = 0;
  std::int64_t periodRelated = 0;
  std::int64_t roomRelated = 0;
  // The soft terms, weighted; their sum is the soft cost.
  std::int64_t twoInARow = 0;
  std::int64_t twoInADay = 0;
  std::int64_t periodSpread = 0;
  std::int64_t mixedDurations = 0;
  std::int64_t frontLoad = 0;
  std::int64_t roomPenalty = 0;
  std::int64_t periodPenalty = 0;
  // What a user fixes: the students of the conflicting pairs (summed over the
  // pairs) and the seats over capacity (summed over the slots).
  std::int64_t conflictStudents = 0;
  std::int64_t excessSeats = 0;

  std::int64_t distance() const noexcept {
    return unplaced + conflicts + roomOccupancy + periodUtilisation + periodRelated + roomRelated;
  }
  std::int64_t soft() const noexcept {
    return twoInARow + twoInADay + periodSpread + mixedDurations + frontLoad + roomPenalty +
           periodPenalty;
  }

  friend bool operator==(const Cost&, const Cost&) = default;
  friend Cost operator+(Cost a, const Cost& b) { return a += b; }
  friend Cost operator-(Cost a, const Cost& b) { return a -= b; }
  Cost& operator+=(const Cost& other);
  Cost& operator-=(const Cost& other);
};

// Distance first, then soft cost: less is better.
std::strong_ordering compare(const Cost& a, const Cost& b) noexcept;

// The components by the names the reports use, in the order of the rules:
// unplaced, conflicts, room_occupancy, period_utilisation, period_related,
// room_related, two_in_a_row, two_in_a_day, period_spread, mixed_durations,
// front_load, room_penalty, period_penalty, conflict_students, excess_seats.
struct CostTerm {
  const char* name;
  std::int64_t Cost::*field;
  bool hard;  // a count of the distance (conflict_students and excess_seats are neither)
  bool soft;  // a term of the soft cost
};
std::span<const CostTerm> costTerms() noexcept;

enum class ConstraintKind : std::uint8_t { Coincidence, Exclusion, After };
// The file's keyword: "EXAM_COINCIDENCE", "EXCLUSION" or "AFTER".
const char* keyword(ConstraintKind kind) noexcept;

// One line of [PeriodHardConstraints]: first and second in one period
// (Coincidence), in different periods (Exclusion), or first strictly after
// second (After). line is its line in the instance file.
struct PeriodConstraint {
  Exam first;
  ConstraintKind kind;
  Exam second;
  std::int64_t line;
};

struct Weights {
  std::int64_t twoInARow = 0;
  std::int64_t twoInADay = 0;
  std::int64_t periodSpread = 0;  // a gap in periods
  std::int64_t nonMixedDurations = 0;
  std::int64_t frontLoadLargest = 0;  // how many of the largest exams
  std::int64_t frontLoadLast = 0;     // in how many of the last periods
  std::int64_t frontLoad = 0;         // the weight
};

// The read-only data of one instance. A handle: copies share the data, which
// never changes, so one instance serves many threads.
class Instance {
 public:
  // Reads an instance file. Throws OpenError (status 1) when it cannot be
  // opened and InputError (status 2, "FILE:LINE: expected ...") when it is
  // malformed; std::bad_alloc when memory runs out.
  static Instance load(const std::string& path);
  // The same from the file's contents; messages name the file `name`.
  static Instance fromText(std::string_view text, const std::string& name = "instance");

  std::int32_t examCount() const noexcept;
  std::int32_t periodCount() const noexcept;
  std::int32_t roomCount() const noexcept;
  std::int64_t studentCount() const noexcept;  // distinct student numbers

  // Require 0 <= exam < examCount() (std::out_of_range otherwise), and so on.
  std::int32_t duration(Exam exam) const;
  std::int32_t size(Exam exam) const;                       // distinct students
  std::span<const std::int64_t> students(Exam exam) const;  // ascending, distinct
  // The exams sharing students with exam, ascending, and how many each shares.
  std::span<const Exam> neighbours(Exam exam) const;
  std::span<const std::int32_t> shared(Exam exam) const;
  // Whether exam is one of FRONTLOAD's largest exams.
  bool frontLoaded(Exam exam) const;

  // The day of a period: 0, 1, ... in order of first appearance of its date.
  std::int32_t day(Period period) const;
  const std::string& date(Period period) const;
  const std::string& time(Period period) const;
  std::int32_t periodDuration(Period period) const;
  std::int64_t periodPenalty(Period period) const;
  std::int64_t capacity(Room room) const;
  std::int64_t roomPenalty(Room room) const;

  std::span<const PeriodConstraint> periodConstraints() const noexcept;
  // The exams of the [RoomHardConstraints] lines, in file order (repeats kept).
  std::span<const Exam> roomExclusive() const noexcept;
  // The instance file's line of each of them.
  std::span<const std::int64_t> roomExclusiveLines() const noexcept;
  const Weights& weights() const noexcept;

  struct Data;  // the internals: not part of the API
  const Data& data() const noexcept { return *data_; }

 private:
  explicit Instance(std::shared_ptr<const Data> data) : data_(std::move(data)) {}
  std::shared_ptr<const Data> data_;
};

// Reads a solution file: line k is exam k's "PERIOD, ROOM". Exams past the
// last line are unplaced. Throws OpenError (status 1), and InputError (status 2,
// naming file and line) for a malformed line, a period or room out of range, or
// more lines than exams.
std::vector<Placement> readSolution(const Instance& instance, const std::string& path);
std::vector<Placement> parseSolution(const Instance& instance, std::string_view text,
                                     const std::string& name = "solution");

// A mutable assignment of exams to periods and rooms, which keeps its exact
// Cost up to date. Every ...Delta is exact: applying the move changes cost() by
// exactly the returned Cost, and cost() always equals that of a fresh Timetable
// of the same placements. A delta costs time in the moved exams' neighbour and
// constraint lists and the slots they leave and enter, never a pass over the
// instance. Placements are both kUnplaced or a period and room of the instance;
// calls that break a contract throw std::out_of_range. A Timetable belongs to
// one thread at a time.
class Timetable {
 public:
  // placements is indexed by exam; shorter leaves the last exams unplaced.
  Timetable(const Instance& instance, std::vector<Placement> placements);
  Timetable(const Timetable&);
  Timetable(Timetable&&) noexcept;
  Timetable& operator=(const Timetable&);
  Timetable& operator=(Timetable&&) noexcept;
  ~Timetable();

  const Instance& instance() const noexcept;
  Placement placement(Exam exam) const;
  std::span<const Placement> placements() const noexcept;  // examCount() entries
  const Cost& cost() const noexcept;

  // Puts exam at a placement (kUnplaced for both unplaces it).
  Cost moveDelta(Exam exam, Placement to) const;
  void move(Exam exam, Placement to);
  // Moves exam to another room of its period.
  Cost roomMoveDelta(Exam exam, Room room) const;
  void roomMove(Exam exam, Room room);
  // Exchanges the placements of two exams.
  Cost swapDelta(Exam first, Exam second) const;
  void swap(Exam first, Exam second);

  // Writes a solution file that readSolution reads back to these placements:
  // one line per exam up to the last placed one. A file cannot leave an exam
  // before that unplaced, so that throws std::logic_error. Throws Error
  // (status 4) when the file cannot be written.
  void write(const std::string& path) const;
  // The same text to a stream; throws Error (status 4) when the stream fails.
  void write(std::ostream& out) const;
  std::string text() const;

  struct State;  // the internals: not part of the API
  const State& state() const noexcept { return *state_; }

 private:
  std::unique_ptr<State> state_;
};


// ---- The solver ----------------------------------------------------------
//
//   itc::SolveOptions options;
//   options.seconds = 60;  // or options.steps = 5000000 for a repeatable run
//   itc::SolveSummary summary;
//   itc::Timetable best = itc::solve(instance, options, &summary);
//   best.write("set4.sol");
//
// It builds a timetable with every hard constraint kept (exams taken in order
// of difficulty, each placed where it costs least, and exams that block a
// hard one ejected and placed again), then anneals over timetables that keep
// them: exams moved to a period and room, to another room, swapped, and Kempe
// chains of exams exchanged between two periods. Every move is priced exactly.

// An exam the search never moves: at a given placement, or (at unplaced)
// where options.start puts it.
struct Pin {
  Exam exam = 0;
  Placement at;
};

// What the progress callback sees, about once a second.
struct SolveProgress {
  double seconds = 0;         // since solve() began
  std::int64_t moves = 0;     // moves evaluated so far, over all threads
  double movesPerSecond = 0;  // over all threads, since the previous call
  Cost best;                  // the best timetable so far (distance, then soft cost)
  double bestSeconds = 0;     // when it was found
  bool searching = false;     // false while the first timetable is being built
  bool last = false;          // the call after the search has ended
  // The best timetable when options.progressTimetable asks for it and the
  // search has begun; else empty.
  std::vector<Placement> bestPlacements;
};

struct SolveOptions {
  // The search ends when either limit runs out, when stop becomes true or when
  // progress returns false; solve() then returns the best timetable.
  double seconds = 60.0;              // wall-clock limit; <= 0 means none
  std::optional<std::int64_t> steps;  // moves evaluated per thread
  unsigned threads = 0;               // 0: the CPUs this process may run on
  std::uint64_t seed = 1;
  // A starting timetable, indexed by exam; exams it leaves unplaced are placed
  // by the solver. Empty: from nothing.
  std::vector<Placement> start;
  // Exams the search never moves. Each names an exam once; a pin at unplaced
  // needs a placement in start.
  std::vector<Pin> fixed;
  // Called on the thread that called solve(), about once a second and once
  // after the search ends (with last set); returning false ends the search.
  std::function<bool(const SolveProgress&)> progress;
  // Polled by the search; may be set from a signal handler.
  const std::atomic<bool>* stop = nullptr;
  // Seconds between progress calls (> 0, at most 20 a second; once a second by
  // default).
  double progressSeconds = 1.0;
  // Whether progress calls carry the best timetable (a copy each call).
  bool progressTimetable = false;
};

// How a search went.
struct SolveSummary {
  double seconds = 0;             // the whole call
  std::int64_t moves = 0;         // moves evaluated, over all threads
  std::int64_t accepted = 0;      // moves applied, over all threads
  double bestSeconds = 0;         // when the returned timetable was found
  double feasibleSeconds = -1;    // when a feasible timetable was first held; -1: never
  unsigned threads = 0;           // threads used
  bool stopped = false;           // ended by stop or by progress, before its limits
  // Pinned exams that take part in a hard violation of the returned timetable
  // (their pins could not all be kept feasibly), ascending.
  std::vector<Exam> brokenPins;
};

// Searches for the timetable of least cost within the options' limits and
// returns the best found, every exam placed (feasible whenever the search
// found a feasible timetable; otherwise with the least distance found). The
// same seed, steps and threads give the same timetable whenever the steps end
// the search. Throws std::out_of_range for a start or pin outside the
// instance, std::invalid_argument for an exam pinned twice or pinned at
// unplaced without a start placement, std::bad_alloc when memory runs out.
Timetable solve(const Instance& instance, const SolveOptions& options = {},
                SolveSummary* summary = nullptr);

// The solver's first timetable alone, without the search: the building of
// solve(), bounded by steps placements tried. The same seed gives the same
// timetable. Every exam is placed (where it breaks the fewest hard constraints
// when the building ends with exams waiting).
Timetable construct(const Instance& instance, std::uint64_t seed = 1,
                    std::int64_t steps = 1000000);

}  // namespace exameval::itc
