// The exam track's model for the search engine: a timetable held in flat
// tables so that every move is priced exactly in a few look-ups.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "itc/instance_data.h"
#include "search/engine.h"
#include "search/random.h"

namespace exameval::itc {

using search::Score;

// What the search derives once from an instance and its pins; shared by every
// chain.
struct SearchData {
  SearchData(const Instance& instance, std::span<const std::uint8_t> pins);

  Instance instance;
  const Instance::Data* d;
  std::int32_t exams;
  std::int32_t periods;
  std::int32_t rooms;
  std::int32_t classes;  // distinct durations
  // Per period p: the periods r whose pair weight with p is not zero (p
  // itself always among them), with that weight.
  std::vector<std::int32_t> nearOffsets;
  std::vector<Period> nearPeriods;
  std::vector<std::int64_t> nearWeights;
  // Rooms by capacity, largest first; per exam, how many of them hold it alone.
  std::vector<Room> roomsBySize;
  std::vector<std::int32_t> fitting;
  // Coincidence groups (EXAM_COINCIDENCE lines joined): per exam its group,
  // and the members of each group.
  std::vector<std::int32_t> group;
  std::vector<std::int32_t> groupOffsets;
  std::vector<Exam> groupMembers;
  std::vector<std::uint8_t> pinned;
  std::vector<Exam> movable;  // not pinned
  // Of every 65536 proposals, how many are Kempe chains and swaps; of the
  // remaining single moves, how many keep the period (a change of room).
  std::uint32_t kempeShare = 12000;
  std::uint32_t swapShare = 20000;
  std::uint32_t roomShare = 8000;
  std::uint32_t periodSwapShare = 600;
  // Of the Kempe chains proposed, how many (of 65536) give up once they pass
  // kempeCap members: on dense sets the long chains take most of the time and
  // are almost never accepted, while the rest keep them within reach.
  std::uint32_t cappedKempeShare = 57344;
  std::size_t kempeCap = 16;
  // Of the moves to another period, how many (of 65536) take the room that
  // costs least there rather than one at random.
  std::uint32_t bestRoomShare = 16384;

  // The soft weight of a pair of exams sharing one student in periods p and q
  // (p == q: the period spread's share of a conflict).
  std::int64_t pairWeight(Period p, Period q) const noexcept;
  bool grouped(Exam e) const noexcept {
    const auto g = static_cast<std::size_t>(group[static_cast<std::size_t>(e)]);
    return groupOffsets[g + 1] - groupOffsets[g] > 1;
  }
  std::span<const Exam> groupOf(Exam e) const noexcept {
    const auto g = static_cast<std::size_t>(group[static_cast<std::size_t>(e)]);
    return {groupMembers.data() + groupOffsets[g],
            static_cast<std::size_t>(groupOffsets[g + 1] - groupOffsets[g])};
  }
};

// A timetable as a chain holds it. Besides the placements it keeps, for
// every exam and period, the soft pair cost and the number of neighbours the
// exam would meet there, and for every (period, room) its load, exams,
// ROOM_EXCLUSIVE lines and exams per duration; the score is exact.
class SearchState {
 public:
  static constexpr std::size_t kNoMemberLimit = std::size_t{1} << 40;
  enum Kind : std::uint8_t { kMove, kSwap, kKempe };
  struct Move {
    Score delta;
    Kind kind = kMove;
    Exam exam = 0;
    Exam other = 0;         // kSwap
    Placement to;           // kMove
    Period fromPeriod = 0;  // kKempe: the chain's members exchange these periods
    Period toPeriod = 0;
  };
  using Snapshot = std::vector<Placement>;

  // placements: every exam, placed or not (unplaced only while building).
  SearchState(const SearchData& data, std::span<const Placement> placements);

  Score score() const noexcept { return score_; }
  Snapshot snapshot() const { return placements_; }
  Placement placement(Exam e) const noexcept { return placements_[static_cast<std::size_t>(e)]; }
  std::span<const Placement> placements() const noexcept { return placements_; }
  const SearchData& data() const noexcept { return *data_; }

  // The engine's side: every exam placed.
  bool propose(search::Random& random, Move& move);
  void apply(const Move& move);

  // Priced moves, for the proposals and for tests: false when the move breaks
  // a hard rule that holds now (its delta then left incomplete) or cannot be
  // made; otherwise the exact change in delta.
  bool priceMove(Exam e, Placement to, Score& delta) const;
  bool priceSwap(Exam a, Exam b, Score& delta) const;
  // Builds the Kempe chain of exam towards period `to` (its neighbours and
  // EXCLUSION partners in the other period, its coincidence partners in its
  // own, and so on), keeping its members' rooms; false too once the chain
  // passes memberLimit members.
  bool priceKempe(Exam e, Period to, Score& delta, std::size_t memberLimit = kNoMemberLimit);
  // Every exam of two periods exchanged, rooms kept: a Kempe chain whose
  // members are all of both.
  bool pricePeriodSwap(Period home, Period to, Score& delta);
  std::span<const Exam> chain() const noexcept { return members_; }

  // Moves one exam (either end may be unplaced) keeping the tables, not the
  // score; for building a timetable. rescore() then costs it afresh.
  void relocate(Exam e, Placement to);
  void rescore();

  // Whether exam e takes part in a hard violation.
  bool breaksHard(Exam e) const noexcept;

  // What the building reads.
  std::int32_t neighboursIn(Exam e, Period p) const noexcept { return conf_[row(e) + p]; }
  std::int64_t pairCost(Exam e, Period p) const noexcept { return soft_[row(e) + p]; }
  std::int64_t load(Period p, Room r) const noexcept { return load_[slot(p, r)]; }
  std::int32_t examsIn(Period p, Room r) const noexcept { return count_[slot(p, r)]; }
  std::int32_t exclusiveIn(Period p, Room r) const noexcept { return exclusive_[slot(p, r)]; }
  std::int32_t classIn(Period p, Room r, std::int32_t cls) const noexcept {
    return classCount_[slot(p, r) * static_cast<std::size_t>(data_->classes) +
                       static_cast<std::size_t>(cls)];
  }
  std::int32_t distinctIn(Period p, Room r) const noexcept { return distinct_[slot(p, r)]; }

 private:
  std::size_t row(Exam e) const noexcept {
    return static_cast<std::size_t>(e) * static_cast<std::size_t>(data_->periods);
  }
  std::size_t slot(Period p, Room r) const noexcept {
    return static_cast<std::size_t>(p) * static_cast<std::size_t>(data_->rooms) +
           static_cast<std::size_t>(r);
  }
  // The terms of one slot from its figures, and of one exam at a placement.
  Score slotTerms(Room r, std::int64_t load, std::int32_t count, std::int32_t exclusive,
                  std::int32_t distinct) const noexcept;
  Score examTerms(Exam e, Placement at) const noexcept;
  // The violated period-constraint lines of e's, for e at p and others where
  // placed (other at `otherAt` when it is `moved`).
  std::int64_t lineViolations(Exam e, Period p, Exam moved, Period movedAt) const noexcept;
  void addToSlot(Exam e, Placement at, std::int32_t sign);
  void moveRows(Exam e, Period from, Period to);
  // The room of q where e costs least alone (its penalty, a new duration),
  // among those with seats and no ROOM_EXCLUSIVE clash; kUnplaced for none.
  Room cheapestRoom(Exam e, Period q, std::uint32_t bits) const noexcept;
  // A new epoch of marks and no members.
  void startChain();
  // Prices members_ (marked) exchanging home and to.
  bool priceExchange(Period home, Period to, std::int64_t crossShared, std::int64_t crossMet,
                     Score& delta);

  const SearchData* data_;
  std::vector<Placement> placements_;
  std::vector<std::int64_t> soft_;
  std::vector<std::int32_t> conf_;
  std::vector<std::int64_t> load_;
  std::vector<std::int32_t> count_;
  std::vector<std::int32_t> exclusive_;
  std::vector<std::int32_t> distinct_;
  std::vector<std::int32_t> classCount_;
  Score score_;
  std::vector<std::vector<Exam>> periodExams_;
  std::vector<std::int32_t> indexInPeriod_;
  // Kempe scratch: marks by epoch, the members in the order found, per room
  // the net exams moved.
  std::vector<std::uint32_t> mark_;
  std::uint32_t epoch_ = 0;
  std::vector<Exam> members_;
  std::vector<std::uint32_t> roomMark_;
  std::vector<Room> touchedRooms_;
  std::vector<std::int64_t> roomLoadShift_;
  std::vector<std::int32_t> roomCountShift_;
  std::vector<std::int32_t> roomExclusiveShift_;
  std::vector<std::int32_t> classShift_;  // rooms x classes
};

}  // namespace exameval::itc
