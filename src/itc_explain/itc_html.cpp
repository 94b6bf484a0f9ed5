// The page of exameval-itc: its header, the order of its sections and the
// helpers they share.
#include "itc_explain/itc_html.h"

#include <algorithm>

#include "itc_explain/itc_html_parts.h"
#include "page_kit/html_page.h"
#include "page_kit/html_text.h"

namespace exameval::report {

namespace itchtml {

using html::str;

// Each underscore becomes a space and no name gets wording of its own: "excess_seats" gives
// "excess seats", where the text report says "seats over capacity".
std::string termLabel(std::string_view name) {
  std::string label(name);
  for (char& c : label) {
    if (c == '_') c = ' ';
  }
  return label;
}

// The number after the ellipsis is the full count, not the remainder: exams 4, 7 and 9 with most
// at 2 give "4 7", the ellipsis and "(3 exams)". The result is HTML and must not be escaped again.
std::string examList(const std::vector<itc::Exam>& exams, std::size_t most) {
  std::string out;
  for (std::size_t i = 0; i < exams.size() && i < most; ++i) {
    if (i > 0) out += ' ';
    out += str(exams[i]);
  }
  if (exams.size() > most) {
    out += " &hellip; (" + str(static_cast<std::int64_t>(exams.size())) + " exams)";
  }
  return out;
}

// Returns an empty string when nothing was left out, so callers can append it unconditionally. A
// total of 25 with 20 shown gives "and 5 more". what and note go into the markup unescaped, so
// they must be HTML already.
std::string moreLine(std::size_t total, std::size_t shown, std::string_view what,
                     std::string_view note) {
  if (total <= shown) return "";
  return "<p class=\"muted more\">&hellip; and " + str(static_cast<std::int64_t>(total - shown)) +
         " more " + std::string(what) + std::string(note) + "</p>\n";
}

std::string periodText(itc::Period period) {
  return period == itc::kUnplaced ? "-" : str(period);
}

std::string instanceSection(const itc::Instance& instance) {
  const itc::Weights& w = instance.weights();
  // The number of days is derived from the largest day number plus one, as days count from 0:
  // periods on days 0, 0, 1 and 3 give 4, the empty day 2 included. Without periods it stays 0.
  std::int32_t days = 0;
  for (itc::Period p = 0; p < instance.periodCount(); ++p)
    days = std::max(days, instance.day(p) + 1);
  HtmlTable table("instance", {"figure", "value"}, {false, true});
  table.addRow({"exams", str(instance.examCount())});
  table.addRow({"periods", str(instance.periodCount())});
  table.addRow({"days", str(days)});
  table.addRow({"rooms", str(instance.roomCount())});
  table.addRow({"students", str(instance.studentCount())});
  table.addRow({"period constraint lines",
                str(static_cast<std::int64_t>(instance.periodConstraints().size()))});
  table.addRow(
      {"room-exclusive lines", str(static_cast<std::int64_t>(instance.roomExclusive().size()))});
  table.addRow({"TWOINAROW", str(w.twoInARow)});
  table.addRow({"TWOINADAY", str(w.twoInADay)});
  // A distance in periods, not a multiplier like the weights around it: PairSums::addTo adds the
  // spread unweighted.
  table.addRow({"PERIODSPREAD (a gap)", str(w.periodSpread)});
  table.addRow({"NONMIXEDDURATIONS", str(w.nonMixedDurations)});
  table.addRow(
      {"FRONTLOAD (largest, last periods, weight)",
       concat(str(w.frontLoadLargest), ", ", str(w.frontLoadLast), ", ", str(w.frontLoad))});
  return "<section id=\"instance-section\">\n<h2>Instance</h2>\n" + table.finish() + "</section>\n";
}

}  // namespace itchtml

std::string itcHtmlPage(const exameval::itc::Timetable& timetable,
                        const exameval::itc::Explanation& explanation,
                        const std::string& instancePath, const std::string& solutionPath) {
  using namespace itchtml;
  const itc::Instance& instance = timetable.instance();
  // Holds the escaped path, used for both the page start and the heading.
  const std::string name = htmlText(instancePath);
  // The order of the arguments sets the order on the page, but C++ does not fix the order in which
  // they are evaluated, so no section may rely on another having been built first.
  return concat(
      pageStart("exameval-itc " + name, kGridStyle),
      "<header>\n<h1>exameval-itc <span class=\"id\" id=\"instance-file\">", name,
      "</span></h1>\n<p class=\"files\">Timetable <span class=\"id\" id=\"solution-file\">",
      htmlText(solutionPath), "</span></p>\n</header>\n", feasibilitySection(instance, explanation),
      softSection(instance, explanation), gridSection(timetable, explanation),
      costliestSection(timetable, explanation), instanceSection(instance),
      pageEnd("Written by exameval-itc. Solutions compare on the distance to feasibility first, "
              "then on the soft cost; every figure is exact."));
}

}  // namespace exameval::report
