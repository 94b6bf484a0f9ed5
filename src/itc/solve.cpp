// Placeholder until the search lands: places every exam the start leaves
// unplaced in period 0, room 0.
#include <stdexcept>

#include "itc/timetable_state.h"

namespace exameval::itc {

Timetable solve(const Instance& instance, const SolveOptions& options, SolveSummary* summary) {
  std::vector<Placement> placements = options.start;
  placements.resize(static_cast<std::size_t>(instance.examCount()));
  for (const Pin& pin : options.fixed) {
    if (pin.at.placed()) placements[static_cast<std::size_t>(pin.exam)] = pin.at;
  }
  for (Placement& at : placements) {
    if (!at.placed() && instance.periodCount() > 0 && instance.roomCount() > 0) at = {0, 0};
  }
  Timetable timetable(instance, std::move(placements));
  if (summary != nullptr) *summary = SolveSummary{};
  return timetable;
}

}  // namespace exameval::itc
