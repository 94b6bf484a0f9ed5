/*
 * Drives a list of exam and count pairs through its public calls and checks the contents by
 * position and as a whole. Appending does not merge: a repeated exam gets an entry of its own, and
 * raising a count reaches the first entry with that exam. Counts cross the 32-bit limit both by
 * single steps and by sums, and clearing must leave nothing behind for later entries.
 */
#include "lists/exam_count_list.h"

#include <gtest/gtest.h>

#include <vector>

namespace exameval {
namespace {

TEST(ExamCountList, KeepsAppendOrderAndRaisesTheFirstMatchOnly) {
  ExamCountList list;
  EXPECT_EQ(list.size(), 0U);
  EXPECT_FALSE(list.incrementIfPresent(5));
  EXPECT_EQ(list.size(), 0U);

  list.append(5, 1);
  list.append(3, 1);
  list.append(5, 1);
  ASSERT_EQ(list.size(), 3U);
  EXPECT_EQ(list.examAt(0), 5);
  EXPECT_EQ(list.examAt(1), 3);
  EXPECT_EQ(list.examAt(2), 5);

  // Exam 5 stands at positions 0 and 2: the first count goes from 1 to 2, the second stays at 1.
  EXPECT_TRUE(list.incrementIfPresent(5));
  EXPECT_EQ(list.countAt(0), 2);
  EXPECT_EQ(list.countAt(2), 1);

  EXPECT_FALSE(list.incrementIfPresent(9));
  EXPECT_EQ(list.size(), 3U);
  EXPECT_EQ(list.countAt(1), 1);
}

TEST(ExamCountList, TreatsZeroAndNegativeNumbersAsOrdinaryAndStoresGivenCounts) {
  ExamCountList list;
  list.append(0, 1);
  list.append(-3, 1);
  list.append(7, 4);
  EXPECT_TRUE(list.incrementIfPresent(0));
  EXPECT_TRUE(list.incrementIfPresent(-3));
  EXPECT_EQ(list.countAt(0), 2);
  EXPECT_EQ(list.countAt(1), 2);
  EXPECT_EQ(list.countAt(2), 4);
  list.addToCountAt(2, 5000000000);
  EXPECT_EQ(list.countAt(2), 5000000004);  // beyond 32 bits
}

TEST(ExamCountList, CountsBeyond32BitsStayExact) {
  constexpr std::int64_t kTop = 0xffffffffLL;  // the first count that needs the side table
  ExamCountList list;
  list.append(1, kTop - 2);
  list.append(2, 1);
  list.append(3, 7000000000);
  list.append(4, kTop - 1);
  EXPECT_TRUE(list.incrementIfPresent(1));  // kTop - 1 still fits
  EXPECT_EQ(list.countAt(0), kTop - 1);
  EXPECT_TRUE(list.incrementIfPresent(1));  // kTop does not
  EXPECT_EQ(list.countAt(0), kTop);
  list.addToCountAt(3, 5);  // a later entry goes wide after an earlier one
  list.addToCountAt(0, 10);
  list.addToCountAt(2, 1);
  EXPECT_EQ(list.toEntries(),
            (std::vector<ExamCountEntry>{{1, kTop + 10}, {2, 1}, {3, 7000000001}, {4, kTop + 4}}));
  // Position 0 held a wide count until now, so a leftover of it would show below in place of the
  // 3.
  list.clear();
  list.append(5, 3);
  EXPECT_EQ(list.toEntries(), (std::vector<ExamCountEntry>{{5, 3}}));
}

TEST(ExamCountList, ClearLeavesAUsableEmptyList) {
  ExamCountList list;
  list.clear();
  EXPECT_EQ(list.size(), 0U);
  list.append(1, 1);
  list.append(2, 1);
  list.clear();
  EXPECT_EQ(list.size(), 0U);
  list.append(8, 1);
  ASSERT_EQ(list.size(), 1U);
  EXPECT_EQ(list.examAt(0), 8);
}

}  // namespace
}  // namespace exameval
