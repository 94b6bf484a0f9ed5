// The first family in a session: exams in periods, the penalty exameval
// prints with its clashes and weighted sum, and exameval-report's page.
#include <algorithm>
#include <compare>
#include <sstream>

#include "api/instance_data.h"
#include "evaluator/input_source.h"
#include "exameval/exameval.hpp"
#include "exameval/solve.hpp"
#include "explain/html_report.h"
#include "explain/period_grid.h"
#include "explain/record_spread.h"
#include "explain/report_input.h"
#include "serve/family.h"
#include "serve/upload_errors.h"

namespace exameval::serve {

namespace {

// The penalty goes out formatted, for display, while the two integers stay numbers because
// improves() reads them back to compare costs.
Json costJson(const Cost& cost, double penalty) {
  return {{"penalty", formatPenalty(penalty)},
          {"clashes", cost.clashingExams},
          {"weighted_sum", cost.weightedSum}};
}

// The gap rule's weight for two placed exams of the timetable.
std::int64_t weightBetween(Period a, Period b, std::int32_t periodCount) {
  // The weight halves with each further period: gaps 1 to 5 give 16, 8, 4, 2 and 1, and a longer
  // gap gives 0. Periods 3 and 5 have gap 2, so 16 >> 1 = 8. Gap 0 is a clash, which is counted
  // elsewhere and weighs nothing here. The range test also keeps the shift count from going
  // negative.
  const std::int64_t gap = a > b ? a - b : b - a;
  const bool inside = b >= 0 && b < periodCount;
  return gap >= 1 && gap <= 5 && inside ? std::int64_t{16} >> (gap - 1) : 0;
}

// Exams count from 1 here while lists of slots count from 0, so exam e sits at index e - 1 in
// slots() and in a search's start and best. Rooms do not exist: each slot carries room -1.
class ProximityFamily final : public Family {
 public:
  ProximityFamily(Instance instance, std::vector<Period> periods, std::string base,
                  std::array<std::string, 3> texts)
      : instance_(std::move(instance)),
        current_(instance_, std::move(periods)),
        base_(std::move(base)),
        texts_(std::move(texts)) {}

  const char* name() const override { return "proximity"; }
  std::int32_t examCount() const override { return instance_.examCount(); }
  std::int32_t periodCount() const override { return instance_.periodCount(); }
  std::int32_t roomCount() const override { return 0; }
  std::int32_t firstExam() const override { return 1; }
  // The room must be exactly -1, so a slot meant for the exam track is refused even if its period
  // exists.
  bool fits(const Slot& slot) const override {
    return slot.period >= 0 && slot.period < instance_.periodCount() && slot.room == -1;
  }

  std::vector<Slot> slots() const override {
    std::vector<Slot> out;
    out.reserve(static_cast<std::size_t>(examCount()));
    for (Exam e = 1; e <= examCount(); ++e) out.push_back(slot(e));
    return out;
  }
  Slot slot(std::int32_t exam) const override {
    const Period p = current_.period(exam);
    return {p, -1};
  }
  // Only the period is used; the slot's room is ignored.
  void place(std::int32_t exam, const Slot& slot) override { current_.move(exam, slot.period); }

  Json cost() const override { return costJson(current_.cost(), current_.penalty()); }
  // Rebuilds a cost from the two integers and leaves the ranking to the instance's own comparison.
  // The formatted penalty is not read, and an equal cost is no improvement.
  bool improves(const Json& than) const override {
    const Cost other{than.at("clashes").get<std::int64_t>(),
                     than.at("weighted_sum").get<std::int64_t>()};
    return std::is_lt(instance_.compare(current_.cost(), other));
  }

  std::string moves(std::int32_t exam) const override {
    // The printed penalty after each move is the one exameval computes for the
    // moved table, its fixed sequence of operations and all.
    const std::vector<double> penalties =
        penaltiesOfMoves(instance_.data().evaluator, current_.periods(), exam);
    Json moves = Json::array();
    // One entry per period, the exam's present one included, in the shape the exam track uses but
    // with room -1.
    for (Period p = 0; p < periodCount(); ++p) {
      // The first two figures are changes against the current timetable, but "penalty" is the
      // value after the move, not a difference.
      const Cost delta = current_.moveDelta(exam, p);
      moves.push_back({{"period", p},
                       {"room", -1},
                       {"delta",
                        {{"clashes", delta.clashingExams},
                         {"weighted_sum", delta.weightedSum},
                         {"penalty", formatPenalty(penalties[static_cast<std::size_t>(p)])}}}});
    }
    return jsonText({{"exam", exam}, {"moves", std::move(moves)}});
  }

  Json instance() const override {
    const TimetableEvaluator& evaluator = instance_.data().evaluator;
    Json exams = Json::array();
    for (Exam e = 1; e <= examCount(); ++e)
      exams.push_back({{"exam", e}, {"size", evaluator.examValue(e)}});
    Json periods = Json::array();
    for (Period p = 0; p < periodCount(); ++p) periods.push_back({{"period", p}});
    // "rooms" is present but empty, so a reader finds the same keys for both families.
    return {{"family", name()},
            {"name", base_},
            {"exams", std::move(exams)},
            {"periods", std::move(periods)},
            {"rooms", Json::array()}};
  }

  // One pass over each exam's conflicts yields both lists: the pairs that share a period, and each
  // exam's weighted sum over its neighbours.
  Json findings(std::size_t top) const override {
    struct Clash {
      Exam a, b;
      std::int64_t records;
    };
    std::vector<Clash> clashes;
    std::vector<std::pair<std::int64_t, Exam>> costs;
    for (Exam e = 1; e <= examCount(); ++e) {
      const std::span<const Exam> others = instance_.conflictExams(e);
      const std::vector<std::int64_t> counts = instance_.conflictCounts(e);
      const Period p = current_.period(e);
      std::int64_t sum = 0;
      for (std::size_t i = 0; i < others.size(); ++i) {
        const Period q = current_.period(others[i]);
        // A conflict can turn up from either exam's side; taking it only where the other number is
        // not the lower lists exams 3 and 8 once, as {3, 8}. Two unplaced exams have equal periods
        // too, hence the test against kUnplaced.
        if (q == p && p != kUnplaced && others[i] >= e)
          clashes.push_back({e, others[i], counts[i]});
        // Unlike the clashes, this is charged to both exams of a pair, so the sums over all exams
        // do not add up to the timetable's weighted sum. A neighbour with 12 records at gap 2 adds
        // 12 * 8 = 96.
        sum += counts[i] * weightBetween(p, q, periodCount());
      }
      // An exam with no weighted cost is left out, even if it clashes, as a clash has weight 0.
      if (sum > 0) costs.emplace_back(sum, e);
    }
    std::sort(clashes.begin(), clashes.end(),
              [](const Clash& x, const Clash& y) { return x.records > y.records; });
    Json violations = Json::array();
    for (std::size_t i = 0; i < std::min(top, clashes.size()); ++i) {
      const Clash& c = clashes[i];
      // The two exam numbers become a JSON array, since a braced list is read as an object only
      // when its items are pairs led by a string.
      violations.push_back({{"term", "clashes"},
                            {"exams", {c.a, c.b}},
                            {"period", current_.period(c.a)},
                            {"room", -1},
                            {"students", c.records}});
    }
    // Equal sums are ordered by exam number, so the same timetable gives the same list each time.
    std::sort(costs.begin(), costs.end(), [](const auto& x, const auto& y) {
      return x.first != y.first ? x.first > y.first : x.second < y.second;
    });
    Json costliest = Json::array();
    for (std::size_t i = 0; i < std::min(top, costs.size()); ++i)
      costliest.push_back({{"exam", costs[i].second}, {"weighted_sum", costs[i].first}});
    // The count is that of all clashing pairs, not just of those listed.
    return {{"violations", std::move(violations)},
            {"violation_count", clashes.size()},
            {"soft", Json::array()},
            {"costliest", std::move(costliest)}};
  }

  std::string solutionName() const override { return base_ + ".sol"; }
  std::string solutionText() const override {
    std::ostringstream out;
    current_.write(out);
    return out.str();
  }
  // Builds the report from the uploaded texts with the current timetable written out as the
  // solution, so edits made in the session appear in it.
  std::string reportPage() const override {
    report::ReportInput input(
        base_, InputSource::inMemory(base_, {texts_[0], texts_[1], texts_[2], solutionText()}));
    report::Report r = report::describe(input, 10);
    // Takes the report's summary figures from r.top, so it has to come after describe().
    report::RecordSpread spread(r.top);
    const StudentRoster& roster = input.evaluator.roster();
    // One walk over the records serves two ends: it returns the record costs for the report and
    // feeds spread through the callback. The histogram and the costliest records can therefore be
    // read only after it.
    r.records = report::costRecords(input.evaluator, input.periods,
                                    [&](std::size_t i, const report::RecordCost& cost) {
                                      spread.add(i, roster.recordAt(i), cost);
                                    });
    report::PageFigures figures;
    figures.grid = report::sharedByPeriod(input.evaluator, input.periods, report::kHeatMapCells);
    figures.histogram = spread.histogram(report::kHistogramBins);
    figures.costliest = spread.costliest();
    std::ostringstream out;
    report::writeHtmlReport(r, figures, "exameval-serve " EXAMEVAL_VERSION, out);
    return out.str();
  }

  // Uses instance_ and the arguments but not current_, so the session's timetable may change
  // meanwhile.
  SearchResult search(const std::vector<Slot>& start, const std::vector<PinnedExam>& pins,
                      const SolveRequest& request, const std::atomic<bool>& stop,
                      const std::function<void(const SearchProgress&)>& progress) const override {
    SolveOptions options;
    options.seconds = request.seconds;
    options.steps = request.steps;
    options.threads = request.threads;
    options.seed = request.seed;
    options.stop = &stop;
    // The solver's list is indexed by exam number, so it is one longer than start and entry 0
    // stays unplaced: start[0] is exam 1 and goes to options.start[1].
    options.start.assign(start.size() + 1, kUnplaced);
    for (std::size_t i = 0; i < start.size(); ++i) options.start[i + 1] = start[i].period;
    // Names the exam but no period of its own; the period to keep is the one in options.start. The
    // pin's room flag has no meaning without rooms and is not read.
    for (const PinnedExam& pin : pins) options.fixed.push_back({pin.exam, kUnplaced});
    options.progressSeconds = 0.25;
    options.progressTimetable = true;
    options.progress = [&](const SolveProgress& p) {
      // Passes on only reports from the search itself; the last timetable is returned in the
      // result.
      if (!p.searching || p.last) return true;
      SearchProgress out{p.seconds, p.moves, costJson(p.best, p.bestPenalty), {}};
      out.best.reserve(static_cast<std::size_t>(examCount()));
      for (Exam e = 1; e <= examCount(); ++e) {
        const auto i = static_cast<std::size_t>(e);
        // An exam beyond the end of the reported periods is given as unplaced rather than read out
        // of bounds.
        out.best.push_back({i < p.bestPeriods.size() ? p.bestPeriods[i] : kUnplaced, -1});
      }
      progress(out);
      return true;
    };
    SolveSummary summary;
    const Timetable best = exameval::solve(instance_, options, &summary);
    SearchResult result;
    // Starts at exam 1, so the result has no entry for the unused number 0 and lines up with
    // slots().
    for (Exam e = 1; e <= examCount(); ++e) result.best.push_back({best.period(e), -1});
    result.seconds = summary.seconds;
    result.moves = summary.moves;
    result.stopped = summary.stopped;
    return result;
  }

 private:
  // Declared ahead of current_, which is constructed from it.
  Instance instance_;
  Timetable current_;
  std::string base_;
  std::array<std::string, 3> texts_;  // .RES, .exm, .stu as uploaded
};

// "t1.exm" -> "t1": the name the library gives the three files, and the report.
std::string baseOf(const std::string& upload) {
  // "a.b.exm" gives "a.b"; a name with no dot, or with its only dot in front, stays whole.
  const std::size_t dot = upload.rfind('.');
  return dot == std::string::npos || dot == 0 ? upload : upload.substr(0, dot);
}

}  // namespace

std::unique_ptr<Family> loadProximity(const Upload& exm, const Upload& stu, const Upload& res,
                                      const std::optional<Upload>& solution) {
  // The .exm file's name alone sets the base, whatever the other two are called.
  const std::string base = baseOf(exm.name);
  // Pairs the names the library derives from the base with the names as uploaded, so that an error
  // can be reported under the user's own file name.
  const FileNames names{
      {base + ".RES", res.name}, {base + ".exm", exm.name}, {base + ".stu", stu.name}};
  try {
    Instance instance = Instance::fromText(res.content, exm.content, stu.content, base);
    std::vector<Period> periods;
    if (solution) {
      periods = parseSolution(instance, solution->content, solution->name);
    } else {
      const Timetable built = construct(instance);
      // Copied, as built does not outlive this block.
      periods.assign(built.periods().begin(), built.periods().end());
    }
    // The texts must keep this order, .RES, .exm, .stu, because reportPage() hands them on by
    // position.
    return std::make_unique<ProximityFamily>(instance, std::move(periods), base,
                                             std::array{res.content, exm.content, stu.content});
  } catch (const exameval::Error& error) {
    throw uploadError(error, names);
  }
}

}  // namespace exameval::serve
