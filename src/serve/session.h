// One loaded instance in the application: its current timetable, the loaded
// and the best ones, the history of edits, the pins and at most one search.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "serve/core_budget.h"
#include "serve/event_board.h"
#include "serve/family.h"

namespace exameval::serve {

class Session {
 public:
  // History beyond this many steps, or this many exams moved in all, forgets
  // its oldest steps: a search's step moves up to every exam.
  static constexpr std::size_t kHistorySteps = 10000;
  static constexpr std::size_t kHistoryChanges = 1'000'000;

  Session(std::string id, std::unique_ptr<Family> family, CoreBudget& cores);
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  // Ends the search, if any, and waits for it.
  ~Session();

  const std::string& id() const { return id_; }
  // The reply to the session's creation: id, family and sizes.
  Json created() const;
  Json state() const;
  Json instance() const;
  std::string moves(std::int64_t exam) const;  // JSON text
  Json findings(std::size_t top) const;
  // "current", "loaded" or "best": its assignment and cost.
  Json timetable(const std::string& which) const;

  // The edits: each answers {"cost", "changed"} (the exams it moved, as the
  // assignment lists them). Throw ApiError: 404 for an unknown exam, 400 for
  // a slot outside the instance, 409 while a search runs or with nothing to
  // undo or redo.
  Json move(std::int64_t exam, const Slot& to);
  Json exchange(std::int64_t a, std::int64_t b);  // a swap
  Json undo();
  Json redo();
  Json restore(const std::string& which);
  Json pin(std::int64_t exam, bool room);
  Json unpin(std::int64_t exam);

  // Starts a search from the current timetable on a thread of its own, the
  // pins kept; its best timetable becomes the current one, as one step of
  // the history. 409 while one runs.
  void solve(const SolveRequest& request);
  // Ends the search and returns once it has ended (at once when none runs).
  Json stop();
  EventBoard& events() { return events_; }
  // Where a new event stream starts: before the latest progress of a search
  // that runs, so that it is sent at once; with none running, before the
  // last search's done, so that a stream opened late still learns the end.
  std::uint64_t streamStart() const;
  // Ends the search and every event stream: the session is going.
  void close();

  std::string solutionName() const;
  std::string solutionText() const;
  std::string reportPage() const;

 private:
  struct Change {
    std::int32_t exam = 0;
    Slot from;
    Slot to;
  };
  using Step = std::vector<Change>;

  std::int32_t examOf(std::int64_t exam) const;  // 404 unless an exam of the instance
  void requireIdle() const;                      // 409 while a search runs
  Json commit(Step step);
  void record(Step step);  // as the newest step to undo
  void apply(const Step& step, bool forward);
  Json answer(const Step& step) const;
  Json assignment(const std::vector<Slot>& slots) const;
  Json pinned() const;
  Step stepTo(const std::vector<Slot>& target) const;
  void noteBest();
  void runSearch(const SolveRequest& request, const std::vector<Slot>& start,
                 const std::vector<PinnedExam>& pins);

  const std::string id_;
  CoreBudget& cores_;
  mutable std::mutex mutex_;
  std::condition_variable searchEnded_;
  std::unique_ptr<Family> family_;
  std::vector<Slot> loaded_;
  Json loadedCost_;
  std::vector<Slot> best_;
  Json bestCost_;
  std::deque<Step> undo_;
  std::vector<Step> redo_;
  std::size_t historyChanges_ = 0;     // in undo_ and redo_
  std::map<std::int32_t, bool> pins_;  // exam -> its room pinned too
  bool solving_ = false;
  bool closed_ = false;  // no search starts any more
  Json lastSearch_;      // the done event of the last search, null before any
  std::uint64_t searchFirstMessage_ = 0;
  std::atomic<bool> stop_{false};
  EventBoard events_;
  std::jthread search_;  // last, so that it is joined before the rest goes
};

}  // namespace exameval::serve
