// The conflict graph: for every exam, the exams that share student records with
// it and how many they share, each list in the order its entries are first met
// when records are visited in roster order (within a record, the positions of
// the exam ascending, and for each of them the other positions ascending).
//
// Lists are built one exam at a time from an index of the records that hold
// each exam. Only records that hold exam a add to the list of a, so visiting
// them in roster order yields the same entries, counts and order as visiting
// every pair of positions of every record, with a side index of positions that
// makes each lookup constant time.
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <vector>

#include "evaluator/errors.h"
#include "evaluator/timetable_evaluator.h"

namespace exameval {

namespace {

using RecordIndex = std::uint32_t;
constexpr RecordIndex kNoRecord = std::numeric_limits<RecordIndex>::max();

// An exam of a record that lists some exam more than once, with how often it
// stands there and where it stands first and second.
struct DistinctExam {
  ExamNumber exam;
  std::int64_t multiplicity;
  std::size_t firstPosition;
  std::size_t secondPosition;
};

// Records that hold exam a, for every a, in roster order and once each.
struct HolderIndex {
  std::vector<std::size_t> begin;  // tableSize + 1 offsets into records
  std::vector<RecordIndex> records;
  // The few records that list an exam twice, in first-position order.
  std::unordered_map<RecordIndex, std::vector<DistinctExam>> repeated;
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

HolderIndex indexHolders(const StudentRoster& roster, std::size_t tableSize) {
  HolderIndex index;
  const std::size_t recordCount = roster.size();
  if (recordCount >= kNoRecord) {
    throw InputError("too many student records: at most " + std::to_string(kNoRecord - 1));
  }
  std::vector<RecordIndex> lastRecord(tableSize, kNoRecord);
  std::vector<std::size_t> holders(tableSize + 1, 0);
  std::vector<std::int32_t> slotOf(tableSize, -1);
  for (RecordIndex r = 0; r < recordCount; ++r) {
    const std::span<const ExamNumber> exams = roster.examsAt(r);
    bool repeats = false;
    for (const ExamNumber exam : exams) {
      RecordIndex& last = lastRecord[static_cast<std::size_t>(exam)];
      if (last == r) {
        repeats = true;
      } else {
        last = r;
        ++holders[static_cast<std::size_t>(exam)];
      }
    }
    if (repeats) index.repeated.emplace(r, distinctExams(exams, slotOf));
  }
  index.begin.assign(tableSize + 1, 0);
  for (std::size_t exam = 0; exam < tableSize; ++exam) {
    index.begin[exam + 1] = index.begin[exam] + holders[exam];
  }
  index.records.resize(index.begin[tableSize]);
  std::vector<std::size_t> fill(index.begin.begin(), index.begin.end() - 1);
  for (RecordIndex r = 0; r < recordCount; ++r) {
    for (const ExamNumber exam : roster.examsAt(r)) {
      const auto e = static_cast<std::size_t>(exam);
      // A record already filed for this exam is the current one: skip repeats.
      if (fill[e] != index.begin[e] && index.records[fill[e] - 1] == r) continue;
      index.records[fill[e]++] = r;
    }
  }
  return index;
}

// Builds the list of one exam: counts by exam number, and the exams in the
// order they were first met. Both are scratch space reused from exam to exam.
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
    std::int64_t& total = count_[static_cast<std::size_t>(other)];
    if (total == 0) order_[met_++] = other;
    total += count;
  }

  // The finished list, sized exactly; the scratch space is reset for the next exam.
  ExamCountList take() {
    ExamCountList list;
    list.reserve(met_);
    for (std::size_t i = 0; i < met_; ++i) {
      std::int64_t& total = count_[static_cast<std::size_t>(order_[i])];
      list.append(order_[i], total);
      total = 0;
    }
    met_ = 0;
    return list;
  }

 private:
  std::vector<std::int64_t> count_;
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

}  // namespace

void TimetableEvaluator::buildConflictGraph() {
  conflictLists_.clear();
  conflictLists_.resize(tableSize_);
  const HolderIndex index = indexHolders(roster_, tableSize_);
  const ExamNumber* exams = roster_.allExams().data();
  const std::size_t* starts = roster_.examStarts().data();
  ListBuilder builder(tableSize_);
  for (std::size_t a = 0; a < tableSize_; ++a) {
    const auto exam = static_cast<ExamNumber>(a);
    const RecordIndex* holders = index.records.data() + index.begin[a];
    const std::size_t holderCount = index.begin[a + 1] - index.begin[a];
    for (std::size_t h = 0; h < holderCount; ++h) {
      // The holders of an exam lie anywhere in the roster: fetch the offsets of
      // records two strides ahead and the exams of records one stride ahead.
      constexpr std::size_t kStride = 8;
      if (h + 2 * kStride < holderCount) __builtin_prefetch(starts + holders[h + 2 * kStride]);
      if (h + kStride < holderCount) __builtin_prefetch(exams + starts[holders[h + kStride]]);
      const RecordIndex r = holders[h];
      if (!index.repeated.empty()) {
        const auto repeated = index.repeated.find(r);
        if (repeated != index.repeated.end()) {
          addRepeatedRecord(exam, repeated->second, builder);
          continue;
        }
      }
      for (std::size_t k = starts[r]; k != starts[r + 1]; ++k) {
        if (exams[k] != exam) builder.addOne(exams[k]);
      }
    }
    conflictLists_[a] = builder.take();
  }
}

}  // namespace exameval
