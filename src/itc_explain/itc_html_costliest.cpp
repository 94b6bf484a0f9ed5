// Where the cost sits: the exams and the slots that carry the most of it.
#include "itc_explain/itc_html_parts.h"
#include "page_kit/html_page.h"
#include "page_kit/html_text.h"

namespace exameval::report::itchtml {

namespace {

using html::str;

std::string examsTable(const itc::Timetable& timetable, const itc::Explanation& explanation) {
  const itc::Instance& instance = timetable.instance();
  HtmlTable table("costliest-exams",
                  {"exam", "period", "room", "students", "minutes", "hard", "soft"},
                  {true, true, true, true, true, true, true});
  std::size_t total = 0;
  for (const itc::ExamShare& x : explanation.exams) {
    if (x.distance == 0 && x.soft == 0) break;  // costliest first: the rest cost nothing
    // Past kShown the loop goes on just to count, which moreLine needs: were kShown 20, 30 exams
    // with a cost would give 20 rows and "and 10 more exams".
    if (++total > kShown) continue;
    const itc::Placement at = timetable.placement(x.exam);
    // periodText serves the room as well, since an unplaced exam has kUnplaced in both fields and
    // shows "-" twice. A hard cost marks the row as bad; a soft cost by itself does not.
    table.addRow(
        {str(x.exam), periodText(at.period), periodText(at.room), str(instance.size(x.exam)),
         str(instance.duration(x.exam)), str(x.distance), str(x.soft)},
        x.distance > 0 ? "bad" : "");
  }
  if (total == 0) return "<p>No exam carries a cost.</p>\n";
  return "<div class=\"scroll\">" + table.finish() + "</div>" + moreLine(total, kShown, "exams");
}

// Stops at the first slot without a cost, so explanation.slots must come sorted with the costliest
// first; a costly slot behind a free one would be left out. Each share must name a real room,
// because its capacity is looked up.
std::string slotsTable(const itc::Instance& instance, const itc::Explanation& explanation) {
  HtmlTable table("costliest-slots",
                  {"period", "room", "exams", "students", "capacity", "hard", "soft"},
                  {true, true, true, true, true, true, true});
  std::size_t total = 0;
  for (const itc::SlotShare& x : explanation.slots) {
    if (x.distance == 0 && x.soft == 0) break;
    if (++total > kShown) continue;
    table.addRow({str(x.period), str(x.room), str(x.exams), str(x.load),
                  str(instance.capacity(x.room)), str(x.distance), str(x.soft)},
                 x.distance > 0 ? "bad" : "");
  }
  // The table is dropped here, so the page shows a sentence instead of headers without rows.
  if (total == 0) return "<p>No room and period carries a cost of its own.</p>\n";
  return "<div class=\"scroll\">" + table.finish() + "</div>" +
         moreLine(total, kShown, "rooms and periods");
}

}  // namespace

// The notes tell readers why the columns need not add up to the totals: with halves rounded down,
// a pair term of 5 counts 2 for each of its exams, 4 together. They describe how the shares are
// computed and must change along with that.
std::string costliestSection(const itc::Timetable& timetable, const itc::Explanation& explanation) {
  return "<section id=\"costliest-section\">\n<h2>Where the cost sits</h2>\n"
         "<h3>The costliest exams</h3>\n<p class=\"muted\">An exam carries its hard counts, its "
         "own soft terms (front load, room and period penalty) and half of each pair term it "
         "is in, rounded down: a ranking, not a split of the total.</p>\n" +
         examsTable(timetable, explanation) +
         "<h3>The costliest rooms and periods</h3>\n<p class=\"muted\">A room in a period "
         "carries its capacity and room-exclusive counts and its mixed durations.</p>\n" +
         slotsTable(timetable.instance(), explanation) + "</section>\n";
}

}  // namespace exameval::report::itchtml
