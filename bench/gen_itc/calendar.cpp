// Periods (days of one to three sittings, weekends skipped) and rooms.

#include <algorithm>

#include "model.hpp"
#include "rng.hpp"

namespace itcgen {
namespace {

constexpr std::string_view kTimes1[][1] = {{"09:30:00"}, {"10:00:00"}};
constexpr std::string_view kTimes2[][2] = {
    {"09:30:00", "14:00:00"}, {"09:30:00", "14:30:00"}, {"09:00:00", "14:00:00"}};
constexpr std::string_view kTimes3[][3] = {{"09:00:00", "13:30:00", "16:30:00"},
                                           {"09:30:00", "13:30:00", "16:30:00"},
                                           {"09:00:00", "13:00:00", "16:00:00"}};
constexpr std::pair<std::uint32_t, std::uint32_t> kLongest[] = {{180, 6}, {210, 3}, {240, 1}};
constexpr std::pair<std::uint32_t, std::uint32_t> kShort[] = {{120, 3}, {90, 1}, {60, 1}};
constexpr std::pair<std::uint32_t, std::uint32_t> kMonths[] = {{1, 2}, {4, 1},  {5, 3},
                                                               {6, 2}, {11, 1}, {12, 1}};
constexpr std::pair<std::uint32_t, std::uint32_t> kPeriodPenalty[] = {{5, 2},  {10, 3},  {20, 1},
                                                                      {50, 3}, {100, 2}, {200, 1}};
constexpr std::pair<std::uint32_t, std::uint32_t> kRoomPenalty[] = {
    {10, 2}, {20, 1}, {30, 1}, {40, 1}, {50, 3}, {70, 1}, {100, 2}};
constexpr std::uint32_t kRoomSizes[] = {15, 20, 24,  28,  30,  35,  40,  45,  50,  60,  65,  70,
                                        77, 90, 100, 110, 110, 120, 129, 150, 171, 210, 240, 260};

bool leap(std::uint32_t y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

std::uint32_t monthLength(std::uint32_t m, std::uint32_t y) {
  constexpr std::uint32_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap(y) ? 29 : kDays[m - 1];
}

// 0 for Sunday; a proleptic Gregorian count of days from 1 March of year 0.
std::uint32_t weekday(std::uint32_t y, std::uint32_t m, std::uint32_t d) {
  // January and February count as months 10 and 11 of the year before, which puts a leap day at
  // the very end of the counted year.
  if (m <= 2) --y;
  // The 153-based term gives the days before a month in a year starting in March: 0 for March, 31
  // for April, 61 for May. Day zero was a Wednesday, hence the 3 added below; 1 March 2005 is day
  // 732311 and gives 2, a Tuesday.
  const std::uint64_t days = std::uint64_t{y} * 365 + y / 4 - y / 100 + y / 400 +
                             (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  return static_cast<std::uint32_t>((days + 3) % 7);
}

// An exact multiple of step stays as it is: with step 50, 100 gives 100 and 101 gives 150.
std::uint32_t roundUp(std::uint64_t value, std::uint32_t step) {
  return static_cast<std::uint32_t>((value + step - 1) / step * step);
}

}  // namespace

void makePeriods(const Shape& shape, std::uint64_t seed, Instance& inst) {
  Rng rng(seed, 1);
  const std::uint32_t longest = rng.pick(kLongest);
  // Each row has exactly shape.per_day entries, and the sitting loop indexes it up to that count,
  // so per_day must be 1, 2 or 3.
  const std::string_view* times = shape.per_day == 1   ? kTimes1[rng.below(2)]
                                  : shape.per_day == 2 ? kTimes2[rng.below(3)]
                                                       : kTimes3[rng.below(3)];
  // A start day of at most 28 exists in every month, so the first date needs no check.
  std::uint32_t year = 2005 + rng.below32(4), month = rng.pick(kMonths), day = rng.between(1, 28);
  std::uint32_t wday = weekday(year, month, day);
  inst.periods.clear();
  // With 45 periods this is 41, so the last four get the higher odds; below ten periods no period
  // does.
  const std::uint32_t late = shape.periods - shape.periods / 10;  // penalised more often
  while (inst.periods.size() < shape.periods) {
    if (wday != 0 && wday != 6) {
      std::uint32_t first = 0, last = shape.per_day;
      // If a two-sitting day loses both its first and its last sitting, it adds nothing, and the
      // next weekday is again treated as the opening day.
      if (shape.per_day > 1 && inst.periods.empty() && rng.permille(300)) first = 1;
      if (shape.per_day > 1 && rng.permille(40)) --last;
      // The size test stops in the middle of a day if need be, so the total comes out at exactly
      // shape.periods.
      for (std::uint32_t t = first; t < last && inst.periods.size() < shape.periods; ++t) {
        Period p{day, month, year, times[t], longest, 0};
        if (rng.permille(90)) p.duration = rng.pick(kShort);
        if (rng.permille(inst.periods.size() >= late ? 300 : 60))
          p.penalty = rng.pick(kPeriodPenalty);
        inst.periods.push_back(p);
      }
    }
    wday = (wday + 1) % 7;
    // The length is looked up before month moves on, so 31 December rolls over to 1 January of the
    // next year.
    if (++day > monthLength(month, year)) {
      day = 1;
      if (++month > 12) month = 1, ++year;
    }
  }
}

// A hall that seats the largest exam, a few large rooms, many ordinary ones; enough seats in all
// that the greedy placement fits each period's share of the students with room to spare.
void makeRooms(const Shape& shape, std::uint64_t seed, Instance& inst) {
  // Exams and takers must already be filled in, and shape.periods and shape.rooms must be at least
  // 1.
  Rng rng(seed, 3);
  std::uint64_t largest = 0;
  for (std::uint32_t e = 0; e < inst.examCount(); ++e)
    largest = std::max<std::uint64_t>(largest, inst.size(e));
  // Average seats needed per period, rounded up.
  const std::uint64_t need = (inst.takers.size() + shape.periods - 1) / shape.periods;
  // The factor is at least 105 percent, so the hall never falls below the largest exam: 200
  // students at 120 percent give 240, rounded to 250. Without exams it is 50.
  const std::uint32_t hall =
      roundUp(std::max<std::uint64_t>(largest * rng.between(105, 150) / 100, 50), 50);
  inst.rooms.assign(shape.rooms, Room{});
  if (shape.rooms == 1) {
    inst.rooms[0].capacity = std::max(hall, roundUp(need * 3 / 2, 50));
  } else {
    inst.rooms[0].capacity = hall;
    // Below eight rooms this is 0, and every room but the hall takes an ordinary size.
    const std::uint32_t large = shape.rooms / 8;
    std::uint64_t others = 0;
    for (std::uint32_t r = 1; r < shape.rooms; ++r) {
      const std::uint32_t cap = r <= large ? roundUp(rng.between(hall / 4, hall * 3 / 4), 10)
                                           : kRoomSizes[rng.below(std::size(kRoomSizes))];
      inst.rooms[r].capacity = cap;
      others += cap;
    }
    const std::uint64_t target = need * 5 / 2;
    if (hall + others < target) {
      // Cannot wrap, since the test above implies target exceeds hall.
      const std::uint64_t want = target - hall;
      for (std::uint32_t r = 1; r < shape.rooms; ++r) {
        // others stays the sum before scaling, as every room's share is taken from it. The added 1
        // makes up for the truncated division, so the total reaches target. With want 750 and
        // others 600, a room of 60 becomes 76, then 80.
        inst.rooms[r].capacity = roundUp(inst.rooms[r].capacity * want / others + 1, 5);
      }
    }
    // Must follow the scaling, which relies on the hall being at index 0.
    rng.shuffle(inst.rooms);
  }
  for (Room& room : inst.rooms) {
    if (rng.permille(200)) room.penalty = rng.pick(kRoomPenalty);
  }
}

}  // namespace itcgen
