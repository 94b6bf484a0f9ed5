// The conflict graph: for every exam, the exams that share student records with
// it and how many they share, each list in the order its entries are first met
// when records are visited in roster order (within a record, the positions of
// the exam ascending, and for each of them the other positions ascending).
//
// Lists are built one exam at a time from an index of the records that hold
// each exam. Only records that hold exam a add to the list of a, so visiting
// them in roster order yields the same entries, counts and order as visiting
// every pair of positions of every record; a dense table of counts by exam
// number is the side index that makes each lookup constant time. As each list
// depends on the index alone, threads build lists of different exams at once,
// and every list comes out the same whatever the thread count; the index itself
// is made by threads that each take a run of records, so that every exam's
// holders stay in roster order.
#include "evaluator/conflict_graph.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <limits>
#include <memory>
#include <memory_resource>
#include <unordered_map>
#include <vector>

#include "evaluator/errors.h"
#include "evaluator/parallel.h"
#include "evaluator/thread_count.h"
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
using SpecialRecords = std::unordered_map<std::size_t, SpecialRecord>;  // by start

// The records that hold exam a, for every a, in roster order and once each.
template <class Holder>
struct HolderIndex {
  HolderIndex(std::size_t enrolments, unsigned lengthBits) : packing(enrolments, lengthBits) {}
  Packing<Holder> packing;
  std::vector<std::size_t> begin;  // tableSize + 1 offsets into holders
  LargeVector<Holder> holders;
  SpecialRecords special;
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

// A run of records indexed by one thread: first its holder count for every
// exam, then where its next holder of every exam goes.
struct IndexPart {
  std::size_t firstRecord = 0;
  std::size_t endRecord = 0;
  std::vector<std::uint32_t> fill;
  SpecialRecords special;
};

// A part per thread, of about equal enrolments, but few enough parts that
// their tables of 8 bytes per exam take no more than the roster's exams.
std::vector<IndexPart> splitRecords(const StudentRoster& roster, std::size_t tableSize,
                                    unsigned threads) {
  const std::size_t enrolments = roster.enrolmentCount();
  const unsigned count = threadsFor(enrolments, 2 * std::max<std::size_t>(tableSize, 1), threads);
  const std::span<const StudentRoster::Offset> starts = roster.examStarts();
  std::vector<IndexPart> parts(count);
  for (unsigned p = 1; p < count; ++p) {
    const std::size_t from = enrolments / count * p;
    parts[p].firstRecord = static_cast<std::size_t>(
        std::lower_bound(starts.begin(), starts.end() - 1, from) - starts.begin());
    parts[p - 1].endRecord = parts[p].firstRecord;
  }
  parts.back().endRecord = roster.size();
  return parts;
}

template <class Holder>
HolderIndex<Holder> indexHolders(const StudentRoster& roster, std::size_t tableSize,
                                 unsigned lengthBits, Workers& workers, unsigned threads) {
  const std::span<const StudentRoster::Offset> starts = roster.examStarts();
  const std::span<const ExamNumber> all = roster.allExams();
  HolderIndex<Holder> index(all.size(), lengthBits);
  const Packing<Holder>& packing = index.packing;
  std::vector<IndexPart> parts = splitRecords(roster, tableSize, threads);
  const auto partThreads = static_cast<unsigned>(parts.size());
  LargeVector<Holder> packed(roster.size());

  // Each part counts its holders of every exam and packs its records.
  TaskCounter counting(parts.size());
  workers.run(
      [&](unsigned /*worker*/) {
        // 32-bit scratch keeps these per-exam tables small enough to stay in cache.
        std::vector<std::uint32_t> lastRecord;
        std::vector<std::int32_t> slotOf;
        for (std::size_t p = 0; counting.next(p);) {
          if (lastRecord.empty())
            lastRecord.assign(tableSize, std::numeric_limits<std::uint32_t>::max());
          IndexPart& part = parts[p];
          part.fill.assign(tableSize, 0);
          for (std::size_t r = part.firstRecord; r < part.endRecord; ++r) {
            const std::span<const ExamNumber> exams =
                all.subspan(starts[r], std::size_t{starts[r + 1]} - starts[r]);
            const auto record = static_cast<std::uint32_t>(r);
            bool repeats = false;
            for (const ExamNumber exam : exams) {
              std::uint32_t& last = lastRecord[static_cast<std::size_t>(exam)];
              repeats |= last == record;
              part.fill[static_cast<std::size_t>(exam)] += last == record ? 0 : 1;
              last = record;
            }
            packed[r] = packing.pack(starts[r], repeats ? packing.special : exams.size());
            if (packing.length(packed[r]) == packing.special) {
              if (repeats && slotOf.empty()) slotOf.assign(tableSize, -1);
              part.special.emplace(
                  starts[r], SpecialRecord{exams.size(), repeats ? distinctExams(exams, slotOf)
                                                                 : std::vector<DistinctExam>{}});
            }
          }
        }
      },
      partThreads);

  // The parts' holders of an exam follow one another in part order.
  index.begin.resize(tableSize + 1);
  std::size_t offset = 0;
  for (std::size_t exam = 0; exam < tableSize; ++exam) {
    index.begin[exam] = offset;
    for (IndexPart& part : parts) {
      const std::uint32_t count = part.fill[exam];
      part.fill[exam] = static_cast<std::uint32_t>(offset);
      offset += count;
    }
  }
  index.begin[tableSize] = offset;

  index.holders.resize(offset);
  TaskCounter filling(parts.size());
  workers.run(
      [&](unsigned /*worker*/) {
        for (std::size_t p = 0; filling.next(p);) {
          IndexPart& part = parts[p];
          for (std::size_t r = part.firstRecord; r < part.endRecord; ++r) {
            const Holder holder = packed[r];
            if (packing.length(holder) == packing.special) {
              const SpecialRecord& record = part.special.at(starts[r]);
              if (!record.distinct.empty()) {
                // Filed once per distinct exam.
                for (const DistinctExam& d : record.distinct) {
                  index.holders[part.fill[static_cast<std::size_t>(d.exam)]++] = holder;
                }
                continue;
              }
            }
            for (std::size_t k = starts[r]; k != starts[r + 1]; ++k) {
              index.holders[part.fill[static_cast<std::size_t>(all[k])]++] = holder;
            }
          }
        }
      },
      partThreads);
  for (IndexPart& part : parts) index.special.merge(part.special);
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

  ConflictListView view() const {
    return {{order_.data(), met_}, count_.data(), extra_.empty() ? nullptr : extra_.data()};
  }

  // Ready for the next exam.
  void clear() {
    for (std::size_t i = 0; i < met_; ++i) count_[static_cast<std::size_t>(order_[i])] = 0;
    if (!extra_.empty()) {
      for (std::size_t i = 0; i < met_; ++i) extra_[static_cast<std::size_t>(order_[i])] = 0;
    }
    met_ = 0;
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

// Adds every holder of exam to the builder.
template <class Holder>
void collect(const HolderIndex<Holder>& index, const ExamNumber* exams, ExamNumber exam,
             ListBuilder& builder) {
  const Packing<Holder>& packing = index.packing;
  const auto a = static_cast<std::size_t>(exam);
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
}

// Contiguous runs of the exams first to last - 1 with about equal work (a
// holder each, and one for the exam), claimed by the threads in turn: as
// starts of runs, with last at the end.
template <class Holder>
std::vector<std::size_t> examRuns(const HolderIndex<Holder>& index, std::size_t first,
                                  std::size_t last, unsigned threads) {
  std::vector<std::size_t> runs{first};
  if (threads > 1) {
    const std::size_t work = index.begin[last] - index.begin[first] + (last - first);
    const std::size_t perRun = work / (std::size_t{16} * threads) + 1;
    std::size_t done = 0;
    for (std::size_t exam = first; exam < last; ++exam) {
      done += index.begin[exam + 1] - index.begin[exam] + 1;
      if (done >= perRun && exam + 1 < last) {
        runs.push_back(exam + 1);
        done = 0;
      }
    }
  }
  runs.push_back(last);
  return runs;
}

template <class Holder>
void visitLists(const StudentRoster& roster, std::size_t tableSize, std::size_t first,
                std::size_t last, Workers& workers, unsigned threads, unsigned lengthBits,
                const ListVisitor& visit) {
  threads = std::clamp(threads, 1U, workers.count());
  const HolderIndex<Holder> index =
      indexHolders<Holder>(roster, tableSize, lengthBits, workers, threads);
  const ExamNumber* exams = roster.allExams().data();
  const std::vector<std::size_t> runs = examRuns(index, first, last, threads);
  TaskCounter tasks(runs.size() - 1);
  workers.run(
      [&](unsigned worker) {
        ListBuilder builder(tableSize);
        for (std::size_t run = 0; tasks.next(run);) {
          for (std::size_t a = runs[run]; a < runs[run + 1]; ++a) {
            const auto exam = static_cast<ExamNumber>(a);
            collect(index, exams, exam, builder);
            visit(exam, builder.view(), worker);
            builder.clear();
          }
        }
      },
      threads);
}

ExamCountList copyOf(const ConflictListView& view, std::pmr::memory_resource* memory) {
  std::pmr::vector<ExamNumber> exams(view.exams().begin(), view.exams().end(), memory);
  std::pmr::vector<std::uint32_t> narrow(view.size(), memory);
  std::pmr::vector<ExamCountList::WideCount> wide(memory);
  for (std::size_t i = 0; i < view.size(); ++i) {
    const std::int64_t count = view.countAt(i);
    if (count < ExamCountList::kWideCount) {
      narrow[i] = static_cast<std::uint32_t>(count);
    } else {
      narrow[i] = ExamCountList::kWideCount;
      wide.push_back({i, count});
    }
  }
  return {std::move(exams), std::move(narrow), std::move(wide)};
}

}  // namespace

unsigned graphThreads(const StudentRoster& roster) {
  return threadsFor(roster.enrolmentCount(), kEnrolmentsPerThread, evaluationThreads());
}

void requireIndexable(const StudentRoster& roster) {
  if (!Packing<std::uint64_t>::fits(roster.enrolmentCount()) ||
      roster.size() >= std::numeric_limits<std::uint32_t>::max()) {
    throw InputError("too many enrolments to index");
  }
}

void visitConflictLists(const StudentRoster& roster, std::size_t tableSize, ExamNumber first,
                        ExamNumber last, Workers& workers, unsigned threads,
                        const ListVisitor& visit, const HolderLayout& layout) {
  requireIndexable(roster);
  const auto begin = static_cast<std::size_t>(std::max(first, 0));
  const std::size_t end = std::min(static_cast<std::size_t>(std::max(last, 0)), tableSize);
  if (begin >= end) return;
  if (!layout.wide && Packing<std::uint32_t>::fits(roster.enrolmentCount())) {
    visitLists<std::uint32_t>(roster, tableSize, begin, end, workers, threads, layout.lengthBits,
                              visit);
  } else {
    visitLists<std::uint64_t>(roster, tableSize, begin, end, workers, threads, layout.lengthBits,
                              visit);
  }
}

void buildConflictLists(const StudentRoster& roster, std::size_t tableSize,
                        std::span<std::pmr::memory_resource* const> memory,
                        std::vector<ExamCountList>& lists, const HolderLayout& layout) {
  lists.clear();
  lists.resize(tableSize);
  const auto threads = static_cast<unsigned>(memory.size());
  Workers workers(threads);
  visitConflictLists(
      roster, tableSize, 0, static_cast<ExamNumber>(tableSize), workers, threads,
      [&](ExamNumber exam, const ConflictListView& view, unsigned worker) {
        ExamCountList made = copyOf(view, memory[worker]);
        // Made in place, so that the list keeps its worker's arena.
        ExamCountList* slot = &lists[static_cast<std::size_t>(exam)];
        std::destroy_at(slot);
        std::construct_at(slot, std::move(made));
      },
      layout);
}

void TimetableEvaluator::buildConflictGraph() {
  // The lists live in arenas of huge pages, one per thread: millions of entries
  // in thousands of lists would otherwise cost a page fault every few kilobytes.
  conflictLists_.clear();
  graphArenas_.clear();
  const unsigned threads = graphThreads(roster_);
  std::vector<std::pmr::memory_resource*> memory;
  for (unsigned t = 0; t < threads; ++t) {
    graphArenas_.push_back(std::make_unique<std::pmr::monotonic_buffer_resource>(
        std::size_t{1} << 20, &HugePageResource::instance()));
    memory.push_back(graphArenas_.back().get());
  }
  buildConflictLists(roster_, tableSize_, memory, conflictLists_);
}

}  // namespace exameval
