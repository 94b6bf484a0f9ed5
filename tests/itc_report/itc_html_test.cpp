// The exam track's page on hand-made timetables: its figures are the cost's,
// the grid marks the rooms and exams that break a rule, long lists stop with a
// count of the rest, and the paths stay text. The page in a browser:
// itc_page_test.py.
#include "itc_explain/itc_html.h"

#include <gtest/gtest.h>

#include <string>

namespace exameval {
namespace {

namespace itc = exameval::itc;

// Five exams, three periods (the last on a second day), two rooms.
constexpr const char* kInstance =
    "[Exams:5]\n120, 1, 2, 3\n60, 3, 4\n120, 5, 6\n90, 1, 7\n60, 8\n"
    "[Periods:3]\n15:04:2005, 09:30:00, 120, 0\n15:04:2005, 14:00:00, 120, 5\n"
    "16:04:2005, 09:30:00, 60, 0\n"
    "[Rooms:2]\n3, 0\n2, 7\n"
    "[PeriodHardConstraints]\n0, AFTER, 2\n"
    "[RoomHardConstraints]\n4, ROOM_EXCLUSIVE\n"
    "[InstitutionalWeightings]\nTWOINAROW, 7\nTWOINADAY, 5\nPERIODSPREAD, 2\n"
    "NONMIXEDDURATIONS, 10\nFRONTLOAD, 3, 1, 5\n";

// Breaks every hard rule once: exams 0 and 1 share student 3 in period 0 and
// fill room 0's 3 seats with 5 students; exam 2 (120 minutes) sits in the
// 60-minute period 2, against 0 AFTER 2; exam 4, room-exclusive, shares room 0
// of period 1 with exam 3.
constexpr const char* kEveryRuleBroken = "0, 0\n0, 0\n2, 1\n1, 0\n1, 0\n";

std::string page(const itc::Timetable& timetable, const std::string& instancePath = "i.exam",
                 const std::string& solutionPath = "s.sol") {
  return report::itcHtmlPage(timetable, itc::explain(timetable), instancePath, solutionPath);
}

itc::Timetable timetableOf(const char* solution, const char* instance = kInstance) {
  const itc::Instance loaded = itc::Instance::fromText(instance);
  return {loaded, itc::parseSolution(loaded, solution)};
}

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The markup of the grid cell of one period and room, "" when absent.
std::string gridCell(const std::string& html, int period, int room) {
  const std::string title =
      "title=\"period " + std::to_string(period) + ", room " + std::to_string(room) + ":";
  const std::size_t at = html.find(title);
  if (at == std::string::npos) return "";
  const std::size_t begin = html.rfind("<td", at);
  return html.substr(begin, html.find("</td>", at) - begin);
}

TEST(ItcHtmlPage, ShowsEveryCountOfTheCostAndMarksTheGrid) {
  const itc::Timetable timetable = timetableOf(kEveryRuleBroken);
  const itc::Cost& cost = timetable.cost();
  ASSERT_EQ(cost.distance(), 5);
  ASSERT_EQ(cost.soft(), 7 + 2 + 20 + 5 + 7 + 10);
  const std::string html = page(timetable);

  EXPECT_TRUE(has(html, "data-feasible=\"false\""));
  EXPECT_TRUE(has(html, "<b id=\"distance\" class=\"count\">5</b>"));
  for (const itc::CostTerm& term : itc::costTerms()) {
    const std::string value = std::to_string(cost.*term.field);
    if (term.hard) {
      EXPECT_TRUE(has(html, std::string("<b id=\"count-") + term.name + '"' +
                                (cost.*term.field > 0 ? " class=\"count\">" : ">") + value +
                                "</b>"))
          << term.name;
      // Each hard finding listed under its term.
      EXPECT_TRUE(has(html, std::string("id=\"findings-") + term.name + '"') ||
                  cost.*term.field == 0)
          << term.name;
    }
    if (term.soft) {
      // The bar's tooltip, the name as the chart shows it.
      std::string tooltip = std::string("<title>") + term.name;
      for (char& c : tooltip) c = c == '_' ? ' ' : c;
      tooltip += ": ";
      tooltip += value;
      EXPECT_TRUE(has(html, tooltip + " from")) << term.name;
    }
  }
  EXPECT_TRUE(has(html, "<b id=\"conflict-students\">1</b>"));
  EXPECT_TRUE(has(html, "<b id=\"excess-seats\">2</b>"));
  EXPECT_TRUE(has(html, "<b id=\"soft-cost\">51</b>"));
  EXPECT_TRUE(has(html, "line 15: 0 AFTER 2"));

  // Room 0, period 0: over capacity and mixed; room 0, period 1: the exclusive
  // exam not alone, and mixed; room 1, period 2: nothing of its own, but exam 2
  // is too long for the period and breaks the AFTER line.
  const std::string crowded = gridCell(html, 0, 0);
  EXPECT_TRUE(has(crowded, "class=\"slot over mixed\"")) << crowded;
  EXPECT_TRUE(has(crowded, "over +2"));
  EXPECT_TRUE(has(crowded, "5/3"));
  EXPECT_TRUE(has(crowded,
                  "class=\"ex hard\" title=\"exam 1: 2 students, 60 minutes; in a "
                  "conflict\">1<small>(2)</small>"));
  EXPECT_TRUE(has(gridCell(html, 1, 0), "class=\"slot excl mixed\""));
  const std::string late = gridCell(html, 2, 1);
  EXPECT_TRUE(has(late, "class=\"slot\""));
  EXPECT_TRUE(has(late, "longer than its period; in a broken period constraint"));
  EXPECT_EQ(gridCell(html, 0, 1), "");  // an empty cell has no title
  EXPECT_TRUE(has(html, "<tr class=\"day\"><th scope=\"row\"><b>2</b> 16:04:2005 09:30:00"));
  EXPECT_TRUE(has(html, ">1 conflict</span></th>"));

  // The costliest exam first: exam 0 is in the conflict, the room over capacity and the
  // AFTER line.
  EXPECT_TRUE(has(html, "<tbody>\n<tr class=\"bad\"><td class=\"n\">0</td><td class=\"n\">0</td>"));
}

TEST(ItcHtmlPage, AFeasibleTimetableShowsNoFindingAndLeavesOutEmptyRooms) {
  // Every exam alone in its period, all in room 0 (room 1 unused).
  const itc::Timetable timetable = timetableOf("0, 0\n1, 0\n1, 0\n2, 0\n0, 0\n",
                                               "[Exams:5]\n60, 1\n60, 2\n60, 3\n60, 4\n60, 5\n"
                                               "[Periods:3]\n15:04:2005, 09:30:00, 120, 0\n"
                                               "15:04:2005, 14:00:00, 120, 0\n"
                                               "16:04:2005, 09:30:00, 60, 0\n"
                                               "[Rooms:2]\n3, 0\n2, 0\n[PeriodHardConstraints]\n"
                                               "[RoomHardConstraints]\n[InstitutionalWeightings]\n"
                                               "TWOINAROW, 7\nTWOINADAY, 5\nPERIODSPREAD, 2\n"
                                               "NONMIXEDDURATIONS, 10\nFRONTLOAD, 1, 1, 5\n");
  ASSERT_EQ(timetable.cost(), itc::Cost{});
  const std::string html = page(timetable);
  EXPECT_TRUE(has(html, "data-feasible=\"true\""));
  EXPECT_TRUE(has(html, "<h2>Feasible"));
  EXPECT_FALSE(has(html, "id=\"findings-"));
  EXPECT_FALSE(has(html, "class=\"count\""));
  EXPECT_TRUE(has(html, ">room 0<small>"));
  EXPECT_FALSE(has(html, ">room 1<small>"));
  EXPECT_TRUE(has(html, "by 1 of 2 rooms (the rooms without an exam are left out)"));
  EXPECT_TRUE(has(html, "No exam carries a cost."));
}

TEST(ItcHtmlPage, LongListsStopWithACountOfTheRest) {
  // 30 exams sharing one student, all in one period: 435 conflicting pairs.
  std::string instance = "[Exams:30]\n";
  std::string solution;
  for (int e = 0; e < 30; ++e) {
    instance += "60, 1\n";
    solution += "0, 0\n";
  }
  instance +=
      "[Periods:1]\n01:01:2020, 09:00:00, 60, 0\n[Rooms:1]\n100, 0\n[PeriodHardConstraints]\n"
      "[RoomHardConstraints]\n[InstitutionalWeightings]\nTWOINAROW, 1\nTWOINADAY, 1\n"
      "PERIODSPREAD, 1\nNONMIXEDDURATIONS, 1\nFRONTLOAD, 1, 1, 1\n";
  const itc::Timetable timetable = timetableOf(solution.c_str(), instance.c_str());
  ASSERT_EQ(timetable.cost().conflicts, 435);
  const std::string html = page(timetable);
  EXPECT_TRUE(has(html, "(435)</h3>"));
  EXPECT_TRUE(has(html, "and 425 more conflicting pairs"));
  EXPECT_TRUE(has(html, "and 10 more exams"));  // 30 exams, each in conflicts
  EXPECT_TRUE(has(html, ">435 conflicts</span></th>"));
  // The slot lists its 30 exams in full, and the slot's list in the findings is cut.
  EXPECT_TRUE(has(gridCell(html, 0, 0), ">29<small>(1)</small>"));
}

TEST(ItcHtmlPage, PathsAreTextAndThePageLoadsNothing) {
  const itc::Timetable timetable = timetableOf("");  // nothing placed
  const std::string html = page(timetable, "<script>\"a&'\xff.exam", "</title><b>.sol");
  EXPECT_TRUE(has(html, "<title>exameval-itc &lt;script&gt;&quot;a&amp;&#39;\\xff.exam</title>"));
  EXPECT_TRUE(has(html, "&lt;/title&gt;&lt;b&gt;.sol"));
  EXPECT_TRUE(has(html, "No exam is placed."));
  EXPECT_TRUE(has(html, "<b id=\"count-unplaced\" class=\"count\">5</b>"));
  EXPECT_EQ(html.rfind("<!DOCTYPE html>\n", 0), 0U);
  EXPECT_TRUE(has(html, "content=\"default-src 'none'; style-src 'unsafe-inline'\""));
  EXPECT_FALSE(has(html, "</title><b>"));
  for (const char* loads : {"<script", "src=", "href=", "url(", "@import", "http:", "https:"}) {
    EXPECT_FALSE(has(html, loads)) << loads;
  }
}

}  // namespace
}  // namespace exameval
