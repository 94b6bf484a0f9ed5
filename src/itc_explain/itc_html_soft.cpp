// The soft cost by term: a chart of the seven terms and a table of their rules.
#include "itc_explain/itc_html_parts.h"
#include "page_kit/bar_charts.h"
#include "page_kit/html_page.h"
#include "page_kit/html_text.h"

namespace exameval::report::itchtml {

namespace {

using html::plural;
using html::str;

// How a term is priced, from the instance's weights.
std::string rule(std::string_view name, const itc::Weights& w) {
  // The name is matched by its exact spelling, so a term renamed in itc::costTerms() must be
  // renamed here too.
  if (name == "two_in_a_row")
    return str(w.twoInARow) + " per shared student, consecutive periods of a day";
  if (name == "two_in_a_day")
    return str(w.twoInADay) + " per shared student, further apart on a day";
  // The weight here is the width of the window, not a price: the price is fixed at 1.
  if (name == "period_spread") {
    return "1 per shared student, within " + plural(w.periodSpread, "period", "periods");
  }
  if (name == "mixed_durations") {
    return str(w.nonMixedDurations) + " per extra duration in a room and period";
  }
  // Three weights in one rule: 5, 100 and 30 give "5 per exam of the 100 largest in the last 30
  // periods".
  if (name == "front_load") {
    return str(w.frontLoad) + " per exam of the " + str(w.frontLoadLargest) +
           " largest in the last " + plural(w.frontLoadLast, "period", "periods");
  }
  // These two take their price from the room or period, not from the weights. The entity makes the
  // returned text HTML, not plain text.
  if (name == "room_penalty") return "each exam&rsquo;s room penalty";
  if (name == "period_penalty") return "each exam&rsquo;s period penalty";
  // An unknown term still gets its row, with the rule left blank.
  return "";
}

}  // namespace

// One loop over the soft terms feeds the bars, the table and the chart's description, so all three
// show the same values in the same order.
std::string softSection(const itc::Instance& instance, const itc::Explanation& explanation) {
  const itc::Cost& cost = explanation.cost;
  std::vector<Bar> bars;
  HtmlTable table("soft-terms", {"term", "rule", "findings", "cost"}, {false, false, true, true});
  std::string description = "The soft cost, " + str(cost.soft()) + ", by term:";
  for (const itc::CostTerm& term : itc::costTerms()) {
    if (!term.soft) continue;
    std::int64_t findings = 0;
    for (const itc::Finding& f : explanation.findings) {
      // A finding without a term is skipped before the comparison, as a null pointer cannot become
      // a string_view.
      if (f.term != nullptr && std::string_view(f.term) == term.name) ++findings;
    }
    // Each term carries a pointer to its member of Cost, so a name needs no switch here.
    const std::int64_t value = cost.*term.field;
    const std::string label = termLabel(term.name);
    bars.push_back({label, static_cast<double>(value), str(value),
                    label + ": " + str(value) + " from " + plural(findings, "finding", "findings"),
                    "costbar"});
    table.addRow({label, rule(term.name, instance.weights()), str(findings), str(value)});
    description += " " + label + " " + str(value) + ";";
  }
  // Turns the last term's ";" into a full stop. The string is never empty, so back() is valid.
  description.back() = '.';
  // The total is taken from cost.soft() and not added up from the rows.
  table.addRow({"soft cost", "", "", str(cost.soft())}, "sum");
  const std::string chart =
      barList({"soft-chart", "The soft cost by term", description, "cost", ""}, bars);
  std::string out =
      "<section id=\"soft-section\">\n<h2>Soft cost</h2>\n<div class=\"numbers\"><div "
      "class=\"big\"><b id=\"soft-cost\">" +
      str(cost.soft()) + "</b>soft cost</div></div>\n";
  if (cost.unplaced > 0) {
    out += "<p class=\"muted\">Unplaced exams are left out of every soft term.</p>\n";
  }
  // The closing note says "the two terms above it", which holds only while itc::costTerms() lists
  // the two same-day terms directly before period spread.
  return out + "<div class=\"figure\"><div>" + chart + "</div><div class=\"scroll\">" +
         table.finish() +
         "</div></div>\n<p class=\"muted\">Period spread counts every pair within its gap, "
         "those on one day too: it overlaps the two terms above it.</p>\n</section>\n";
}

}  // namespace exameval::report::itchtml
