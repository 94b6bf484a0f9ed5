// The partner index: for every exam a, the other exams of each record that
// holds a, record after record in roster order and in position order within a
// record, which are exactly the entries each record adds to the list of a. A
// record of k exams stands k - 1 times for each of its exams, so the index is
// kept for short records: it then costs little more room than the records,
// and building each list becomes one sequential pass instead of a fetch from
// anywhere in the roster for every record.
#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>

#include "evaluator/exam_index.h"
#include "lists/huge_page_allocator.h"

namespace exameval {

namespace {

using Partner = std::uint16_t;

// At most this many partners per enrolment, as records of 7 exams give.
constexpr std::size_t kPartnersPerEnrolment = 6;

class PartnerIndex : public ExamIndex {
 public:
  PartnerIndex(std::vector<std::size_t> begin, LargeVector<Partner> partners)
      : begin_(std::move(begin)), partners_(std::move(partners)) {}

  const std::vector<std::size_t>& begin() const override { return begin_; }
  void collect(ExamNumber exam, ListBuilder& builder) const override {
    const auto a = static_cast<std::size_t>(exam);
    const Partner* end = partners_.data() + begin_[a + 1];
    for (const Partner* p = partners_.data() + begin_[a]; p != end; ++p) builder.addOne(*p);
  }

 private:
  std::vector<std::size_t> begin_;
  LargeVector<Partner> partners_;
};

}  // namespace

std::unique_ptr<ExamIndex> partnerIndex(const StudentRoster& roster, std::size_t tableSize,
                                        Workers& workers, unsigned threads) {
  if (tableSize > std::size_t{std::numeric_limits<Partner>::max()} + 1) return nullptr;
  const std::span<const StudentRoster::Offset> starts = roster.examStarts();
  const ExamNumber* all = roster.allExams().data();
  std::vector<RecordRun> runs = splitRecords(roster, tableSize, threads);

  // Each run counts the partners of every exam, and whether a record repeats one.
  std::atomic<bool> repeats{false};
  countRuns(runs, tableSize, workers,
            [&](std::size_t /*r*/, RecordRun& run, std::vector<std::uint32_t>& lastRecord) {
              bool repeated = false;
              for (std::size_t record = run.firstRecord; record < run.endRecord; ++record) {
                const std::size_t others = std::size_t{starts[record + 1]} - starts[record] - 1;
                const auto mark = static_cast<std::uint32_t>(record);
                for (std::size_t k = starts[record]; k != starts[record + 1]; ++k) {
                  const auto exam = static_cast<std::size_t>(all[k]);
                  repeated |= lastRecord[exam] == mark;
                  lastRecord[exam] = mark;
                  run.fill[exam] += others;
                }
              }
              if (repeated) repeats = true;
            });
  if (repeats) return nullptr;
  std::vector<std::size_t> begin = placeRuns(runs, tableSize);
  if (begin[tableSize] > kPartnersPerEnrolment * roster.enrolmentCount()) return nullptr;

  LargeVector<Partner> partners(begin[tableSize]);
  forEachRun(runs, workers, [&](std::size_t /*r*/, RecordRun& run) {
    for (std::size_t record = run.firstRecord; record < run.endRecord; ++record) {
      const ExamNumber* exams = all + starts[record];
      const std::size_t length = std::size_t{starts[record + 1]} - starts[record];
      for (std::size_t j = 0; j < length; ++j) {
        std::size_t& fill = run.fill[static_cast<std::size_t>(exams[j])];
        Partner* to = partners.data() + fill;
        for (std::size_t k = 0; k < length; ++k) {
          if (k != j) *to++ = static_cast<Partner>(exams[k]);
        }
        fill += length - 1;
      }
    }
  });
  return std::make_unique<PartnerIndex>(std::move(begin), std::move(partners));
}

}  // namespace exameval
