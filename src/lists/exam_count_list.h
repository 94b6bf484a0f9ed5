#pragma once

#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <span>
#include <utility>
#include <vector>

namespace exameval {

// An exam number as it stands in the input files; it indexes every per-exam table.
using ExamNumber = std::int32_t;

// One (exam, count) entry. Counts are 64-bit: a record that lists one exam many
// times yields counts far beyond the 32-bit range.
struct ExamCountEntry {
  ExamNumber exam;
  std::int64_t count;

  friend bool operator==(const ExamCountEntry&, const ExamCountEntry&) = default;
};

// An ordered list of (exam, count) entries, kept in the order of the appends.
// Serves as the conflict list of an exam. Entries are reached by position in
// constant time; exam numbers are not kept unique by the list itself. Exams and
// counts are stored apart, which keeps a million-entry graph compact.
class ExamCountList {
 public:
  ExamCountList() = default;
  // A list of the entries (exams[i], counts[i]); both must be the same size.
  // The list keeps the vectors' memory resource (an arena, for the graph).
  ExamCountList(std::pmr::vector<ExamNumber> exams, std::pmr::vector<std::int64_t> counts)
      : exams_(std::move(exams)), counts_(std::move(counts)) {}

  void append(ExamNumber exam, std::int64_t count) {
    exams_.push_back(exam);
    counts_.push_back(count);
  }

  // Preconditions for the *At operations: index < size().
  ExamNumber examAt(std::size_t index) const { return exams_[index]; }
  std::int64_t countAt(std::size_t index) const { return counts_[index]; }
  ExamCountEntry entryAt(std::size_t index) const { return {exams_[index], counts_[index]}; }
  void addToCountAt(std::size_t index, std::int64_t amount) { counts_[index] += amount; }

  // Raises the count of the first entry for exam by 1; false when there is none.
  // A linear scan: callers that need speed keep their own index of positions.
  bool incrementIfPresent(ExamNumber exam);

  std::size_t size() const { return exams_.size(); }
  bool empty() const { return exams_.empty(); }
  void clear() {
    exams_.clear();
    counts_.clear();
  }
  void reserve(std::size_t n) {
    exams_.reserve(n);
    counts_.reserve(n);
  }
  std::span<const ExamNumber> exams() const { return exams_; }
  std::span<const std::int64_t> counts() const { return counts_; }
  // A copy of all entries, for inspection.
  std::vector<ExamCountEntry> toEntries() const;

 private:
  std::pmr::vector<ExamNumber> exams_;
  std::pmr::vector<std::int64_t> counts_;
};

}  // namespace exameval
