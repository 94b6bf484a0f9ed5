// The instance exameval-gen-itc builds, and the stages that build it.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace itcgen {

// A failure to report as "exameval-gen-itc: MESSAGE", ending the program with `status`.
struct GenError : std::runtime_error {
  GenError(const std::string& message, int code) : std::runtime_error(message), status(code) {}
  int status;
};

inline constexpr std::uint32_t kDerived = UINT32_MAX;  // a count chosen from the number of exams

struct Shape {
  std::uint32_t exams = 0;
  std::uint32_t students = 0;
  std::uint32_t periods = 0;
  std::uint32_t rooms = 0;
  std::uint32_t per_day = 2;  // periods on a full day
  std::uint32_t coincidences = kDerived;
  std::uint32_t afters = kDerived;
  std::uint32_t exclusions = kDerived;
  std::uint32_t room_exclusives = kDerived;
};

struct Period {
  std::uint32_t day = 0, month = 0, year = 0;
  std::string_view time;
  std::uint32_t duration = 0;
  std::uint32_t penalty = 0;
};

struct Room {
  std::uint32_t capacity = 0;
  std::uint32_t penalty = 0;
};

struct Pair {
  std::uint32_t first = 0;
  std::uint32_t second = 0;
};

struct Instance {
  std::vector<std::uint32_t> duration;    // per exam, in minutes
  std::vector<std::uint64_t> exam_start;  // per exam, plus one: its first entry in `takers`
  std::vector<std::uint32_t> takers;      // students (dense, ascending) exam by exam
  std::vector<std::uint32_t> student_id;  // per dense student: the number written
  std::vector<Period> periods;
  std::vector<Room> rooms;
  std::vector<Pair> coincidences;  // same period
  std::vector<Pair> afters;        // first strictly after second
  std::vector<Pair> exclusions;    // different periods
  std::vector<std::uint32_t> room_exclusive;
  std::uint32_t two_in_a_row = 0, two_in_a_day = 0, period_spread = 0, non_mixed = 0;
  std::uint32_t front_largest = 0, front_last = 0, front_weight = 0;

  std::uint32_t examCount() const { return static_cast<std::uint32_t>(duration.size()); }
  std::uint32_t size(std::uint32_t exam) const {
    return static_cast<std::uint32_t>(exam_start[exam + 1] - exam_start[exam]);
  }
};

struct Placement {
  std::vector<std::uint32_t> period;  // per exam
  std::vector<std::uint32_t> room;
  std::vector<bool> broken;  // placed against a hard constraint: left out of constraints
  std::uint32_t broken_count = 0;
};

// Stages, in the order they run; each takes its own random stream from `seed`.
void makePeriods(const Shape& shape, std::uint64_t seed, Instance& inst);
void makeEnrolment(const Shape& shape, std::uint64_t seed, Instance& inst);
void makeRooms(const Shape& shape, std::uint64_t seed, Instance& inst);
Placement place(const Instance& inst);
void makeConstraints(const Shape& shape, std::uint64_t seed, const Placement& placement,
                     Instance& inst);
void makeWeightings(std::uint64_t seed, Instance& inst);

std::string formatInstance(const Instance& inst, std::string_view eol);
std::string formatSolution(const Placement& placement, std::string_view eol);
// Writes the whole of `text` to `path`; a failure is a GenError of status 4.
void writeFile(const std::string& path, const std::string& text);

}  // namespace itcgen
