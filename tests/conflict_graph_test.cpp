#include "evaluator/conflict_graph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory_resource>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "evaluator/timetable_evaluator.h"

namespace exameval {
namespace {

using Entries = std::vector<ExamCountEntry>;

// Each record is one student; identifiers are made distinct from neighbours.
TimetableEvaluator graphOf(const std::vector<std::vector<ExamNumber>>& records) {
  std::string text;
  for (std::size_t r = 0; r < records.size(); ++r) {
    for (const ExamNumber exam : records[r]) {
      text += "s" + std::to_string(r) + " " + std::to_string(exam) + "\n";
    }
  }
  TimetableEvaluator evaluator;
  evaluator.readStudents(FileContent{"t.stu", text});
  evaluator.buildConflictGraph();
  return evaluator;
}

Entries listOf(const TimetableEvaluator& evaluator, ExamNumber exam) {
  return evaluator.conflictList(exam).toEntries();
}

TEST(ConflictGraph, EntriesStandInFirstMetOrderWithSharedCounts) {
  EXPECT_TRUE(listOf(graphOf({}), 1).empty());
  EXPECT_TRUE(listOf(graphOf({{1}, {2}}), 1).empty());

  const auto three = graphOf({{1, 2, 3}});
  EXPECT_EQ(listOf(three, 1), (Entries{{2, 1}, {3, 1}}));
  EXPECT_EQ(listOf(three, 2), (Entries{{1, 1}, {3, 1}}));
  EXPECT_EQ(listOf(three, 3), (Entries{{1, 1}, {2, 1}}));

  const auto both = graphOf({{1, 2}, {2, 1}});
  EXPECT_EQ(listOf(both, 1), (Entries{{2, 2}}));
  EXPECT_EQ(listOf(both, 2), (Entries{{1, 2}}));

  EXPECT_EQ(listOf(graphOf({{1, 3}, {1, 2}}), 1), (Entries{{3, 1}, {2, 1}}));

  // Exam numbers beyond 16 bits, where the partner index does not serve.
  const auto wide = graphOf({{65536, 1, 70000}, {1, 65536}});
  EXPECT_EQ(listOf(wide, 1), (Entries{{65536, 2}, {70000, 1}}));
  EXPECT_EQ(listOf(wide, 65536), (Entries{{1, 2}, {70000, 1}}));
  EXPECT_EQ(listOf(wide, 70000), (Entries{{65536, 1}, {1, 1}}));

  const auto mixed = graphOf({{4, 2}, {2, 7, 4}});
  EXPECT_EQ(listOf(mixed, 4), (Entries{{2, 2}, {7, 1}}));
  EXPECT_EQ(listOf(mixed, 2), (Entries{{4, 2}, {7, 1}}));
  EXPECT_EQ(listOf(mixed, 7), (Entries{{2, 1}, {4, 1}}));
}

TEST(ConflictGraph, RepeatedExamsCountByMultiplicity) {
  const auto twice = graphOf({{1, 1, 2}});
  EXPECT_EQ(listOf(twice, 1), (Entries{{1, 2}, {2, 2}}));
  EXPECT_EQ(listOf(twice, 2), (Entries{{1, 2}}));
  EXPECT_EQ(listOf(graphOf({{1, 1, 1}}), 1), (Entries{{1, 6}}));

  // 100000 enrolments of one exam: m * (m - 1) is far beyond 32 bits.
  const auto many = graphOf({std::vector<ExamNumber>(100000, 3)});
  EXPECT_EQ(listOf(many, 3), (Entries{{3, 9999900000}}));
}

TEST(ConflictGraph, SplitStudentsShareNothing) {
  TimetableEvaluator evaluator;
  evaluator.readStudents(FileContent{"t.stu", "A 1\nB 5\nA 2\n"});
  evaluator.buildConflictGraph();
  EXPECT_TRUE(listOf(evaluator, 1).empty());
  EXPECT_TRUE(listOf(evaluator, 2).empty());
}

// Every ordered pair of positions of every record, with a linear search of the
// list: slow and plainly the definition.
std::vector<ExamCountList> referenceGraph(const StudentRoster& roster, std::size_t tableSize) {
  std::vector<ExamCountList> lists(tableSize);
  for (std::size_t r = 0; r < roster.size(); ++r) {
    const auto exams = roster.examsAt(r);
    for (std::size_t j = 0; j < exams.size(); ++j) {
      for (std::size_t k = 0; k < exams.size(); ++k) {
        if (j == k) continue;
        ExamCountList& list = lists[static_cast<std::size_t>(exams[j])];
        if (!list.incrementIfPresent(exams[k])) list.append(exams[k], 1);
      }
    }
  }
  return lists;
}

std::vector<ExamCountList> listsOn(const StudentRoster& roster, std::size_t tableSize,
                                   unsigned threads, const IndexLayout& layout) {
  const std::vector<std::pmr::memory_resource*> memory(threads, std::pmr::get_default_resource());
  std::vector<ExamCountList> lists;
  buildConflictLists(roster, tableSize, memory, lists, layout);
  return lists;
}

TEST(ConflictGraph, MatchesThePairByPairDefinitionOnRandomRostersAtAnyThreadCount) {
  std::mt19937 random(20261222);
  Workers workers(3);
  for (int round = 0; round < 200; ++round) {
    const int exams = 1 + static_cast<int>(random() % 30);
    // Every fourth roster is long enough to be indexed in several runs; every
    // other one lists no exam twice in a record, as the partner index needs.
    std::vector<std::vector<ExamNumber>> records(random() % (round % 4 == 0 ? 400 : 40));
    const bool distinct = round % 2 == 0;
    for (auto& record : records) {
      record.resize(random() % 8);
      // Small exam ranges make repeated exams within a record common.
      for (auto& exam : record) exam = static_cast<ExamNumber>(random() % exams);
      if (distinct) {
        std::sort(record.begin(), record.end());
        record.erase(std::unique(record.begin(), record.end()), record.end());
        std::shuffle(record.begin(), record.end(), random);
      }
    }
    const auto evaluator = graphOf(records);
    const StudentRoster& roster = evaluator.roster();
    const std::size_t tableSize = evaluator.tableSize();
    const auto expected = referenceGraph(roster, tableSize);
    for (std::size_t exam = 0; exam < expected.size(); ++exam) {
      ASSERT_EQ(listOf(evaluator, static_cast<ExamNumber>(exam)), expected[exam].toEntries())
          << "round " << round << ", exam " << exam;
    }
    // Both indexes, the holder index in its other packings too (64-bit, and
    // length fields so narrow that records of two or more exams take the
    // looked-up path), on 1 to 5 threads as the rounds go.
    const unsigned threads = 1 + round % 5;
    for (const IndexLayout layout :
         {IndexLayout{true, false, 0}, IndexLayout{false, false, 0}, IndexLayout{false, true, 0},
          IndexLayout{false, false, 1}, IndexLayout{false, true, 2}}) {
      const auto lists = listsOn(roster, tableSize, threads, layout);
      ASSERT_EQ(lists.size(), expected.size());
      for (std::size_t exam = 0; exam < expected.size(); ++exam) {
        ASSERT_EQ(lists[exam].toEntries(), expected[exam].toEntries())
            << "round " << round << ", exam " << exam << ", partners " << layout.partners
            << ", wide " << layout.wide << ", length bits " << layout.lengthBits << ", threads "
            << threads;
      }
    }
    // A visit of a range of exams sees each of them once, with its list.
    const auto first = static_cast<ExamNumber>(random() % tableSize);
    const auto last = static_cast<ExamNumber>(first + random() % (tableSize - first + 1));
    std::vector<int> visits(tableSize, 0);
    std::mutex mutex;
    visitConflictLists(roster, tableSize, first, last, workers, 3,
                       [&](ExamNumber exam, const ConflictListView& list, unsigned worker) {
                         ExamCountList copy;
                         for (std::size_t i = 0; i < list.size(); ++i) {
                           copy.append(list.exams()[i], list.countAt(i));
                         }
                         const std::lock_guard<std::mutex> lock(mutex);
                         ASSERT_LT(worker, 3U);
                         ++visits[static_cast<std::size_t>(exam)];
                         ASSERT_EQ(copy.toEntries(),
                                   expected[static_cast<std::size_t>(exam)].toEntries());
                       });
    for (std::size_t exam = 0; exam < tableSize; ++exam) {
      ASSERT_EQ(
          visits[exam],
          exam >= static_cast<std::size_t>(first) && exam < static_cast<std::size_t>(last) ? 1 : 0)
          << "round " << round << ", exam " << exam;
    }
  }
}

}  // namespace
}  // namespace exameval
