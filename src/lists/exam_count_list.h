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
// constant time; exam numbers are not kept unique by the list itself.
//
// Counts are 64-bit and never negative. They are stored in 32 bits, which keeps
// a graph of millions of entries compact; the rare count that does not fit
// stands as kWideCount there and lives in a side table.
class ExamCountList {
 public:
  static constexpr std::uint32_t kWideCount = 0xffffffffU;
  struct WideCount {
    std::size_t index;
    std::int64_t count;
  };

  ExamCountList() = default;
  // A list of the entries (exams[i], narrow[i]), where narrow[i] is kWideCount
  // for the entries of `wide` (ascending by index). The list keeps the vectors'
  // memory resource (an arena, for the graph).
  ExamCountList(std::pmr::vector<ExamNumber> exams, std::pmr::vector<std::uint32_t> narrow,
                std::pmr::vector<WideCount> wide)
      : exams_(std::move(exams)), narrow_(std::move(narrow)), wide_(std::move(wide)) {}

  void append(ExamNumber exam, std::int64_t count) {
    exams_.push_back(exam);
    narrow_.push_back(0);
    setCountAt(exams_.size() - 1, count);
  }

  // Preconditions for the *At operations: index < size().
  ExamNumber examAt(std::size_t index) const { return exams_[index]; }
  std::int64_t countAt(std::size_t index) const {
    return narrow_[index] != kWideCount ? narrow_[index] : wideCountAt(index);
  }
  ExamCountEntry entryAt(std::size_t index) const { return {exams_[index], countAt(index)}; }
  void addToCountAt(std::size_t index, std::int64_t amount) {
    setCountAt(index, countAt(index) + amount);
  }

  // Raises the count of the first entry for exam by 1; false when there is none.
  // A linear scan: callers that need speed keep their own index of positions.
  bool incrementIfPresent(ExamNumber exam);

  std::size_t size() const { return exams_.size(); }
  bool empty() const { return exams_.empty(); }
  // True when some count does not fit in 32 bits (see narrowCounts).
  bool hasWideCounts() const { return !wide_.empty(); }
  void clear() {
    exams_.clear();
    narrow_.clear();
    wide_.clear();
  }
  void reserve(std::size_t n) {
    exams_.reserve(n);
    narrow_.reserve(n);
  }
  std::span<const ExamNumber> exams() const { return exams_; }
  // The stored counts, for passes that need raw speed: an entry that reads
  // kWideCount takes its count from countAt.
  std::span<const std::uint32_t> narrowCounts() const { return narrow_; }
  // A copy of all entries, for inspection.
  std::vector<ExamCountEntry> toEntries() const;

 private:
  std::int64_t wideCountAt(std::size_t index) const;
  void setCountAt(std::size_t index, std::int64_t count);

  std::pmr::vector<ExamNumber> exams_;
  std::pmr::vector<std::uint32_t> narrow_;
  std::pmr::vector<WideCount> wide_;  // ascending by index
};

}  // namespace exameval
