/*
 * Writes a finished Report as plain text in three sections: the instance, the feasibility of the
 * solution and its cost. The sections format what the report holds, and the cost section divides
 * the exact integer sums only when it prints them. The record figures must be filled in before the
 * call, since describe leaves them at their defaults. Within a section, rows are gathered in a
 * TextTable and written together, followed by the detail lists that have entries.
 */
#include "explain/text_report.h"

#include <string>
#include <vector>

#include "evaluator/constants.h"
#include "evaluator/fixed_format.h"
#include "evaluator/penalty.h"
#include "explain/exact_number.h"
#include "explain/text_table.h"

namespace exameval::report {

namespace {

// Bounds the heading and the wrapped exam lists; the tables are not given this limit.
constexpr std::size_t kWidth = 100;

template <typename Number>
std::string str(Number value) {
  return std::to_string(value);
}

// A figure that does not exist (a cost without records) shows as "-".
constexpr const char* kNone = "-";

std::string plural(std::int64_t count, const char* one, const char* many) {
  return str(count) + " " + (count == 1 ? one : many);
}

// Columns of UTF-8 text, one a character: bytes that continue a character take none.
bool continuesCharacter(char byte) {
  // The top two bits of a continuation byte are 10. The two bytes of an e with an acute accent are
  // C3 and A9: C3 masks to C0 and starts the character, A9 masks to 80 and continues it.
  return (static_cast<unsigned char>(byte) & 0xC0U) == 0x80U;
}

std::size_t columnsOf(const std::string& text) {
  std::size_t columns = 0;
  for (const char byte : text) columns += continuesCharacter(byte) ? 0 : 1;
  return columns;
}

// text in pieces of at most `width` columns, cut between characters.
std::vector<std::string> splitColumns(const std::string& text, std::size_t width) {
  std::vector<std::string> pieces;
  std::size_t begin = 0;
  std::size_t columns = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (continuesCharacter(text[i])) continue;
    // The cut waits until another character begins, so a text that fits exactly gets no empty last
    // piece. With width 3, abcdef gives abc and def, and abcdefg gives abc, def and g. An empty
    // text gives one empty piece.
    if (columns == width) {
      pieces.push_back(text.substr(begin, i - begin));
      begin = i;
      columns = 0;
    }
    ++columns;
  }
  pieces.push_back(text.substr(begin));
  return pieces;
}

// Figures of one section: a label, a number and a remark, aligned.
TextTable figures() {
  return TextTable({Align::left, Align::right, Align::left});
}

// Empty when nothing was cut off, so callers can stream the result without a test. A total of 12
// with 5 shown reports 7 more.
std::string moreThanShown(std::int64_t total, std::size_t shown) {
  if (total <= static_cast<std::int64_t>(shown)) return "";
  return "    ... and " + str(total - static_cast<std::int64_t>(shown)) + " more (--top)\n";
}

// The density from its exact ratio: conflict pairs / (N (N - 1) / 2).
std::string densityText(const InstanceProfile& p) {
  // Doubling the pairs instead of halving the product keeps both sides whole numbers: 3 conflict
  // pairs among 4 exams give 6 / 12, a density of one half. The result is dereferenced without a
  // test, so the function may be called only when conflictDensity is set; with fewer than two
  // exams the divisor would be 0.
  const auto exams = static_cast<std::uint64_t>(p.examsEvaluated);
  return *formatRatio(2 * static_cast<std::uint64_t>(p.conflictPairs), exams * (exams - 1));
}

std::string timetablePeriods(std::int32_t periods) {
  // Zero and negative counts get their own wording, since "0 to periods - 1" would name a range
  // that runs backwards.
  if (periods <= 0) return "the timetable has no period: every period is outside";
  if (periods == 1) return "the timetable has period 0 only";
  return "the timetable has periods 0 to " + str(periods - 1);
}

void writeInstance(const InstanceProfile& p, std::ostream& out) {
  out << "Instance\n";
  TextTable t = figures();
  t.addRow({"periods", str(p.periods), ""});
  t.addRow({"exams evaluated", str(p.examsEvaluated),
            "exam numbers used " + str(p.examNumbersUsed) + ", largest " +
                (p.examNumbersUsed > 0 ? str(p.largestExamNumber) : kNone)});
  t.addRow({"student records", str(p.records),
            "distinct identifiers " + str(p.distinctIdentifiers) + ", split students " +
                str(p.splitStudents)});
  t.addRow({"enrolments", str(p.enrolments),
            "duplicate enrolments " + str(p.duplicateEnrolments) + ", within one record " +
                str(p.duplicatesWithinRecord)});
  t.addRow({"conflict pairs", str(p.conflictPairs),
            "density " + (p.conflictDensity ? densityText(p) : kNone)});
  t.addRow({"values unlike record counts", str(p.valueMismatchCount), ""});
  t.addRow({"enrolled, not evaluated", str(p.enrolledNotEvaluatedCount), ""});
  t.write(out, 2);
  // The list decides here, not the count: if the list is empty while the count is not, the heading
  // and the "more" line are both left out, and the count still stands in the table above.
  if (!p.valueMismatches.empty()) {
    out << "  values unlike record counts:\n";
    TextTable m({Align::right, Align::right, Align::right});
    m.addRow({"exam", "value", "records"});
    for (const ValueMismatch& v : p.valueMismatches) {
      m.addRow({str(v.exam), str(v.value), str(v.records)});
    }
    m.write(out, 4);
    out << moreThanShown(p.valueMismatchCount, p.valueMismatches.size());
  }
  if (!p.enrolledNotEvaluated.empty()) {
    out << "  enrolled, not evaluated:\n";
    std::vector<std::string> exams;
    for (const ExamNumber exam : p.enrolledNotEvaluated) exams.push_back(str(exam));
    writeWrapped(out, exams, 4, kWidth);
    out << moreThanShown(p.enrolledNotEvaluatedCount, p.enrolledNotEvaluated.size());
  }
}

void writeFeasibility(const Report& r, std::ostream& out) {
  const SolutionAnalysis& s = r.solution;
  out << "\nFeasibility\n";
  TextTable t = figures();
  // The remark points to the next three rows, so unplaced exams, clashing pairs and periods out of
  // range must directly follow this one. With 2, 3 and 1 of them it says 6 hard violations.
  t.addRow({"feasible", s.feasible() ? "yes" : "no",
            s.feasible() ? "every exam placed in a period of the timetable, no clash"
                         : plural(s.hardViolations(), "hard violation", "hard violations") +
                               ": the sum of the next three rows"});
  t.addRow({"unplaced exams", str(s.unplaced.size()), ""});
  t.addRow({"clashing pairs", str(s.clashes.size()),
            "records affected " + str(r.records.withClashes) + ", exams with a clash " +
                str(s.clashingExams)});
  t.addRow(
      {"periods out of range", str(s.outOfRange.size()), timetablePeriods(r.instance.periods)});
  t.addRow({"solution pairs read", str(r.layout.pairsRead),
            plural(static_cast<std::int64_t>(r.layout.ignoredTokens), "token", "tokens") +
                " after them, ignored"});
  t.addRow({"exams named twice", str(r.layout.repeatedExams.size()), ""});
  t.write(out, 2);
  // This list and the two after it are printed in full, since analyseSolution does not limit them
  // by top; they therefore need no "more" line.
  if (!s.unplaced.empty()) {
    out << "  unplaced exams:\n";
    std::vector<std::string> exams;
    for (const ExamNumber exam : s.unplaced) exams.push_back(str(exam));
    writeWrapped(out, exams, 4, kWidth);
  }
  if (!s.clashes.empty()) {
    out << "  clashing pairs:\n";
    TextTable c({Align::right, Align::right, Align::right, Align::right});
    c.addRow({"exam", "exam", "period", "shared"});
    for (const ClashingPair& p : s.clashes) {
      c.addRow({str(p.first), str(p.second), str(p.period), str(p.shared)});
    }
    c.write(out, 4);
  }
  if (!s.outOfRange.empty()) {
    out << "  periods out of range:\n";
    TextTable o({Align::right, Align::right});
    o.addRow({"exam", "period"});
    for (const ExamPlacement& p : s.outOfRange) o.addRow({str(p.exam), str(p.period)});
    o.write(out, 4);
  }
  if (!r.layout.repeatedExams.empty()) {
    out << "  exams named twice (the later pair counts):\n";
    std::vector<std::string> exams;
    for (const ExamNumber exam : r.layout.repeatedExams) exams.push_back(str(exam));
    writeWrapped(out, exams, 4, kWidth);
  }
}

void writeCost(const Report& r, std::ostream& out) {
  const SolutionAnalysis& s = r.solution;
  // The sums count half units, so one division by twice the records gives a cost: 250 sides over
  // 50 records are 250 / 100 = 2.5. Without records the divisor is 0, and the figures fall back to
  // kNone.
  const std::uint64_t divisor = halfUnitDivisor(r);
  const std::string records = str(r.instance.records);
  out << "\nCost\n";
  TextTable t = figures();
  const bool hasRecords = r.instance.records > 0;
  // The remark shows how the penalty arises from the integers of the analysis. It takes the short
  // form without clashes, adds the clash term when an exam clashes, and is replaced by words when
  // there are no records, as the formula would then divide by zero.
  if (r.penalty) {
    std::string exact = "= " + str(s.penaltySides) + " / " + records + " / 2";
    if (!hasRecords) {
      exact = "no student records: no pair costs anything";
    } else if (s.clashingExams > 0) {
      // The cast to an integer keeps std::to_string from adding decimals to the constant.
      exact = "= (" + str(s.clashingExams) + " x " + str(static_cast<std::int64_t>(kClashPenalty)) +
              " + " + str(s.penaltySides) + " / " + records + ") / 2";
    }
    t.addRow({"penalty", formatFixed6(*r.penalty), exact});
  } else {
    // Without a penalty the row stays and gives the number of unplaced exams as the reason, so the
    // section keeps its shape.
    t.addRow(
        {"penalty", "none",
         plural(static_cast<std::int64_t>(s.unplaced.size()), "exam unplaced", "exams unplaced")});
  }
  t.addRow({"soft cost", formatRatio(s.softSides, divisor).value_or(kNone),
            hasRecords ? "= " + str(s.softSides) + " / " + records + " / 2, clashes left out"
                       : "no student records"});
  t.write(out, 2);

  out << "  by distance:\n";
  TextTable d({Align::right, Align::right, Align::right, Align::right, Align::right});
  d.addRow({"distance", "exam pairs", "shared", "weight", "contribution"});
  for (std::size_t i = 0; i < s.byDistance.size(); ++i) {
    const DistanceRow& row = s.byDistance[i];
    // Distances start at 1 but the index at 0: row 0 is labelled distance 1, and proximityWeight
    // is given the index, not the distance. Rows without pairs are printed too, so the table has
    // the same length for each report.
    d.addRow({str(i + 1), str(row.pairs), str(row.shared),
              str(static_cast<int>(proximityWeight(static_cast<double>(i)))),
              formatRatio(row.sides, divisor).value_or(kNone)});
  }
  d.write(out, 4);

  if (!s.topExams.empty()) {
    out << "  top exams by share:\n";
    TextTable e({Align::right, Align::right, Align::right, Align::right});
    e.addRow({"exam", "period", "share", "of soft cost"});
    for (const ExamShare& x : s.topExams) {
      // The percentage is taken of softSides, which includes the shares of clashing exams, so it
      // refers to the soft cost and not to the penalty. A share of 30 sides out of 120 is a
      // quarter.
      e.addRow({str(x.exam), str(x.period), formatRatio(x.sides, divisor).value_or(kNone),
                formatPercent(x.sides, s.softSides).value_or(kNone)});
    }
    e.write(out, 4);
  }
  if (!s.topPairs.empty()) {
    out << "  top pairs by cost:\n";
    TextTable p({Align::right, Align::right, Align::right, Align::right, Align::right, Align::right,
                 Align::right, Align::right});
    p.addRow({"exam", "exam", "period", "period", "distance", "shared", "seen from", "cost"});
    for (const PairCost& x : s.topPairs) {
      // The second exam may lie before the first, so the sign is dropped below: periods 9 and 4
      // give -5 and print as 5. Widening before the subtraction keeps periods far apart from
      // overflowing.
      const std::int64_t distance = std::int64_t{x.secondPeriod} - x.firstPeriod;
      p.addRow({str(x.first), str(x.second), str(x.firstPeriod), str(x.secondPeriod),
                str(distance < 0 ? -distance : distance), str(x.shared),
                x.seenFrom == 2 ? "both" : "one", formatRatio(x.sides, divisor).value_or(kNone)});
    }
    p.write(out, 4);
  }

  const RecordFigures& f = r.records;
  out << "  records:\n";
  TextTable rec = figures();
  rec.addRow({"with a cost", str(f.withCost), "of " + records});
  rec.addRow({"with a clash", str(f.withClashes), "clashing pairs are not in the costs"});
  // formatHalves gets no divisor and so cannot tell that there are no records; this helper makes
  // that decision for the largest, median and percentile rows. The mean needs no such help,
  // because its divisor is 0 in that case.
  const auto halves = [&](std::uint64_t value) { return hasRecords ? formatHalves(value) : kNone; };
  rec.addRow({"largest cost", halves(f.largestHalves), ""});
  // The total is in half units like the other sums: 45 halves over 10 records give 45 / 20 = 2.25.
  rec.addRow({"mean cost", formatRatio(f.totalHalves, divisor).value_or(kNone), ""});
  rec.addRow({"median cost", halves(f.medianHalves), ""});
  rec.addRow({"90th percentile", halves(f.percentile90Halves), ""});
  rec.write(out, 4);
}

}  // namespace

void writeTextReport(const Report& report, std::ostream& out) {
  // The four paths are the base name and their extensions: naming the base once
  // keeps the line within the width, and a base too long for it gets lines of
  // its own.
  const std::string line = "exameval-report " + report.base + " (.RES .exm .stu .sol)";
  // The width is compared in columns, not bytes, so a base name with accented letters is not split
  // too early.
  if (columnsOf(line) <= kWidth) {
    out << line << "\n\n";
  } else {
    out << "exameval-report (.RES .exm .stu .sol) of the base name\n";
    // The two columns taken off make room for the indent: a base of 150 columns is written as
    // pieces of 98 and 52.
    for (const std::string& piece : splitColumns(report.base, kWidth - 2)) {
      out << "  " << piece << '\n';
    }
    out << '\n';
  }
  writeInstance(report.instance, out);
  writeFeasibility(report, out);
  writeCost(report, out);
}

}  // namespace exameval::report
