// The timetable as a grid: periods as rows, the rooms that hold an exam as
// columns, each cell its exams and seats, the cells and exams that break a
// hard rule marked. Rooms without an exam are left out, so that the grid of a
// large instance stays as wide as the rooms it uses.
#include <algorithm>

#include "itc_explain/itc_html_parts.h"
#include "page_kit/html_page.h"
#include "page_kit/html_text.h"

namespace exameval::report::itchtml {

// Only --clashbg and --costbg are defined here; the other colour variables must come from the
// page. The capped height makes .grid-wrap the scroll box that the sticky headers hold to.
// Separate borders matter because collapsed ones do not travel with sticky cells. The z-index
// order is row heads 1, column heads 2, corner 3, so that the corner covers both when the grid
// scrolls either way. Print drops the cap and the stickiness, as paper cannot scroll. A cell both
// hard and mixed gets a split background, so neither mark hides the other.
const char* const kGridStyle = R"css(
:root{--clashbg:#fbe3e4;--costbg:#fcecd9}
@media screen and (prefers-color-scheme:dark){:root{--clashbg:#3d1d20;--costbg:#3a2b18}}
.grid-wrap{overflow:auto;max-height:85vh;width:fit-content;max-width:100%;border:1px solid var(--line);margin:.5rem 0}
table.grid{font-size:.78rem;margin:0;border-collapse:separate;border-spacing:0}
table.grid th,table.grid td{padding:.15rem .35rem;border:0;border-right:1px solid var(--line);
border-bottom:1px solid var(--line);min-width:4.5rem}
table.grid td{max-width:15rem}
table.grid thead th{position:sticky;top:0;z-index:2;background:var(--panel);color:var(--fg)}
table.grid tbody th{position:sticky;left:0;z-index:1;background:var(--panel);
white-space:nowrap;font-weight:400;color:var(--fg)}
table.grid thead th:first-child{left:0;z-index:3}
table.grid small{display:block;color:var(--muted)}
table.grid tr.day>*{border-top:2px solid var(--muted)}
.ex{white-space:nowrap;margin-right:.3rem}.ex small{display:inline!important;margin-left:.05rem}
.ex.hard{color:var(--clash);font-weight:700}
td.slot .load{color:var(--muted)}td.over .load{color:var(--clash);font-weight:700}
td.over,td.excl{background:var(--clashbg)}td.mixed{background:var(--costbg)}
td.over.mixed,td.excl.mixed{background:linear-gradient(135deg,var(--clashbg) 60%,var(--costbg) 60%)}
.flag{display:inline-block;font-size:.7rem;line-height:1.3;padding:0 .25rem;margin:.1rem .15rem 0 0;
border-radius:.2rem;background:var(--clash);color:var(--bg)}.flag.soft{background:var(--cost)}
.key.soft{background:var(--cost)}.key.tint{background:var(--clashbg);border:1px solid var(--clash)}
@media print{.grid-wrap{max-height:none;overflow:visible;border:0}
table.grid thead th,table.grid tbody th{position:static}}
)css";

namespace {

using html::plural;
using html::str;

// The hard and mixed-duration marks of the findings, by slot and by exam.
struct Marks {
  // Row length of the slot arrays: the instance's full room count, not the number of columns
  // shown.
  std::int32_t rooms = 0;
  std::vector<std::int64_t> over;       // seats over capacity, by slot
  std::vector<char> exclusive;          // a room-exclusive exam shares the slot
  std::vector<char> mixed;              // mixed durations in the slot
  std::vector<std::int64_t> conflicts;  // conflicting pairs, by period
  // Either empty or a run of "; reason" pieces, so it can be appended to a title as it stands.
  std::vector<std::string> why;         // by exam: the hard rules it breaks

  // Row-major index, period first: with 4 rooms, period 2 and room 3 give 2 * 4 + 3 = 11. Both
  // arguments must be real numbers, since an unplaced value would index outside the arrays. The
  // widening before the product keeps it out of 32-bit arithmetic.
  std::size_t slot(itc::Period p, itc::Room r) const {
    return static_cast<std::size_t>(p) * static_cast<std::size_t>(rooms) +
           static_cast<std::size_t>(r);
  }
  // Adds a reason once per exam: an exam in three conflicts still reads "; in a conflict". The
  // test is a substring search, so a new reason must not be contained in another one, or it could
  // be dropped.
  void blame(itc::Exam exam, const char* reason) {
    std::string& text = why[static_cast<std::size_t>(exam)];
    if (text.find(reason) != std::string::npos) return;
    text += "; ";
    text += reason;
  }
};

// One pass over the findings, sorting each by its term name into slot, period or exam marks. Terms
// not named here, such as most soft ones, leave no mark. The arrays are sized by the whole
// instance, so each valid period, room and exam number can index them directly.
Marks marksOf(const itc::Instance& instance, const itc::Explanation& explanation) {
  Marks m;
  m.rooms = instance.roomCount();
  const std::size_t slots =
      static_cast<std::size_t>(instance.periodCount()) * static_cast<std::size_t>(m.rooms);
  m.over.assign(slots, 0);
  m.exclusive.assign(slots, 0);
  m.mixed.assign(slots, 0);
  m.conflicts.assign(static_cast<std::size_t>(instance.periodCount()), 0);
  m.why.assign(static_cast<std::size_t>(instance.examCount()), "");
  for (const itc::Finding& f : explanation.findings) {
    // Must come first: a string_view cannot be built from a null term, and a finding without a
    // period has no row to mark.
    if (f.term == nullptr || f.period == itc::kUnplaced) continue;
    const std::string_view term = f.term;
    const bool inSlot = f.room != itc::kUnplaced;
    if (term == "room_occupancy" && inSlot) {
      // Summed, so several findings for one slot add up: 5 and 3 show as "over +8".
      m.over[m.slot(f.period, f.room)] += f.students;
    } else if (term == "room_related" && inSlot) {
      m.exclusive[m.slot(f.period, f.room)] = 1;
      // Only the first exam listed gets the reason; the others sharing the room stay unmarked,
      // though the cell itself is tinted.
      if (!f.exams.empty()) m.blame(f.exams[0], "room-exclusive, not alone");
    } else if (term == "mixed_durations" && inSlot) {
      m.mixed[m.slot(f.period, f.room)] = 1;
    } else if (term == "conflicts") {
      // Counted by period and without the inSlot test, since the exams of a conflict may sit in
      // different rooms.
      ++m.conflicts[static_cast<std::size_t>(f.period)];
      for (const itc::Exam e : f.exams) m.blame(e, "in a conflict");
    } else if (term == "period_utilisation") {
      for (const itc::Exam e : f.exams) m.blame(e, "longer than its period");
    } else if (term == "period_related") {
      for (const itc::Exam e : f.exams) m.blame(e, "in a broken period constraint");
    }
  }
  return m;
}

// An exam is shown as hard exactly when it has a reason of its own. Sitting in an overfull room
// marks the cell and not the exam. The reasons follow the duration in the tooltip, as in "120
// minutes; in a conflict".
std::string examSpan(const itc::Instance& instance, const Marks& marks, itc::Exam e) {
  const std::string& why = marks.why[static_cast<std::size_t>(e)];
  return std::string("<span class=\"ex") + (why.empty() ? "" : " hard") + "\" title=\"exam " +
         str(e) + ": " + plural(instance.size(e), "student", "students") + ", " +
         str(instance.duration(e)) + " minutes" + why + "\">" + str(e) + "<small>(" +
         str(instance.size(e)) + ")</small></span>";
}

// The marks come from the findings and are not worked out again from load and capacity, so the
// grid agrees with the explanation it is given. The three tests are independent, and one cell can
// carry all three flags.
std::string cell(const itc::Instance& instance, const Marks& marks, itc::Period p, itc::Room r,
                 const std::vector<itc::Exam>& exams) {
  // An empty slot returns before the marks are read, so it never shows a tint or a flag.
  if (exams.empty()) return "<td></td>";
  std::int64_t load = 0;
  for (const itc::Exam e : exams) load += instance.size(e);
  const std::size_t at = marks.slot(p, r);
  std::string classes = "slot";
  std::string flags;
  std::string title = "period " + str(p) + ", room " + str(r) + ": " +
                      plural(static_cast<std::int64_t>(exams.size()), "exam", "exams") + ", " +
                      str(load) + " students in " + str(instance.capacity(r)) + " seats";
  if (marks.over[at] > 0) {
    classes += " over";
    flags += "<span class=\"flag\">over +" + str(marks.over[at]) + "</span>";
    title += "; over capacity";
  }
  if (marks.exclusive[at] != 0) {
    classes += " excl";
    flags += "<span class=\"flag\">exclusive</span>";
    title += "; a room-exclusive exam is not alone";
  }
  if (marks.mixed[at] != 0) {
    classes += " mixed";
    flags += "<span class=\"flag soft\">mixed</span>";
    title += "; mixed durations";
  }
  std::string out = "<td class=\"" + classes + "\" title=\"" + title + "\">";
  for (const itc::Exam e : exams) out += examSpan(instance, marks, e) + ' ';  // room to wrap
  return out + "<div class=\"load\">" + str(load) + "/" + str(instance.capacity(r)) + "</div>" +
         flags + "</td>";
}

// The totals are passed in because the caller gathers them while it builds the row's cells. Date
// and time are text and go through htmlText; the other values are numbers.
std::string periodHeader(const itc::Instance& instance, const Marks& marks, itc::Period p,
                         std::int64_t exams, std::int64_t students) {
  std::string out = "<th scope=\"row\"><b>" + str(p) + "</b> " + htmlText(instance.date(p)) + ' ' +
                    htmlText(instance.time(p)) + "<small>" + str(instance.periodDuration(p)) +
                    " min, penalty " + str(instance.periodPenalty(p)) + "</small><small>" +
                    plural(exams, "exam", "exams") + ", " + str(students) + " students</small>";
  const std::int64_t conflicts = marks.conflicts[static_cast<std::size_t>(p)];
  if (conflicts > 0) {
    out += "<span class=\"flag\">" + plural(conflicts, "conflict", "conflicts") + "</span>";
  }
  return out + "</th>";
}

}  // namespace

// The explanation must belong to this same timetable: exams are put in cells by their placement,
// while the marks are looked up by the period and room of the findings.
std::string gridSection(const itc::Timetable& timetable, const itc::Explanation& explanation) {
  const itc::Instance& instance = timetable.instance();
  const Marks marks = marksOf(instance, explanation);
  // One list per slot, over all rooms, so that marks.slot serves both these lists and the marks.
  std::vector<std::vector<itc::Exam>> slots(marks.over.size());
  std::vector<char> used(static_cast<std::size_t>(instance.roomCount()), 0);
  for (itc::Exam e = 0; e < instance.examCount(); ++e) {
    const itc::Placement at = timetable.placement(e);
    // An unplaced exam has no slot to index. It appears nowhere in the grid, and its reasons in
    // marks.why are not shown.
    if (!at.placed()) continue;
    slots[marks.slot(at.period, at.room)].push_back(e);
    used[static_cast<std::size_t>(at.room)] = 1;
  }
  // Keeps the real room numbers in ascending order. With exams only in rooms 0 and 3 the columns
  // are 0 and 3, and slots are still found by those numbers.
  std::vector<itc::Room> rooms;
  for (itc::Room r = 0; r < instance.roomCount(); ++r) {
    if (used[static_cast<std::size_t>(r)] != 0) rooms.push_back(r);
  }
  std::string out = "<section id=\"grid-section\">\n<h2>The timetable, period by room</h2>\n";
  // Also covers an instance without rooms. The section is closed here, and no table is written.
  if (rooms.empty()) return out + "<p>No exam is placed.</p>\n</section>\n";
  // The flags in the legend repeat the class names and words that cell writes, so a change to one
  // needs the same change in the other.
  out += "<p class=\"muted\">" + plural(instance.periodCount(), "period", "periods") + " by " +
         str(static_cast<std::int64_t>(rooms.size())) + " of " +
         plural(instance.roomCount(), "room", "rooms") +
         (static_cast<std::int32_t>(rooms.size()) < instance.roomCount()
              ? " (the rooms without an exam are left out)"
              : "") +
         ". Each cell lists its exams with their students in brackets, then its students over "
         "its seats; a thicker line starts each day.</p>\n"
         "<div class=\"legend\"><span><span class=\"key tint\"></span>a hard rule broken in the "
         "room: <span class=\"flag\">over +N</span> seats over capacity, <span "
         "class=\"flag\">exclusive</span> a room-exclusive exam not alone</span><span><span "
         "class=\"key soft\"></span><span class=\"flag soft\">mixed</span> mixed "
         "durations</span><span><span class=\"key clash\"></span>an exam in a conflict, a "
         "broken constraint or longer than its period</span></div>\n";
  out += R"(<div class="grid-wrap"><table class="grid" id="grid"><thead><tr><th>period</th>)";
  for (const itc::Room r : rooms) {
    out += "<th scope=\"col\">room " + str(r) + "<small>" + str(instance.capacity(r)) +
           " seats, penalty " + str(instance.roomPenalty(r)) + "</small></th>";
  }
  out += "</tr></thead><tbody>\n";
  // Unlike rooms, periods without an exam keep their row, so the rows run through every period in
  // order.
  for (itc::Period p = 0; p < instance.periodCount(); ++p) {
    std::int64_t exams = 0;
    std::int64_t students = 0;
    // Built before the row is written, because the header stands first in the row but needs the
    // totals of all its cells.
    std::string cells;
    for (const itc::Room r : rooms) {
      const std::vector<itc::Exam>& here = slots[marks.slot(p, r)];
      exams += static_cast<std::int64_t>(here.size());
      for (const itc::Exam e : here) students += instance.size(e);
      cells += cell(instance, marks, p, r, here);
    }
    // The test p > 0 keeps day(p - 1) in range, so the first row gets no day line.
    const bool newDay = p > 0 && instance.day(p) != instance.day(p - 1);
    out += std::string(newDay ? "<tr class=\"day\">" : "<tr>") +
           periodHeader(instance, marks, p, exams, students) + cells + "</tr>\n";
  }
  return out + "</tbody></table></div>\n</section>\n";
}

}  // namespace exameval::report::itchtml
