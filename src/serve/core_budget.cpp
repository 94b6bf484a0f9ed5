#include "serve/core_budget.h"

#include <algorithm>
#include <chrono>

namespace exameval::serve {

unsigned CoreBudget::acquire(unsigned wanted, const std::atomic<bool>& stop) {
  std::unique_lock lock(mutex_);
  // stop is set without this lock: look again every so often.
  while (free_ == 0) {
    if (stop.load()) return 0;
    freed_.wait_for(lock, std::chrono::milliseconds(50));
  }
  if (stop.load()) return 0;
  const unsigned granted = std::min(wanted == 0 ? total_ : wanted, free_);
  free_ -= granted;
  return granted;
}

void CoreBudget::release(unsigned cores) {
  {
    std::lock_guard lock(mutex_);
    free_ = std::min(total_, free_ + cores);
  }
  freed_.notify_all();
}

}  // namespace exameval::serve
