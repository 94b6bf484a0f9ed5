#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory_resource>
#include <span>
#include <vector>

#include "evaluator/exam_index.h"
#include "evaluator/list_builder.h"
#include "evaluator/parallel.h"
#include "lists/exam_count_list.h"
#include "lists/student_roster.h"

namespace exameval {

// Calls visit(exam, list, worker) with the conflict list of every exam from
// first to last - 1 (last at most tableSize), each once, on up to `threads` of
// the workers (worker < threads); in ascending order on one thread, in no set
// order on several.
using ListVisitor =
    std::function<void(ExamNumber exam, const ConflictListView& list, unsigned worker)>;
void visitConflictLists(const StudentRoster& roster, std::size_t tableSize, ExamNumber first,
                        ExamNumber last, Workers& workers, unsigned threads,
                        const ListVisitor& visit, const IndexLayout& layout = {});

// The conflict list of every exam 0 to tableSize - 1, in exam order, into
// lists, built on up to memory.size() threads: worker w allocates its lists'
// entries from memory[w]. TimetableEvaluator's buildConflictGraph is this with
// one arena per thread and the default layout.
void buildConflictLists(const StudentRoster& roster, std::size_t tableSize,
                        std::span<std::pmr::memory_resource* const> memory,
                        std::vector<ExamCountList>& lists, const IndexLayout& layout = {});

// Below this many enrolments per thread, starting a thread costs more than it
// saves. graphThreads is evaluationThreads() bounded accordingly, and so that
// the threads' tables by exam take no more room than the roster.
inline constexpr std::size_t kEnrolmentsPerThread = std::size_t{1} << 14;
unsigned graphThreads(const StudentRoster& roster, std::size_t tableSize);

// Throws the InputError of a roster too large for the index to address.
void requireIndexable(const StudentRoster& roster);

}  // namespace exameval
