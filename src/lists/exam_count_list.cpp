#include "lists/exam_count_list.h"

namespace exameval {

bool ExamCountList::incrementIfPresent(ExamNumber exam) {
  for (std::size_t i = 0; i < exams_.size(); ++i) {
    if (exams_[i] == exam) {
      ++counts_[i];
      return true;
    }
  }
  return false;
}

std::vector<ExamCountEntry> ExamCountList::toEntries() const {
  std::vector<ExamCountEntry> entries;
  entries.reserve(size());
  for (std::size_t i = 0; i < size(); ++i) entries.push_back(entryAt(i));
  return entries;
}

}  // namespace exameval
