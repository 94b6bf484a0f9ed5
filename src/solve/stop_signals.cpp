/*
 * Lets SIGINT and SIGTERM ask a search to stop through one shared atomic flag. The constructor
 * clears the flag and installs the handler, and the destructor puts back the saved actions.
 */
#include "solve/stop_signals.h"

namespace exameval {

namespace {

// What a signal handler may touch: a lock-free atomic of static storage.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
std::atomic<bool> stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" {
static void requestStop(int /*signal*/) {
  stopRequested.store(true, std::memory_order_relaxed);
}
}

}  // namespace

StopSignals::StopSignals() {
  stopRequested.store(false);
  struct sigaction action {};
  action.sa_handler = requestStop;
  sigemptyset(&action.sa_mask);
  // SA_RESETHAND drops the handler after its first run, so a second signal of the same kind meets
  // the default action and ends the program at once.
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  ::sigaction(SIGINT, &action, &previousInterrupt_);
  ::sigaction(SIGTERM, &action, &previousTerminate_);
}

StopSignals::~StopSignals() {
  ::sigaction(SIGINT, &previousInterrupt_, nullptr);
  ::sigaction(SIGTERM, &previousTerminate_, nullptr);
}

const std::atomic<bool>* StopSignals::flag() noexcept {
  return &stopRequested;
}

}  // namespace exameval
