#pragma once

#include <string>

namespace exameval::testing {

// Eight exams in four periods (three on 01:01:2030, one on 02:01:2030) and two
// rooms, with every hard rule broken once or twice by kBrokenSolution. Its
// lines are numbered in the comments for the constraint findings.
//
// Students shared: 0-1 {3}, 0-2 {1}, 0-3 {2}, 0-4 {9}, 1-5 {4}, 2-5 {5, 11}.
// FRONTLOAD: the 2 largest exams are 0 and 3 (4 students each), the last 3
// periods 1 to 3.
inline const std::string kItcInstance =
    "[Exams:8]\n"       //  1
    "90, 1, 2, 3, 9\n"  //  2  exam 0
    "90, 3, 4\n"        //  3  exam 1
    "120, 1, 5, 11\n"   //  4  exam 2
    "60, 2, 6, 7, 8\n"  //  5  exam 3
    "200, 9\n"          //  6  exam 4
    "60, 4, 5, 11\n"    //  7  exam 5
    "90\n"              //  8  exam 6: no students
    "90, 10\n"          //  9  exam 7
    "[Periods:4]\n"     // 10
    "01:01:2030, 09:00:00, 120, 10\n"
    "01:01:2030, 13:00:00, 120, 0\n"
    "01:01:2030, 17:00:00, 180, 5\n"
    "02:01:2030, 09:00:00, 240, 0\n"
    "[Rooms:2]\n"  // 15
    "4, 0\n"
    "10, 20\n"
    "[PeriodHardConstraints]\n"  // 18
    "0, AFTER, 2\n"              // 19
    "1, EXCLUSION, 5\n"          // 20
    "2, EXAM_COINCIDENCE, 3\n"   // 21
    "7, AFTER, 0\n"              // 22
    "[RoomHardConstraints]\n"    // 23
    "3, ROOM_EXCLUSIVE\n"        // 24
    "6, ROOM_EXCLUSIVE\n"        // 25
    "[InstitutionalWeightings]\n"
    "TWOINAROW, 7\n"
    "TWOINADAY, 5\n"
    "PERIODSPREAD, 2\n"
    "NONMIXEDDURATIONS, 10\n"
    "FRONTLOAD, 2, 3, 3\n";

// Exam 7 unplaced. Conflicts 0-1 and 1-5 in period 0 (1 student each); slot
// (0, 0) seats 0 and 1, 6 students in 4 seats; exam 4 lasts 200 min in period
// 2 of 180; lines 19 (0 in 0 not after 2 in 1) and 20 (1 and 5 both in 0)
// violated; exam 3 shares (1, 1) with exam 2 against line 24. Distance 8.
// Two in a row: 0-2, 0-3 (periods 0 and 1) 7 each, 5-2 2 x 7 = 14: 28. Two in a
// day: 0-4 (0 and 2) 5. Spread (gap <= 2): every pair, 7 students. Mixed: (1,
// 1) holds 120 and 60 min, 10. Front load: exam 3 in period 1, 3. Room
// penalty: exams 2, 3, 5, 6 in room 1, 80. Period penalty: 0, 1, 5 in period 0
// and 4 in period 2, 35. Soft 168.
inline const std::string kBrokenSolution =
    "0, 0\n"
    "0, 0\n"
    "1, 1\n"
    "1, 1\n"
    "2, 0\n"
    "0, 1\n"
    "3, 1\n";

// Feasible. Two in a row 0-2, 0-3 (0 and 1): 14; two in a day 2-5 (0 and 2)
// 2 x 5 = 10; 1-5 in periods 2 and 3 lie on two days; spread: 0-1 (1, 3), 0-2,
// 0-3, 0-4 (1, 3), 1-5 (2, 3) 1 each, 2-5 2: 7. No mixed slot. Front load:
// exam 0 in period 1, 3. Room 1 holds 0, 1, 3, 6, 7: 100. Period 0 holds 2
// and 3, 20; period 2 holds 5 and 6, 10: 30. Soft 164.
inline const std::string kFeasibleSolution =
    "1, 1\n"
    "3, 1\n"
    "0, 0\n"
    "0, 1\n"
    "3, 0\n"
    "2, 0\n"
    "2, 1\n"
    "3, 1\n";

// kFeasibleSolution with exam 6 beside exam 5 in (2, 0), against line 25:
// distance 1; room penalty 80, mixed durations (60 and 90 min) 10: soft 154.
inline const std::string kCrowdedSolution =
    "1, 1\n"
    "3, 1\n"
    "0, 0\n"
    "0, 1\n"
    "3, 0\n"
    "2, 0\n"
    "2, 0\n"
    "3, 1\n";

}  // namespace exameval::testing
