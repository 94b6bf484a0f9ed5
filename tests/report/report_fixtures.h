#pragma once

#include <string>
#include <vector>

#include "support/test_support.h"

namespace exameval::testing {

// Runs the built exameval-report with args in the directory cwd.
inline RunResult runReport(const std::vector<std::string>& args, const std::string& cwd) {
  std::vector<std::string> argv = {EXAMEVAL_REPORT_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  return runProgram(argv, cwd);
}

// Instance "a": 5 periods, exams 1 to 4 (exam 4's value 5 against its 2
// records), seven records of which s1's two (a split student who takes exam 1
// in both: a duplicate enrolment), and exam 9, enrolled but never evaluated.
// Records: s1 {1 2}, s2 {3}, s3 {2 3 4}, s1 {4 1}, s4 {1}, s5 {9}, s6 {9}.
inline const Instance kInstanceA = {
    "5\n",
    "1 3\n2 2\n3 2\n4 5\n",
    "s1 1\ns1 2\ns2 3\ns3 2\ns3 3\ns3 4\ns1 4\ns1 1\ns4 1\ns5 9\ns6 9\n",
    // Every pair in the window: 1-2 and 3-4 one apart, 2-4 two, 2-3 and 1-4
    // three. The pair "9 2" comes after the fourth and is ignored.
    "1 0\n2 1\n3 4\n4 3\n9 2\n",
};

// Exams 1 and 2 clash in period 0; exam 3 sits in period 9, beyond the last
// period 4, so that only exam 3 sees exam 4 (five apart).
inline const std::string kClashingA = "1 0\n2 0\n3 9\n4 4\n";
// Penalty 28 / 7: every pair 2 or 4 apart; exams 1 and 3 share period 0 but
// no record.
inline const std::string kCheapA = "1 0\n2 4\n3 0\n4 2\n";
// Exam 4 left out.
inline const std::string kIncompleteA = "1 0\n2 1\n3 4\n";

// Instance "c": record a lists exam 1 twice (a clash with itself) beside exam 2;
// the solution names exam 2 twice, so exam 3 is left unplaced, and "3 0"
// comes after the three pairs read.
inline const Instance kInstanceC = {"3\n", "1 1\n2 1\n3 1\n", "a 1\na 1\na 2\nb 3\n",
                                    "2 0\n2 1\n1 2\n3 0\n"};

}  // namespace exameval::testing
