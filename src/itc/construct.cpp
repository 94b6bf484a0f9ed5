// The exam track's solver without its search: the building that solve()
// starts from, for callers that want a timetable at once (a fresh session of
// exameval-serve, a baseline).
#include <vector>

#include "exameval/itc.hpp"
#include "itc/construction.h"
#include "search/engine.h"

namespace exameval::itc {

Timetable construct(const Instance& instance, std::uint64_t seed, std::int64_t steps) {
  const auto exams = static_cast<std::size_t>(instance.examCount());
  if (instance.periodCount() < 1 || instance.roomCount() < 1 || exams == 0)
    return {instance, std::vector<Placement>(exams)};
  const std::vector<std::uint8_t> pinned(exams, 0);
  const SearchData data(instance, pinned);
  const std::vector<Placement> pins(exams);
  // The seed of solve()'s building, so that both start from the same timetable.
  search::Random random(search::chainSeed(seed, 0xffffffffU));
  BuildLimits limits;
  limits.iterations = steps;
  BuildProgress progress;
  return {instance, build(data, pins, {}, random, limits, progress)};
}

}  // namespace exameval::itc
