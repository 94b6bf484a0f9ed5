#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace exameval {

// Runs work(worker) once for every worker 0 to threads - 1, worker 0 on the
// calling thread, and returns when all have finished. Should a thread fail to
// start, its worker does not run: work must share its tasks out dynamically
// (see TaskCounter), never count on every worker. The first exception that a
// worker throws is rethrown here once all have finished.
class Workers {
 public:
  explicit Workers(unsigned threads) : threads_(std::max(threads, 1U)) {}

  unsigned count() const { return threads_; }

  template <class Work>
  void run(Work&& work) {
    failure_ = nullptr;
    const auto guarded = [&](unsigned worker) {
      try {
        work(worker);
      } catch (...) {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (!failure_) failure_ = std::current_exception();
      }
    };
    {
      std::vector<std::jthread> pool;
      pool.reserve(threads_ - 1);
      for (unsigned worker = 1; worker < threads_; ++worker) {
        try {
          pool.emplace_back(guarded, worker);
        } catch (const std::system_error&) {
          break;  // fewer threads: those running share out every task
        }
      }
      guarded(0);
    }  // joins
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  unsigned threads_;
  std::mutex mutex_;
  std::exception_ptr failure_;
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
