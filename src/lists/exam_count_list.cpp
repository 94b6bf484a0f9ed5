#include "lists/exam_count_list.h"

namespace exameval {

bool ExamCountList::incrementIfPresent(ExamNumber exam) {
  for (ExamCountEntry& entry : entries_) {
    if (entry.exam == exam) {
      ++entry.count;
      return true;
    }
  }
  return false;
}

}  // namespace exameval
