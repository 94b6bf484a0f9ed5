// The first timetable of the exam track's search.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

#include "itc/search_state.h"
#include "search/random.h"

namespace exameval::itc {

struct BuildLimits {
  std::int64_t iterations = 0;  // placements tried at most; 0: no bound
  std::chrono::steady_clock::time_point until = std::chrono::steady_clock::time_point::max();
  const std::atomic<bool>* halt = nullptr;
};

struct BuildProgress {
  std::atomic<std::int64_t> iterations{0};
  std::atomic<std::int64_t> unplaced{0};  // exams still waiting for a placement
};

// Places every exam. Exams of a coincidence group go together; each unit, in
// order of difficulty, goes where it keeps every hard constraint at the least
// soft cost; where no such place is left, the placed units that block the
// cheapest one are taken out (the more often a unit was taken out, the dearer
// it is to take out again) and wait for their turn. Pinned exams go first and
// are never taken out; the start's placements are kept where they break
// nothing. If the limits end the building with units waiting, each goes where
// it breaks the fewest hard constraints. The result places every exam.
std::vector<Placement> build(const SearchData& data, std::span<const Placement> pins,
                             std::span<const Placement> start, search::Random& random,
                             const BuildLimits& limits, BuildProgress& progress);

}  // namespace exameval::itc
