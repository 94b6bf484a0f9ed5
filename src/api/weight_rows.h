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

  // The weight for q = p + k - kProximityWindow; slot 2 * kProximityWindow + 1
  // stands for every q beyond the window.
  std::int64_t bySlot(int k) const { return weights_[k]; }

  // The weight for q, the row being that of p.
  std::int64_t at(Period p, Period q) const {
    const auto slot = static_cast<std::uint64_t>(std::int64_t{q} - p + kProximityWindow);
    constexpr std::uint64_t kOutside = 2 * kProximityWindow + 1;
    return weights_[slot < kOutside ? slot : kOutside];
  }

 private:
  std::int64_t weights_[2 * kProximityWindow + 2] = {};
};

// The rows of both sides around a period t in one: for the period q of
// another exam, the weight with which an exam in t sees it (bits 0 to 7), the
// weight with which it sees t (bits 8 to 15), and whether q is t (bit 16), so
// that one look-up per conflict entry serves the whole move.
class PackedRow {
 public:
  PackedRow() = default;
  PackedRow(Period t, std::int32_t periodCount) {
    const WeightRow own = WeightRow::ownSide(t, periodCount);
    const WeightRow seen = WeightRow::seenBy(t, periodCount);
    for (int k = 0; k <= 2 * kProximityWindow + 1; ++k) {
      // The last slot stands for every q beyond the window: no weight, not t.
      values_[k] = own.bySlot(k) | seen.bySlot(k) << 8 | std::int64_t{k == kProximityWindow} << 16;
    }
  }

  std::int64_t at(Period t, Period q) const {
    const auto slot = static_cast<std::uint64_t>(std::int64_t{q} - t + kProximityWindow);
    constexpr std::uint64_t kOutside = 2 * kProximityWindow + 1;
    return values_[slot < kOutside ? slot : kOutside];
  }
  const std::int64_t* values() const { return values_; }
  static constexpr int kSlots = 2 * kProximityWindow + 2;

  static std::int64_t ownWeight(std::int64_t value) { return value & 0xff; }
  static std::int64_t seenWeight(std::int64_t value) { return (value >> 8) & 0xff; }
  static std::int32_t same(std::int64_t value) { return static_cast<std::int32_t>(value >> 16); }

 private:
  std::int64_t values_[2 * kProximityWindow + 2] = {};
};

}  // namespace exameval
