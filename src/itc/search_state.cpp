/*
 * Prices and applies changes to an exam timetable without scoring it anew for each one. SearchData
 * derives fixed tables from the instance: near periods, rooms by capacity, coincidence groups.
 * SearchState holds, per exam and period, the conflicts and soft cost the exam's neighbours would
 * cause there, and per slot its load and counts; relocate() keeps these current. propose() draws a
 * random move and has a price function work out its delta, then apply() relocates the exams and
 * adds that delta to the score. A chain's exams wait in members_ between the two, so it must be
 * applied before another chain is priced.
 */
#include "itc/search_state.h"

#include <algorithm>
#include <numeric>

#include "itc/timetable_state.h"

namespace exameval::itc {

namespace {

// Finds the representative of x's set in a union-find forest, where a root is its own parent. The
// forest is changed on the way, but no set gains or loses an exam.
std::int32_t findRoot(std::vector<std::int32_t>& parent, std::int32_t x) {
  while (parent[static_cast<std::size_t>(x)] != x) {
    // Hang x on its grandparent, which halves the path for later lookups.
    parent[static_cast<std::size_t>(x)] =
        parent[static_cast<std::size_t>(parent[static_cast<std::size_t>(x)])];
    x = parent[static_cast<std::size_t>(x)];
  }
  return x;
}

// The shared students of two exams, from a's ascending neighbour list.
std::int64_t sharedBetween(const Instance::Data& d, Exam a, Exam b) {
  // The binary search relies on the neighbours being ascending. The position found also indexes
  // sharedList, which runs beside neighbourList; exams that share nobody give 0.
  const auto begin = d.neighbourList.begin() + d.neighbourOffsets[static_cast<std::size_t>(a)];
  const auto end = d.neighbourList.begin() + d.neighbourOffsets[static_cast<std::size_t>(a) + 1];
  const auto at = std::lower_bound(begin, end, b);
  if (at == end || *at != b) return 0;
  return d.sharedList[static_cast<std::size_t>(at - d.neighbourList.begin())];
}

}  // namespace

// Builds the tables that stay fixed during a search. A pin list shorter than the exams is padded
// with "not pinned", a longer one is cut.
SearchData::SearchData(const Instance& instance, std::span<const std::uint8_t> pins)
    : instance(instance),
      d(&instance.data()),
      exams(d->exams),
      periods(d->periods),
      rooms(d->rooms),
      classes(std::max(d->durationClasses, 1)),
      pinned(pins.begin(), pins.end()) {
  pinned.resize(static_cast<std::size_t>(exams), 0);
  nearOffsets.push_back(0);
  for (Period p = 0; p < periods; ++p) {
    for (Period r = 0; r < periods; ++r) {
      const std::int64_t w = pairWeight(r, p);
      // Period p itself stays in its list even at weight zero, so no period's list is empty. Other
      // periods enter only if a pair of exams there would cost something, which keeps moveRows()
      // short.
      if (w != 0 || r == p) {
        nearPeriods.push_back(r);
        nearWeights.push_back(w);
      }
    }
    nearOffsets.push_back(static_cast<std::int32_t>(nearPeriods.size()));
  }
  roomsBySize.resize(static_cast<std::size_t>(rooms));
  std::iota(roomsBySize.begin(), roomsBySize.end(), 0);
  // Largest room first; the stable sort leaves rooms of equal capacity in order of their number.
  std::stable_sort(roomsBySize.begin(), roomsBySize.end(), [&](Room a, Room b) {
    return d->capacity[static_cast<std::size_t>(a)] > d->capacity[static_cast<std::size_t>(b)];
  });
  fitting.resize(static_cast<std::size_t>(exams));
  for (Exam e = 0; e < exams; ++e) {
    // As capacities fall along roomsBySize, the rooms that can hold exam e alone are a prefix, and
    // its length is enough to store. With capacities 200, 120, 80 and an exam of 100 students, fit
    // is 2; 0 means that no room is large enough.
    std::int32_t fit = 0;
    while (fit < rooms &&
           d->capacity[static_cast<std::size_t>(roomsBySize[static_cast<std::size_t>(fit)])] >=
               d->size[static_cast<std::size_t>(e)])
      ++fit;
    fitting[static_cast<std::size_t>(e)] = fit;
  }
  std::vector<std::int32_t> parent(static_cast<std::size_t>(exams));
  std::iota(parent.begin(), parent.end(), 0);
  for (const PeriodConstraint& line : d->constraints) {
    if (line.kind != ConstraintKind::Coincidence || line.first == line.second) continue;
    parent[static_cast<std::size_t>(findRoot(parent, line.first))] = findRoot(parent, line.second);
  }
  group.assign(static_cast<std::size_t>(exams), -1);
  // Groups are numbered in the order of their lowest exam, and an exam without a coincidence
  // partner gets a group of its own.
  std::vector<std::int32_t> groupOfRoot(static_cast<std::size_t>(exams), -1);
  std::int32_t groups = 0;
  for (Exam e = 0; e < exams; ++e) {
    std::int32_t& id = groupOfRoot[static_cast<std::size_t>(findRoot(parent, e))];
    if (id < 0) id = groups++;
    group[static_cast<std::size_t>(e)] = id;
  }
  // Counting sort by group: the sizes are stored one place to the right, so their running sum
  // gives each group's start. Group sizes 2, 1, 3 become the offsets 0, 2, 3, 6.
  groupOffsets.assign(static_cast<std::size_t>(groups) + 1, 0);
  for (Exam e = 0; e < exams; ++e)
    ++groupOffsets[static_cast<std::size_t>(group[static_cast<std::size_t>(e)]) + 1];
  std::partial_sum(groupOffsets.begin(), groupOffsets.end(), groupOffsets.begin());
  groupMembers.resize(static_cast<std::size_t>(exams));
  // The next free place of each group. Filling in exam order leaves the members ascending within a
  // group.
  std::vector<std::int32_t> fill(groupOffsets.begin(), groupOffsets.end() - 1);
  for (Exam e = 0; e < exams; ++e)
    groupMembers[static_cast<std::size_t>(
        fill[static_cast<std::size_t>(group[static_cast<std::size_t>(e)])]++)] = e;
  for (Exam e = 0; e < exams; ++e) {
    if (pinned[static_cast<std::size_t>(e)] == 0) movable.push_back(e);
  }
}

// The soft cost per shared student of two exams in periods p and q; symmetric in both. The spread
// and same-day costs add up: with periodSpread 3, twoInARow 7 and twoInADay 5, adjacent periods of
// one day cost 8, a gap of two on one day 6, and a gap of two across days 1.
std::int64_t SearchData::pairWeight(Period p, Period q) const noexcept {
  const Weights& w = d->weights;
  const std::int64_t gap = p > q ? p - q : q - p;
  std::int64_t weight = gap <= w.periodSpread ? 1 : 0;
  // Exams in the same period are no same-day pair: there a clash counts as a hard conflict, and
  // only the spread part remains. That makes the weight at gap 0 the same for each period, which
  // the swap and chain pricing rely on.
  if (gap > 0 && d->day[static_cast<std::size_t>(p)] == d->day[static_cast<std::size_t>(q)])
    weight += gap == 1 ? w.twoInARow : w.twoInADay;
  return weight;
}

// Starts with empty counters and enters the given placements one by one through relocate(), so the
// counters are built by the same code that later maintains them. Exams beyond the end of
// placements, or not placed there, stay out.
SearchState::SearchState(const SearchData& data, std::span<const Placement> placements)
    : data_(&data),
      placements_(static_cast<std::size_t>(data.exams)),
      soft_(static_cast<std::size_t>(data.exams) * static_cast<std::size_t>(data.periods), 0),
      conf_(soft_.size(), 0),
      load_(static_cast<std::size_t>(data.periods) * static_cast<std::size_t>(data.rooms), 0),
      count_(load_.size(), 0),
      exclusive_(load_.size(), 0),
      distinct_(load_.size(), 0),
      classCount_(load_.size() * static_cast<std::size_t>(data.classes), 0),
      periodExams_(static_cast<std::size_t>(data.periods)),
      indexInPeriod_(static_cast<std::size_t>(data.exams), 0),
      mark_(static_cast<std::size_t>(data.exams), 0),
      roomMark_(static_cast<std::size_t>(data.rooms), 0),
      roomLoadShift_(static_cast<std::size_t>(data.rooms), 0),
      roomCountShift_(static_cast<std::size_t>(data.rooms), 0),
      roomExclusiveShift_(static_cast<std::size_t>(data.rooms), 0),
      classShift_(static_cast<std::size_t>(data.rooms) * static_cast<std::size_t>(data.classes),
                  0) {
  for (Exam e = 0; e < data.exams && static_cast<std::size_t>(e) < placements.size(); ++e) {
    if (placements[static_cast<std::size_t>(e)].placed())
      relocate(e, placements[static_cast<std::size_t>(e)]);
  }
  rescore();
}

// Computes the score from the placements with CostState instead of from deltas. relocate() leaves
// score_ alone, so this is what brings the score in line after placements were changed other than
// through apply().
void SearchState::rescore() {
  const CostState fresh(data_->instance, placements_);
  score_ = {fresh.cost().distance(), fresh.cost().soft()};
}

// Enters (sign 1) or removes (sign -1) exam e in the counters of one slot. The slot must be a
// placed one, as period and room index the arrays directly.
void SearchState::addToSlot(Exam e, Placement at, std::int32_t sign) {
  const Instance::Data& d = *data_->d;
  const auto ue = static_cast<std::size_t>(e);
  const std::size_t s = slot(at.period, at.room);
  load_[s] += static_cast<std::int64_t>(sign) * d.size[ue];
  count_[s] += sign;
  exclusive_[s] += sign * d.exclusiveLines[ue];
  std::int32_t& cc = classCount_[s * static_cast<std::size_t>(data_->classes) +
                                 static_cast<std::size_t>(d.durationClass[ue])];
  // The sign test comes first, so just one of these two lines changes the class count. distinct_
  // moves when the first exam of a duration class arrives or the last one leaves.
  if (sign > 0 && cc++ == 0) ++distinct_[s];
  if (sign < 0 && --cc == 0) --distinct_[s];
}

// Updates the rows of e's neighbours when e changes period. A row says what its exam would meet in
// each period given where its neighbours are, so e's own row does not depend on e's period and
// stays as it is. Either end may be kUnplaced, for an exam entering or leaving the timetable.
void SearchState::moveRows(Exam e, Period from, Period to) {
  const Instance::Data& d = *data_->d;
  const SearchData& sd = *data_;
  const auto ue = static_cast<std::size_t>(e);
  for (std::int64_t k = d.neighbourOffsets[ue]; k < d.neighbourOffsets[ue + 1]; ++k) {
    const Exam n = d.neighbourList[static_cast<std::size_t>(k)];
    const std::int64_t shared = d.sharedList[static_cast<std::size_t>(k)];
    std::int64_t* softRow = soft_.data() + row(n);
    std::int32_t* confRow = conf_.data() + row(n);
    if (from != kUnplaced) {
      --confRow[from];
      // A neighbour's cost changes in each period near the one left, not just in that period
      // itself. With 12 shared students and a weight of 8, its entry there falls by 96.
      for (std::int32_t i = sd.nearOffsets[static_cast<std::size_t>(from)];
           i < sd.nearOffsets[static_cast<std::size_t>(from) + 1]; ++i)
        softRow[sd.nearPeriods[static_cast<std::size_t>(i)]] -=
            shared * sd.nearWeights[static_cast<std::size_t>(i)];
    }
    if (to != kUnplaced) {
      ++confRow[to];
      for (std::int32_t i = sd.nearOffsets[static_cast<std::size_t>(to)];
           i < sd.nearOffsets[static_cast<std::size_t>(to) + 1]; ++i)
        softRow[sd.nearPeriods[static_cast<std::size_t>(i)]] +=
            shared * sd.nearWeights[static_cast<std::size_t>(i)];
    }
  }
}

// The single step by which an exam is placed, moved or taken out: period lists, slot counters,
// neighbour rows and the placement change together. score_ is not touched; the caller adds a delta
// or calls rescore().
void SearchState::relocate(Exam e, Placement to) {
  const Placement from = placements_[static_cast<std::size_t>(e)];
  if (from == to) return;
  if (from.period != to.period) {
    if (from.placed()) {
      // Remove e in constant time by moving the last exam of the list into its place, so the order
      // within a period means nothing. If e is itself the last, its index is written once more
      // without harm before it is popped.
      auto& list = periodExams_[static_cast<std::size_t>(from.period)];
      const std::int32_t at = indexInPeriod_[static_cast<std::size_t>(e)];
      list[static_cast<std::size_t>(at)] = list.back();
      indexInPeriod_[static_cast<std::size_t>(list.back())] = at;
      list.pop_back();
    }
    if (to.placed()) {
      auto& list = periodExams_[static_cast<std::size_t>(to.period)];
      indexInPeriod_[static_cast<std::size_t>(e)] = static_cast<std::int32_t>(list.size());
      list.push_back(e);
    }
  }
  if (from.placed()) addToSlot(e, from, -1);
  if (to.placed()) addToSlot(e, to, 1);
  // A change of room alone leaves the neighbour rows as they are, since pairs depend only on
  // periods. That makes room moves much cheaper to apply.
  if (from.period != to.period) moveRows(e, from.period, to.period);
  placements_[static_cast<std::size_t>(e)] = to;
}

// The cost of one slot from its totals, so that callers can price a slot as it would be. Being
// over capacity counts 1 however large the excess. Exclusive lines count once two exams share the
// slot: 3 exams with 2 such lines among them give 2. Three distinct durations cost twice the
// nonMixedDurations weight.
Score SearchState::slotTerms(Room r, std::int64_t load, std::int32_t count, std::int32_t exclusive,
                             std::int32_t distinct) const noexcept {
  const Instance::Data& d = *data_->d;
  Score terms;
  terms.hard =
      (load > d.capacity[static_cast<std::size_t>(r)] ? 1 : 0) + (count >= 2 ? exclusive : 0);
  terms.soft = distinct > 1 ? (distinct - 1) * d.weights.nonMixedDurations : 0;
  return terms;
}

// The terms that depend on one exam and its placement alone: an exam longer than its period, front
// load, and the room and period penalties. Both period and room must be set, as they are used as
// indexes.
Score SearchState::examTerms(Exam e, Placement at) const noexcept {
  const Instance::Data& d = *data_->d;
  const auto ue = static_cast<std::size_t>(e);
  const auto p = static_cast<std::size_t>(at.period);
  Score terms;
  terms.hard = d.duration[ue] > d.periodDuration[p] ? 1 : 0;
  terms.soft = (d.frontLoaded[ue] != 0 && d.lastPeriods[p] != 0 ? d.weights.frontLoad : 0) +
               d.roomPenalty[static_cast<std::size_t>(at.room)] + d.periodPenalty[p];
  return terms;
}

// Counts e's constraint lines that would be violated with e in period p. One further exam, moved,
// is taken to be in movedAt instead of where it stands, which lets a swap price both ends at once;
// -1 stands for no such exam.
std::int64_t SearchState::lineViolations(Exam e, Period p, Exam moved,
                                         Period movedAt) const noexcept {
  const Instance::Data& d = *data_->d;
  const auto ue = static_cast<std::size_t>(e);
  std::int64_t count = 0;
  for (std::int64_t k = d.constraintOffsets[ue]; k < d.constraintOffsets[ue + 1]; ++k) {
    const PeriodConstraint& line =
        d.constraints[static_cast<std::size_t>(d.constraintList[static_cast<std::size_t>(k)])];
    const Exam other = line.first == e ? line.second : line.first;
    // A line naming e twice has both ends in p, not one of them in the period e still holds.
    Period at = other == e ? p : placements_[static_cast<std::size_t>(other)].period;
    if (other == moved) at = movedAt;
    // The two ends are passed in the line's own order, so that a kind that depends on direction is
    // judged the right way round.
    const bool first = line.first == e;
    count += CostState::violated(line, first ? p : at, first ? at : p) ? 1 : 0;
  }
  return count;
}

// Computes the change of score if e alone goes to another placement, and changes nothing. Returns
// false, with delta untouched, if the move is empty, an end is not placed, or a timetable without
// hard violations would gain one.
bool SearchState::priceMove(Exam e, Placement to, Score& delta) const {
  const Placement from = placement(e);
  if (from == to || !from.placed() || !to.placed()) return false;
  const Instance::Data& d = *data_->d;
  const auto ue = static_cast<std::size_t>(e);
  // With no hard violation now, each hard term is zero and can only rise, so a positive partial
  // sum settles the refusal early, before the dearer terms. With violations present a later term
  // may still fall, so the whole change is worked out.
  const bool feasible = score_.hard == 0;
  Score change;
  const bool periodChanges = from.period != to.period;
  if (periodChanges) {
    // Hard conflicts are counted per pair of exams, not per student: going from a period with 3
    // neighbours to one with 1 gives -2.
    change.hard += conf_[row(e) + static_cast<std::size_t>(to.period)] -
                   conf_[row(e) + static_cast<std::size_t>(from.period)];
    if (feasible && change.hard > 0) return false;
  }
  // The slots left and entered.
  const std::size_t source = slot(from.period, from.room);
  const std::size_t target = slot(to.period, to.room);
  const std::int64_t size = d.size[ue];
  const std::int32_t exclusive = d.exclusiveLines[ue];
  const std::size_t cls = static_cast<std::size_t>(d.durationClass[ue]);
  const std::size_t classes = static_cast<std::size_t>(data_->classes);
  {
    const Score before =
        slotTerms(to.room, load_[target], count_[target], exclusive_[target], distinct_[target]);
    // The target gains a distinct duration only if no exam of e's class is there yet; below, the
    // source loses one only if e is the last of its class.
    const Score after =
        slotTerms(to.room, load_[target] + size, count_[target] + 1, exclusive_[target] + exclusive,
                  distinct_[target] + (classCount_[target * classes + cls] == 0 ? 1 : 0));
    change.hard += after.hard - before.hard;
    if (feasible && change.hard > 0) return false;
    change.soft += after.soft - before.soft;
  }
  {
    const Score before =
        slotTerms(from.room, load_[source], count_[source], exclusive_[source], distinct_[source]);
    const Score after = slotTerms(
        from.room, load_[source] - size, count_[source] - 1, exclusive_[source] - exclusive,
        distinct_[source] - (classCount_[source * classes + cls] == 1 ? 1 : 0));
    change.hard += after.hard - before.hard;
    change.soft += after.soft - before.soft;
  }
  const Score examBefore = examTerms(e, from);
  const Score examAfter = examTerms(e, to);
  change.hard += examAfter.hard - examBefore.hard;
  change.soft += examAfter.soft - examBefore.soft;
  if (periodChanges) {
    // Most of the work of judging lines is spared for exams that have none; a room change needs no
    // look at lines at all, as they concern periods.
    if (d.constraintOffsets[ue + 1] != d.constraintOffsets[ue]) {
      change.hard += lineViolations(e, to.period, -1, kUnplaced) -
                     lineViolations(e, from.period, -1, kUnplaced);
    }
    change.soft += soft_[row(e) + static_cast<std::size_t>(to.period)] -
                   soft_[row(e) + static_cast<std::size_t>(from.period)];
  }
  if (feasible && change.hard > 0) return false;
  delta = change;
  return true;
}

// Computes the change of score if a and b trade both period and room. It refuses in the same cases
// as priceMove(). Adding the two single moves would be wrong, as each would see the other exam in
// its old place, so the terms between a and b are corrected.
bool SearchState::priceSwap(Exam a, Exam b, Score& delta) const {
  const Placement pa = placement(a);
  const Placement pb = placement(b);
  if (a == b || pa == pb || !pa.placed() || !pb.placed()) return false;
  const Instance::Data& d = *data_->d;
  const bool feasible = score_.hard == 0;
  Score change;
  const bool periodsChange = pa.period != pb.period;
  std::int64_t shared = 0;
  if (periodsChange) {
    shared = sharedBetween(d, a, b);
    change.hard += conf_[row(a) + static_cast<std::size_t>(pb.period)] -
                   conf_[row(a) + static_cast<std::size_t>(pa.period)] +
                   conf_[row(b) + static_cast<std::size_t>(pa.period)] -
                   conf_[row(b) + static_cast<std::size_t>(pb.period)];
    // Each row still counts the partner in the period it is about to leave. If a and b have no
    // other neighbours in these periods, the rows give 1 + 1 = 2, while the pair is in different
    // periods before and after; taking 2 off gives the true 0.
    if (shared > 0) change.hard -= 2;
    if (feasible && change.hard > 0) return false;
  }
  // Slot A loses a and gains b; slot B the other way round.
  const auto ua = static_cast<std::size_t>(a);
  const auto ub = static_cast<std::size_t>(b);
  const std::size_t classes = static_cast<std::size_t>(data_->classes);
  const std::size_t ca = static_cast<std::size_t>(d.durationClass[ua]);
  const std::size_t cb = static_cast<std::size_t>(d.durationClass[ub]);
  const auto slotChange = [&](Placement at, std::size_t leaving, std::size_t entering,
                              std::size_t cl, std::size_t ce) {
    const std::size_t s = slot(at.period, at.room);
    // The exam count of the slot stays the same, and with equal duration classes so do its
    // distinct durations. Testing the class counts in that case would take one class for both lost
    // and still present.
    std::int32_t distinct = distinct_[s];
    if (cl != ce) {
      distinct -= classCount_[s * classes + cl] == 1 ? 1 : 0;
      distinct += classCount_[s * classes + ce] == 0 ? 1 : 0;
    }
    const Score before = slotTerms(at.room, load_[s], count_[s], exclusive_[s], distinct_[s]);
    const Score after =
        slotTerms(at.room, load_[s] - d.size[leaving] + d.size[entering], count_[s],
                  exclusive_[s] - d.exclusiveLines[leaving] + d.exclusiveLines[entering], distinct);
    change.hard += after.hard - before.hard;
    change.soft += after.soft - before.soft;
  };
  slotChange(pa, ua, ub, ca, cb);
  slotChange(pb, ub, ua, cb, ca);
  if (feasible && change.hard > 0) return false;
  const Score aBefore = examTerms(a, pa);
  const Score aAfter = examTerms(a, pb);
  const Score bBefore = examTerms(b, pb);
  const Score bAfter = examTerms(b, pa);
  change.hard += aAfter.hard - aBefore.hard + bAfter.hard - bBefore.hard;
  change.soft += aAfter.soft - aBefore.soft + bAfter.soft - bBefore.soft;
  if (periodsChange) {
    // Lines naming both are counted from a's list alone.
    if (d.constraintOffsets[ua + 1] != d.constraintOffsets[ua]) {
      change.hard +=
          lineViolations(a, pb.period, b, pa.period) - lineViolations(a, pa.period, b, pb.period);
    }
    // b's remaining lines, with the other exam where it stands now. The -2 marks a line naming b
    // twice, whose other end has to follow b into the period being tested.
    for (std::int64_t k = d.constraintOffsets[ub]; k < d.constraintOffsets[ub + 1]; ++k) {
      const PeriodConstraint& line =
          d.constraints[static_cast<std::size_t>(d.constraintList[static_cast<std::size_t>(k)])];
      const Exam other = line.first == b ? line.second : line.first;
      if (other == a) continue;
      const bool first = line.first == b;
      const Period at = other == b ? -2 : placements_[static_cast<std::size_t>(other)].period;
      const auto violatedAt = [&](Period p) {
        const Period o = at == -2 ? p : at;
        return CostState::violated(line, first ? p : o, first ? o : p) ? 1 : 0;
      };
      change.hard += violatedAt(pa.period) - violatedAt(pb.period);
    }
    change.soft += soft_[row(a) + static_cast<std::size_t>(pb.period)] -
                   soft_[row(a) + static_cast<std::size_t>(pa.period)] +
                   soft_[row(b) + static_cast<std::size_t>(pa.period)] -
                   soft_[row(b) + static_cast<std::size_t>(pb.period)];
    // Both rows price the pair as if it came together in one period, though its distance is
    // unchanged. The rows add 2 * shared * (same-period weight - weight between the two periods),
    // and this takes exactly that back.
    if (shared > 0)
      change.soft +=
          2 * shared *
          (data_->pairWeight(pa.period, pb.period) - data_->pairWeight(pa.period, pa.period));
  }
  if (feasible && change.hard > 0) return false;
  delta = change;
  return true;
}

// Begins a new chain. Marks hold the epoch in which they were set, so raising the epoch clears
// them without touching the arrays. When the counter wraps to 0, old marks could match again, so
// they are wiped and counting restarts at 1.
void SearchState::startChain() {
  if (++epoch_ == 0) {
    std::fill(mark_.begin(), mark_.end(), 0);
    std::fill(roomMark_.begin(), roomMark_.end(), 0);
    epoch_ = 1;
  }
  members_.clear();
}

// Grows a chain from e through the periods home and to, then prices moving each member to the
// other of the two, in its own room. Returns false if the chain would take in a pinned exam or
// more than memberLimit members. On success members_ holds the chain for apply().
bool SearchState::priceKempe(Exam e, Period to, Score& delta, std::size_t memberLimit) {
  const Period home = placement(e).period;
  if (to == home || home == kUnplaced) return false;
  const Instance::Data& d = *data_->d;
  const SearchData& sd = *data_;
  startChain();
  // In a timetable without conflicts every neighbour of a member in the other
  // period joins the chain, and no two members in one period are neighbours:
  // each pair inside the chain swaps sides, and the students met from both of
  // its ends during the walk price all of them at once.
  std::int64_t crossShared = 0;
  std::int64_t crossMet = 0;
  const auto add = [&](Exam x) {
    mark_[static_cast<std::size_t>(x)] = epoch_;
    members_.push_back(x);
    return sd.pinned[static_cast<std::size_t>(x)] == 0 && members_.size() <= memberLimit;
  };
  if (!add(e)) return false;
  // The walk's arrays as plain pointers: the members' growth would otherwise
  // make the compiler load them again for every neighbour.
  const Exam* neighbours = d.neighbourList.data();
  const std::int32_t* sharedCounts = d.sharedList.data();
  const std::int64_t* offsets = d.neighbourOffsets.data();
  const Placement* at = placements_.data();
  const std::uint32_t* marks = mark_.data();
  const std::uint32_t epoch = epoch_;
  const std::int32_t* conf = conf_.data();
  // By index: the members grow while they are walked.
  for (std::size_t i = 0; i < members_.size(); ++i) {  // NOLINT(modernize-loop-convert)
    const Exam m = members_[i];
    const auto um = static_cast<std::size_t>(m);
    const Period x = at[um].period;
    const Period y = x == home ? to : home;
    const std::int64_t end = offsets[um + 1];
    // The walk ends once it has met every neighbour the member has in y.
    std::int32_t left = conf[row(m) + static_cast<std::size_t>(y)];
    for (std::int64_t k = offsets[um]; left > 0 && k < end; ++k) {
      const Exam n = neighbours[k];
      if (at[n].period != y) continue;
      --left;
      // Counted even if n has joined already, so a pair is met once from each end: two exams
      // sharing 30 students add 60 to crossShared and 2 to crossMet.
      crossShared += sharedCounts[k];
      ++crossMet;
      if (marks[n] != epoch && !add(n)) return false;
    }
    for (std::int64_t k = d.constraintOffsets[um]; k < d.constraintOffsets[um + 1]; ++k) {
      const PeriodConstraint& line =
          d.constraints[static_cast<std::size_t>(d.constraintList[static_cast<std::size_t>(k)])];
      const Exam o = line.first == m ? line.second : line.first;
      if (o == m || mark_[static_cast<std::size_t>(o)] == epoch_) continue;
      const Period at = placements_[static_cast<std::size_t>(o)].period;
      // An exclusion partner in the period m goes to has to leave it, and a coincidence partner in
      // m's period has to come along. Other kinds of line do not extend the chain; priceExchange()
      // counts what they cost.
      const bool joins = (line.kind == ConstraintKind::Exclusion && at == y) ||
                         (line.kind == ConstraintKind::Coincidence && at == x);
      if (joins && !add(o)) return false;
    }
  }
  return priceExchange(home, to, crossShared, crossMet, delta);
}

// Prices trading the whole contents of two periods, with the rooms kept. One pinned exam in either
// period, or two empty periods, refuse it. The exams are left in members_, so apply() treats this
// like a chain.
bool SearchState::pricePeriodSwap(Period home, Period to, Score& delta) {
  if (home == to) return false;
  const Instance::Data& d = *data_->d;
  const SearchData& sd = *data_;
  startChain();
  for (const Period p : {home, to}) {
    for (const Exam m : periodExams_[static_cast<std::size_t>(p)]) {
      if (sd.pinned[static_cast<std::size_t>(m)] != 0) return false;
      mark_[static_cast<std::size_t>(m)] = epoch_;
      members_.push_back(m);
    }
  }
  if (members_.empty()) return false;
  std::int64_t crossShared = 0;
  std::int64_t crossMet = 0;
  // The same sums the chain walk gathers. Each exam of both periods is a member, so no membership
  // test is needed. With hard violations present priceExchange() goes through the pairs itself and
  // does not use these sums.
  if (score_.hard == 0) {
    const Placement* at = placements_.data();
    for (const Exam m : members_) {
      const auto um = static_cast<std::size_t>(m);
      const Period y = at[um].period == home ? to : home;
      std::int32_t left = conf_[row(m) + static_cast<std::size_t>(y)];
      for (std::int64_t k = d.neighbourOffsets[um]; left > 0 && k < d.neighbourOffsets[um + 1];
           ++k) {
        if (at[d.neighbourList[static_cast<std::size_t>(k)]].period != y) continue;
        --left;
        crossShared += d.sharedList[static_cast<std::size_t>(k)];
        ++crossMet;
      }
    }
  }
  return priceExchange(home, to, crossShared, crossMet, delta);
}

// Prices the exchange of the members between home and to; members_ and the marks of the current
// epoch must describe the same set. The cheap checks come first, so that a timetable without hard
// violations can refuse early. The two cross sums count only in that case.
bool SearchState::priceExchange(Period home, Period to, std::int64_t crossShared,
                                std::int64_t crossMet, Score& delta) {
  const Instance::Data& d = *data_->d;
  const SearchData& sd = *data_;
  const bool feasible = score_.hard == 0;
  const std::size_t classes = static_cast<std::size_t>(sd.classes);
  const auto other = [&](Period x) { return x == home ? to : home; };
  Score change;
  // Pairs: each member's row, then the pairs inside the chain put right.
  for (const Exam m : members_) {
    const Period x = placements_[static_cast<std::size_t>(m)].period;
    change.hard += conf_[row(m) + static_cast<std::size_t>(other(x))] -
                   conf_[row(m) + static_cast<std::size_t>(x)];
  }
  // Each row saw the other members in their old periods. Here no two members of one period are
  // neighbours, so only pairs across the periods need correcting, and the sums already hold each
  // of them twice, as the two rows do.
  if (feasible) {
    change.hard -= crossMet;
    change.soft += crossShared * (sd.pairWeight(home, to) - sd.pairWeight(home, home));
  }
  for (const Exam m : feasible ? std::span<const Exam>() : std::span<const Exam>(members_)) {
    const auto um = static_cast<std::size_t>(m);
    const Period om = placements_[um].period;
    const Period nm = other(om);
    for (std::int64_t k = d.neighbourOffsets[um]; k < d.neighbourOffsets[um + 1]; ++k) {
      const Exam n = d.neighbourList[static_cast<std::size_t>(k)];
      // Take each pair once, from its lower exam, and only if both move.
      if (n <= m || mark_[static_cast<std::size_t>(n)] != epoch_) continue;
      const std::int64_t shared = d.sharedList[static_cast<std::size_t>(k)];
      const Period on = placements_[static_cast<std::size_t>(n)].period;
      const Period nn = other(on);
      // True change of the pair minus what the two rows counted for it. For two neighbours both in
      // home the rows give -1 each, yet they clash again in the other period: 1 - 0 - 0 + 1 = 2
      // brings the sum back to 0.
      change.hard += (nm == nn) - (nm == on) - (om == nn) + (om == on);
      change.soft += shared * (sd.pairWeight(nm, nn) - sd.pairWeight(nm, on) -
                               sd.pairWeight(om, nn) + sd.pairWeight(om, on));
    }
  }
  if (feasible && change.hard > 0) return false;
  // Rooms keep their exams' rooms: per room, what moves between its two slots.
  touchedRooms_.clear();
  for (const Exam m : members_) {
    const auto um = static_cast<std::size_t>(m);
    const Placement at = placements_[um];
    const auto r = static_cast<std::size_t>(at.room);
    // A room's shifts are cleared when the chain first touches it, so the cost follows the rooms
    // used, not all rooms.
    if (roomMark_[r] != epoch_) {
      roomMark_[r] = epoch_;
      touchedRooms_.push_back(at.room);
      roomLoadShift_[r] = 0;
      roomCountShift_[r] = 0;
      roomExclusiveShift_[r] = 0;
      std::fill_n(classShift_.begin() + static_cast<std::ptrdiff_t>(r * classes),
                  static_cast<std::ptrdiff_t>(classes), 0);
    }
    // The change of the home period's slot: members there leave, the others come.
    const std::int32_t sign = at.period == home ? -1 : 1;
    roomLoadShift_[r] += sign * static_cast<std::int64_t>(d.size[um]);
    roomCountShift_[r] += sign;
    roomExclusiveShift_[r] += sign * d.exclusiveLines[um];
    classShift_[r * classes + static_cast<std::size_t>(d.durationClass[um])] += sign;
  }
  for (const Room room : touchedRooms_) {
    const auto r = static_cast<std::size_t>(room);
    // What the home slot gains the other slot of that room loses, so one set of shifts serves both
    // with the sign turned. If 40 students leave home and 25 come, the shift is -15: home's load
    // falls by 15 and the other's rises by 15.
    for (int side = 0; side < 2; ++side) {
      const Period p = side == 0 ? home : to;
      const std::int32_t sign = side == 0 ? 1 : -1;
      const std::size_t s = slot(p, room);
      std::int32_t distinct = distinct_[s];
      for (std::size_t c = 0; c < classes; ++c) {
        const std::int32_t shift = classShift_[r * classes + c];
        if (shift == 0) continue;
        const std::int32_t was = classCount_[s * classes + c];
        // Compare whether the class is present before and after, as several exams of one class may
        // move at once.
        distinct += (was + sign * shift > 0 ? 1 : 0) - (was > 0 ? 1 : 0);
      }
      const Score before = slotTerms(room, load_[s], count_[s], exclusive_[s], distinct_[s]);
      const Score after = slotTerms(room, load_[s] + sign * roomLoadShift_[r],
                                    count_[s] + sign * roomCountShift_[r],
                                    exclusive_[s] + sign * roomExclusiveShift_[r], distinct);
      change.hard += after.hard - before.hard;
      change.soft += after.soft - before.soft;
    }
  }
  if (feasible && change.hard > 0) return false;
  for (const Exam m : members_) {
    const auto um = static_cast<std::size_t>(m);
    const Placement at = placements_[um];
    const Placement moved{other(at.period), at.room};
    const Score before = examTerms(m, at);
    const Score after = examTerms(m, moved);
    change.hard += after.hard - before.hard;
    // The raw row differences belong to the pair terms; the correction for pairs within the chain
    // was added above.
    change.soft += after.soft - before.soft +
                   soft_[row(m) + static_cast<std::size_t>(moved.period)] -
                   soft_[row(m) + static_cast<std::size_t>(at.period)];
    // Lines: one naming two members is counted from its first exam.
    for (std::int64_t k = d.constraintOffsets[um]; k < d.constraintOffsets[um + 1]; ++k) {
      const PeriodConstraint& line =
          d.constraints[static_cast<std::size_t>(d.constraintList[static_cast<std::size_t>(k)])];
      const Exam o = line.first == m ? line.second : line.first;
      // A line naming m twice has its two ends together both before and after the exchange.
      if (o == m) continue;
      const bool inChain = mark_[static_cast<std::size_t>(o)] == epoch_;
      if (inChain && line.first != m) continue;
      const Period oOld = placements_[static_cast<std::size_t>(o)].period;
      // A partner within the chain changes period as well, so the line is judged with both ends in
      // their new places.
      const Period oNew = inChain ? other(oOld) : oOld;
      const bool first = line.first == m;
      const bool was =
          CostState::violated(line, first ? at.period : oOld, first ? oOld : at.period);
      const bool now =
          CostState::violated(line, first ? moved.period : oNew, first ? oNew : moved.period);
      change.hard += (now ? 1 : 0) - (was ? 1 : 0);
    }
  }
  if (feasible && change.hard > 0) return false;
  delta = change;
  return true;
}

// Tells whether e takes part in a hard violation, by the same conditions that slotTerms(),
// examTerms() and the lines count. An exam without a placement counts as breaking one. An overfull
// or wrongly shared slot makes this true for each exam in it.
bool SearchState::breaksHard(Exam e) const noexcept {
  const Placement at = placement(e);
  if (!at.placed()) return true;
  const Instance::Data& d = *data_->d;
  const std::size_t s = slot(at.period, at.room);
  return neighboursIn(e, at.period) > 0 || examTerms(e, at).hard > 0 ||
         load_[s] > d.capacity[static_cast<std::size_t>(at.room)] ||
         (count_[s] >= 2 && exclusive_[s] > 0) || lineViolations(e, at.period, -1, kUnplaced) > 0;
}

// Finds the room in period q that takes e at the least soft cost without overfilling the slot or
// breaking exclusive use; kUnplaced if there is none. e must not be in q already, or its own size
// and lines would count against it.
Room SearchState::cheapestRoom(Exam e, Period q, std::uint32_t bits) const noexcept {
  const SearchData& sd = *data_;
  const Instance::Data& d = *sd.d;
  const auto ue = static_cast<std::size_t>(e);
  const std::int32_t fit = sd.fitting[ue];
  if (fit == 0) return kUnplaced;
  const std::int64_t size = d.size[ue];
  const bool exclusive = d.exclusiveLines[ue] > 0;
  const std::size_t classes = static_cast<std::size_t>(sd.classes);
  const auto cls = static_cast<std::size_t>(d.durationClass[ue]);
  // Ties go to the first found from a random place in the list.
  const auto first = static_cast<std::int32_t>(
      (static_cast<std::uint64_t>(bits) * static_cast<std::uint64_t>(fit)) >> 32);
  Room best = kUnplaced;
  std::int64_t bestCost = 0;
  for (std::int32_t i = 0; i < fit; ++i) {
    std::int32_t j = first + i;
    if (j >= fit) j -= fit;
    const Room r = sd.roomsBySize[static_cast<std::size_t>(j)];
    const std::size_t at = slot(q, r);
    if (load_[at] + size > d.capacity[static_cast<std::size_t>(r)]) continue;
    // An exclusive exam needs an empty slot, and a slot holding one takes nobody else.
    if (count_[at] > 0 && (exclusive || exclusive_[at] > 0)) continue;
    std::int64_t cost = d.roomPenalty[static_cast<std::size_t>(r)];
    if (count_[at] > 0 && classCount_[at * classes + cls] == 0) cost += d.weights.nonMixedDurations;
    if (best == kUnplaced || cost < bestCost) {
      best = r;
      bestCost = cost;
    }
  }
  return best;
}

// Draws one random move and prices it. False means that nothing usable was found, and move may
// then be partly filled, so it must not be applied. The shares are in 65536ths of the draws:
// chains lie at the bottom of the range, then swaps, then room changes, period swaps at the top,
// and moves to another period take the rest.
bool SearchState::propose(search::Random& random, Move& move) {
  const SearchData& sd = *data_;
  const auto movableCount = static_cast<std::uint32_t>(sd.movable.size());
  if (movableCount == 0) return false;
  const std::uint64_t r = random.next();
  // The high half of r picks the exam and the low 16 bits the kind of move, so one number serves
  // both choices.
  const Exam e = sd.movable[((r >> 32) * movableCount) >> 32];
  const Placement from = placements_[static_cast<std::size_t>(e)];
  const auto choice = static_cast<std::uint32_t>(r & 0xffff);
  const auto otherPeriod = [&](std::uint64_t bits) {
    // Draws among one period fewer and steps over the current one. With 10 periods and the exam in
    // 4, the draw is 0 to 8: a 3 stays 3 and a 4 becomes 5.
    auto q = static_cast<Period>(
        ((bits & 0xffffffffULL) * static_cast<std::uint64_t>(sd.periods - 1)) >> 32);
    return q + (q >= from.period ? 1 : 0);
  };
  const std::uint64_t s = random.next();
  if (choice < sd.kempeShare) {
    if (sd.periods < 2) return false;
    move.kind = kKempe;
    move.fromPeriod = from.period;
    move.toPeriod = otherPeriod(s);
    return priceKempe(e, move.toPeriod, move.delta,
                      (s >> 48) < sd.cappedKempeShare ? sd.kempeCap : kNoMemberLimit);
  }
  if (choice >= 65536 - sd.periodSwapShare) {
    if (sd.periods < 2) return false;
    move.kind = kKempe;
    move.fromPeriod = from.period;
    move.toPeriod = otherPeriod(s);
    return pricePeriodSwap(move.fromPeriod, move.toPeriod, move.delta);
  }
  if (choice < sd.kempeShare + sd.swapShare) {
    const Exam b = sd.movable[((s >> 32) * movableCount) >> 32];
    // Swapping across periods would part a grouped exam from its coincidence group; within one
    // period only the rooms change, so that is allowed.
    if (placements_[static_cast<std::size_t>(b)].period != from.period &&
        (sd.grouped(e) || sd.grouped(b)))
      return false;
    move.kind = kSwap;
    move.exam = e;
    move.other = b;
    return priceSwap(e, b, move.delta);
  }
  Placement to = from;
  const bool roomOnly =
      sd.periods < 2 || (choice & 0xffff) < sd.kempeShare + sd.swapShare + sd.roomShare;
  if (!roomOnly) {
    to.period = otherPeriod(s);
    // A grouped exam cannot change period alone, so the move becomes a chain, whose walk brings
    // the coincidence partners along.
    if (sd.grouped(e)) {
      move.kind = kKempe;
      move.fromPeriod = from.period;
      move.toPeriod = to.period;
      return priceKempe(e, to.period, move.delta);
    }
  }
  const std::int32_t fit = sd.fitting[static_cast<std::size_t>(e)];
  // Draw among the rooms that can hold the exam alone; if there is none, any room may come up, so
  // that the exam can still move.
  const auto pool = static_cast<std::uint64_t>(fit > 0 ? fit : sd.rooms);
  to.room = sd.roomsBySize[static_cast<std::size_t>(((s >> 32) * pool) >> 32)];
  // For a share of the period moves the drawn room is replaced by the cheapest one that is free
  // enough, and the move is dropped if there is none. The extra random number is drawn only if
  // this share is on.
  if (!roomOnly && sd.bestRoomShare > 0 && (random.next() >> 48) < sd.bestRoomShare) {
    const Room best = cheapestRoom(e, to.period, static_cast<std::uint32_t>(s >> 32));
    if (best == kUnplaced) return false;
    to.room = best;
  }
  move.kind = kMove;
  move.exam = e;
  move.to = to;
  return priceMove(e, to, move.delta);
}

// Carries out a move that was priced on the present timetable; the score is advanced by its delta,
// not computed again, so a delta from an earlier state would leave it wrong.
void SearchState::apply(const Move& move) {
  switch (move.kind) {
    case kMove:
      relocate(move.exam, move.to);
      break;
    case kSwap: {
      // Both placements are read before either exam moves, as the first relocate() overwrites one
      // of them.
      const Placement a = placement(move.exam);
      const Placement b = placement(move.other);
      relocate(move.exam, b);
      relocate(move.other, a);
      break;
    }
    case kKempe: {
      const Period home = move.fromPeriod;
      // Uses the members left by the last chain or period swap priced. Each one's side is read
      // from its own placement, which no other member's relocation alters.
      for (const Exam m : members_) {
        const Placement at = placements_[static_cast<std::size_t>(m)];
        relocate(m, {at.period == home ? move.toPeriod : home, at.room});
      }
      break;
    }
  }
  score_.hard += move.delta.hard;
  score_.soft += move.delta.soft;
}

}  // namespace exameval::itc
