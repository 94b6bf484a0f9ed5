/*
 * Collects record costs one at a time into counts by cost and a bounded heap of the costliest
 * records, from which histogram and costliest answer without changing the state.
 */
#include "explain/record_spread.h"

#include <algorithm>
#include <cstdint>

namespace exameval::report {

namespace {

// Used as the heap's "less", this puts the cheapest kept record in front, the one to drop next.
bool costlier(const CostlyRecord& a, const CostlyRecord& b) {
  return a.cost.halves != b.cost.halves ? a.cost.halves > b.cost.halves : a.record < b.record;
}

}  // namespace

void RecordSpread::add(std::size_t index, const StudentRecord& record, const RecordCost& cost) {
  if (cost.halves < kDenseCosts) {
    ++recordsByCost_[cost.halves];
  } else {
    ++largeCosts_[cost.halves];
  }
  if (top_ == 0 || cost.halves == 0) return;
  if (kept_.size() == top_) {
    // Records come in roster order, so a tie never displaces a kept record.
    if (cost.halves <= kept_.front().cost.halves) return;
    std::pop_heap(kept_.begin(), kept_.end(), costlier);
    kept_.pop_back();
  }
  const std::size_t shown = std::min(record.exams.size(), kExamsKept);
  // Copies the identifier and the first exams, so the entry does not depend on the caller's
  // record; examCount keeps the full number.
  kept_.push_back(
      {index,
       std::string(record.identifier),
       {record.exams.begin(), record.exams.begin() + static_cast<std::ptrdiff_t>(shown)},
       record.exams.size(),
       cost});
  std::push_heap(kept_.begin(), kept_.end(), costlier);
}

std::vector<CostBin> RecordSpread::histogram(std::size_t maxBins) const {
  std::vector<CostBin> bins;
  std::uint64_t largest = 0;
  bool any = false;
  if (!largeCosts_.empty()) {
    // Costs in the map are at least kDenseCosts, so its last key exceeds anything in the dense
    // table.
    largest = largeCosts_.rbegin()->first;
    any = true;
  } else {
    for (std::uint64_t halves = kDenseCosts; halves-- > 0;) {
      if (recordsByCost_[halves] > 0) {
        largest = halves;
        any = true;
        break;
      }
    }
  }
  if (!any) return bins;
  maxBins = std::max<std::size_t>(maxBins, 1);
  // Widths in half units: 2, 4, 10, 20, 40, 100, ... (1, 2, 5, 10, ... in cost units).
  std::uint64_t width = 2;
  // The widths stop short of overflowing, which only a 64-bit cost would reach.
  for (std::uint64_t decade = 2; largest / width + 1 > maxBins && decade <= UINT64_MAX / 50;) {
    if (width == decade) {
      width = 2 * decade;
    } else if (width == 2 * decade) {
      width = 5 * decade;
    } else {
      decade *= 10;
      width = decade;
    }
  }
  bins.resize(static_cast<std::size_t>(largest / width + 1));
  for (std::size_t i = 0; i < bins.size(); ++i) {
    bins[i] = {i * width, (i + 1) * width, 0};
  }
  for (std::uint64_t halves = 0; halves < kDenseCosts && halves <= largest; ++halves) {
    bins[static_cast<std::size_t>(halves / width)].records += recordsByCost_[halves];
  }
  for (const auto& [halves, records] : largeCosts_) {
    bins[static_cast<std::size_t>(halves / width)].records += records;
  }
  return bins;
}

std::vector<CostlyRecord> RecordSpread::costliest() const {
  // Sorts a copy, because the heap must keep its order for later calls to add.
  std::vector<CostlyRecord> sorted = kept_;
  std::sort(sorted.begin(), sorted.end(), costlier);
  return sorted;
}

}  // namespace exameval::report
