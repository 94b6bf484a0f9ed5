#pragma once

#include <atomic>
#include <csignal>

namespace exameval {

// While it lives, SIGINT and SIGTERM end the search instead of the program, so
// that the best timetable so far is written: flag() turns true. Each handler
// goes after its first signal, so a second one ends the program at once.
class StopSignals {
 public:
  StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;
  ~StopSignals();

  static const std::atomic<bool>* flag() noexcept;

 private:
  struct sigaction previousInterrupt_ {};
  struct sigaction previousTerminate_ {};
};

}  // namespace exameval
