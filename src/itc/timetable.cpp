/*
 * Checks exam and placement arguments, then hands each query or change to the CostState behind
 * state_, which holds the placements, slot contents and cost together. The delta methods build the
 * same Relocation lists as the methods that change the timetable, so a caller can price a change
 * before making it. Arguments out of range throw std::out_of_range before the state is touched.
 * text() turns the placements into solution lines, and both write overloads send out that text,
 * reporting a failed output as Error.
 */
#include <ostream>
#include <stdexcept>
#include <system_error>

#include "files/atomic_write.h"
#include "itc/timetable_state.h"

namespace exameval::itc {

namespace {

const char* const kWhere = "exameval::itc::Timetable: ";

// A count of 0 has its own wording because count - 1 would give "0 to -1"; a count of 3 gives
// "among 0 to 2".
std::string among(std::int32_t count) {
  return count == 0 ? "(there are none)" : "among 0 to " + std::to_string(count - 1);
}

void requireExam(const Instance::Data& d, Exam exam) {
  if (exam < 0 || exam >= d.exams) {
    throw std::out_of_range(std::string(kWhere) + "exam " + std::to_string(exam) + " is not " +
                            among(d.exams));
  }
}

// kUnplaced is accepted in both fields together or not at all: {-1, 4} fails the period check and
// {3, -1} the room check.
void requirePlacement(const Instance::Data& d, Placement at) {
  if (at.period == kUnplaced && at.room == kUnplaced) return;
  if (at.period < 0 || at.period >= d.periods) {
    throw std::out_of_range(std::string(kWhere) + "period " + std::to_string(at.period) +
                            " is not " + among(d.periods) + " (both -1 unplace an exam)");
  }
  if (at.room < 0 || at.room >= d.rooms) {
    throw std::out_of_range(std::string(kWhere) + "room " + std::to_string(at.room) + " is not " +
                            among(d.rooms) + " (both -1 unplace an exam)");
  }
}

}  // namespace

Timetable::Timetable(const Instance& instance, std::vector<Placement> placements)
    : state_(std::make_unique<State>(State{CostState(instance, std::move(placements))})) {}
// A copy owns a State of its own, so moving exams in it leaves the other timetable's placements
// and cost as they were.
Timetable::Timetable(const Timetable& other) : state_(std::make_unique<State>(*other.state_)) {}
Timetable::Timetable(Timetable&&) noexcept = default;
Timetable& Timetable::operator=(const Timetable& other) {
  // The new State is complete before the old one is released, so a failed allocation leaves this
  // timetable unchanged.
  if (this != &other) state_ = std::make_unique<State>(*other.state_);
  return *this;
}
Timetable& Timetable::operator=(Timetable&&) noexcept = default;
Timetable::~Timetable() = default;

const Instance& Timetable::instance() const noexcept {
  return state_->cost.instance();
}
Placement Timetable::placement(Exam exam) const {
  requireExam(state_->cost.data(), exam);
  return state_->cost.placement(exam);
}
// The span views storage inside State: it must not outlive this timetable or an assignment to it.
std::span<const Placement> Timetable::placements() const noexcept {
  return state_->cost.placements();
}
const Cost& Timetable::cost() const noexcept {
  return state_->cost.cost();
}

Cost Timetable::moveDelta(Exam exam, Placement to) const {
  const CostState& s = state_->cost;
  requireExam(s.data(), exam);
  requirePlacement(s.data(), to);
  const Relocation move{exam, s.placement(exam), to};
  return s.delta({&move, 1});
}

// Both checks come before apply, so a bad argument throws with placements and cost unchanged.
void Timetable::move(Exam exam, Placement to) {
  CostState& s = state_->cost;
  requireExam(s.data(), exam);
  requirePlacement(s.data(), to);
  const Relocation move{exam, s.placement(exam), to};
  s.apply({&move, 1});
}

namespace {

// Keeps the exam's period and replaces its room. An unplaced exam has no period to keep, and a
// room of -1 beside a real period fails requirePlacement, so a room move cannot unplace an exam.
Placement roomMoved(const CostState& s, Exam exam, Room room) {
  requireExam(s.data(), exam);
  const Placement at = s.placement(exam);
  if (!at.placed())
    throw std::out_of_range(std::string(kWhere) + "a room move needs a placed exam");
  const Placement to{at.period, room};
  requirePlacement(s.data(), to);
  return to;
}

}  // namespace

Cost Timetable::roomMoveDelta(Exam exam, Room room) const {
  return moveDelta(exam, roomMoved(state_->cost, exam, room));
}

void Timetable::roomMove(Exam exam, Room room) {
  move(exam, roomMoved(state_->cost, exam, room));
}

Cost Timetable::swapDelta(Exam first, Exam second) const {
  const CostState& s = state_->cost;
  requireExam(s.data(), first);
  requireExam(s.data(), second);
  // delta wants distinct exams, and an exam swapped with itself changes nothing.
  if (first == second) return {};
  // With first at {5, 1} and second at {9, 0}, first goes to {9, 0} and second to {5, 1}. If one
  // of them is unplaced, the other ends up unplaced instead.
  const Relocation moves[2] = {{first, s.placement(first), s.placement(second)},
                               {second, s.placement(second), s.placement(first)}};
  return s.delta(moves);
}

// Two exams exchange places: no swap of two objects, and it checks its arguments.
// NOLINTNEXTLINE(bugprone-exception-escape)
void Timetable::swap(Exam first, Exam second) {
  CostState& s = state_->cost;
  requireExam(s.data(), first);
  requireExam(s.data(), second);
  if (first == second) return;
  // Both relocations are filled in before apply runs, so the second still reads first's old
  // placement.
  const Relocation moves[2] = {{first, s.placement(first), s.placement(second)},
                               {second, s.placement(second), s.placement(first)}};
  s.apply(moves);
}

// A line's position is its exam's number, so unplaced exams can be left out at the end but not in
// between. Of four exams, placing 0 and 1 gives two lines, while placing 0 and 2 throws for exam
// 1. With no exam placed the text is empty.
std::string Timetable::text() const {
  const std::span<const Placement> placements = state_->cost.placements();
  std::size_t end = placements.size();
  while (end > 0 && !placements[end - 1].placed()) --end;
  std::string out;
  out.reserve(end * 8);
  for (std::size_t e = 0; e < end; ++e) {
    if (!placements[e].placed()) {
      throw std::logic_error(std::string(kWhere) + "exam " + std::to_string(e) +
                             " is unplaced before a placed exam: a solution file cannot say so");
    }
    out += std::to_string(placements[e].period);
    out += ", ";
    out += std::to_string(placements[e].room);
    out += '\n';
  }
  return out;
}

void Timetable::write(const std::string& path) const {
  // The text is built before the file is touched, so the logic_error for a gap leaves an existing
  // file as it was.
  const std::string content = text();
  try {
    files::writeWhole(path, content, true);
  } catch (const std::system_error& failure) {
    throw Error("cannot write " + path + ": " + failure.code().message(), 4);
  }
}

void Timetable::write(std::ostream& out) const {
  out << text();
  // Flushing brings errors of buffered output to light here; a stream that had failed earlier is
  // reported too.
  if (!out.flush()) throw Error("cannot write the timetable: the stream failed", 4);
}

}  // namespace exameval::itc
