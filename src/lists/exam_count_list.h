#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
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
class ExamCountList {
 public:
  void append(ExamNumber exam, std::int64_t count) { entries_.push_back({exam, count}); }

  // Preconditions for the *At operations: index < size().
  ExamNumber examAt(std::size_t index) const { return entries_[index].exam; }
  std::int64_t countAt(std::size_t index) const { return entries_[index].count; }
  void addToCountAt(std::size_t index, std::int64_t amount) { entries_[index].count += amount; }

  // Raises the count of the first entry for exam by 1; false when there is none.
  // A linear scan: callers that need speed keep their own index of positions.
  bool incrementIfPresent(ExamNumber exam);

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  void clear() { entries_.clear(); }
  void reserve(std::size_t n) { entries_.reserve(n); }
  std::span<const ExamCountEntry> entries() const { return entries_; }

 private:
  std::vector<ExamCountEntry> entries_;
};

}  // namespace exameval
