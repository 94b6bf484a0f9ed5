/*
 * Builds a timetable by inserting units, groups of exams placed together, one at a time.
 * Builder::run first sets the pins, then keeps what it can of a given start, and queues the
 * remaining units with the hardest in front. placeUnit gives each the cheapest free period, or
 * takes out the units in its way, which run puts back at the head of the queue. When a limit stops
 * the loop, force places what still waits, even at the price of broken hard constraints. The
 * methods share state_ and several scratch vectors, so the order of their calls matters.
 */
#include "itc/construction.h"

#include <algorithm>
#include <deque>
#include <limits>

#include "itc/timetable_state.h"

namespace exameval::itc {

namespace {

// Marks a choice that cannot be made: costs are compared with a strict less-than against a start
// of infinity, so such a choice is never picked.
constexpr double kUnfixable = std::numeric_limits<double>::infinity();
// Units placed this few placements ago are dear to take out again, so that
// two units do not keep taking each other's place.
constexpr std::int64_t kTabuTenure = 8;
// Added to the cost, not a ban: a unit placed recently and never taken out costs 1 + 64 = 65, and
// is still chosen when every other way costs more.
constexpr double kTabuCost = 64;

// Serves one build. A placed exam stands both in state_ and in periodExams_, so placements change
// through put and take alone, which keep the two in step.
class Builder {
 public:
  // The initialisers rely on the order of declaration: units_ stands before the vectors that it
  // sizes. placedAt_ starts at -9, so that at iteration 0 a unit counts as 9 placements old, just
  // beyond the tenure of 8; units kept from the start are thus never dear for being recent.
  Builder(const SearchData& data, search::Random& random)
      : sd_(data),
        d_(*data.d),
        state_(data, {}),
        random_(random),
        units_(data.groupOffsets.size() - 1),
        placed_(units_, 0),
        fixed_(units_, 0),
        pinPeriod_(units_, kUnplaced),
        ejections_(units_, 0),
        placedAt_(units_, -kTabuTenure - 1),
        unitMark_(units_, 0),
        periodExams_(static_cast<std::size_t>(data.periods)),
        indexInPeriod_(static_cast<std::size_t>(data.exams), 0),
        loadShift_(static_cast<std::size_t>(data.rooms), 0),
        countShift_(static_cast<std::size_t>(data.rooms), 0),
        exclusiveShift_(static_cast<std::size_t>(data.rooms), 0) {}

  // Needs at least one period and one room, since force must find somewhere to put whatever is
  // left. pins and start are indexed by exam and may be shorter than the exam list; exams beyond
  // their end count as not given.
  std::vector<Placement> run(std::span<const Placement> pins, std::span<const Placement> start,
                             const BuildLimits& limits, BuildProgress& progress) {
    placePins(pins);
    std::vector<std::size_t> order;
    for (std::size_t u = 0; u < units_; ++u) {
      if (placed_[u] == 0) order.push_back(u);
    }
    // The start's placements, where they break nothing.
    for (const std::size_t u : order) {
      const auto members = membersOf(u);
      bool given = true;
      // A unit is taken over only if the start gives every member the same period. The front
      // member comes first, so its index is known to lie within start before its period is read
      // for the comparison.
      for (const Exam m : members) {
        given = given && static_cast<std::size_t>(m) < start.size() &&
                start[static_cast<std::size_t>(m)].placed() &&
                start[static_cast<std::size_t>(m)].period ==
                    start[static_cast<std::size_t>(members.front())].period;
      }
      if (given && keepsEverything(u, start)) {
        for (const Exam m : members) put(m, start[static_cast<std::size_t>(m)]);
        placed_[u] = 1;
      }
    }
    // The difficulty is computed once per unit and stored, because each call draws new noise;
    // calling it inside the comparison would give the sort an inconsistent order.
    std::vector<std::pair<double, std::size_t>> ranked;
    for (const std::size_t u : order) {
      if (placed_[u] == 0) ranked.emplace_back(-difficulty(u), u);
    }
    // Keys are negated, so the hardest unit comes first, and equal keys fall back to the lower
    // unit number.
    std::sort(ranked.begin(), ranked.end());
    std::deque<std::size_t> waiting;
    std::int64_t unplaced = 0;
    for (const auto& [key, u] : ranked) {
      waiting.push_back(u);
      unplaced += static_cast<std::int64_t>(membersOf(u).size());
    }
    progress.unplaced.store(unplaced);
    std::int64_t iteration = 0;
    while (!waiting.empty()) {
      // An iteration limit of 0 or less means no limit. The halt flag and the clock are read only
      // at every 64th iteration, the first included, so a deadline already past sends all waiting
      // units straight to force.
      if ((limits.iterations > 0 && iteration >= limits.iterations) ||
          ((iteration & 63) == 0 &&
           ((limits.halt != nullptr && limits.halt->load(std::memory_order_relaxed)) ||
            std::chrono::steady_clock::now() >= limits.until)))
        break;
      const std::size_t u = waiting.front();
      waiting.pop_front();
      ejected_.clear();
      placeUnit(u, iteration);
      // Units taken out are tried again before the rest of the queue. Pushing to the front turns
      // their order round: a and then b taken out leave b, a, and the older waiters.
      for (const std::size_t out : ejected_) waiting.push_front(out);
      for (const std::size_t out : ejected_)
        unplaced += static_cast<std::int64_t>(membersOf(out).size());
      // The count is in exams, not units: with 5 unplaced, placing a unit of one exam that takes
      // out units of two and one gives 5 + 3 - 1 = 7.
      unplaced -= static_cast<std::int64_t>(membersOf(u).size());
      ++iteration;
      progress.iterations.store(iteration, std::memory_order_relaxed);
      progress.unplaced.store(unplaced, std::memory_order_relaxed);
    }
    // The result has a place for every exam, however early the loop ended; these units may break
    // hard constraints.
    for (const std::size_t u : waiting) force(u);
    progress.unplaced.store(0);
    return {state_.placements().begin(), state_.placements().end()};
  }

 private:
  std::span<const Exam> membersOf(std::size_t u) const {
    return {sd_.groupMembers.data() + sd_.groupOffsets[u],
            static_cast<std::size_t>(sd_.groupOffsets[u + 1] - sd_.groupOffsets[u])};
  }
  std::size_t unitOf(Exam e) const {
    return static_cast<std::size_t>(sd_.group[static_cast<std::size_t>(e)]);
  }
  Period periodOf(Exam e) const { return state_.placement(e).period; }

  // The exam must be unplaced: put does not remove it from the list of a former period, so a
  // placed exam has to go through take first.
  void put(Exam e, Placement at) {
    state_.relocate(e, at);
    auto& list = periodExams_[static_cast<std::size_t>(at.period)];
    indexInPeriod_[static_cast<std::size_t>(e)] = list.size();
    list.push_back(e);
  }
  // Fills the gap with the last exam, so removal needs no search: taking 4 from 4, 7, 9 leaves 9,
  // 7, with 9 now at index 0. The list comes before the relocation, because periodOf reads the
  // period that the relocation clears.
  void take(Exam e) {
    auto& list = periodExams_[static_cast<std::size_t>(periodOf(e))];
    const std::size_t at = indexInPeriod_[static_cast<std::size_t>(e)];
    list[at] = list.back();
    indexInPeriod_[static_cast<std::size_t>(list[at])] = at;
    list.pop_back();
    state_.relocate(e, {});
  }

  void placePins(std::span<const Placement> pins) {
    for (Exam e = 0; e < sd_.exams; ++e) {
      if (static_cast<std::size_t>(e) >= pins.size() || !pins[static_cast<std::size_t>(e)].placed())
        continue;
      // Pins are set without any test of rooms or conflicts; they hold even where they break
      // something.
      put(e, pins[static_cast<std::size_t>(e)]);
      const std::size_t u = unitOf(e);
      // From here on block refuses to take this unit out, which keeps its pins in place for the
      // whole build.
      fixed_[u] = 1;
      // The first pinned member in exam order sets the period that unpinned members follow;
      // members with pins of their own stay at those.
      if (pinPeriod_[u] == kUnplaced) pinPeriod_[u] = pins[static_cast<std::size_t>(e)].period;
    }
    // The other members of a pinned unit follow its pin.
    for (std::size_t u = 0; u < units_; ++u) {
      if (fixed_[u] == 0) continue;
      bool complete = true;
      for (const Exam m : membersOf(u)) complete = complete && periodOf(m) != kUnplaced;
      if (complete) {
        placed_[u] = 1;
        continue;
      }
      std::vector<Placement> rooms;
      if (!fits(u, pinPeriod_[u], nullptr) || !assignRooms(u, pinPeriod_[u], rooms)) {
        forceAt(u, pinPeriod_[u]);
      } else {
        commit(u, pinPeriod_[u], rooms);
      }
      placed_[u] = 1;
    }
  }

  bool keepsEverything(std::size_t u, std::span<const Placement> start) {
    const Period q = start[static_cast<std::size_t>(membersOf(u).front())].period;
    if (!fits(u, q, nullptr)) return false;
    return std::ranges::all_of(membersOf(u), [&](Exam m) {
      const Placement at = start[static_cast<std::size_t>(m)];
      const std::int64_t cap = d_.capacity[static_cast<std::size_t>(at.room)];
      if (state_.load(at.period, at.room) + d_.size[static_cast<std::size_t>(m)] > cap)
        return false;
      // An empty room takes any exam. An occupied one is refused if an exam already there is
      // exclusive or the newcomer is.
      const bool occupied = state_.examsIn(at.period, at.room) > 0;
      return !occupied || (state_.exclusiveIn(at.period, at.room) == 0 &&
                           d_.exclusiveLines[static_cast<std::size_t>(m)] == 0);
    });
  }

  // Higher means placed earlier. With 30 neighbours, one constraint, 15 of 20 periods long enough
  // and 50 students against a first room of 100, an exam scores 30 + 20 + 25 + 5 = 80, and the
  // noise moves that to between 72 and just under 88. A unit adds up its members.
  double difficulty(std::size_t u) {
    double score = 0;
    for (const Exam m : membersOf(u)) {
      const auto um = static_cast<std::size_t>(m);
      score += static_cast<double>(d_.neighbourOffsets[um + 1] - d_.neighbourOffsets[um]);
      score += 20.0 * static_cast<double>(d_.constraintOffsets[um + 1] - d_.constraintOffsets[um]);
      score += d_.exclusiveLines[um] > 0 ? 50.0 : 0.0;
      std::int32_t periods = 0;
      for (Period p = 0; p < sd_.periods; ++p)
        periods += d_.duration[um] <= d_.periodDuration[static_cast<std::size_t>(p)] ? 1 : 0;
      score += 100.0 * static_cast<double>(sd_.periods - periods) / std::max(sd_.periods, 1);
      score += 10.0 * static_cast<double>(d_.size[um]) /
               static_cast<double>(std::max<std::int64_t>(
                   d_.capacity[static_cast<std::size_t>(sd_.roomsBySize.front())], 1));
    }
    // A little noise, so that seeds build different timetables.
    return score * (0.9 + 0.2 * static_cast<double>(random_.below(1024)) / 1024.0);
  }

  // Whether u's members can all sit in q as far as periods go; with blockers,
  // collects the placed units in the way instead (false: nothing can make
  // room, or a pinned unit is in the way).
  bool fits(std::size_t u, Period q, std::vector<std::size_t>* blockers) {
    // A new epoch makes all marks stale at once without clearing them. When the counter wraps to 0
    // the marks are really cleared, or old ones could match again and hide a blocker.
    if (++epoch_ == 0) {
      std::fill(unitMark_.begin(), unitMark_.end(), 0);
      epoch_ = 1;
    }
    // Returns whether the exam's unit may be taken out, and lists that unit once however many of
    // its exams are in the way. It writes through blockers, so each caller rules out null first.
    const auto block = [&](Exam o) {
      const std::size_t v = unitOf(o);
      if (v == u) return false;
      if (fixed_[v] != 0) return false;
      if (unitMark_[v] != epoch_) {
        unitMark_[v] = epoch_;
        blockers->push_back(v);
      }
      return true;
    };
    for (const Exam m : membersOf(u)) {
      const auto um = static_cast<std::size_t>(m);
      if (d_.duration[um] > d_.periodDuration[static_cast<std::size_t>(q)]) return false;
      // The count answers most calls cheaply; the neighbour list is walked only when there is a
      // conflict and the blockers are wanted.
      if (state_.neighboursIn(m, q) > 0) {
        if (blockers == nullptr) return false;
        for (std::int64_t k = d_.neighbourOffsets[um]; k < d_.neighbourOffsets[um + 1]; ++k) {
          const Exam n = d_.neighbourList[static_cast<std::size_t>(k)];
          if (periodOf(n) == q && !block(n)) return false;
        }
      }
      for (std::int64_t k = d_.constraintOffsets[um]; k < d_.constraintOffsets[um + 1]; ++k) {
        const PeriodConstraint& line = d_.constraints[static_cast<std::size_t>(
            d_.constraintList[static_cast<std::size_t>(k)])];
        const Exam o = line.first == m ? line.second : line.first;
        const bool inUnit = unitOf(o) == u;
        // Members of the unit are judged as if already in q, because they would move there
        // together. A line broken between them cannot be mended by taking other units out, hence
        // the plain false below.
        const Period at = o == m || inUnit ? q : periodOf(o);
        if (at == kUnplaced) continue;
        const bool first = line.first == m;
        // The periods are passed in the line's own order, first exam and then second, whichever of
        // the two m is.
        if (!CostState::violated(line, first ? q : at, first ? at : q)) continue;
        if (inUnit || blockers == nullptr || !block(o)) return false;
      }
    }
    return true;
  }

  // Rooms for u's members in q (largest first, each where it costs least and
  // fits best), with the exams of the units in `without` left out of the
  // slots; false when some member finds no room.
  bool assignRooms(std::size_t u, Period q, std::vector<Placement>& rooms,
                   const std::vector<std::size_t>* without = nullptr, Exam* stuck = nullptr) {
    // The shift arrays hold what this trial adds to or removes from each room, leaving state_
    // untouched. Only rooms in touched_ have valid entries; shift zeroes the entry on a room's
    // first use, so nothing needs clearing between calls.
    touched_.clear();
    const auto shift = [&](Room r, std::int64_t load, std::int32_t count, std::int32_t excl) {
      const auto ur = static_cast<std::size_t>(r);
      if (std::find(touched_.begin(), touched_.end(), r) == touched_.end()) {
        touched_.push_back(r);
        loadShift_[ur] = 0;
        countShift_[ur] = 0;
        exclusiveShift_[ur] = 0;
      }
      loadShift_[ur] += load;
      countShift_[ur] += count;
      exclusiveShift_[ur] += excl;
    };
    if (without != nullptr) {
      for (const std::size_t v : *without) {
        for (const Exam o : membersOf(v)) {
          const Placement at = state_.placement(o);
          if (at.period == q)
            shift(at.room, -d_.size[static_cast<std::size_t>(o)], -1,
                  -d_.exclusiveLines[static_cast<std::size_t>(o)]);
        }
      }
    }
    const auto shifted = [&](Room r, auto field) -> decltype(field(0)) {
      return std::find(touched_.begin(), touched_.end(), r) == touched_.end() ? 0 : field(r);
    };
    // members_ outlives the call on purpose: rooms[i] belongs to members_[i], and softAt and
    // commit read the two side by side. Another call to assignRooms overwrites it.
    members_.assign(membersOf(u).begin(), membersOf(u).end());
    std::sort(members_.begin(), members_.end(), [&](Exam a, Exam b) {
      return d_.size[static_cast<std::size_t>(a)] > d_.size[static_cast<std::size_t>(b)];
    });
    rooms.assign(members_.size(), Placement{});
    for (std::size_t i = 0; i < members_.size(); ++i) {
      const Exam m = members_[i];
      const auto um = static_cast<std::size_t>(m);
      const std::int64_t size = d_.size[um];
      Room best = kUnplaced;
      std::int64_t bestCost = 0;
      std::int64_t bestLeft = 0;
      for (Room r = 0; r < sd_.rooms; ++r) {
        const auto ur = static_cast<std::size_t>(r);
        const std::int64_t load = state_.load(q, r) + shifted(r, [&](Room x) {
                                    return loadShift_[static_cast<std::size_t>(x)];
                                  });
        const std::int32_t count = state_.examsIn(q, r) + shifted(r, [&](Room x) {
                                     return countShift_[static_cast<std::size_t>(x)];
                                   });
        const std::int32_t excl = state_.exclusiveIn(q, r) + shifted(r, [&](Room x) {
                                    return exclusiveShift_[static_cast<std::size_t>(x)];
                                  });
        // Seats left once m sits there: capacity 100, load 60 and size 30 leave 10. A negative
        // value rules the room out.
        const std::int64_t left = d_.capacity[ur] - load - size;
        if (left < 0 || (count > 0 && (excl > 0 || d_.exclusiveLines[um] > 0))) continue;
        const bool mixes = count > 0 && state_.classIn(q, r, d_.durationClass[um]) == 0 &&
                           state_.distinctIn(q, r) > 0;
        const std::int64_t cost = d_.roomPenalty[ur] + (mixes ? d_.weights.nonMixedDurations : 0);
        // Cheapest first, then tightest: of two rooms at equal cost leaving 10 and 40 seats the
        // first wins, which saves the large room. A full tie keeps the lower room number.
        if (best == kUnplaced || cost < bestCost || (cost == bestCost && left < bestLeft)) {
          best = r;
          bestCost = cost;
          bestLeft = left;
        }
      }
      if (best == kUnplaced) {
        if (stuck != nullptr) *stuck = m;
        return false;
      }
      rooms[i] = {q, best};
      // Counts m as seated, so that the unit's next member sees the seats and the exclusivity it
      // takes.
      shift(best, size, 1, d_.exclusiveLines[um]);
    }
    return true;
  }

  // members_ must still be in the order in which rooms was filled. Members that already have a
  // place, such as pinned ones, are left where they are.
  void commit(std::size_t u, Period q, const std::vector<Placement>& rooms) {
    for (std::size_t i = 0; i < members_.size(); ++i) {
      if (periodOf(members_[i]) == kUnplaced) put(members_[i], rooms[i]);
    }
    (void)u;
    (void)q;
  }

  // Prices the trial placement in members_ and rooms before it is put, so it must follow the
  // assignRooms call that filled them.
  std::int64_t softAt(const std::vector<Placement>& rooms) const {
    std::int64_t cost = 0;
    for (std::size_t i = 0; i < members_.size(); ++i) {
      const auto um = static_cast<std::size_t>(members_[i]);
      const Placement at = rooms[i];
      const auto p = static_cast<std::size_t>(at.period);
      cost += state_.pairCost(members_[i], at.period) + d_.periodPenalty[p] +
              d_.roomPenalty[static_cast<std::size_t>(at.room)] +
              (d_.frontLoaded[um] != 0 && d_.lastPeriods[p] != 0 ? d_.weights.frontLoad : 0);
    }
    return cost;
  }

  // Leaves u placed in every case. The units it takes out are appended to ejected_, which run
  // empties beforehand and queues again afterwards.
  void placeUnit(std::size_t u, std::int64_t iteration) {
    Period bestPeriod = kUnplaced;
    double bestCost = 0;
    std::vector<Placement> rooms;
    for (Period q = 0; q < sd_.periods; ++q) {
      if (!fits(u, q, nullptr) || !assignRooms(u, q, rooms)) continue;
      // The soft cost is a whole number and the noise stays below 1, so the noise only decides
      // between periods of equal cost.
      const double cost =
          static_cast<double>(softAt(rooms)) + static_cast<double>(random_.below(1024)) / 1024.0;
      if (bestPeriod == kUnplaced || cost < bestCost) {
        bestPeriod = q;
        bestCost = cost;
        bestRooms_ = rooms;
        bestMembers_ = members_;
      }
    }
    if (bestPeriod != kUnplaced) {
      // Later trials have overwritten members_, so the order that matches bestRooms_ is restored
      // before commit.
      members_ = bestMembers_;
      commit(u, bestPeriod, bestRooms_);
      placed_[u] = 1;
      placedAt_[u] = iteration;
      return;
    }
    // Nowhere free: the period whose blockers are cheapest to take out.
    std::vector<std::size_t> blockers;
    double cheapest = kUnfixable;
    for (Period q = 0; q < sd_.periods; ++q) {
      blockers.clear();
      if (!fits(u, q, &blockers)) continue;
      // Extends the list that fits began: units blocking the period are treated as gone while
      // rooms are sought, and the cost below covers both kinds.
      if (!roomBlockers(u, q, blockers)) continue;
      double cost = static_cast<double>(random_.below(1024)) / 2048.0;
      for (const std::size_t v : blockers) {
        // The square makes a unit dearer each time it is taken out: 1 at first, 4 after one
        // removal, 9 after two. This steers the search away from the same few units and so out of
        // cycles.
        const auto times = static_cast<double>(ejections_[v] + 1);
        cost += times * times;
        if (iteration - placedAt_[v] <= kTabuTenure) cost += kTabuCost;
      }
      if (cost < cheapest) {
        cheapest = cost;
        bestPeriod = q;
        bestBlockers_ = blockers;
      }
    }
    // No period can be freed by taking units out, for instance because pinned units block them all
    // or every period is too short.
    if (bestPeriod == kUnplaced) {
      force(u);
      return;
    }
    for (const std::size_t v : bestBlockers_) {
      for (const Exam o : membersOf(v)) take(o);
      placed_[v] = 0;
      ++ejections_[v];
      ejected_.push_back(v);
    }
    // Tested again on the real state now that the blockers are out, which also refills members_
    // and rooms for commit.
    if (!fits(u, bestPeriod, nullptr) || !assignRooms(u, bestPeriod, rooms)) {
      forceAt(u, bestPeriod);
    } else {
      commit(u, bestPeriod, rooms);
    }
    placed_[u] = 1;
    placedAt_[u] = iteration;
  }

  // Adds to blockers the units to take out of q's rooms so that u's members
  // find rooms; false when none can.
  bool roomBlockers(std::size_t u, Period q, std::vector<std::size_t>& blockers) {
    std::vector<Placement> rooms;
    // Each round frees one room for one stuck member, so a unit of two members gets at most three
    // attempts.
    for (std::size_t round = 0; round <= membersOf(u).size(); ++round) {
      Exam stuck = kUnplaced;
      if (assignRooms(u, q, rooms, &blockers, &stuck)) return true;
      // The room that the stuck member fits alone whose other exams are
      // cheapest to take out.
      const auto us = static_cast<std::size_t>(stuck);
      Room best = kUnplaced;
      double bestCost = kUnfixable;
      // Only the first fitting[us] rooms of roomsBySize are looked at, those that can hold the
      // stuck member when empty.
      for (std::int32_t i = 0; i < sd_.fitting[us]; ++i) {
        const Room r = sd_.roomsBySize[static_cast<std::size_t>(i)];
        double cost = 0;
        for (const Exam o : periodExams_[static_cast<std::size_t>(q)]) {
          if (state_.placement(o).room != r) continue;
          const std::size_t v = unitOf(o);
          // Units already on the list are leaving anyway and add no cost.
          if (std::find(blockers.begin(), blockers.end(), v) != blockers.end()) continue;
          // One pinned exam, or one of u's own, spoils the whole room, as it cannot be taken out.
          if (fixed_[v] != 0 || v == u) {
            cost = kUnfixable;
            break;
          }
          cost += static_cast<double>(ejections_[v] + 1);
        }
        if (cost < bestCost) {
          bestCost = cost;
          best = r;
        }
      }
      if (best == kUnplaced) return false;
      for (const Exam o : periodExams_[static_cast<std::size_t>(q)]) {
        if (state_.placement(o).room != best) continue;
        const std::size_t v = unitOf(o);
        if (std::find(blockers.begin(), blockers.end(), v) == blockers.end()) blockers.push_back(v);
      }
    }
    return false;
  }

  // Where u breaks the fewest hard constraints: the period with the fewest
  // neighbours and broken lines, each member in the room with most seats left.
  void force(std::size_t u) {
    Period best = pinPeriod_[u];
    if (best == kUnplaced) {
      // Counts conflicting neighbours plus one for each member longer than the period; the
      // earliest period wins a tie.
      std::int64_t fewest = std::numeric_limits<std::int64_t>::max();
      for (Period q = 0; q < sd_.periods; ++q) {
        std::int64_t broken = 0;
        for (const Exam m : membersOf(u)) {
          const auto um = static_cast<std::size_t>(m);
          broken += state_.neighboursIn(m, q);
          broken += d_.duration[um] > d_.periodDuration[static_cast<std::size_t>(q)] ? 1 : 0;
        }
        if (broken < fewest) {
          fewest = broken;
          best = q;
        }
      }
    }
    forceAt(u, best);
    placed_[u] = 1;
  }

  // Checks neither capacity nor exclusivity, so it always finds a room. Rooms with 10 and 30 seats
  // left send an exam of 40 to the second, overfilling it by 10. Each put raises the load that the
  // next member sees, and members already placed are skipped.
  void forceAt(std::size_t u, Period q) {
    for (const Exam m : membersOf(u)) {
      if (periodOf(m) != kUnplaced) continue;
      Room best = 0;
      std::int64_t most = std::numeric_limits<std::int64_t>::min();
      for (Room r = 0; r < sd_.rooms; ++r) {
        const std::int64_t left = d_.capacity[static_cast<std::size_t>(r)] - state_.load(q, r);
        if (left > most) {
          most = left;
          best = r;
        }
      }
      put(m, {q, best});
    }
  }

  // References, not copies: the search data and the random source must outlive the builder.
  const SearchData& sd_;
  const Instance::Data& d_;
  SearchState state_;
  search::Random& random_;
  std::size_t units_;
  std::vector<std::uint8_t> placed_;
  std::vector<std::uint8_t> fixed_;
  std::vector<Period> pinPeriod_;
  std::vector<std::int64_t> ejections_;
  std::vector<std::int64_t> placedAt_;
  std::vector<std::uint32_t> unitMark_;
  std::uint32_t epoch_ = 0;
  // The exams in each period, in no particular order; indexInPeriod_ holds each placed exam's
  // position in its list.
  std::vector<std::vector<Exam>> periodExams_;
  std::vector<std::size_t> indexInPeriod_;
  std::vector<Room> touched_;
  std::vector<std::int64_t> loadShift_;
  std::vector<std::int32_t> countShift_;
  std::vector<std::int32_t> exclusiveShift_;
  std::vector<Exam> members_;
  std::vector<Exam> bestMembers_;
  std::vector<Placement> bestRooms_;
  std::vector<std::size_t> bestBlockers_;
  std::vector<std::size_t> ejected_;
};

}  // namespace

// Every call starts from a fresh Builder, so nothing carries over between builds except the state
// of random, which the build advances.
std::vector<Placement> build(const SearchData& data, std::span<const Placement> pins,
                             std::span<const Placement> start, search::Random& random,
                             const BuildLimits& limits, BuildProgress& progress) {
  Builder builder(data, random);
  return builder.run(pins, start, limits, progress);
}

}  // namespace exameval::itc
