/*
 * The caller's thread becomes a watcher while the work runs on a second thread. They share the
 * halt flag, which only asks the work to end, and a done flag under a mutex, which tells the
 * watcher that it has. Work must therefore poll halt, or drive cannot return early.
 */
#include "search/driver.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "search/engine.h"

namespace exameval::search {

double secondsSince(SteadyClock::time_point begin) {
  return std::chrono::duration<double>(SteadyClock::now() - begin).count();
}

// Chains of one search get different generator inputs; seed 0 with chain 0 gives 1, not 0.
std::uint64_t chainSeed(std::uint64_t seed, unsigned chain) {
  Random mix(seed * 0x9e3779b97f4a7c15ULL + chain + 1);
  return mix.next();
}

Driver::Driver(const Limits& limits, SteadyClock::time_point begin)
    : limits_(limits),
      begin_(begin),
      deadline_(limits.seconds > 0 ? begin + std::chrono::duration_cast<SteadyClock::duration>(
                                                 std::chrono::duration<double>(limits.seconds))
                                   : SteadyClock::time_point::max()) {}

bool Driver::drive(const std::function<void()>& work, const std::function<bool()>& report) {
  std::mutex mutex;
  std::condition_variable wake;
  bool done = false;
  std::exception_ptr failure;
  bool stopped = false;
  {
    std::jthread worker([&] {
      try {
        work();
      } catch (...) {
        // An exception leaving the thread's function would terminate the program.
        failure = std::current_exception();
      }
      {
        std::lock_guard lock(mutex);
        done = true;
      }
      wake.notify_all();
    });
    try {
      constexpr auto kPoll = std::chrono::milliseconds(50);
      const auto every = std::chrono::duration_cast<SteadyClock::duration>(
          std::chrono::duration<double>(limits_.reportSeconds > 0 ? limits_.reportSeconds : 1.0));
      SteadyClock::time_point nextReport = begin_ + every;
      while (true) {
        {
          std::unique_lock lock(mutex);
          const auto until = std::min({SteadyClock::now() + kPoll, nextReport, deadline_});
          if (wake.wait_until(lock, until, [&] { return done; })) break;
        }
        const SteadyClock::time_point now = SteadyClock::now();
        if (limits_.stop != nullptr && limits_.stop->load()) {
          stopped = true;
          halt_.store(true);
        }
        // The deadline alone leaves stopped false, so drive then returns false.
        if (now >= deadline_) halt_.store(true);
        if (now >= nextReport && !stopped) {
          // Counted from the planned time, so a late report does not shift later ones.
          nextReport += every;
          if (!report()) {
            stopped = true;
            halt_.store(true);
          }
        }
      }
    } catch (...) {
      // Unwinding joins the worker, which without halt would first run to its natural end.
      halt_.store(true);
      throw;
    }
  }
  // The worker was joined as its scope closed, so failure is read without the lock.
  if (failure) std::rethrow_exception(failure);
  return stopped;
}

}  // namespace exameval::search
