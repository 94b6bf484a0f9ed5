// The explanation: every term of the cost split into the exams, pairs, slots
// and lines that pay it, each priced by the same rules as the Timetable's cost
// so that the findings of a term add up to its component.
#include "itc/explanation.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <tuple>

#include "itc/timetable_state.h"

namespace exameval::itc {
namespace {

// The findings of each term, in the order of costTerms().
using Findings = std::vector<std::vector<Finding>>;

// The positions in costTerms() of the given fields.
template <std::size_t N>
std::array<std::size_t, N> termsOf(const std::array<std::int64_t Cost::*, N>& fields) noexcept {
  // A field absent from costTerms() would get the position terms.size(), one past the end, so only
  // fields of that table may be passed.
  std::array<std::size_t, N> positions{};
  const std::span<const CostTerm> terms = costTerms();
  for (std::size_t i = 0; i < N; ++i) {
    positions[i] = static_cast<std::size_t>(
        std::find_if(terms.begin(), terms.end(),
                     [&](const CostTerm& term) { return term.field == fields[i]; }) -
        terms.begin());
  }
  return positions;
}

// Positions 0, 3, 10, 11 and 12 of the table. It is constexpr, so it is ready whenever these
// initialisers run before main.
const std::array<std::size_t, 5> kExamTerms =
    termsOf<5>({&Cost::unplaced, &Cost::periodUtilisation, &Cost::frontLoad, &Cost::roomPenalty,
                &Cost::periodPenalty});
const std::array<std::size_t, 4> kPairTerms =
    termsOf<4>({&Cost::conflicts, &Cost::twoInARow, &Cost::twoInADay, &Cost::periodSpread});
const std::array<std::size_t, 2> kSlotTerms =
    termsOf<2>({&Cost::roomOccupancy, &Cost::mixedDurations});
const std::size_t kPeriodRelated = termsOf<1>({&Cost::periodRelated})[0];
// With this, every term belongs to one group except conflict_students and excess_seats, which give
// no findings of their own.
const std::size_t kRoomRelated = termsOf<1>({&Cost::roomRelated})[0];

// One finding per nonzero term of a piece's cost (a piece being an exam, a
// pair or a slot), filled in by make.
template <std::size_t N, typename Make>
void addFindings(Findings& findings, const Cost& piece, const std::array<std::size_t, N>& terms,
                 Make make) {
  for (const std::size_t i : terms) {
    const CostTerm& term = costTerms()[i];
    const std::int64_t amount = piece.*term.field;
    // make runs anew for each nonzero term, since its finding is moved into that term's list.
    if (amount == 0) continue;
    Finding finding = make();
    finding.term = term.name;
    finding.amount = amount;
    findings[i].push_back(std::move(finding));
  }
}

// Collects the explanation in passes over one fixed cost state. exams, pairs, constraintLines and
// slots add findings by term and charge the exams involved; order then completes and sorts the
// result, so it must come last and run once. The builder keeps references, so the instance and the
// state must outlive it.
struct Builder {
  Builder(const Instance& instance, const CostState& state)
      : instance(instance),
        state(state),
        findings(costTerms().size()),
        pairSoft(static_cast<std::size_t>(instance.examCount()), 0),
        exclusiveLines(static_cast<std::size_t>(instance.examCount())) {
    // out.exams is indexed by exam number until order() sorts it, and examShare relies on that.
    // Each share stores its exam because its position no longer tells it afterwards.
    out.exams.resize(static_cast<std::size_t>(instance.examCount()));
    for (Exam e = 0; e < instance.examCount(); ++e) examShare(e).exam = e;
    const auto exams = instance.roomExclusive();
    const auto lines = instance.roomExclusiveLines();
    // The two lists run in parallel: lines[i] belongs to exams[i]. An exam that appears twice
    // collects both lines.
    for (std::size_t i = 0; i < exams.size(); ++i) {
      exclusiveLines[static_cast<std::size_t>(exams[i])].push_back(lines[i]);
    }
  }

  const Instance& instance;
  const CostState& state;
  Explanation out;
  Findings findings;
  std::vector<std::int64_t> pairSoft;                     // per exam: the pair terms it is in
  std::vector<std::vector<std::int64_t>> exclusiveLines;  // per exam: its ROOM_EXCLUSIVE lines

  ExamShare& examShare(Exam exam) { return out.exams[static_cast<std::size_t>(exam)]; }

  void exams() {
    // Unplaced exams are not skipped, as unplaced is one of the terms gathered here.
    for (Exam e = 0; e < instance.examCount(); ++e) {
      const Placement at = state.placement(e);
      Cost piece;
      state.addExamTerms(piece, 1, e, at);
      examShare(e).distance += piece.distance();
      examShare(e).soft += piece.soft();
      addFindings(findings, piece, kExamTerms, [&] {
        Finding f;
        f.exams = {e};
        f.period = at.period;
        f.room = at.room;
        f.students = instance.size(e);
        return f;
      });
    }
  }

  void pairs() {
    // The whole distance of a pair is charged to both of its exams, so the distances of the exams
    // can add up to more than the total.
    for (Exam a = 0; a < instance.examCount(); ++a) {
      const Placement at = state.placement(a);
      if (!at.placed()) continue;
      const std::span<const Exam> neighbours = instance.neighbours(a);
      const std::span<const std::int32_t> shared = instance.shared(a);
      for (std::size_t i = 0; i < neighbours.size(); ++i) {
        const Exam b = neighbours[i];
        const Placement other = state.placement(b);
        // A pair is taken only from the list of its lower exam, which keeps it from being counted
        // from both sides.
        if (b <= a || !other.placed()) continue;
        Cost piece;
        state.addPairTerms(piece, 1, at.period, other.period, shared[i]);
        examShare(a).distance += piece.distance();
        examShare(b).distance += piece.distance();
        // Kept whole here and halved once in order(): pairs of 3 and 5 give 8 / 2 = 4, where
        // halving each first would give 1 + 2 = 3.
        pairSoft[static_cast<std::size_t>(a)] += piece.soft();
        pairSoft[static_cast<std::size_t>(b)] += piece.soft();
        // The earlier exam first, so that period <= otherPeriod.
        const bool swapped = other.period < at.period;
        addFindings(findings, piece, kPairTerms, [&] {
          Finding f;
          f.exams = swapped ? std::vector<Exam>{b, a} : std::vector<Exam>{a, b};
          f.period = swapped ? other.period : at.period;
          f.room = swapped ? other.room : at.room;
          f.otherPeriod = swapped ? at.period : other.period;
          f.students = shared[i];
          return f;
        });
      }
    }
  }

  void constraintLines() {
    for (const PeriodConstraint& line : instance.periodConstraints()) {
      const Placement first = state.placement(line.first);
      const Placement second = state.placement(line.second);
      if (!CostState::violated(line, first.period, second.period)) continue;
      Finding f;
      f.term = costTerms()[kPeriodRelated].name;
      f.amount = 1;
      f.exams = {line.first, line.second};
      f.period = first.period;
      f.room = first.room;
      f.otherPeriod = second.period;
      f.line = line.line;
      f.constraint = keyword(line.kind);
      findings[kPeriodRelated].push_back(std::move(f));
      ++examShare(line.first).distance;
      // One violated line is a single finding of 1 but adds 1 to both exams; a line that names the
      // same exam twice charges it once.
      if (line.second != line.first) ++examShare(line.second).distance;
    }
  }

  // The exams of each occupied slot, by (period, room), ascending within.
  std::vector<Exam> examsBySlot() const {
    std::vector<Exam> order;
    for (Exam e = 0; e < instance.examCount(); ++e) {
      if (state.placement(e).placed()) order.push_back(e);
    }
    // Brings the exams of one slot side by side, which slots() needs in order to find them as a
    // run.
    std::sort(order.begin(), order.end(), [&](Exam x, Exam y) {
      const Placement a = state.placement(x);
      const Placement b = state.placement(y);
      return std::tie(a.period, a.room, x) < std::tie(b.period, b.room, y);
    });
    return order;
  }

  void slots() {
    const std::vector<Exam> order = examsBySlot();
    std::vector<Exam> here;
    // Takes one run of equal placements at a time: (1,0), (1,0), (2,3) give the ranges [0,2) and
    // [2,3). The exam at begin matches its own placement, so end moves on by at least one and the
    // loop ends.
    for (std::size_t begin = 0; begin < order.size();) {
      const Placement at = state.placement(order[begin]);
      std::size_t end = begin;
      while (end < order.size() && state.placement(order[end]) == at) ++end;
      here.assign(order.begin() + static_cast<std::ptrdiff_t>(begin),
                  order.begin() + static_cast<std::ptrdiff_t>(end));
      slot(at, here);
      begin = end;
    }
  }

  void slot(Placement at, const std::vector<Exam>& here) {
    const SlotContent* content = state.slots().find(at.period, at.room);
    if (content == nullptr) return;
    const SlotSummary summary = content->summary();
    Cost piece;
    state.addSlotTerms(piece, 1, at.room, summary);
    // Recorded for a slot that costs nothing too. The slot's soft cost stays in this entry and is
    // not shared out among its exams.
    out.slots.push_back({at.period, at.room, summary.exams, summary.load,
                         piece.roomOccupancy + piece.roomRelated, piece.soft()});
    addFindings(findings, piece, kSlotTerms, [&] {
      Finding f;
      f.exams = here;
      f.period = at.period;
      f.room = at.room;
      f.students = piece.roomOccupancy != 0 ? piece.excessSeats : summary.load;
      return f;
    });
    // Each exam in the slot is charged 1, whatever the amount of roomOccupancy.
    if (piece.roomOccupancy != 0) {
      for (const Exam e : here) ++examShare(e).distance;
    }
    // Having a ROOM_EXCLUSIVE line is no breach in itself; the lines are gone through only when
    // the slot pays for one.
    if (piece.roomRelated == 0) return;
    // One finding per ROOM_EXCLUSIVE line of the slot's exams: the line's exam
    // first, then the others it shares the room with.
    for (const Exam e : here) {
      // An exam with two such lines gives two findings and is charged 2.
      for (const std::int64_t line : exclusiveLines[static_cast<std::size_t>(e)]) {
        Finding f;
        f.term = costTerms()[kRoomRelated].name;
        f.amount = 1;
        f.exams = {e};
        for (const Exam other : here) {
          if (other != e) f.exams.push_back(other);
        }
        f.period = at.period;
        f.room = at.room;
        f.students = summary.load;
        f.constraint = "ROOM_EXCLUSIVE";
        f.line = line;
        findings[kRoomRelated].push_back(std::move(f));
        ++examShare(e).distance;
      }
    }
  }

  void order() {
    // Done before the sort below, while position e is still exam e. An odd sum rounds down: a
    // single pair of 7 gives each exam 3.
    for (std::size_t e = 0; e < out.exams.size(); ++e) out.exams[e].soft += pairSoft[e] / 2;
    for (std::vector<Finding>& term : findings) {
      // With a and b exchanged in the first two places, amount and students run from high to low,
      // the rest from low to high: amount 5 comes before 3, and full ties there go by exams and
      // then by line.
      std::sort(term.begin(), term.end(), [](const Finding& a, const Finding& b) {
        return std::tie(b.amount, b.students, a.exams, a.line) <
               std::tie(a.amount, a.students, b.exams, b.line);
      });
      // The sort holds within a term only. Terms follow one another in the order of costTerms(),
      // so a small amount of an early term precedes a larger one of a later term.
      out.findings.insert(out.findings.end(), std::make_move_iterator(term.begin()),
                          std::make_move_iterator(term.end()));
    }
    // Puts the highest distance first, then the highest soft, then the lowest exam number. From
    // here on examShare no longer finds an exam by its number.
    std::sort(out.exams.begin(), out.exams.end(), [](const ExamShare& a, const ExamShare& b) {
      return std::tie(b.distance, b.soft, a.exam) < std::tie(a.distance, a.soft, b.exam);
    });
    // The same rule for slots, with ties going to the earlier period and then to the lower room.
    std::sort(out.slots.begin(), out.slots.end(), [](const SlotShare& a, const SlotShare& b) {
      return std::tie(b.distance, b.soft, a.period, a.room) <
             std::tie(a.distance, a.soft, b.period, b.room);
    });
  }
};

}  // namespace

Explanation explain(const Timetable& timetable) {
  const Instance& instance = timetable.instance();
  Builder builder(instance, timetable.state().cost);
  // Taken from the timetable itself, not summed from the findings.
  builder.out.cost = timetable.cost();
  builder.exams();
  builder.pairs();
  builder.constraintLines();
  builder.slots();
  builder.order();
  // A member of a local object is not moved on return by itself; without std::move all the lists
  // would be copied.
  return std::move(builder.out);
}

}  // namespace exameval::itc
