// The holder index: for every exam, the records that hold it, in roster order
// and once each. Building a list then fetches each of those records from the
// roster; it fits every roster, including records that list an exam many
// times or hold thousands of exams.
#include <bit>
#include <cassert>
#include <cstdint>
#include <limits>
#include <memory>
#include <unordered_map>

#include "evaluator/exam_index.h"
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

template <class Holder>
class HolderIndex : public ExamIndex {
 public:
  HolderIndex(const StudentRoster& roster, std::size_t tableSize, unsigned lengthBits,
              Workers& workers, unsigned threads);

  const std::vector<std::size_t>& begin() const override { return begin_; }
  void collect(ExamNumber exam, ListBuilder& builder) const override;

 private:
  const ExamNumber* exams_;
  Packing<Holder> packing_;
  std::vector<std::size_t> begin_;
  LargeVector<Holder> holders_;
  SpecialRecords special_;
};

template <class Holder>
HolderIndex<Holder>::HolderIndex(const StudentRoster& roster, std::size_t tableSize,
                                 unsigned lengthBits, Workers& workers, unsigned threads)
    : exams_(roster.allExams().data()), packing_(roster.enrolmentCount(), lengthBits) {
  const std::span<const StudentRoster::Offset> starts = roster.examStarts();
  const std::span<const ExamNumber> all = roster.allExams();
  std::vector<RecordRun> runs = splitRecords(roster, tableSize, threads);
  std::vector<SpecialRecords> special(runs.size());
  LargeVector<Holder> packed(roster.size());

  // Each run counts its holders of every exam and packs its records.
  countRuns(
      runs, tableSize, workers,
      [&](std::size_t r, RecordRun& run, std::vector<std::uint32_t>& lastRecord) {
        // Made once a run, at its first record that repeats an exam.
        std::vector<std::int32_t> slotOf;
        for (std::size_t record = run.firstRecord; record < run.endRecord; ++record) {
          const std::span<const ExamNumber> exams =
              all.subspan(starts[record], std::size_t{starts[record + 1]} - starts[record]);
          const auto mark = static_cast<std::uint32_t>(record);
          bool repeats = false;
          for (const ExamNumber exam : exams) {
            std::uint32_t& last = lastRecord[static_cast<std::size_t>(exam)];
            repeats |= last == mark;
            run.fill[static_cast<std::size_t>(exam)] += last == mark ? 0 : 1;
            last = mark;
          }
          packed[record] = packing_.pack(starts[record], repeats ? packing_.special : exams.size());
          if (packing_.length(packed[record]) == packing_.special) {
            if (repeats && slotOf.empty()) slotOf.assign(tableSize, -1);
            special[r].emplace(starts[record],
                               SpecialRecord{exams.size(), repeats ? distinctExams(exams, slotOf)
                                                                   : std::vector<DistinctExam>{}});
          }
        }
      });

  begin_ = placeRuns(runs, tableSize);
  holders_.resize(begin_[tableSize]);
  forEachRun(runs, workers, [&](std::size_t r, RecordRun& run) {
    for (std::size_t record = run.firstRecord; record < run.endRecord; ++record) {
      const Holder holder = packed[record];
      if (packing_.length(holder) == packing_.special) {
        const SpecialRecord& looked = special[r].at(starts[record]);
        if (!looked.distinct.empty()) {
          // Filed once per distinct exam.
          for (const DistinctExam& d : looked.distinct) {
            holders_[run.fill[static_cast<std::size_t>(d.exam)]++] = holder;
          }
          continue;
        }
      }
      for (std::size_t k = starts[record]; k != starts[record + 1]; ++k) {
        holders_[run.fill[static_cast<std::size_t>(all[k])]++] = holder;
      }
    }
  });
  for (SpecialRecords& records : special) special_.merge(records);
}

template <class Holder>
void HolderIndex<Holder>::collect(ExamNumber exam, ListBuilder& builder) const {
  const auto a = static_cast<std::size_t>(exam);
  const Holder* holders = holders_.data() + begin_[a];
  const std::size_t holderCount = begin_[a + 1] - begin_[a];
  for (std::size_t h = 0; h < holderCount; ++h) {
    // The holders of an exam lie anywhere in the roster: fetch ahead.
    constexpr std::size_t kAhead = 12;
    if (h + kAhead < holderCount) {
      __builtin_prefetch(exams_ + packing_.start(holders[h + kAhead]));
    }
    const std::size_t start = packing_.start(holders[h]);
    std::size_t length = packing_.length(holders[h]);
    if (length == packing_.special) {
      const SpecialRecord& record = special_.at(start);
      if (!record.distinct.empty()) {
        addRepeatedRecord(exam, record.distinct, builder);
        continue;
      }
      length = record.length;
    }
    for (std::size_t k = start; k != start + length; ++k) {
      if (exams_[k] != exam) builder.addOne(exams_[k]);
    }
  }
}

}  // namespace

bool holdersFit(std::size_t enrolments) {
  return Packing<std::uint64_t>::fits(enrolments);
}

std::unique_ptr<ExamIndex> holderIndex(const StudentRoster& roster, std::size_t tableSize,
                                       const IndexLayout& layout, Workers& workers,
                                       unsigned threads) {
  if (!layout.wide && Packing<std::uint32_t>::fits(roster.enrolmentCount())) {
    return std::make_unique<HolderIndex<std::uint32_t>>(roster, tableSize, layout.lengthBits,
                                                        workers, threads);
  }
  return std::make_unique<HolderIndex<std::uint64_t>>(roster, tableSize, layout.lengthBits, workers,
                                                      threads);
}

}  // namespace exameval
