#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory_resource>
#include <span>
#include <vector>

#include "evaluator/parallel.h"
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

// One exam's conflict list as the builder holds it while visiting: the exams
// in first-met order and their counts, valid for the visit only.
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

// Calls visit(exam, list, worker) with the conflict list of every exam from
// first to last - 1 (last at most tableSize), each once, on up to `threads` of
// the workers (worker < threads); in ascending order on one thread, in no set
// order on several.
using ListVisitor =
    std::function<void(ExamNumber exam, const ConflictListView& list, unsigned worker)>;
void visitConflictLists(const StudentRoster& roster, std::size_t tableSize, ExamNumber first,
                        ExamNumber last, Workers& workers, unsigned threads,
                        const ListVisitor& visit, const HolderLayout& layout = {});

// The conflict list of every exam 0 to tableSize - 1, in exam order, into
// lists, built on up to memory.size() threads: worker w allocates its lists'
// entries from memory[w]. TimetableEvaluator's buildConflictGraph is this with
// one arena per thread and the default layout.
void buildConflictLists(const StudentRoster& roster, std::size_t tableSize,
                        std::span<std::pmr::memory_resource* const> memory,
                        std::vector<ExamCountList>& lists, const HolderLayout& layout = {});

// Below this many enrolments per thread, starting a thread costs more than it
// saves; graphThreads is evaluationThreads() bounded accordingly.
inline constexpr std::size_t kEnrolmentsPerThread = std::size_t{1} << 14;
unsigned graphThreads(const StudentRoster& roster);

// Throws the InputError of a roster too large for the index to address.
void requireIndexable(const StudentRoster& roster);

}  // namespace exameval
