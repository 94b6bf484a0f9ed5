#pragma once

#include <mutex>
#include <utility>

#include "exameval/exameval.hpp"

namespace exameval::python {

// What exameval.Timetable holds: the Timetable and the lock that move_deltas
// holds while it runs without the GIL; any other call on the same timetable
// waits for it.
struct PyTimetable {
  explicit PyTimetable(Timetable t) : timetable(std::move(t)) {}
  Timetable timetable;
  std::mutex busy;
};

using Lock = std::lock_guard<std::mutex>;

}  // namespace exameval::python
