// Feasibility first: the distance, each hard count, and the findings behind them.
#include <array>
#include <string_view>

#include "itc_explain/itc_html_parts.h"
#include "page_kit/html_page.h"
#include "page_kit/html_text.h"

namespace exameval::report::itchtml {

namespace {

using html::str;

// name has to match both the costTerms() name and the term of the findings, since it is the key
// for the labels and the tables. An empty students drops that column; it must not be null, as its
// first character is read.
struct HardTerm {
  std::string_view name;
  const char* one;       // what the count counts, for 1
  const char* counted;   // and for any other count
  const char* heading;   // of its findings
  const char* students;  // the header of the findings' students column, if any
};
// This order is the order of the findings tables, while the counts at the top follow costTerms().
// A hard term without an entry here would show its count with no label and its findings not at
// all.
constexpr std::array<HardTerm, 6> kHardTerms = {{
    {"unplaced", "unplaced exam", "unplaced exams", "Unplaced exams", "students"},
    {"conflicts", "conflicting pair", "conflicting pairs",
     "Conflicts: exams sharing students in one period", "shared students"},
    {"room_occupancy", "room over capacity", "rooms over capacity", "Rooms over capacity",
     "seats over"},
    {"period_utilisation", "exam longer than its period", "exams longer than their period",
     "Exams longer than their period", "students"},
    {"period_related", "period constraint broken", "period constraints broken",
     "Period constraints broken", ""},
    {"room_related", "room-exclusive exam not alone", "room-exclusive exams not alone",
     "Room-exclusive exams sharing their room", "students in the room"},
}};

// The singular is for exactly 1, so 0 reads "0 conflicting pairs". An unknown name gives an empty
// label.
const char* countedBy(std::string_view name, std::int64_t count) {
  for (const HardTerm& term : kHardTerms) {
    if (term.name == name) return count == 1 ? term.one : term.counted;
  }
  return "";
}

// Gives the load of a room just when exams lists every exam held there. The sum is 64-bit, so many
// large exams do not overflow it.
std::int64_t seats(const itc::Instance& instance, const std::vector<itc::Exam>& exams) {
  std::int64_t load = 0;
  for (const itc::Exam e : exams) load += instance.size(e);
  return load;
}

std::string where(const itc::Finding& f) {
  if (f.period == itc::kUnplaced) return "-";
  // A pair's two exams may sit in different rooms: its place is its periods.
  const std::string_view term = f.term;
  // Two exams both in period 4 give "period 4", and exams in periods 4 and 6 give "periods 4 and
  // 6". If the second exam is unplaced, the first one's period stands alone.
  if (term == "conflicts" || term == "period_related") {
    if (f.otherPeriod == itc::kUnplaced || f.otherPeriod == f.period)
      return "period " + str(f.period);
    return "periods " + str(f.period) + " and " + str(f.otherPeriod);
  }
  return "period " + str(f.period) + ", room " + str(f.room);
}

// What a person fixing it needs beside the exams and the place.
std::string detail(const itc::Instance& instance, const itc::Finding& f) {
  const std::string_view term = f.term;
  if (term == "unplaced") return "no line in the timetable";
  // Gives the two sides of the excess, such as "120 students in 100 seats"; the difference belongs
  // in the "seats over" column.
  if (term == "room_occupancy") {
    return str(seats(instance, f.exams)) + " students in " + str(instance.capacity(f.room)) +
           " seats";
  }
  // The test for an empty list guards exams[0]; without an exam the detail stays empty.
  if (term == "period_utilisation" && !f.exams.empty()) {
    return str(instance.duration(f.exams[0])) + " minutes in a period of " +
           str(instance.periodDuration(f.period));
  }
  if (term == "period_related" && f.exams.size() == 2) {
    std::string line =
        "line " + str(f.line) + ": " + str(f.exams[0]) + ' ' + f.constraint + ' ' + str(f.exams[1]);
    // Two unplaced exams also have equal periods, hence the test for kUnplaced first.
    if (f.period != itc::kUnplaced && f.period == f.otherPeriod) line += ", both in one period";
    return line;
  }
  // The first exam of the finding is named as the exclusive one, so it must come before those
  // sharing the room.
  if (term == "room_related" && !f.exams.empty()) {
    return "line " + str(f.line) + ": " + str(f.exams[0]) + " ROOM_EXCLUSIVE";
  }
  return "";
}

std::string findingsOf(const itc::Instance& instance, const itc::Explanation& explanation,
                       const HardTerm& term) {
  std::size_t total = 0;
  std::vector<std::string> headers = {"exams", "where"};
  if (*term.students != '\0') headers.emplace_back(term.students);
  headers.emplace_back("detail");
  // 4 with the students column and 3 without. The third flag below therefore applies to students
  // in the first case and to detail in the second.
  const std::size_t columns = headers.size();
  HtmlTable table("findings-" + std::string(term.name), headers,
                  {false, false, columns == 4, false});
  for (const itc::Finding& f : explanation.findings) {
    // The null test must come first: comparing name with a null pointer would be undefined, and
    // where and detail also build a string_view from term.
    if (f.term == nullptr || term.name != f.term) continue;
    // Findings beyond kShownFindings are still counted, for the heading and for moreLine.
    if (++total > kShownFindings) continue;
    std::vector<std::string> row = {"<span class=\"mono\">" + examList(f.exams) + "</span>",
                                    where(f)};
    if (columns == 4) row.push_back(str(f.students));
    row.push_back(detail(instance, f));
    table.addRow(row);
  }
  // A kind without findings leaves no trace, neither heading nor empty table.
  if (total == 0) return "";
  return std::string("<h3>") + term.heading + " (" + str(static_cast<std::int64_t>(total)) +
         ")</h3>\n" + "<div class=\"scroll\">" + table.finish() + "</div>" +
         moreLine(total, kShownFindings, term.counted, " (--violations lists them all)");
}

}  // namespace

std::string feasibilitySection(const itc::Instance& instance, const itc::Explanation& explanation) {
  const itc::Cost& cost = explanation.cost;
  const bool feasible = cost.distance() == 0;
  std::string out = std::string(R"(<section id="feasibility" class="verdict )") +
                    (feasible ? "ok" : "bad") + "\" data-feasible=\"" +
                    (feasible ? "true" : "false") + "\">\n";
  std::string why;
  std::string counts;
  // One pass builds two texts: counts gets every hard term, zeros included, and why just the
  // broken ones. With 2 unplaced exams and 1 conflict, why reads "2 unplaced exams, 1 conflicting
  // pair".
  for (const itc::CostTerm& term : itc::costTerms()) {
    if (!term.hard) continue;
    const std::int64_t n = cost.*term.field;
    counts += std::string("<div><b id=\"count-") + term.name + '"' +
              (n > 0 ? " class=\"count\">" : ">") + str(n) + "</b>" + countedBy(term.name, n) +
              "</div>";
    if (n > 0) why += (why.empty() ? "" : ", ") + str(n) + ' ' + countedBy(term.name, n);
  }
  // why cannot be empty when the timetable is infeasible: the distance is the sum of these counts,
  // so at least one is above 0.
  out += feasible ? "<h2>Feasible: every exam placed, no hard constraint broken</h2>\n"
                  : "<h2>Infeasible: " + why + "</h2>\n";
  out += R"(<div class="numbers"><div class="big"><b id="distance")" +
         std::string(feasible ? ">" : " class=\"count\">") + str(cost.distance()) +
         "</b>distance to feasibility</div>" + counts + "</div>\n";
  // These two figures tell how bad the conflicts and full rooms are; they are not part of the
  // distance, which counts pairs and rooms.
  out += "<p>Students in conflict: <b id=\"conflict-students\">" + str(cost.conflictStudents) +
         "</b> (over the conflicting pairs); seats over capacity: <b id=\"excess-seats\">" +
         str(cost.excessSeats) + "</b>.</p>\n";
  for (const HardTerm& term : kHardTerms) out += findingsOf(instance, explanation, term);
  if (!feasible) {
    out +=
        "<p class=\"muted\">The distance adds the six counts; a timetable is feasible at "
        "0.</p>\n";
  }
  return out + "</section>\n";
}

}  // namespace exameval::report::itchtml
