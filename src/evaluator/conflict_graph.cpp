// The conflict graph: for every exam, the exams that share student records with
// it and how many they share, each list in the order its entries are first met
// when records are visited in roster order (within a record, the positions of
// the exam ascending, and for each of them the other positions ascending).
//
// Lists are built one exam at a time from an index of the records that hold
// each exam. Only records that hold exam a add to the list of a, so visiting
// them in roster order yields the same entries, counts and order as visiting
// every pair of positions of every record; a dense table of counts by exam
// number is the side index that makes each lookup constant time.
#include "evaluator/conflict_graph.h"

#include <bit>
#include <cassert>
#include <cstdint>
#include <limits>
#include <memory>
#include <memory_resource>
#include <unordered_map>
#include <vector>

#include "evaluator/errors.h"
#include "evaluator/timetable_evaluator.h"
#include "lists/huge_page_allocator.h"

namespace exameval {

namespace {

// An exam of a record that lists some exam more than once, with how often it
// stands there and where it stands first and second.
struct DistinctExam {
  ExamNumber exam;
  std::int64_t multiplicity;
  std::size_t firstPosition;
  std::size_t secondPosition;
};

// A holder is a record, packed as where its exams start in the roster and how
// many there are, so that reaching its exams costs one memory access. The start
// takes as many bits as the roster needs, the length the rest: 32 bits in all
// for rosters of fewer than 2^27 enrolments, else 64. Records too long for the
// length field, or that list an exam twice, carry the all-ones length and are
// looked up by their start.
template <class Holder>
struct Packing {
  unsigned lengthBits;
  Holder special;

  Packing(std::size_t enrolments, unsigned lengthBitsWanted)
      : lengthBits(lengthBitsWanted != 0
                       ? lengthBitsWanted
                       : static_cast<unsigned>(8 * sizeof(Holder)) -
                             static_cast<unsigned>(std::bit_width(enrolments | 1))),
        special(static_cast<Holder>((Holder{1} << lengthBits) - 1)) {}
  static bool fits(std::size_t enrolments) {
    return std::bit_width(enrolments) + 5 <= 8 * sizeof(Holder);
  }
  Holder pack(std::size_t start, std::size_t length) const {
    return static_cast<Holder>((Holder{static_cast<Holder>(start)} << lengthBits) |
                               (length < special ? length : special));
  }
  std::size_t start(Holder holder) const { return holder >> lengthBits; }
  std::size_t length(Holder holder) const { return holder & special; }
};

struct SpecialRecord {
  std::size_t length;
  std::vector<DistinctExam> distinct;  // empty when no exam repeats
};

// The records that hold exam a, for every a, in roster order and once each.
template <class Holder>
struct HolderIndex {
  HolderIndex(std::size_t enrolments, unsigned lengthBits) : packing(enrolments, lengthBits) {}
  Packing<Holder> packing;
  std::vector<std::size_t> begin;  // tableSize + 1 offsets into holders
  LargeVector<Holder> holders;
  std::unordered_map<std::size_t, SpecialRecord> special;  // by start
};

std::vector<DistinctExam> distinctExams(std::span<const ExamNumber> exams,
                                        std::vector<std::int32_t>& slotOf) {
  std::vector<DistinctExam> distinct;
  for (std::size_t position = 0; position < exams.size(); ++position) {
    std::int32_t& slot = slotOf[static_cast<std::size_t>(exams[position])];
    if (slot < 0) {
      slot = static_cast<std::int32_t>(distinct.size());
      distinct.push_back({exams[position], 1, position, 0});
    } else {
      DistinctExam& seen = distinct[static_cast<std::size_t>(slot)];
      if (seen.multiplicity == 1) seen.secondPosition = position;
      ++seen.multiplicity;
    }
  }
  for (const DistinctExam& d : distinct) slotOf[static_cast<std::size_t>(d.exam)] = -1;
  return distinct;
}

template <class Holder>
HolderIndex<Holder> indexHolders(const StudentRoster& roster, std::size_t tableSize,
                                 unsigned lengthBits) {
  const std::span<const StudentRoster::Offset> starts = roster.examStarts();
  const std::span<const ExamNumber> all = roster.allExams();
  HolderIndex<Holder> index(all.size(), lengthBits);
  const Packing<Holder>& packing = index.packing;
  // 32-bit scratch keeps these per-exam tables small enough to stay in cache.
  std::vector<std::uint32_t> lastRecord(tableSize, std::numeric_limits<std::uint32_t>::max());
  std::vector<std::uint32_t> holderCount(tableSize, 0);
  std::vector<std::int32_t> slotOf(tableSize, -1);
  LargeVector<Holder> packed(roster.size());
  for (std::uint32_t r = 0; r < roster.size(); ++r) {
    const std::span<const ExamNumber> exams =
        all.subspan(starts[r], std::size_t{starts[r + 1]} - starts[r]);
    bool repeats = false;
    for (const ExamNumber exam : exams) {
      std::uint32_t& last = lastRecord[static_cast<std::size_t>(exam)];
      repeats |= last == r;
      holderCount[static_cast<std::size_t>(exam)] += last == r ? 0 : 1;
      last = r;
    }
    packed[r] = packing.pack(starts[r], repeats ? packing.special : exams.size());
    if (packing.length(packed[r]) == packing.special) {
      index.special.emplace(starts[r],
                            SpecialRecord{exams.size(), repeats ? distinctExams(exams, slotOf)
                                                                : std::vector<DistinctExam>{}});
    }
  }
  index.begin.assign(tableSize + 1, 0);
  for (std::size_t exam = 0; exam < tableSize; ++exam) {
    index.begin[exam + 1] = index.begin[exam] + holderCount[exam];
  }
  index.holders.resize(index.begin[tableSize]);
  std::vector<std::size_t> fill(index.begin.begin(), index.begin.end() - 1);
  for (std::size_t r = 0; r < roster.size(); ++r) {
    const Holder holder = packed[r];
    const bool repeats =
        packing.length(holder) == packing.special && !index.special.at(starts[r]).distinct.empty();
    for (std::size_t k = starts[r]; k != starts[r + 1]; ++k) {
      const auto e = static_cast<std::size_t>(all[k]);
      // A record already filed for this exam is the current one: skip repeats.
      if (repeats && fill[e] != index.begin[e] && index.holders[fill[e] - 1] == holder) continue;
      index.holders[fill[e]++] = holder;
    }
  }
  return index;
}

// Builds the list of one exam: counts by exam number, and the exams in the
// order they were first met; scratch space reused from exam to exam. Counts of
// one are tallied in 32 bits, which keeps the table in cache; the large counts
// of records that repeat exams go to a 64-bit table made when first needed.
class ListBuilder {
 public:
  explicit ListBuilder(std::size_t tableSize) : count_(tableSize, 0), order_(tableSize + 1) {}

  // Branch-free: the exam is always written at the end of the order, which
  // grows only when the exam was not met before.
  void addOne(ExamNumber other) {
    order_[met_] = other;
    met_ += count_[static_cast<std::size_t>(other)]++ == 0 ? 1 : 0;
  }

  void add(ExamNumber other, std::int64_t count) {
    if (extra_.empty()) extra_.assign(count_.size(), 0);
    addOne(other);
    extra_[static_cast<std::size_t>(other)] += count - 1;
  }

  // The finished list, sized exactly; the scratch space is reset for the next exam.
  ExamCountList take(std::pmr::memory_resource* memory) {
    std::pmr::vector<ExamNumber> exams(order_.begin(),
                                       order_.begin() + static_cast<std::ptrdiff_t>(met_), memory);
    std::pmr::vector<std::uint32_t> narrow(met_, memory);
    std::pmr::vector<ExamCountList::WideCount> wide(memory);
    for (std::size_t i = 0; i < met_; ++i) {
      const auto exam = static_cast<std::size_t>(exams[i]);
      narrow[i] = count_[exam];
      count_[exam] = 0;
    }
    if (!extra_.empty()) {
      for (std::size_t i = 0; i < met_; ++i) {
        const auto exam = static_cast<std::size_t>(exams[i]);
        const std::int64_t total = narrow[i] + extra_[exam];
        extra_[exam] = 0;
        if (total < ExamCountList::kWideCount) {
          narrow[i] = static_cast<std::uint32_t>(total);
        } else {
          narrow[i] = ExamCountList::kWideCount;
          wide.push_back({i, total});
        }
      }
    }
    met_ = 0;
    return {std::move(exams), std::move(narrow), std::move(wide)};
  }

 private:
  // At most one tally per holder of the exam, and holders are fewer than 2^32.
  std::vector<std::uint32_t> count_;
  std::vector<std::int64_t> extra_;
  std::vector<ExamNumber> order_;
  std::size_t met_ = 0;
};

// A record that lists exams more than once adds m(a) * m(b) for b != a and
// m(a) * (m(a) - 1) for a itself, which it first meets at its second position.
void addRepeatedRecord(ExamNumber exam, const std::vector<DistinctExam>& distinct,
                       ListBuilder& builder) {
  const DistinctExam* self = nullptr;
  for (const DistinctExam& d : distinct) {
    if (d.exam == exam) self = &d;
  }
  assert(self != nullptr);  // the record was indexed under exam, so it holds it
  const std::int64_t m = self->multiplicity;
  bool selfPending = m > 1;
  for (const DistinctExam& d : distinct) {
    if (selfPending && d.firstPosition > self->secondPosition) {
      builder.add(exam, m * (m - 1));
      selfPending = false;
    }
    if (d.exam != exam) builder.add(d.exam, m * d.multiplicity);
  }
  if (selfPending) builder.add(exam, m * (m - 1));
}

// Every exam's list, in exam order, into lists.
template <class Holder>
void buildLists(const StudentRoster& roster, std::size_t tableSize, unsigned lengthBits,
                std::pmr::memory_resource* memory, std::vector<ExamCountList>& lists) {
  const HolderIndex<Holder> index = indexHolders<Holder>(roster, tableSize, lengthBits);
  const Packing<Holder>& packing = index.packing;
  const ExamNumber* exams = roster.allExams().data();
  ListBuilder builder(tableSize);
  for (std::size_t a = 0; a < tableSize; ++a) {
    const auto exam = static_cast<ExamNumber>(a);
    const Holder* holders = index.holders.data() + index.begin[a];
    const std::size_t holderCount = index.begin[a + 1] - index.begin[a];
    for (std::size_t h = 0; h < holderCount; ++h) {
      // The holders of an exam lie anywhere in the roster: fetch ahead.
      constexpr std::size_t kAhead = 12;
      if (h + kAhead < holderCount) {
        __builtin_prefetch(exams + packing.start(holders[h + kAhead]));
      }
      const std::size_t start = packing.start(holders[h]);
      std::size_t length = packing.length(holders[h]);
      if (length == packing.special) {
        const SpecialRecord& record = index.special.at(start);
        if (!record.distinct.empty()) {
          addRepeatedRecord(exam, record.distinct, builder);
          continue;
        }
        length = record.length;
      }
      for (std::size_t k = start; k != start + length; ++k) {
        if (exams[k] != exam) builder.addOne(exams[k]);
      }
    }
    lists.push_back(builder.take(memory));
  }
}

}  // namespace

void buildConflictLists(const StudentRoster& roster, std::size_t tableSize,
                        std::pmr::memory_resource* memory, std::vector<ExamCountList>& lists,
                        const HolderLayout& layout) {
  const std::size_t enrolments = roster.enrolmentCount();
  if (!Packing<std::uint64_t>::fits(enrolments) ||
      roster.size() >= std::numeric_limits<std::uint32_t>::max()) {
    throw InputError("too many enrolments to index");
  }
  lists.clear();
  lists.reserve(tableSize);
  if (!layout.wide && Packing<std::uint32_t>::fits(enrolments)) {
    buildLists<std::uint32_t>(roster, tableSize, layout.lengthBits, memory, lists);
  } else {
    buildLists<std::uint64_t>(roster, tableSize, layout.lengthBits, memory, lists);
  }
}

void TimetableEvaluator::buildConflictGraph() {
  // The lists live in one arena of huge pages: millions of entries in thousands
  // of lists would otherwise cost a page fault every few kilobytes.
  conflictLists_.clear();
  graphArena_ = std::make_unique<std::pmr::monotonic_buffer_resource>(
      std::size_t{1} << 20, &HugePageResource::instance());
  buildConflictLists(roster_, tableSize_, graphArena_.get(), conflictLists_, HolderLayout{});
}

}  // namespace exameval
