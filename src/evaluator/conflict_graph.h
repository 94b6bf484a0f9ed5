#pragma once

#include <cstddef>
#include <memory_resource>
#include <vector>

#include "lists/exam_count_list.h"
#include "lists/student_roster.h"

namespace exameval {

// How the graph builder packs a record into its index: by default in 32 bits
// when the roster allows, with as many length bits as the starts leave. Tests
// force the 64-bit form, or a narrow length field that sends longer records
// down the looked-up path.
struct HolderLayout {
  bool wide = false;
  unsigned lengthBits = 0;  // 0: as many as the starts leave
};

// The conflict list of every exam 0 to tableSize - 1, in exam order, into
// lists, with entries allocated from memory. TimetableEvaluator's
// buildConflictGraph is this with the default layout.
void buildConflictLists(const StudentRoster& roster, std::size_t tableSize,
                        std::pmr::memory_resource* memory, std::vector<ExamCountList>& lists,
                        const HolderLayout& layout);

}  // namespace exameval
