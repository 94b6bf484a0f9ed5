// A quick greedy timetable: exams in saturation order (next the exam whose students already sit
// in the most distinct periods; then the larger), each into the first period free of its
// students' other exams and long enough, and there into the fullest room that still seats it.
// An exam that fits nowhere goes where it breaks least and is marked, so that no constraint is
// drawn on it.

#include <algorithm>
#include <cstdint>
#include <queue>
#include <tuple>

#include "model.hpp"

namespace itcgen {

Placement place(const Instance& inst) {
  constexpr std::uint32_t kNone = UINT32_MAX;
  const std::uint32_t n = inst.examCount();
  const auto periods = static_cast<std::uint32_t>(inst.periods.size());
  const auto rooms = static_cast<std::uint32_t>(inst.rooms.size());
  const auto students = inst.student_id.size();

  // Each student's exams, to find the periods an exam's students already sit in.
  std::vector<std::uint64_t> student_start(students + 1, 0);
  for (std::uint32_t s : inst.takers) ++student_start[s + 1];
  for (std::size_t s = 0; s < students; ++s) student_start[s + 1] += student_start[s];
  std::vector<std::uint32_t> student_exams(inst.takers.size());
  {
    std::vector<std::uint64_t> fill(student_start.begin(), student_start.end() - 1);
    for (std::uint32_t e = 0; e < n; ++e) {
      for (std::uint64_t i = inst.exam_start[e]; i < inst.exam_start[e + 1]; ++i) {
        student_exams[fill[inst.takers[i]]++] = e;
      }
    }
  }
  // Calls f(x) for each exam x (e included) that shares a student with e, once per student.
  auto each_near = [&](std::uint32_t e, auto f) {
    for (std::uint64_t i = inst.exam_start[e]; i < inst.exam_start[e + 1]; ++i) {
      const std::uint32_t s = inst.takers[i];
      for (std::uint64_t j = student_start[s]; j < student_start[s + 1]; ++j) f(student_exams[j]);
    }
  };

  Placement out;
  out.period.assign(n, kNone);
  out.room.assign(n, 0);
  out.broken.assign(n, false);
  std::vector<std::int64_t> free_seats(std::size_t{periods} * rooms);
  for (std::size_t i = 0; i < free_seats.size(); ++i) {
    free_seats[i] = inst.rooms[i % rooms].capacity;
  }
  std::vector<std::uint32_t> clashes(periods, 0);

  // Saturation: the distinct periods of each exam's placed neighbours. A lazy queue of
  // (saturation, size, lower number first).
  std::vector<std::vector<std::uint32_t>> near(n);
  using Key = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>;
  std::priority_queue<Key> queue;
  for (std::uint32_t e = 0; e < n; ++e) queue.emplace(0, inst.size(e), ~e);
  while (!queue.empty()) {
    const auto [saturation, size, key] = queue.top();
    const std::uint32_t e = ~key;
    queue.pop();
    if (out.period[e] != kNone || saturation != near[e].size()) continue;
    each_near(e, [&](std::uint32_t x) {
      if (out.period[x] != kNone) ++clashes[out.period[x]];
    });
    std::uint32_t period = kNone, room = kNone;
    for (std::uint32_t p = 0; p < periods && room == kNone; ++p) {
      if (clashes[p] != 0 || inst.periods[p].duration < inst.duration[e]) continue;
      const std::int64_t* seats = &free_seats[std::size_t{p} * rooms];
      for (std::uint32_t r = 0; r < rooms; ++r) {
        if (seats[r] >= size && (room == kNone || seats[r] < seats[room])) room = r;
      }
      period = p;
    }
    if (room == kNone) {
      // Fewest clashes, then a long enough period; there the room with the most seats left.
      auto worse = [&](std::uint32_t p) {
        return std::pair(clashes[p], inst.periods[p].duration < inst.duration[e]);
      };
      period = 0;
      for (std::uint32_t p = 1; p < periods; ++p) {
        if (worse(p) < worse(period)) period = p;
      }
      const std::int64_t* seats = &free_seats[std::size_t{period} * rooms];
      room = static_cast<std::uint32_t>(std::max_element(seats, seats + rooms) - seats);
      out.broken[e] = true;
      ++out.broken_count;
    }
    free_seats[std::size_t{period} * rooms + room] -= size;
    out.period[e] = period;
    out.room[e] = room;
    each_near(e, [&](std::uint32_t x) {
      if (out.period[x] != kNone) {
        clashes[out.period[x]] = 0;
      } else if (std::find(near[x].begin(), near[x].end(), period) == near[x].end()) {
        near[x].push_back(period);
        queue.emplace(near[x].size(), inst.size(x), ~x);
      }
    });
  }
  return out;
}

}  // namespace itcgen
