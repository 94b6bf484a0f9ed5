/*
 * Derives a chain's temperatures from sampled deltas, fixes at planning time whether steps, the
 * clock or cycles drive the cooling, and then computes each temperature from that choice without
 * changing the schedule.
 */
#include "search/schedule.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace exameval::search {

double Schedule::temperature(std::int64_t done, SteadyClock::time_point now) const {
  double fraction = 0;
  if (steps > 0) {
    fraction = static_cast<double>(done) / static_cast<double>(steps);
  } else if (timed) {
    const double span = std::chrono::duration<double>(until - begin).count();
    fraction = span > 0 ? std::chrono::duration<double>(now - begin).count() / span : 1;
  } else {
    fraction = static_cast<double>(done % kCycleSteps) / static_cast<double>(kCycleSteps);
  }
  fraction = std::clamp(fraction, 0.0, 1.0);
  // Geometric: with start 100 and end 1, fraction 0.5 gives 100 x 0.01^0.5 = 10.
  return start * std::pow(end / start, fraction);
}

void Schedule::plan(std::int64_t stepsPerChain, SteadyClock::time_point deadline) {
  begin = SteadyClock::now();
  steps = stepsPerChain;
  timed = steps == 0 && deadline != SteadyClock::time_point::max();
  until = deadline;
}

Schedule scheduleFrom(std::vector<std::int64_t> worse, double endShare) {
  Schedule schedule;
  if (worse.empty()) return schedule;
  std::sort(worse.begin(), worse.end());
  // The upper median for an even count: of 2, 4, 6, 8 it is 6, so start is 6 / ln 2, about 8.66.
  const auto typical = static_cast<double>(worse[worse.size() / 2]);
  const auto smallest = static_cast<double>(worse.front());
  schedule.start = typical / std::log(2.0);
  schedule.end = std::max(typical / endShare, smallest / 10);
  return schedule;
}

const double* acceptanceLogs() {
  static const std::array<double, 1 << kAcceptBits> table = [] {
    std::array<double, 1 << kAcceptBits> values{};
    for (std::size_t i = 0; i < values.size(); ++i) {
      // The half step keeps the logarithm's argument above 0 at i = 0.
      values[i] = -std::log((static_cast<double>(i) + 0.5) / static_cast<double>(values.size()));
    }
    return values;
  }();
  return table.data();
}

}  // namespace exameval::search
