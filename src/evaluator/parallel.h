#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace exameval {

// A team of up to `threads` threads for the steps of one evaluation, each
// started when a step first needs it and kept for the next: starting a thread
// costs tens of microseconds, waking one a few, and now and then far more.
// Each step runs work(worker) on the calling thread (worker 0) and on every
// other worker up to a limit that wakes while the step is open, and returns
// when all of those have finished: the step closes once the calling thread is
// done and no worker is busy, and a worker that wakes later skips it, so that
// a late thread never holds up a step whose tasks are gone. Should a thread
// fail to start, the team stays smaller. So work shares its tasks out
// dynamically (see TaskCounter) and never counts on a given worker. The first
// exception that a worker throws is rethrown by run once all have finished.
class Workers {
 public:
  explicit Workers(unsigned threads);
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;
  ~Workers();

  // Worker numbers are below this.
  unsigned count() const { return limit_; }

  // On worker 0 and on those of workers 1 to min(limit, count()) - 1 that wake in time.
  void run(const std::function<void(unsigned worker)>& work, unsigned limit = ~0U);

 private:
  // Starts threads up to `wanted` workers in all; how many there are then.
  unsigned start(unsigned wanted);
  void serve(unsigned worker);
  void guarded(const std::function<void(unsigned)>& work, unsigned worker);

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  const std::function<void(unsigned)>* work_ = nullptr;
  std::uint64_t round_ = 0;
  unsigned active_ = 0;  // workers below this one may take part in the round
  std::size_t running_ = 0;
  bool stopping_ = false;
  std::exception_ptr failure_;
  unsigned limit_;
  bool refused_ = false;
  std::vector<std::jthread> threads_;
};

// Hands out the tasks 0 to count - 1 in ascending order, each once.
class TaskCounter {
 public:
  explicit TaskCounter(std::size_t count) : count_(count) {}
  // The next task, or false when none is left.
  bool next(std::size_t& task) {
    task = next_.fetch_add(1, std::memory_order_relaxed);
    return task < count_;
  }

 private:
  std::size_t count_;
  std::atomic<std::size_t> next_{0};
};

// Threads worth starting for `work` units when each thread should have at
// least `perThread` of them: 1 for small jobs, at most `limit`.
inline unsigned threadsFor(std::size_t work, std::size_t perThread, unsigned limit) {
  const std::size_t wanted = work / std::max<std::size_t>(perThread, 1);
  return static_cast<unsigned>(std::clamp<std::size_t>(wanted, 1, std::max(limit, 1U)));
}

}  // namespace exameval
