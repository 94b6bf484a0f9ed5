/*
 * Holds the searching parts of ExamCountList: the scan for an exam number and the upkeep of the
 * side table, which binary search by index reads and keeps sorted.
 */
#include "lists/exam_count_list.h"

#include <algorithm>

namespace exameval {

bool ExamCountList::incrementIfPresent(ExamNumber exam) {
  for (std::size_t i = 0; i < exams_.size(); ++i) {
    if (exams_[i] == exam) {
      addToCountAt(i, 1);
      return true;
    }
  }
  return false;
}

namespace {

bool byIndex(const ExamCountList::WideCount& wide, std::size_t index) {
  return wide.index < index;
}

}  // namespace

// Call only for an entry marked kWideCount: the search result is dereferenced without a test for
// the end.
std::int64_t ExamCountList::wideCountAt(std::size_t index) const {
  return std::lower_bound(wide_.begin(), wide_.end(), index, byIndex)->count;
}

void ExamCountList::setCountAt(std::size_t index, std::int64_t count) {
  // The comparison is strict because a count equal to kWideCount would read as the marker, so it
  // goes to the side table too.
  if (narrow_[index] != kWideCount && count < kWideCount) {
    narrow_[index] = static_cast<std::uint32_t>(count);
    return;
  }
  // Counts only grow, so an entry that went wide stays wide.
  const auto wide = std::lower_bound(wide_.begin(), wide_.end(), index, byIndex);
  if (wide != wide_.end() && wide->index == index) {
    wide->count = count;
  } else {
    // Inserting at the position found keeps wide_ ascending, which each later search relies on.
    narrow_[index] = kWideCount;
    wide_.insert(wide, {index, count});
  }
}

std::vector<ExamCountEntry> ExamCountList::toEntries() const {
  std::vector<ExamCountEntry> entries;
  entries.reserve(size());
  for (std::size_t i = 0; i < size(); ++i) entries.push_back(entryAt(i));
  return entries;
}

}  // namespace exameval
