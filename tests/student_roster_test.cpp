/*
 * Checks the roster that collects student records in the order they come. Records are appended by
 * copying, the last one can still gain exams, and clearing leaves a roster ready for use again.
 * Identifiers can be switched off, and then only their bytes are counted.
 */
#include "lists/student_roster.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace exameval {
namespace {

std::vector<ExamNumber> examsOf(const StudentRecord& record) {
  return {record.exams.begin(), record.exams.end()};
}

TEST(StudentRoster, KeepsRecordsInOrderAndExtendsTheLast) {
  StudentRoster roster;
  EXPECT_EQ(roster.size(), 0U);
  {
    // The roster copies: the source may go away afterwards.
    std::string id = "A";
    std::vector<ExamNumber> exams = {3};
    roster.appendCopy({id, exams});
    id = "changed";
    exams[0] = 99;
  }
  // Goes to record A, the last one so far; after B is appended, the same call extends B.
  roster.addExamToLast(7);
  const ExamNumber b = 3;
  roster.appendCopy({"B", {&b, 1}});
  roster.addExamToLast(5);
  // The same exam a second time is kept, not merged, so the enrolments come to 2 + 3 = 5.
  roster.addExamToLast(5);

  ASSERT_EQ(roster.size(), 2U);
  EXPECT_EQ(roster.recordAt(0).identifier, "A");
  EXPECT_EQ(examsOf(roster.recordAt(0)), (std::vector<ExamNumber>{3, 7}));
  EXPECT_EQ(roster.recordAt(1).identifier, "B");
  EXPECT_EQ(examsOf(roster.recordAt(1)), (std::vector<ExamNumber>{3, 5, 5}));
  EXPECT_EQ(roster.enrolmentCount(), 5U);
}

TEST(StudentRoster, ClearStartsAfresh) {
  StudentRoster roster;
  // Clearing a roster that has never held a record must work too.
  roster.clear();
  EXPECT_EQ(roster.size(), 0U);
  const ExamNumber one = 1;
  roster.appendCopy({"x", {&one, 1}});
  roster.clear();
  EXPECT_EQ(roster.size(), 0U);
  roster.appendCopy({"y", {&one, 1}});
  ASSERT_EQ(roster.size(), 1U);
  EXPECT_EQ(roster.recordAt(0).identifier, "y");
  EXPECT_EQ(examsOf(roster.recordAt(0)), (std::vector<ExamNumber>{1}));
}

TEST(StudentRoster, WithoutIdentifiersKeepsTheRecordsAndCountsTheBytes) {
  StudentRoster roster;
  roster.keepIdentifiers(false);
  const ExamNumber exams[] = {4, 2};
  roster.appendCopy({"abc", exams});
  // Takes only the first exam of the array, so the 9 added next makes the record 4, 9.
  roster.appendCopy({"de", {exams, 1}});
  roster.addExamToLast(9);
  ASSERT_EQ(roster.size(), 2U);
  EXPECT_EQ(roster.recordAt(0).identifier, "");
  EXPECT_EQ(examsOf(roster.recordAt(0)), (std::vector<ExamNumber>{4, 2}));
  EXPECT_EQ(examsOf(roster.recordAt(1)), (std::vector<ExamNumber>{4, 9}));
  // "abc" and "de" make 3 + 2 bytes, although neither text is kept.
  EXPECT_EQ(roster.identifierBytes(), 5U);
  roster.clear();
  // Clearing resets the byte count but not the choice to drop identifiers.
  EXPECT_FALSE(roster.keepsIdentifiers());
  EXPECT_EQ(roster.identifierBytes(), 0U);
}

}  // namespace
}  // namespace exameval
