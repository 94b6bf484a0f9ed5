#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "lists/exam_count_list.h"

namespace exameval {

// One exam's conflict list as the builder holds it: the exams in first-met
// order and their counts, valid until the builder moves on.
class ConflictListView {
 public:
  ConflictListView(std::span<const ExamNumber> exams, const std::uint32_t* counts,
                   const std::int64_t* extra)
      : exams_(exams), counts_(counts), extra_(extra) {}

  std::size_t size() const { return exams_.size(); }
  std::span<const ExamNumber> exams() const { return exams_; }
  std::int64_t countAt(std::size_t index) const { return countOf(exams_[index]); }
  // The count of the entry for `exam`, which must be in the list.
  std::int64_t countOf(ExamNumber exam) const {
    const auto e = static_cast<std::size_t>(exam);
    return std::int64_t{counts_[e]} + (extra_ != nullptr ? extra_[e] : 0);
  }

 private:
  std::span<const ExamNumber> exams_;
  const std::uint32_t* counts_;  // by exam number
  const std::int64_t* extra_;    // by exam number, when records repeat exams
};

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
  // At most one tally per record that holds the exam, and records are fewer than 2^32.
  std::vector<std::uint32_t> count_;
  std::vector<std::int64_t> extra_;
  std::vector<ExamNumber> order_;
  std::size_t met_ = 0;
};

}  // namespace exameval
