// The public face of a timetable; the figures it keeps live in its State.
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <system_error>

#include "api/timetable_state.h"
#include "evaluator/errors.h"
#include "evaluator/fixed_format.h"
#include "files/atomic_write.h"

namespace exameval {

Timetable::Timetable(const Instance& instance, std::vector<Period> periods)
    : state_(std::make_unique<State>(instance, std::move(periods))) {}
// Copies the whole state, so the two timetables change independently afterwards.
Timetable::Timetable(const Timetable& other) : state_(std::make_unique<State>(*other.state_)) {}
// The source is left without a state: it may be assigned to or destroyed, but its other methods
// would follow a null pointer.
Timetable::Timetable(Timetable&&) noexcept = default;
Timetable& Timetable::operator=(const Timetable& other) {
  // The new state is complete before the old one is released, so a copy that throws leaves this
  // timetable as it was.
  if (this != &other) state_ = std::make_unique<State>(*other.state_);
  return *this;
}
Timetable& Timetable::operator=(Timetable&&) noexcept = default;
// Defined here because unique_ptr needs the complete State to delete it.
Timetable::~Timetable() = default;

const Instance& Timetable::instance() const noexcept {
  return state_->instance;
}

Period Timetable::period(Exam exam) const noexcept {
  const auto index = static_cast<std::size_t>(exam);
  // The sign is tested on the exam itself, and any number outside the table reads as unassigned.
  return exam >= 0 && index < state_->periods.size() ? state_->periods[index] : kUnassignedPeriod;
}

// A view into the state: later moves show through it, and assigning to the timetable ends it.
std::span<const Period> Timetable::periods() const noexcept {
  return state_->periods;
}
Cost Timetable::cost() const noexcept {
  return state_->cost;
}
std::int64_t Timetable::unplacedCount() const noexcept {
  return state_->unplaced;
}

// Worked out on first use and kept in the state, although the method is const; threads sharing one
// timetable must therefore not call it at once. If the check throws, nothing is kept.
double Timetable::penalty() const {
  if (!state_->penalty) {
    const TimetableEvaluator& evaluator = *state_->evaluator;
    evaluator.requireAllPlaced(std::string(), state_->periods);
    state_->penalty = penaltyFor(evaluator, state_->periods);
  }
  return *state_->penalty;
}

std::string Timetable::penaltyText() const {
  return formatFixed6(penalty());
}

namespace {

// The pairs EXAM PERIOD of exams 1 to N.
std::string solutionText(const Timetable::State& state) {
  std::string text;
  for (Exam exam = 1; exam <= state.evaluator->examCount(); ++exam) {
    text += std::to_string(exam);
    text += ' ';
    text += std::to_string(state.periods[static_cast<std::size_t>(exam)]);
    text += '\n';
  }
  return text;
}

}  // namespace

void Timetable::write(const std::string& path) const {
  try {
    files::writeWhole(path, solutionText(*state_), true);
  } catch (const std::system_error& failure) {
    // Callers see a single error type, with the path and the system's message in it.
    throw Error("cannot write " + path + ": " + failure.code().message(), kStatusSystemFailure);
  }
}

void Timetable::write(std::ostream& out) const {
  out << solutionText(*state_);
  // Flushing brings out failures that buffering would hide until later; an earlier failure of the
  // output above is still set and is caught here too.
  if (!out.flush())
    throw Error("cannot write the timetable: the stream failed", kStatusSystemFailure);
}

Cost Timetable::moveDelta(Exam exam, Period period) const {
  state_->requireMovable(exam);
  // The exam-period table answers if it can; otherwise the move is priced by moveCost<false>,
  // which does not carry it out.
  if (const std::optional<Cost> looked = state_->tableDelta(exam, period)) return *looked;
  return state_->moveCost<false>(exam, period);
}

void Timetable::trackPeriodCosts(bool on) {
  state_->trackPeriodCosts(on);
}

bool Timetable::tracksPeriodCosts() const noexcept {
  return state_->periodCosts.has_value();
}

namespace {

// The table comes first, as the range test reads its period count. Its rows are indexed without a
// check of their own, so each lookup below has to pass here: with 10 periods, 0 to 9 are accepted.
void requirePeriodCell(const Timetable::State& state, Exam exam, Period period) {
  if (!state.periodCosts)
    throw std::logic_error("the exam-period table is off: trackPeriodCosts() first");
  state.requireMovable(exam);
  if (period < 0 || period >= state.periodCosts->periodCount()) {
    throw std::out_of_range("period " + std::to_string(period) + " is not among 0 to " +
                            std::to_string(state.periodCosts->periodCount() - 1));
  }
}

}  // namespace

std::int64_t Timetable::periodCost(Exam exam, Period period) const {
  requirePeriodCell(*state_, exam, period);
  return state_->periodCosts->cost(exam, period);
}

std::int32_t Timetable::periodConflicts(Exam exam, Period period) const {
  requirePeriodCell(*state_, exam, period);
  return state_->periodCosts->conflicts(exam, period);
}

void Timetable::move(Exam exam, Period period) {
  state_->requireMovable(exam);
  state_->moveCost<true>(exam, period);
}

Cost Timetable::swapDelta(Exam first, Exam second) const {
  State& state = *state_;
  state.requireMovable(first);
  state.requireMovable(second);
  const Period a = state.periods[static_cast<std::size_t>(first)];
  const Period b = state.periods[static_cast<std::size_t>(second)];
  // Exchanging equal periods changes nothing, and the scratch need not be touched.
  if (a == b) return {};
  state.prepareScratch();
  state.target[static_cast<std::size_t>(first)] = b;
  state.target[static_cast<std::size_t>(second)] = a;
  const Exam set[] = {first, second};
  // Both exams are priced together. For two neighbours at distance 1, each move alone would put
  // them in the same period, while the exchange keeps them at distance 1; adding two single deltas
  // would miss that.
  return state.setCost(set);
}

void Timetable::swap(Exam first, Exam second) {
  State& state = *state_;
  state.requireMovable(first);
  state.requireMovable(second);
  // Both periods are read before the first move, which overwrites the first exam's.
  const Period a = state.periods[static_cast<std::size_t>(first)];
  const Period b = state.periods[static_cast<std::size_t>(second)];
  // The figures follow the periods alone, so one move after the other ends
  // where the exchange would.
  state.moveCost<true>(first, b);
  state.moveCost<true>(second, a);
}

std::vector<Exam> Timetable::kempeChain(Exam exam, Period period) const {
  state_->requireMovable(exam);
  return state_->chain(exam, period);
}

Cost Timetable::kempeDelta(Exam exam, Period period) const {
  State& state = *state_;
  state.requireMovable(exam);
  const Period from = state.periods[static_cast<std::size_t>(exam)];
  if (from == period) return {};
  const std::vector<Exam> members = state.chain(exam, period);
  // Gives each member its period across the exchange; setCost() then prices them as one change.
  state.targetChain(members, from, period);
  return state.setCost(members);
}

void Timetable::kempe(Exam exam, Period period) {
  State& state = *state_;
  state.requireMovable(exam);
  const Period from = state.periods[static_cast<std::size_t>(exam)];
  if (from == period) return;
  // The chain is found whole before the first member moves, since the moves change the periods it
  // is found by.
  for (const Exam member : state.chain(exam, period)) {
    const Period current = state.periods[static_cast<std::size_t>(member)];
    // Members in from go to period and the others come back to from, one at a time as in swap().
    state.moveCost<true>(member, current == from ? period : from);
  }
}

}  // namespace exameval
