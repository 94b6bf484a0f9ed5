/*
 * Keeps one timetable open to edits and searches from several threads. A single mutex guards the
 * current timetable, the history, the pins and the search flags. Edits become steps: commit()
 * places one, updates the best timetable, builds the reply and records it, while undo() and redo()
 * shift steps between two stacks. solve() starts a thread that searches without the mutex, so
 * edits are refused until it ends; runSearch() then takes the mutex to place the result as one
 * step and announce it. The private helpers expect their caller to hold the mutex, except
 * assignment(), which the progress callback calls without it.
 */
#include "serve/session.h"

#include <algorithm>

#include "serve/api_error.h"

namespace exameval::serve {

// The initializers run in the order the header declares the members, so family_ must stay declared
// before loaded_ and loadedCost_, which read it. The timetable as loaded is also the first best
// one.
Session::Session(std::string id, std::unique_ptr<Family> family, CoreBudget& cores)
    : id_(std::move(id)),
      cores_(cores),
      family_(std::move(family)),
      loaded_(family_->slots()),
      loadedCost_(family_->cost()),
      best_(loaded_),
      bestCost_(loadedCost_) {}

Session::~Session() {
  close();
}

// May run more than once: the thread is moved out of search_ under the lock, so a second call
// finds nothing to join. closed_ is set together with stop_, because solve() resets stop_ to false
// and must be refused before it gets there.
void Session::close() {
  std::jthread search;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    stop_.store(true);
    search = std::move(search_);
  }
  // Outside the lock: the search takes it to hand in its timetable.
  if (search.joinable()) search.join();
  // Closed after the join, so that the search can still publish its done event.
  events_.close();
}

Json Session::created() const {
  std::lock_guard lock(mutex_);
  return {{"id", id_},
          {"family", family_->name()},
          {"exams", family_->examCount()},
          {"periods", family_->periodCount()},
          {"rooms", family_->roomCount()}};
}

// The index carries the exam number: with firstExam() 1, slots[0] in period 4 without a room
// becomes [1, 4, -1].
Json Session::assignment(const std::vector<Slot>& slots) const {
  Json out = Json::array();
  for (std::size_t i = 0; i < slots.size(); ++i)
    out.push_back(
        {family_->firstExam() + static_cast<std::int32_t>(i), slots[i].period, slots[i].room});
  return out;
}

Json Session::pinned() const {
  Json out = Json::array();
  for (const auto& [exam, room] : pins_) out.push_back({{"exam", exam}, {"room", room}});
  return out;
}

Json Session::state() const {
  std::lock_guard lock(mutex_);
  return {{"family", family_->name()}, {"assignment", assignment(family_->slots())},
          {"cost", family_->cost()},   {"pinned", pinned()},
          {"solving", solving_},       {"undo", undo_.size()},
          {"redo", redo_.size()},      {"loaded_cost", loadedCost_},
          {"best_cost", bestCost_}};
}

Json Session::instance() const {
  std::lock_guard lock(mutex_);
  return family_->instance();
}

// The check is made on the 64-bit number before it is narrowed; cast first, 4294967297 would pass
// for exam 1.
std::int32_t Session::examOf(std::int64_t exam) const {
  if (!family_->hasExam(exam)) {
    throw notFound("no exam " + std::to_string(exam) + ": the exams are " +
                   std::to_string(family_->firstExam()) + " to " +
                   std::to_string(family_->firstExam() + family_->examCount() - 1));
  }
  return static_cast<std::int32_t>(exam);
}

std::string Session::moves(std::int64_t exam) const {
  std::lock_guard lock(mutex_);
  return family_->moves(examOf(exam));
}

Json Session::findings(std::size_t top) const {
  std::lock_guard lock(mutex_);
  return family_->findings(top);
}

Json Session::timetable(const std::string& which) const {
  std::lock_guard lock(mutex_);
  if (which == "current")
    return {
        {"which", which}, {"assignment", assignment(family_->slots())}, {"cost", family_->cost()}};
  if (which == "loaded")
    return {{"which", which}, {"assignment", assignment(loaded_)}, {"cost", loadedCost_}};
  if (which == "best")
    return {{"which", which}, {"assignment", assignment(best_)}, {"cost", bestCost_}};
  throw badRequest("expected which=current, loaded or best, found '" + which + "'");
}

// Needs mutex_ held through the edit that follows, or a search could start between the check and
// the change.
void Session::requireIdle() const {
  if (solving_) throw conflict("a search runs in this session: stop it first");
}

// Backwards, the changes are taken last to first, so that a step moving one exam A to B and then B
// to C would end at A again. The k-- > 0 test stops at index 0 without the unsigned counter
// wrapping, and skips an empty step.
void Session::apply(const Step& step, bool forward) {
  if (forward) {
    for (const Change& change : step) family_->place(change.exam, change.to);
  } else {
    for (std::size_t k = step.size(); k-- > 0;) family_->place(step[k].exam, step[k].from);
  }
}

// Reads the slots back from the family after apply(), so the same code answers for a step taken in
// either direction.
Json Session::answer(const Step& step) const {
  Json changed = Json::array();
  for (const Change& change : step) {
    const Slot now = family_->slot(change.exam);
    changed.push_back({change.exam, now.period, now.room});
  }
  return {{"cost", family_->cost()}, {"changed", std::move(changed)}};
}

void Session::noteBest() {
  if (!family_->improves(bestCost_)) return;
  best_ = family_->slots();
  bestCost_ = family_->cost();
}

// Only for new steps, which make the undone ones unreachable. historyChanges_ counts the changes
// of both stacks, so those of redo_ are subtracted before it is cleared. With 999,000 changes
// held, a step of 2,000 gives 1,001,000, and the oldest steps go until the total is at most
// 1,000,000.
void Session::record(Step step) {
  for (const Step& dropped : redo_) historyChanges_ -= dropped.size();
  redo_.clear();
  historyChanges_ += step.size();
  undo_.push_back(std::move(step));
  // The oldest steps go first; the last one stays, however large.
  while (undo_.size() > 1 && (undo_.size() > kHistorySteps || historyChanges_ > kHistoryChanges)) {
    historyChanges_ -= undo_.front().size();
    undo_.pop_front();
  }
}

// The reply is built before record() takes the step over.
Json Session::commit(Step step) {
  apply(step, true);
  noteBest();
  Json reply = answer(step);
  record(std::move(step));
  return reply;
}

Json Session::move(std::int64_t exam, const Slot& to) {
  std::lock_guard lock(mutex_);
  requireIdle();
  const std::int32_t e = examOf(exam);
  if (!family_->fits(to)) {
    throw badRequest("expected a period from 0 to " + std::to_string(family_->periodCount() - 1) +
                     (family_->roomCount() > 0
                          ? " and a room from 0 to " + std::to_string(family_->roomCount() - 1)
                          : std::string(" and room -1")) +
                     ", found period " + std::to_string(to.period) + ", room " +
                     std::to_string(to.room));
  }
  // The slot held now is stored as the step's origin, which is what undo() places again.
  return commit({{e, family_->slot(e), to}});
}

Json Session::exchange(std::int64_t a, std::int64_t b) {
  std::lock_guard lock(mutex_);
  requireIdle();
  const std::int32_t first = examOf(a);
  const std::int32_t second = examOf(b);
  if (first == second)
    throw badRequest("expected two different exams, found " + std::to_string(a) + " twice");
  // Both slots are read before either exam moves. With exam 3 in period 1 and exam 5 in period 4,
  // the step is 3 from 1 to 4 and 5 from 4 to 1.
  const Slot atFirst = family_->slot(first);
  const Slot atSecond = family_->slot(second);
  return commit({{first, atFirst, atSecond}, {second, atSecond, atFirst}});
}

Json Session::undo() {
  std::lock_guard lock(mutex_);
  requireIdle();
  if (undo_.empty()) throw conflict("nothing to undo");
  Step step = std::move(undo_.back());
  undo_.pop_back();
  apply(step, false);
  noteBest();
  Json reply = answer(step);
  // Pushed directly, since record() would clear redo_. The step only changes stacks, so
  // historyChanges_ stays as it is.
  redo_.push_back(std::move(step));
  return reply;
}

Json Session::redo() {
  std::lock_guard lock(mutex_);
  requireIdle();
  if (redo_.empty()) throw conflict("nothing to redo");
  Step step = std::move(redo_.back());
  redo_.pop_back();
  apply(step, true);
  noteBest();
  Json reply = answer(step);
  // Not through record(), which would drop the steps still waiting to be redone.
  undo_.push_back(std::move(step));
  return reply;
}

// Lists only the exams whose slot differs, each once, so an unchanged timetable gives an empty
// step. target holds one slot per exam, in exam order.
Session::Step Session::stepTo(const std::vector<Slot>& target) const {
  Step step;
  for (std::size_t i = 0; i < target.size(); ++i) {
    const auto exam = family_->firstExam() + static_cast<std::int32_t>(i);
    const Slot now = family_->slot(exam);
    if (now != target[i]) step.push_back({exam, now, target[i]});
  }
  return step;
}

Json Session::restore(const std::string& which) {
  std::lock_guard lock(mutex_);
  requireIdle();
  if (which != "loaded" && which != "best")
    throw badRequest(R"(expected "which": "loaded" or "best", found ')" + which + "'");
  return commit(stepTo(which == "loaded" ? loaded_ : best_));
}

Json Session::pin(std::int64_t exam, bool room) {
  std::lock_guard lock(mutex_);
  requireIdle();
  const std::int32_t e = examOf(exam);
  // The room flag is kept only where the instance has rooms. Pinning again overwrites the flag, so
  // a room pin can be turned into a period pin.
  pins_[e] = room && family_->roomCount() > 0;
  return {{"cost", family_->cost()}, {"pinned", pinned()}};
}

Json Session::unpin(std::int64_t exam) {
  std::lock_guard lock(mutex_);
  requireIdle();
  // Erasing an exam that has no pin changes nothing; an unknown exam is a 404 from examOf().
  pins_.erase(examOf(exam));
  return {{"cost", family_->cost()}, {"pinned", pinned()}};
}

void Session::solve(const SolveRequest& request) {
  std::lock_guard lock(mutex_);
  requireIdle();
  if (closed_) throw ApiError(503, "the session is closing");
  // Joining under the lock cannot deadlock: solving_ was cleared under this same lock, and the old
  // thread has released it by now.
  if (search_.joinable()) search_.join();  // ended: it clears solving_ last
  stop_.store(false);
  std::vector<PinnedExam> pins;
  for (const auto& [exam, room] : pins_) pins.push_back({exam, room});
  solving_ = true;
  // Taken before the thread starts, so messages numbered above it belong to this search.
  searchFirstMessage_ = events_.newest();
  // The thread owns copies of the request, timetable and pins, as the caller's request may be gone
  // while it runs.
  search_ = std::jthread([this, request, start = family_->slots(), pins = std::move(pins)] {
    runSearch(request, start, pins);
  });
}

void Session::runSearch(const SolveRequest& request, const std::vector<Slot>& start,
                        const std::vector<PinnedExam>& pins) {
  SolveRequest granted = request;
  // The count granted may differ from the one requested. Zero means that no search takes place and
  // nothing has to be released; the done event then says stopped.
  granted.threads = cores_.acquire(request.threads, stop_);
  SearchResult result;
  std::string error;
  if (granted.threads > 0) {
    try {
      result = family_->search(start, pins, granted, stop_, [&](const SearchProgress& progress) {
        const Json data{{"seconds", progress.seconds},
                        {"moves", progress.moves},
                        {"cost", progress.cost},
                        {"assignment", assignment(progress.best)}};
        events_.publish("progress", jsonText(data));
      });
    } catch (const std::exception& failure) {
      error = failure.what();
    }
    cores_.release(granted.threads);
  } else {
    result.stopped = true;
  }
  std::lock_guard lock(mutex_);
  Json done{{"stopped", result.stopped},
            {"seconds", result.seconds},
            {"moves", result.moves},
            {"threads", granted.threads}};
  if (!error.empty()) {
    done["error"] = error;
  } else if (!result.best.empty()) {
    // The current timetable is still the one the search started from, as edits were refused
    // meanwhile. A result equal to it adds no step and keeps the redo stack.
    Step step = stepTo(result.best);
    if (!step.empty()) {
      apply(step, true);
      noteBest();
      record(std::move(step));
    }
  }
  done["cost"] = family_->cost();
  // The result, the cleared flag and the done event change under one lock, so stop() and
  // streamStart() never see one without the others.
  lastSearch_ = done;
  solving_ = false;
  events_.publish("done", jsonText(done));
  searchEnded_.notify_all();
}

Json Session::stop() {
  std::unique_lock lock(mutex_);
  stop_.store(true);
  // The wait releases the mutex, which runSearch() needs to finish. With no search running it
  // returns at once, and "search" is null if there has been none.
  searchEnded_.wait(lock, [&] { return !solving_; });
  return {{"cost", family_->cost()}, {"search", lastSearch_}};
}

std::uint64_t Session::streamStart() const {
  std::lock_guard lock(mutex_);
  const std::uint64_t newest = events_.newest();
  // If the search began at message 7 and the newest is 9, the stream starts at 8 and message 9 is
  // sent at once; while the newest is still 7 there is no progress to repeat.
  if (solving_) return newest > searchFirstMessage_ ? newest - 1 : newest;
  return lastSearch_.is_null() ? newest : newest - 1;
}

std::string Session::solutionName() const {
  std::lock_guard lock(mutex_);
  return family_->solutionName();
}

std::string Session::solutionText() const {
  std::lock_guard lock(mutex_);
  return family_->solutionText();
}

std::string Session::reportPage() const {
  std::lock_guard lock(mutex_);
  return family_->reportPage();
}

}  // namespace exameval::serve
