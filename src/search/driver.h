// The calling thread's side of a search: the work runs on a thread of its
// own while this one watches the stop flag and the deadline and reports
// progress about once a second (or as often as the limits ask).
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>

#include "search/schedule.h"

namespace exameval::search {

struct Limits {
  double seconds = 0;  // <= 0: none
  const std::atomic<bool>* stop = nullptr;
  double reportSeconds = 1;  // between reports
};

class Driver {
 public:
  Driver(const Limits& limits, SteadyClock::time_point begin);

  SteadyClock::time_point begin() const { return begin_; }
  SteadyClock::time_point deadline() const { return deadline_; }
  // Set to end the work: by stop, the deadline, a report asking to, or the
  // work itself.
  std::atomic<bool>& halt() { return halt_; }

  // Runs work to its end. Meanwhile report is called every reportSeconds; when it
  // returns false, or stop is set, halt is set and reports cease. Rethrows
  // what work throws. Returns whether stop or a report ended it.
  bool drive(const std::function<void()>& work, const std::function<bool()>& report);

 private:
  Limits limits_;
  SteadyClock::time_point begin_;
  SteadyClock::time_point deadline_;
  std::atomic<bool> halt_{false};
};

// Seconds from begin to now.
double secondsSince(SteadyClock::time_point begin);

}  // namespace exameval::search
