// The conflict graph: for every exam, the exams that share student records with
// it and how many they share, each list in the order its entries are first met
// when records are visited in roster order (within a record, the positions of
// the exam ascending, and for each of them the other positions ascending).
//
// Lists are built one exam at a time from an index of what the records that
// hold each exam add to it (exam_index.h). Only records that hold exam a add
// to the list of a, so visiting them in roster order yields the same entries,
// counts and order as visiting every pair of positions of every record; a
// dense table of counts by exam number is the side index that makes each
// lookup constant time. As each list depends on the index alone, threads build
// lists of different exams at once, and every list comes out the same whatever
// the thread count; the index itself is made by threads that each take a run
// of records, so that every exam's records stay in roster order.
#include "evaluator/conflict_graph.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <memory_resource>
#include <vector>

#include "evaluator/errors.h"
#include "evaluator/thread_count.h"
#include "evaluator/timetable_evaluator.h"
#include "lists/huge_page_allocator.h"

namespace exameval {

namespace {

// Contiguous runs of the exams first to last - 1 with about equal work (the
// index's share of each exam, and one for the exam), claimed by the threads in
// turn: as starts of runs, with last at the end.
std::vector<std::size_t> examRuns(const std::vector<std::size_t>& begin, std::size_t first,
                                  std::size_t last, unsigned threads) {
  std::vector<std::size_t> runs{first};
  if (threads > 1) {
    const std::size_t work = begin[last] - begin[first] + (last - first);
    const std::size_t perRun = work / (std::size_t{16} * threads) + 1;
    std::size_t done = 0;
    for (std::size_t exam = first; exam < last; ++exam) {
      done += begin[exam + 1] - begin[exam] + 1;
      if (done >= perRun && exam + 1 < last) {
        runs.push_back(exam + 1);
        done = 0;
      }
    }
  }
  runs.push_back(last);
  return runs;
}

ExamCountList copyOf(const ConflictListView& view, std::pmr::memory_resource* memory) {
  std::pmr::vector<ExamNumber> exams(view.exams().begin(), view.exams().end(), memory);
  std::pmr::vector<std::uint32_t> narrow(view.size(), memory);
  std::pmr::vector<ExamCountList::WideCount> wide(memory);
  for (std::size_t i = 0; i < view.size(); ++i) {
    const std::int64_t count = view.countAt(i);
    if (count < ExamCountList::kWideCount) {
      narrow[i] = static_cast<std::uint32_t>(count);
    } else {
      narrow[i] = ExamCountList::kWideCount;
      wide.push_back({i, count});
    }
  }
  return {std::move(exams), std::move(narrow), std::move(wide)};
}

}  // namespace

unsigned graphThreads(const StudentRoster& roster, std::size_t tableSize) {
  const std::size_t enrolments = roster.enrolmentCount();
  // Each thread's builder takes 8 bytes per exam: together no more than the roster's exams.
  return std::min(threadsFor(enrolments, kEnrolmentsPerThread, evaluationThreads()),
                  threadsFor(enrolments, 2 * std::max<std::size_t>(tableSize, 1), kMaxThreads));
}

void requireIndexable(const StudentRoster& roster) {
  if (!holdersFit(roster.enrolmentCount()) ||
      roster.size() >= std::numeric_limits<std::uint32_t>::max()) {
    throw InputError("too many enrolments to index");
  }
}

void visitConflictLists(const StudentRoster& roster, std::size_t tableSize, ExamNumber first,
                        ExamNumber last, Workers& workers, unsigned threads,
                        const ListVisitor& visit, const IndexLayout& layout) {
  requireIndexable(roster);
  const auto begin = static_cast<std::size_t>(std::max(first, 0));
  const std::size_t end = std::min(static_cast<std::size_t>(std::max(last, 0)), tableSize);
  if (begin >= end) return;
  threads = std::clamp(threads, 1U, workers.count());
  std::unique_ptr<ExamIndex> index;
  if (layout.partners) index = partnerIndex(roster, tableSize, workers, threads);
  if (!index) index = holderIndex(roster, tableSize, layout, workers, threads);
  const std::vector<std::size_t> runs = examRuns(index->begin(), begin, end, threads);
  TaskCounter tasks(runs.size() - 1);
  workers.run(
      [&](unsigned worker) {
        ListBuilder builder(tableSize);
        for (std::size_t run = 0; tasks.next(run);) {
          for (std::size_t a = runs[run]; a < runs[run + 1]; ++a) {
            const auto exam = static_cast<ExamNumber>(a);
            index->collect(exam, builder);
            visit(exam, builder.view(), worker);
            builder.clear();
          }
        }
      },
      threads);
}

void buildConflictLists(const StudentRoster& roster, std::size_t tableSize,
                        std::span<std::pmr::memory_resource* const> memory,
                        std::vector<ExamCountList>& lists, const IndexLayout& layout) {
  lists.clear();
  lists.resize(tableSize);
  const auto threads = static_cast<unsigned>(memory.size());
  Workers workers(threads);
  visitConflictLists(
      roster, tableSize, 0, static_cast<ExamNumber>(tableSize), workers, threads,
      [&](ExamNumber exam, const ConflictListView& view, unsigned worker) {
        ExamCountList made = copyOf(view, memory[worker]);
        // Made in place, so that the list keeps its worker's arena.
        ExamCountList* slot = &lists[static_cast<std::size_t>(exam)];
        std::destroy_at(slot);
        std::construct_at(slot, std::move(made));
      },
      layout);
}

void TimetableEvaluator::buildConflictGraph() {
  // The lists live in arenas of huge pages, one per thread: millions of entries
  // in thousands of lists would otherwise cost a page fault every few kilobytes.
  conflictLists_.clear();
  graphArenas_.clear();
  const unsigned threads = graphThreads(roster_, tableSize_);
  std::vector<std::pmr::memory_resource*> memory;
  for (unsigned t = 0; t < threads; ++t) {
    graphArenas_.push_back(std::make_unique<std::pmr::monotonic_buffer_resource>(
        std::size_t{1} << 20, &HugePageResource::instance()));
    memory.push_back(graphArenas_.back().get());
  }
  buildConflictLists(roster_, tableSize_, memory, conflictLists_);
}

}  // namespace exameval
