/*
 * Turns a finished Report into one indented JSON document. Four helpers build the instance,
 * feasibility, loads and cost sections, and writeJsonReport joins them with the schema, the base
 * and the file names before writing everything at once. Weighted sums stay exact integers in half
 * units, with a readable value beside them, and figures that do not exist become null rather than
 * 0. The ordered JSON type keeps the keys in the order written here.
 */
#include "explain/json_report.h"

#include <nlohmann/json.hpp>

#include "evaluator/fixed_format.h"
#include "evaluator/penalty.h"
#include "explain/exact_number.h"

namespace exameval::report {

namespace {

using Json = nlohmann::ordered_json;

// A figure that may not exist (a cost without records): null then.
Json orNull(const std::optional<std::string>& text) {
  // Both branches need the explicit Json, since the conditional operator wants one common type.
  return text ? Json(*text) : Json(nullptr);
}

// A cost given exactly: its sum over half units and, for reading, its value.
Json cost(std::uint64_t sides, std::uint64_t divisor) {
  // The sum goes out as a number and the value as text. If formatRatio gives no result, value is
  // null while weightedSum remains.
  return {{"weightedSum", sides}, {"value", orNull(formatRatio(sides, divisor))}};
}

Json examList(const std::vector<ExamNumber>& exams) {
  // A default Json is null, so starting from an explicit array makes an empty list print as [] and
  // spares readers a second case. The other lists here start the same way.
  Json list = Json::array();
  for (const ExamNumber exam : exams) list.push_back(exam);
  return list;
}

Json instance(const InstanceProfile& p) {
  Json mismatches = Json::array();
  for (const ValueMismatch& v : p.valueMismatches) {
    // A braced list whose elements are all pairs starting with a string becomes an object;
    // anything else becomes an array. The outer braces here therefore make one object per
    // mismatch.
    mismatches.push_back({{"exam", v.exam}, {"value", v.value}, {"records", v.records}});
  }
  // The counts beside the exam lists come from the profile's own fields, not from the lengths of
  // the lists. The largest exam number and the conflict density become null when there is nothing
  // to report.
  return {
      {"periods", p.periods},
      {"examsEvaluated", p.examsEvaluated},
      {"examNumbersUsed", p.examNumbersUsed},
      {"largestExamNumber", p.examNumbersUsed > 0 ? Json(p.largestExamNumber) : Json(nullptr)},
      {"records", p.records},
      {"distinctIdentifiers", p.distinctIdentifiers},
      {"splitStudents", p.splitStudents},
      {"enrolments", p.enrolments},
      {"duplicateEnrolments", p.duplicateEnrolments},
      {"duplicatesWithinRecord", p.duplicatesWithinRecord},
      {"conflictPairs", p.conflictPairs},
      {"conflictDensity", p.conflictDensity ? Json(*p.conflictDensity) : Json(nullptr)},
      {"valueMismatches", {{"count", p.valueMismatchCount}, {"exams", mismatches}}},
      {"enrolledNotEvaluated",
       {{"count", p.enrolledNotEvaluatedCount}, {"exams", examList(p.enrolledNotEvaluated)}}},
  };
}

Json feasibility(const Report& r) {
  const SolutionAnalysis& s = r.solution;
  Json clashes = Json::array();
  for (const ClashingPair& c : s.clashes) {
    // The two exam numbers form an array, not an object, because the first of them is not a
    // string.
    clashes.push_back({{"exams", {c.first, c.second}}, {"period", c.period}, {"shared", c.shared}});
  }
  Json outOfRange = Json::array();
  for (const ExamPlacement& p : s.outOfRange) {
    outOfRange.push_back({{"exam", p.exam}, {"period", p.period}});
  }
  return {
      {"feasible", s.feasible()},
      {"hardViolations", s.hardViolations()},
      {"unplaced", examList(s.unplaced)},
      {"clashingPairs", clashes},
      {"recordsWithClashes", r.records.withClashes},
      {"clashingExams", s.clashingExams},
      {"outOfRange", outOfRange},
      {"solutionPairsRead", r.layout.pairsRead},
      {"ignoredTokens", r.layout.ignoredTokens},
      {"examsNamedTwice", examList(r.layout.repeatedExams)},
  };
}

Json loads(const std::vector<PeriodLoad>& periods) {
  Json list = Json::array();
  for (const PeriodLoad& load : periods) {
    // The order of the loads is kept as given, which periodLoads makes ascending by period.
    list.push_back(
        {{"period", load.period}, {"exams", load.exams}, {"enrolments", load.enrolments}});
  }
  return list;
}

Json costs(const Report& r) {
  const SolutionAnalysis& s = r.solution;
  // One divisor serves the soft cost, the distance rows, the top lists and the mean, so their
  // values are all on the same scale and can be compared.
  const std::uint64_t divisor = halfUnitDivisor(r);
  Json penalty = nullptr;
  // The penalty stays null when the report has none. Its weighted sum is penaltySides, a separate
  // figure from the softSides used for the soft cost below.
  if (r.penalty) {
    penalty = {{"printed", formatFixed6(*r.penalty)},
               {"clashingExams", s.clashingExams},
               {"weightedSum", s.penaltySides},
               {"records", r.instance.records}};
  }
  Json byDistance = Json::array();
  for (std::size_t i = 0; i < s.byDistance.size(); ++i) {
    const DistanceRow& row = s.byDistance[i];
    // Row i stands for distance i + 1, while the weight function takes the zero-based i: the row
    // for distance 1 asks for proximityWeight(0).
    Json entry = {{"distance", i + 1},
                  {"pairs", row.pairs},
                  {"shared", row.shared},
                  {"weight", static_cast<int>(proximityWeight(static_cast<double>(i)))}};
    entry["contribution"] = cost(row.sides, divisor);
    byDistance.push_back(entry);
  }
  Json topExams = Json::array();
  for (const ExamShare& x : s.topExams) {
    Json entry = {{"exam", x.exam}, {"period", x.period}};
    entry["share"] = cost(x.sides, divisor);
    topExams.push_back(entry);
  }
  Json topPairs = Json::array();
  for (const PairCost& x : s.topPairs) {
    // The entry is made first and its cost added afterwards, so cost comes last in the output.
    Json entry = {{"exams", {x.first, x.second}},
                  {"periods", {x.firstPeriod, x.secondPeriod}},
                  {"shared", x.shared},
                  {"seenFrom", x.seenFrom}};
    entry["cost"] = cost(x.sides, divisor);
    topPairs.push_back(entry);
  }
  const RecordFigures& f = r.records;
  // Without records the figures hold 0, which would read as a real cost, so they are written as
  // null instead.
  const auto halves = [&](std::uint64_t value) {
    return r.instance.records > 0 ? Json(halvesValue(value)) : Json(nullptr);
  };
  Json soft = cost(s.softSides, divisor);
  soft["records"] = r.instance.records;
  return {
      {"penalty", penalty},
      {"softCost", soft},
      {"byDistance", byDistance},
      {"top", r.top},
      {"topExams", topExams},
      {"topPairs", topPairs},
      {"records",
       {{"withCost", f.withCost},
        {"withClashes", f.withClashes},
        {"largest", halves(f.largestHalves)},
        {"mean", orNull(formatRatio(f.totalHalves, divisor))},
        {"median", halves(f.medianHalves)},
        {"percentile90", halves(f.percentile90Halves)}}},
  };
}

}  // namespace

// The replace handler matters: with the library's default handler, dump throws on a string that is
// not valid UTF-8, and the report would be lost over a single odd file name.
void writeJsonReport(const Report& report, std::ostream& out) {
  const Json document = {
      {"schema", kReportSchema},
      {"base", report.base},
      {"files",
       {{"periods", report.files[0]},
        {"exams", report.files[1]},
        {"enrolments", report.files[2]},
        {"solution", report.files[3]}}},
      {"instance", instance(report.instance)},
      {"feasibility", feasibility(report)},
      {"loads", loads(report.loads)},
      {"cost", costs(report)},
  };
  // Identifiers and file names are bytes, not necessarily UTF-8: replace what is not.
  out << document.dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
}

}  // namespace exameval::report
