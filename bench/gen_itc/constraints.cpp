// Period constraints drawn on the greedy timetable, so that it keeps every one: a coincidence
// joins two exams of one period, an AFTER orders two exams as the timetable does (mostly exams
// with near numbers, as a second paper follows the first), an exclusion parts two exams already
// apart. Like the real files, some lines come twice, some symmetric ones in both orders, and an
// exam may coincide with itself. ROOM_EXCLUSIVE goes to exams seated alone. Then the institution's
// weightings, in the real files' ranges.

#include <algorithm>

#include "model.hpp"
#include "rng.hpp"

namespace itcgen {
namespace {

constexpr int kTries = 64;

struct Drawer {
  const Placement& placement;
  Rng& rng;
  std::vector<std::uint32_t> clean;                  // exams the constraints may name
  std::vector<std::vector<std::uint32_t>> clean_in;  // per period

  Drawer(const Placement& timetable, std::uint32_t periods, Rng& random)
      : placement(timetable), rng(random), clean_in(periods) {
    for (std::uint32_t e = 0; e < timetable.period.size(); ++e) {
      if (timetable.broken[e]) continue;
      clean.push_back(e);
      clean_in[timetable.period[e]].push_back(e);
    }
  }
  std::uint32_t any() { return clean[rng.below(clean.size())]; }
  std::uint32_t period(std::uint32_t e) const { return placement.period[e]; }

  bool coincidence(Pair& out) {
    for (int t = 0; t < kTries; ++t) {
      const std::uint32_t a = any();
      const auto& mates = clean_in[period(a)];
      if (mates.size() < 2) continue;
      const std::uint32_t b = mates[rng.below(mates.size())];
      if (a == b) continue;
      out = {std::min(a, b), std::max(a, b)};
      return true;
    }
    return false;
  }
  bool after(Pair& out) {
    for (int t = 0; t < kTries; ++t) {
      const std::uint32_t a = any();
      std::uint32_t b = any();
      if (t < kTries / 2) {
        const std::uint32_t step = rng.between(1, 12);
        b = rng.below(2) != 0 ? a + step : a - step;
        if (b >= placement.period.size() || placement.broken[b]) continue;
      }
      if (period(a) == period(b)) continue;
      out = period(a) > period(b) ? Pair{a, b} : Pair{b, a};
      return true;
    }
    return false;
  }
  bool exclusion(Pair& out) {
    for (int t = 0; t < kTries; ++t) {
      const std::uint32_t a = any(), b = any();
      if (period(a) == period(b)) continue;
      out = {a, b};
      return true;
    }
    return false;
  }
};

// `count` lines: pairs from `draw`, of which `selves` are an exam with itself and `reversed` and
// `repeated` lines are copies of another (swapped or not) right after it.
template <typename Draw>
std::vector<Pair> lines(std::uint32_t count, std::uint32_t selves, std::uint32_t reversed,
                        std::uint32_t repeated, bool sorted, Drawer& drawer, Draw draw) {
  std::vector<Pair> base;
  const std::uint32_t copies = reversed + repeated;
  for (std::uint32_t i = 0; i + copies + selves < count; ++i) {
    Pair pair;
    if (!draw(pair)) break;
    base.push_back(pair);
  }
  if (base.empty()) return base;
  for (std::uint32_t i = 0; i < selves; ++i) {
    const std::uint32_t e = drawer.any();
    base.push_back({e, e});
  }
  auto order = [](const Pair& x, const Pair& y) {
    return std::pair(x.first, x.second) < std::pair(y.first, y.second);
  };
  if (sorted) std::sort(base.begin(), base.end(), order);
  // Which line each copy follows; only drawn lines are copied.
  std::vector<std::uint32_t> copy_of(base.size(), 0);  // 1: reversed, 2: repeated
  for (std::uint32_t i = 0; i < copies; ++i) {
    for (int t = 0; t < kTries; ++t) {
      const std::size_t at = drawer.rng.below(base.size());
      if (copy_of[at] != 0 || base[at].first == base[at].second) continue;
      copy_of[at] = i < reversed ? 1 : 2;
      break;
    }
  }
  std::vector<Pair> out;
  for (std::size_t i = 0; i < base.size(); ++i) {
    out.push_back(base[i]);
    if (copy_of[i] == 1) out.push_back({base[i].second, base[i].first});
    if (copy_of[i] == 2) out.push_back(base[i]);
  }
  return out;
}

std::uint32_t derived(std::uint32_t given, std::uint32_t exams, std::uint32_t per) {
  if (given != kDerived) return given;
  return exams >= 10 ? std::max(3u, exams / per) : 0;
}

}  // namespace

void makeConstraints(const Shape& shape, std::uint64_t seed, const Placement& placement,
                     Instance& inst) {
  Rng rng(seed, 5);
  const std::uint32_t n = inst.examCount();
  Drawer drawer(placement, shape.periods, rng);
  inst.coincidences.clear();
  inst.afters.clear();
  inst.exclusions.clear();
  inst.room_exclusive.clear();
  if (drawer.clean.empty()) return;

  const std::uint32_t c = derived(shape.coincidences, n, 80);
  const std::uint32_t a = derived(shape.afters, n, 150);
  const std::uint32_t x = derived(shape.exclusions, n, 120);
  inst.coincidences =
      lines(c, c >= 3 ? std::max(1u, c / 60) : 0, c >= 4 ? std::max(1u, c / 40) : 0,
            c >= 20 ? 1 : 0, true, drawer, [&](Pair& p) { return drawer.coincidence(p); });
  inst.afters = lines(a, 0, 0, a >= 3 ? std::max(1u, a / 50) : 0, false, drawer,
                      [&](Pair& p) { return drawer.after(p); });
  inst.exclusions = lines(x, 0, x >= 3 ? std::max(1u, x / 40) : 0, 0, false, drawer,
                          [&](Pair& p) { return drawer.exclusion(p); });

  // ROOM_EXCLUSIVE on exams the timetable seats alone in their room.
  const std::size_t rooms = inst.rooms.size();
  std::vector<std::uint32_t> held(inst.periods.size() * rooms, 0);
  for (std::uint32_t e = 0; e < n; ++e) ++held[placement.period[e] * rooms + placement.room[e]];
  std::vector<std::uint32_t> alone;
  for (std::uint32_t e : drawer.clean) {
    if (inst.size(e) > 0 && held[placement.period[e] * rooms + placement.room[e]] == 1) {
      alone.push_back(e);
    }
  }
  rng.shuffle(alone);
  const std::uint32_t r = derived(shape.room_exclusives, n, 300);
  alone.resize(std::min<std::size_t>(alone.size(), r));
  std::sort(alone.begin(), alone.end());
  inst.room_exclusive = std::move(alone);
}

void makeWeightings(std::uint64_t seed, Instance& inst) {
  Rng rng(seed, 6);
  constexpr std::pair<std::uint32_t, std::uint32_t> kRow[] = {
      {7, 1}, {9, 1}, {10, 1}, {15, 2}, {20, 1}, {25, 2}, {35, 1}, {40, 1}, {50, 1}};
  constexpr std::pair<std::uint32_t, std::uint32_t> kDay[] = {
      {0, 2}, {5, 4}, {10, 3}, {15, 1}, {50, 1}};
  constexpr std::pair<std::uint32_t, std::uint32_t> kSpread[] = {{1, 1},  {2, 1},  {4, 2}, {5, 3},
                                                                 {10, 1}, {15, 1}, {20, 2}};
  constexpr std::pair<std::uint32_t, std::uint32_t> kMixed[] = {{0, 1},  {5, 1},  {10, 2}, {15, 1},
                                                                {20, 1}, {25, 3}, {35, 1}};
  constexpr std::pair<std::uint32_t, std::uint32_t> kLargest[] = {{25, 2},  {50, 1},  {100, 3},
                                                                  {200, 1}, {250, 4}, {400, 1}};
  constexpr std::pair<std::uint32_t, std::uint32_t> kLast[] = {{5, 1}, {10, 4}, {20, 2}, {30, 5}};
  constexpr std::pair<std::uint32_t, std::uint32_t> kFront[] = {{5, 3}, {10, 3}, {15, 1}};
  const auto periods = static_cast<std::uint32_t>(inst.periods.size());
  inst.two_in_a_row = rng.pick(kRow);
  inst.two_in_a_day = rng.pick(kDay);
  inst.period_spread = std::min(rng.pick(kSpread), periods);
  inst.non_mixed = rng.pick(kMixed);
  inst.front_largest = std::min(rng.pick(kLargest), inst.examCount());
  inst.front_last = std::min(rng.pick(kLast), std::max(1u, periods / 2));
  inst.front_weight = rng.pick(kFront);
}

}  // namespace itcgen
