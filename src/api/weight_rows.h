#pragma once

#include <cstdint>

#include "evaluator/constants.h"
#include "evaluator/penalty.h"

namespace exameval {

// The gap rule around one period p as a row of weights by q - p, for the
// periods q within the proximity window (the last slot, 0, serves every q
// beyond it and a clash is 0 too), so that each conflict entry takes its
// weight with no data-dependent branch.
class WeightRow {
 public:
  // How an exam in period p weighs another in period q.
  static WeightRow ownSide(Period p, std::int32_t periodCount) {
    WeightRow row;
    for (int k = 0; k <= 2 * kProximityWindow; ++k) {
      row.weights_[k] = gapWeight(p, std::int64_t{p} + k - kProximityWindow, periodCount);
    }
    return row;
  }
  // How an exam in period q weighs another in period p.
  static WeightRow seenBy(Period p, std::int32_t periodCount) {
    WeightRow row;
    for (int k = 0; k <= 2 * kProximityWindow; ++k) {
      row.weights_[k] = gapWeight(std::int64_t{p} + k - kProximityWindow, p, periodCount);
    }
    return row;
  }

  // The weight for q, the row being that of p.
  std::int64_t at(Period p, Period q) const {
    const auto slot = static_cast<std::uint64_t>(std::int64_t{q} - p + kProximityWindow);
    constexpr std::uint64_t kOutside = 2 * kProximityWindow + 1;
    return weights_[slot < kOutside ? slot : kOutside];
  }

 private:
  std::int64_t weights_[2 * kProximityWindow + 2] = {};
};

}  // namespace exameval
