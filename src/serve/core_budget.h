#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace exameval::serve {

// The cores that searches may take across all sessions: a search waits for
// one to be free and takes as many of those it asks for as are.
class CoreBudget {
 public:
  explicit CoreBudget(unsigned cores) : total_(cores > 0 ? cores : 1), free_(total_) {}

  unsigned total() const { return total_; }
  // Between 1 and wanted cores (all of them for 0), once at least one is
  // free; 0 when stop is set first.
  unsigned acquire(unsigned wanted, const std::atomic<bool>& stop);
  void release(unsigned cores);

 private:
  unsigned total_;
  unsigned free_;
  std::mutex mutex_;
  std::condition_variable freed_;
};

}  // namespace exameval::serve
