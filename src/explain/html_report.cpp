/*
 * Puts the whole HTML report together and writes it to a stream. The helpers here build the
 * header, the verdict on feasibility, the cost with its exact fractions and the instance profile;
 * the sections with charts come from the html namespace. Each helper takes finished results and
 * returns markup, so the last function alone touches the stream and fixes the order of the page.
 * File names, the base name and the generator pass through htmlText before they enter the markup.
 * Long lists are cut, but the counts beside them stay complete.
 */
#include "explain/html_report.h"

#include <utility>

#include "evaluator/constants.h"
#include "evaluator/fixed_format.h"
#include "explain/exact_number.h"
#include "explain/html_sections.h"
#include "page_kit/html_page.h"
#include "page_kit/html_text.h"

namespace exameval::report {

namespace {

using html::plural;
using html::str;

// Products of exam counts, the clash penalty and record counts are formed in this 128-bit type, as
// they might not fit 64 bits. The __extension__ prefix keeps pedantic builds from warning about a
// type outside the standard.
__extension__ using Wide = unsigned __int128;

// The standard library's to_string has no overload for this type, so the digits are taken from the
// right and put in front. The loop tests at its end, so 0 gives \"0\" and not an empty string.
std::string wideString(Wide value) {
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
    value /= 10;
  } while (value != 0);
  return digits;
}

// " = " and numerator / denominator (not 0) in lowest terms, or "" when they are.
std::string lowestTerms(Wide numerator, Wide denominator) {
  // Euclid's algorithm: exchange stores the new remainder in `rest` and hands its old value to
  // `divisor`. For 12 and 8 the divisor goes 12, 8, 4, and the result is \" = 3 / 2\".
  Wide divisor = numerator;
  for (Wide rest = denominator; rest != 0;) divisor = std::exchange(rest, divisor % rest);
  if (divisor == 1) return "";
  // The denominator divides the numerator, so a whole number is printed: 6 / 3 gives \" = 2\". A
  // numerator of 0 ends here too, with the denominator as divisor, and gives \" = 0\".
  if (denominator == divisor) return " = " + wideString(numerator / divisor);
  return " = " + wideString(numerator / divisor) + " / " + wideString(denominator / divisor);
}

std::string examNumbers(const std::vector<ExamNumber>& exams) {
  std::string text;
  for (const ExamNumber exam : exams) {
    if (!text.empty()) text += ' ';
    text += str(exam);
  }
  return text;
}

// The early return also protects the subtraction, which is unsigned and would wrap to a huge
// number if `shown` were larger than `total`.
std::string moreThanShown(std::size_t total, std::size_t shown) {
  if (total <= shown) return "";
  return "<p class=\"muted\">&hellip; and " + str(static_cast<std::int64_t>(total - shown)) +
         " more (the text and JSON reports list them all; --top widens the page's lists)</p>\n";
}

std::string header(const Report& r) {
  std::string out = "<header>\n<h1>exameval-report <span class=\"id\" id=\"base\">" +
                    htmlText(r.base) + "</span></h1>\n<p class=\"files\">Read ";
  for (std::size_t i = 0; i < r.files.size(); ++i) {
    if (i > 0) out += ", ";
    out += "<span class=\"id\">" + htmlText(r.files[i]) + "</span>";
  }
  return out + "</p>\n</header>\n";
}

// Gives the verdict, three counts, the lists behind them and notes on how the solution file was
// read. The verdict is repeated in the data-feasible attribute, where a script can read it without
// parsing the heading.
std::string feasibility(const Report& r) {
  const SolutionAnalysis& s = r.solution;
  const bool feasible = s.feasible();
  std::string out = std::string(R"(<section id="feasibility" class="verdict )") +
                    (feasible ? "ok" : "bad") + "\" data-feasible=\"" +
                    (feasible ? "true" : "false") + "\">\n";
  if (feasible) {
    out += "<h2>Feasible: every exam placed in a period of the timetable, no clash</h2>\n";
  } else {
    std::string why;
    // Joins just the reasons that apply, for example \"2 exams unplaced, 1 clashing pair\". The
    // heading relies on these three lists, so a further reason in feasible() would need its own
    // call here to be named.
    const auto add = [&](std::size_t count, const char* one, const char* many) {
      if (count == 0) return;
      if (!why.empty()) why += ", ";
      why += plural(static_cast<std::int64_t>(count), one, many);
    };
    add(s.unplaced.size(), "exam unplaced", "exams unplaced");
    add(s.clashes.size(), "clashing pair", "clashing pairs");
    add(s.outOfRange.size(), "exam outside the timetable", "exams outside the timetable");
    out += "<h2>Not feasible: " + why + "</h2>\n";
  }
  // A count that is not 0 takes the clash colour, whatever the verdict.
  const auto count = [](const char* id, std::size_t n, const std::string& what) {
    return std::string("<div><b id=\"") + id + '"' + (n > 0 ? " class=\"count\">" : ">") +
           str(static_cast<std::int64_t>(n)) + "</b>" + what + "</div>";
  };
  // With 0 periods the range would read \"0 to -1\", so the label uses words instead.
  const std::string outside = r.instance.periods > 0
                                  ? "exams outside periods 0 to " + str(r.instance.periods - 1)
                                  : "exams outside the timetable (it has no periods)";
  out += "<div class=\"numbers\">" + count("unplaced-count", s.unplaced.size(), "unplaced exams") +
         count("clash-count", s.clashes.size(), "clashing pairs") +
         count("out-of-range-count", s.outOfRange.size(), outside) + "</div>\n";
  if (!s.clashes.empty()) {
    out += "<p>Records with a clash: <b id=\"records-with-clashes\">" + str(r.records.withClashes) +
           "</b>; exams with a clash: <b id=\"clashing-exams\">" + str(s.clashingExams) +
           "</b>. A clash costs " + str(static_cast<std::int64_t>(kClashPenalty)) +
           " for each exam that has one.</p>\n";
  }
  // Limits how many entries each list below shows; the counts above come from the full lists.
  const std::size_t top = r.top;
  if (!s.unplaced.empty()) {
    // The minimum is taken before the iterator is moved, since moving it past the end of a shorter
    // list would be undefined behaviour.
    const std::vector<ExamNumber> shown(
        s.unplaced.begin(),
        s.unplaced.begin() + static_cast<std::ptrdiff_t>(std::min(top, s.unplaced.size())));
    out += "<h3>Unplaced exams</h3>\n<p class=\"mono\" id=\"unplaced\">" + examNumbers(shown) +
           "</p>\n" + moreThanShown(s.unplaced.size(), shown.size());
  }
  if (!s.clashes.empty()) {
    out += "<h3>Clashing pairs</h3>\n";
    HtmlTable table("clashes", {"exam", "exam", "period", "shared"}, {true, true, true, true});
    for (std::size_t i = 0; i < std::min(top, s.clashes.size()); ++i) {
      const ClashingPair& c = s.clashes[i];
      table.addRow({str(c.first), str(c.second), str(c.period), str(c.shared)});
    }
    out += table.finish() + moreThanShown(s.clashes.size(), std::min(top, s.clashes.size()));
  }
  if (!s.outOfRange.empty()) {
    out += "<h3>Periods outside the timetable</h3>\n";
    HtmlTable table("out-of-range", {"exam", "period"}, {true, true});
    for (std::size_t i = 0; i < std::min(top, s.outOfRange.size()); ++i) {
      table.addRow({str(s.outOfRange[i].exam), str(s.outOfRange[i].period)});
    }
    out += table.finish() + moreThanShown(s.outOfRange.size(), std::min(top, s.outOfRange.size()));
  }
  out += "<p class=\"muted\">The solution file: " +
         plural(r.layout.pairsRead, "pair read", "pairs read") + ", " +
         plural(static_cast<std::int64_t>(r.layout.ignoredTokens), "token", "tokens") +
         " after them (ignored), " +
         plural(static_cast<std::int64_t>(r.layout.repeatedExams.size()), "exam", "exams") +
         " named twice (the later pair counts)";
  // The braces build a temporary vector from the first `shown` repeated exams, and the ellipsis
  // appears just when some are left out.
  if (!r.layout.repeatedExams.empty()) {
    const std::size_t shown = std::min(top, r.layout.repeatedExams.size());
    out += ": <span class=\"mono\">" +
           examNumbers({r.layout.repeatedExams.begin(),
                        r.layout.repeatedExams.begin() + static_cast<std::ptrdiff_t>(shown)}) +
           (shown < r.layout.repeatedExams.size() ? " &hellip;" : "") + "</span>";
  }
  return out + ".</p>\n</section>\n";
}

// Shows the penalty and the soft cost as decimals and, below them, as exact fractions. An
// incomplete timetable has no penalty, so its place takes \"none\" and the number of unplaced
// exams, while the soft cost is still given.
std::string costSummary(const Report& r) {
  const SolutionAnalysis& s = r.solution;
  const std::uint64_t divisor = halfUnitDivisor(r);
  const std::string records = str(r.instance.records);
  std::string penalty = "none";
  std::string exact = plural(static_cast<std::int64_t>(s.unplaced.size()), "exam", "exams") +
                      " unplaced: no penalty";
  if (r.penalty) {
    penalty = formatFixed6(*r.penalty);
    // The first factor is widened before the multiplication, so the whole product is computed in
    // 128 bits; widening the result afterwards would come too late.
    const Wide clashPart = Wide{static_cast<std::uint64_t>(s.clashingExams)} *
                           static_cast<std::uint64_t>(kClashPenalty) *
                           static_cast<std::uint64_t>(r.instance.records);
    exact = wideString(s.penaltySides) + " / " + records;
    if (s.clashingExams > 0) {
      exact = str(s.clashingExams) + " &times; " + str(static_cast<std::int64_t>(kClashPenalty)) +
              " + " + exact;
      exact.insert(0, 1, '(');
      exact += ')';
    }
    exact += " / 2";
    if (divisor > 0) exact += lowestTerms(clashPart * 2 + s.penaltySides, divisor);
  }
  // The sum is written out first and then reduced: 30 sides over 10 records read \"30 / 10 / 2 = 3
  // / 2\". The reduction is left out when the divisor is 0, as lowestTerms needs a denominator
  // that is not 0.
  std::string soft = wideString(s.softSides) + " / " + records + " / 2";
  if (divisor > 0) soft += lowestTerms(s.softSides, divisor);
  return "<section id=\"cost\">\n<h2>Cost</h2>\n<div class=\"numbers\">"
         "<div class=\"big\"><b id=\"penalty\">" +
         penalty +
         "</b>penalty, as exameval prints it</div>"
         "<div class=\"big\"><b id=\"soft-cost\">" +
         formatRatio(s.softSides, divisor).value_or("-") +
         "</b>soft cost: clashing pairs left out</div></div>\n"
         R"(<p>Exactly: penalty = <span class="mono" id="penalty-exact">)" +
         exact + R"(</span>; soft cost = <span class="mono" id="soft-exact">)" + soft +
         "</span>.</p>\n<p class=\"muted\">Two exams that share students and sit 1 to 5 periods "
         "apart cost 16, 8, 4, 2 or 1 per shared student record, over the " +
         plural(r.instance.records, "record", "records") +
         " of the instance; an exam with a clash costs " +
         str(static_cast<std::int64_t>(kClashPenalty)) +
         ". Each pair is counted from both of "
         "its exams and the sum halved.</p>\n</section>\n";
}

std::string instance(const InstanceProfile& p) {
  HtmlTable table("instance", {"figure", "value"}, {false, true});
  table.addRow({"periods", str(p.periods)});
  table.addRow({"exams evaluated", str(p.examsEvaluated)});
  table.addRow({"exam numbers used", str(p.examNumbersUsed)});
  // Without any exam numbers there is no largest one, so a dash is shown rather than a number that
  // looks real.
  table.addRow({"largest exam number", p.examNumbersUsed > 0 ? str(p.largestExamNumber) : "-"});
  table.addRow({"student records", str(p.records)});
  table.addRow({"distinct identifiers", str(p.distinctIdentifiers)});
  table.addRow({"split students", str(p.splitStudents)});
  table.addRow({"enrolments", str(p.enrolments)});
  table.addRow({"duplicate enrolments", str(p.duplicateEnrolments)});
  table.addRow({"of them within one record", str(p.duplicatesWithinRecord)});
  table.addRow({"conflict pairs", str(p.conflictPairs)});
  // Exactly, as the text shows it: conflict pairs over all pairs of exams 1 to N.
  const auto exams = static_cast<std::uint64_t>(p.examsEvaluated);
  // N exams form N * (N - 1) / 2 pairs; doubling the numerator instead of halving the denominator
  // keeps both whole. With 4 exams and 3 conflict pairs this is 6 / 12, or 0.5. A density that is
  // not set gives a dash.
  table.addRow({"conflict density",
                p.conflictDensity ? formatRatio(2 * static_cast<std::uint64_t>(p.conflictPairs),
                                                exams * (exams - 1))
                                        .value_or("-")
                                  : "-"});
  table.addRow({"values unlike record counts", str(p.valueMismatchCount)});
  table.addRow({"enrolled, not evaluated", str(p.enrolledNotEvaluatedCount)});
  std::string out = "<section id=\"instance-section\">\n<h2>Instance</h2>\n" + table.finish();
  if (!p.valueMismatches.empty()) {
    HtmlTable mismatches("value-mismatches", {"exam", "value", "records"}, {true, true, true});
    for (const ValueMismatch& v : p.valueMismatches) {
      mismatches.addRow({str(v.exam), str(v.value), str(v.records)});
    }
    // The profile keeps the full count apart from its list, which may be shorter, so the note on
    // further entries compares the two.
    out += "<h3>Exam values unlike the number of records taking the exam</h3>\n" +
           mismatches.finish() +
           moreThanShown(static_cast<std::size_t>(p.valueMismatchCount), p.valueMismatches.size());
  }
  if (!p.enrolledNotEvaluated.empty()) {
    out += "<h3>Exams enrolled but outside 1 to " + str(p.examsEvaluated) +
           " (never evaluated)</h3>\n<p class=\"mono\">" + examNumbers(p.enrolledNotEvaluated) +
           "</p>\n" +
           moreThanShown(static_cast<std::size_t>(p.enrolledNotEvaluatedCount),
                         p.enrolledNotEvaluated.size());
  }
  return out + "</section>\n";
}

}  // namespace

// The stream is written from top to bottom in one expression, and pageStart has to come first and
// pageEnd last, as they open and close the page. The function does not check the state of the
// stream, so a caller that needs to know about a failed write has to test it afterwards.
void writeHtmlReport(const Report& report, const PageFigures& figures, std::string_view generator,
                     std::ostream& out) {
  out << pageStart("exameval-report " + htmlText(report.base)) << header(report)
      << feasibility(report) << costSummary(report) << html::distanceSection(report)
      << html::heatMapSection(figures.grid) << html::loadsSection(report)
      << html::spreadSection(report, figures) << html::topSection(report)
      << instance(report.instance)
      << pageEnd("Written by " + htmlText(generator) +
                 ". The penalty has exameval&rsquo;s digits; every other decimal is computed "
                 "exactly and rounded half up.");
}

}  // namespace exameval::report
