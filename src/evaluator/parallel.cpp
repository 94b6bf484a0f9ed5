/*
 * Runs one piece of work at a time on a team of threads that sleep between rounds. run publishes
 * the work under mutex_ with a new round number, takes part as worker 0, then waits for running_
 * to reach zero; serve is the loop in which each thread joins such rounds until the destructor
 * stops it.
 */
#include "evaluator/parallel.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace exameval {

Workers::Workers(unsigned threads) : limit_(std::max(threads, 1U)) {
  threads_.reserve(limit_ - 1);
}

unsigned Workers::start(unsigned wanted) {
  // With one thread running and wanted at 4, this adds workers 2 and 3; worker 0 is the caller and
  // has no thread here.
  while (threads_.size() + 1 < wanted && !refused_) {
    const auto worker = static_cast<unsigned>(threads_.size()) + 1;
    try {
      threads_.emplace_back([this, worker] { serve(worker); });
    } catch (const std::system_error&) {
      refused_ = true;  // a smaller team: its workers share out every task
    }
  }
  return std::min(wanted, static_cast<unsigned>(threads_.size()) + 1);
}

Workers::~Workers() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  threads_.clear();  // joins
}

void Workers::guarded(const std::function<void(unsigned)>& work, unsigned worker) {
  try {
    work(worker);
  } catch (...) {
    const std::lock_guard<std::mutex> lock(mutex_);
    // An exception leaving a thread's function would end the program, so it's kept here for run to
    // rethrow.
    if (!failure_) failure_ = std::current_exception();
  }
}

void Workers::run(const std::function<void(unsigned worker)>& work, unsigned limit) {
  const unsigned active = start(std::clamp(limit, 1U, limit_));
  if (active == 1) {
    work(0);
    return;
  }
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    work_ = &work;
    ++round_;
    active_ = active;
    running_ = 0;
    failure_ = nullptr;
  }
  wake_.notify_all();
  guarded(work, 0);
  std::exception_ptr failure;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return running_ == 0; });
    // Closed: a worker that wakes from now on skips the round.
    work_ = nullptr;
    failure = std::exchange(failure_, nullptr);
  }
  if (failure) std::rethrow_exception(failure);
}

void Workers::serve(unsigned worker) {
  std::uint64_t seen = 0;
  for (;;) {
    const std::function<void(unsigned)>* work = nullptr;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // Comparing with seen keeps a quick worker from joining the same round twice.
      wake_.wait(lock, [&] { return stopping_ || (work_ != nullptr && round_ != seen); });
      if (stopping_) return;
      seen = round_;
      if (worker >= active_) continue;
      work = work_;
      // Counted under the same lock that read work_, so run can't return while this worker still
      // uses the pointer.
      ++running_;
    }
    guarded(*work, worker);
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (--running_ == 0) done_.notify_one();
    }
  }
}

}  // namespace exameval
