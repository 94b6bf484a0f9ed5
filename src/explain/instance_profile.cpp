/*
 * Gathers the figures of an instance in passes over the evaluator's tables: the records, the
 * records grouped by identifier, the exam numbers, then the conflict lists. The order matters,
 * because the identifier pass adds to the duplicates that the record pass counted, and the scan of
 * exam numbers reads the takers that pass filled in. The working arrays are indexed by exam
 * number, so each number in the roster and the exam file must be below tableSize.
 */
#include "explain/instance_profile.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string_view>

namespace exameval::report {

namespace {

// Means not seen yet. Record indices and group starts are compared with it in 32 bits, so they
// must stay below it.
constexpr std::uint32_t kNone = UINT32_MAX;

// Counts the records that take each exam and the exams a record lists twice.
void profileRecords(const StudentRoster& roster, std::size_t tableSize, InstanceProfile& profile,
                    std::vector<std::int64_t>& takers) {
  std::vector<std::uint32_t> lastRecord(tableSize, kNone);
  for (std::size_t r = 0; r < roster.size(); ++r) {
    for (const ExamNumber exam : roster.examsAt(r)) {
      std::uint32_t& last = lastRecord[static_cast<std::size_t>(exam)];
      // Remembering the last record for each exam saves clearing a set per record. A record
      // listing 5, 7, 5 adds one taker to 5, one to 7 and one duplicate.
      if (last == r) {
        ++profile.duplicatesWithinRecord;
      } else {
        last = static_cast<std::uint32_t>(r);
        ++takers[static_cast<std::size_t>(exam)];
      }
    }
  }
}

// Groups the records by identifier: distinct identifiers, split students and
// the duplicates between the records of one student.
void profileIdentifiers(const StudentRoster& roster, std::size_t tableSize,
                        InstanceProfile& profile) {
  std::vector<std::uint32_t> order(roster.size());
  std::iota(order.begin(), order.end(), 0U);
  const auto identifier = [&](std::uint32_t r) { return roster.recordAt(r).identifier; };
  // Sorting indices brings the records of one identifier together even when others lie between
  // them in the roster, which itself stays untouched.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return identifier(a) < identifier(b); });
  std::int64_t betweenRecords = 0;
  std::vector<std::uint32_t> lastGroup(tableSize, kNone);
  std::vector<std::uint32_t> lastRecord(tableSize, kNone);
  for (std::size_t begin = 0; begin < order.size();) {
    std::size_t end = begin + 1;
    while (end < order.size() && identifier(order[end]) == identifier(order[begin])) ++end;
    ++profile.distinctIdentifiers;
    // An identifier with a single record can repeat an exam only inside it, and the record pass
    // has counted that already.
    if (end - begin > 1) {
      ++profile.splitStudents;
      // The start index differs for each group, so marks left by earlier groups cannot match and
      // need no clearing.
      const auto group = static_cast<std::uint32_t>(begin);
      for (std::size_t i = begin; i < end; ++i) {
        for (const ExamNumber exam : roster.examsAt(order[i])) {
          const auto e = static_cast<std::size_t>(exam);
          // With records {3, 3} and {3} of one student, the second 3 is skipped here and the third
          // counts as between records. Added to the one within a record, that makes two
          // duplicates.
          if (lastRecord[e] == order[i]) continue;  // counted as within the record
          lastRecord[e] = order[i];
          if (lastGroup[e] == group) ++betweenRecords;
          lastGroup[e] = group;
        }
      }
    }
    begin = end;
  }
  profile.duplicateEnrolments = profile.duplicatesWithinRecord + betweenRecords;
}

}  // namespace

InstanceProfile profileInstance(const TimetableEvaluator& evaluator, std::size_t limit) {
  InstanceProfile profile;
  const StudentRoster& roster = evaluator.roster();
  const std::size_t tableSize = evaluator.tableSize();
  const std::int32_t examCount = evaluator.examCount();
  profile.periods = evaluator.periodCount();
  profile.examsEvaluated = examCount;
  profile.records = static_cast<std::int64_t>(roster.size());
  profile.enrolments = static_cast<std::int64_t>(roster.enrolmentCount());

  std::vector<std::int64_t> takers(tableSize, 0);
  profileRecords(roster, tableSize, profile, takers);
  profileIdentifiers(roster, tableSize, profile);

  std::vector<bool> listed(tableSize, false);
  for (const ExamNumber exam : evaluator.examFileNumbers()) {
    listed[static_cast<std::size_t>(exam)] = true;
  }
  // Going upwards leaves the largest used number in largestExamNumber and keeps both lists
  // ascending.
  for (std::size_t e = 0; e < tableSize; ++e) {
    const auto exam = static_cast<ExamNumber>(e);
    if (listed[e] || takers[e] > 0) {
      ++profile.examNumbersUsed;
      profile.largestExamNumber = exam;
    }
    if (listed[e] && evaluator.examValue(exam) != takers[e]) {
      // Only the list stops at the limit; the count goes on.
      if (profile.valueMismatches.size() < limit) {
        profile.valueMismatches.push_back({exam, evaluator.examValue(exam), takers[e]});
      }
      ++profile.valueMismatchCount;
    }
    if (takers[e] > 0 && (exam < 1 || exam > examCount)) {
      if (profile.enrolledNotEvaluated.size() < limit) profile.enrolledNotEvaluated.push_back(exam);
      ++profile.enrolledNotEvaluatedCount;
    }
  }

  for (ExamNumber a = 1; a <= examCount; ++a) {
    for (const ExamNumber b : evaluator.conflictList(a).exams()) {
      // A pair stands in the lists of both its exams; b > a counts it once.
      if (b > a && b <= examCount) ++profile.conflictPairs;
    }
  }
  if (examCount >= 2) {
    // The cast comes first, so the product is formed in double and cannot overflow 32 bits. Four
    // exams make 6 pairs, so 3 conflicts give 0.5.
    const double allPairs = static_cast<double>(examCount) * (examCount - 1) / 2.0;
    profile.conflictDensity = static_cast<double>(profile.conflictPairs) / allPairs;
  }
  return profile;
}

}  // namespace exameval::report
