// The exam track in a session: placements in periods and rooms, the cost of
// exameval-itc --json, its findings and its report page.
#include <algorithm>
#include <sstream>
#include <string_view>

#include "exameval/itc.hpp"
#include "itc_explain/itc_html.h"
#include "itc/explanation.h"
#include "itc_command/itc_json.h"
#include "serve/family.h"
#include "serve/upload_errors.h"

namespace exameval::serve {

namespace {

namespace itc = exameval::itc;

Slot slotOf(const itc::Placement& at) {
  return {at.period, at.room};
}
itc::Placement placementOf(const Slot& slot) {
  return {slot.period, slot.room};
}

// Compares the characters, not the pointers, so a finding's term matches whichever copy of the
// name it holds. A name missing from the cost terms counts as soft.
bool hardTerm(const char* term) {
  for (const itc::CostTerm& t : itc::costTerms())
    if (std::string_view(t.name) == term) return t.hard;
  return false;
}

Json findingJson(const itc::Finding& finding) {
  Json out{{"term", finding.term},
           {"amount", finding.amount},
           {"exams", finding.exams},
           {"period", finding.period},
           {"room", finding.room}};
  // The key is left out, not set to -1 or null, when the finding concerns a single period.
  if (finding.otherPeriod != itc::kUnplaced) out["other_period"] = finding.otherPeriod;
  out["students"] = finding.students;
  if (finding.line != 0) {
    out["line"] = finding.line;
    out["constraint"] = finding.constraint;
  }
  return out;
}

// place() is the one method that changes current_. The cost, the moves, the findings and the
// report are worked out from it at each call, so no stored figure can go stale after a move.
class ItcFamily final : public Family {
 public:
  ItcFamily(itc::Instance instance, std::vector<itc::Placement> placements, std::string examName,
            std::string solutionName)
      : instance_(std::move(instance)),
        current_(instance_, std::move(placements)),
        examName_(std::move(examName)),
        solutionName_(std::move(solutionName)) {}

  const char* name() const override { return "itc"; }
  std::int32_t examCount() const override { return instance_.examCount(); }
  std::int32_t periodCount() const override { return instance_.periodCount(); }
  std::int32_t roomCount() const override { return instance_.roomCount(); }
  std::int32_t firstExam() const override { return 0; }
  // Checks the ranges only: the size of the exam and the capacity of the room play no part. An
  // unplaced slot, {-1, -1}, does not fit.
  bool fits(const Slot& slot) const override {
    return slot.period >= 0 && slot.period < instance_.periodCount() && slot.room >= 0 &&
           slot.room < instance_.roomCount();
  }

  std::vector<Slot> slots() const override {
    std::vector<Slot> out;
    out.reserve(current_.placements().size());
    for (const itc::Placement& at : current_.placements()) out.push_back(slotOf(at));
    return out;
  }
  Slot slot(std::int32_t exam) const override { return slotOf(current_.placement(exam)); }
  // Passes the slot on without a range check of its own; fits() is the test for that.
  void place(std::int32_t exam, const Slot& slot) override {
    current_.move(exam, placementOf(slot));
  }

  Json cost() const override { return itc::costJson(current_.cost()); }
  // Distance decides and soft cost only breaks a tie. Against distance 0 and soft 500, a timetable
  // at 0 and 499 improves, one at 3 and 10 does not, and an equal one does not either. Both keys
  // must be present in the given cost, as at() throws for a missing one.
  bool improves(const Json& than) const override {
    const itc::Cost& cost = current_.cost();
    const auto distance = than.at("distance").get<std::int64_t>();
    const auto soft = than.at("soft").get<std::int64_t>();
    return cost.distance() < distance || (cost.distance() == distance && cost.soft() < soft);
  }

  // Lists every period and room, the exam's present slot included, with the room running fastest:
  // with 3 rooms, period 2 and room 1 is entry 2 * 3 + 1 = 7. moveDelta() only prices the move, so
  // the timetable stays as it is.
  std::string moves(std::int32_t exam) const override {
    std::string text = R"({"exam":)" + std::to_string(exam) + R"(,"moves":[)";
    for (itc::Period p = 0; p < instance_.periodCount(); ++p) {
      for (itc::Room r = 0; r < instance_.roomCount(); ++r) {
        const itc::Cost delta = current_.moveDelta(exam, {p, r});
        // True for each pair but (0, 0), so the commas fall between the entries and none leads or
        // trails.
        if (p > 0 || r > 0) text += ',';
        text += R"({"period":)";
        text += std::to_string(p);
        text += R"(,"room":)";
        text += std::to_string(r);
        text += R"(,"delta":{"distance":)";
        text += std::to_string(delta.distance());
        text += R"(,"soft":)";
        text += std::to_string(delta.soft());
        text += "}}";
      }
    }
    return text + "]}";
  }

  Json instance() const override {
    Json exams = Json::array();
    for (itc::Exam e = 0; e < instance_.examCount(); ++e)
      exams.push_back(
          {{"exam", e}, {"size", instance_.size(e)}, {"duration", instance_.duration(e)}});
    Json periods = Json::array();
    for (itc::Period p = 0; p < instance_.periodCount(); ++p) {
      periods.push_back({{"period", p},
                         {"day", instance_.day(p)},
                         {"date", instance_.date(p)},
                         {"time", instance_.time(p)},
                         {"duration", instance_.periodDuration(p)},
                         {"penalty", instance_.periodPenalty(p)}});
    }
    Json rooms = Json::array();
    for (itc::Room r = 0; r < instance_.roomCount(); ++r) {
      rooms.push_back({{"room", r},
                       {"capacity", instance_.capacity(r)},
                       {"penalty", instance_.roomPenalty(r)}});
    }
    // nlohmann reads a braced list of pairs that each begin with a string as an object, which is
    // why these nested braces give keys and values rather than arrays.
    return {{"family", name()},
            {"name", examName_},
            {"exams", std::move(exams)},
            {"periods", std::move(periods)},
            {"rooms", std::move(rooms)}};
  }

  // Splits one explanation into hard and soft findings, each kept in the explanation's order and
  // cut to its first top entries.
  Json findings(std::size_t top) const override {
    const itc::Explanation explanation = itc::explain(current_);
    Json hard = Json::array();
    Json soft = Json::array();
    std::size_t hardCount = 0;
    std::size_t softCount = 0;
    for (const itc::Finding& finding : explanation.findings) {
      if (hardTerm(finding.term)) {
        // The count goes up whether or not the finding is kept, so "violation_count" is the full
        // number: with top 2 and 5 hard findings, two are listed and the count is 5.
        if (hardCount++ < top) hard.push_back(findingJson(finding));
      } else if (softCount++ < top) {
        soft.push_back(findingJson(finding));
      }
    }
    Json costliest = Json::array();
    for (std::size_t i = 0; i < std::min(top, explanation.exams.size()); ++i) {
      const itc::ExamShare& share = explanation.exams[i];
      // Ends the list at the first exam that costs nothing, which relies on the shares coming
      // costliest first.
      if (share.distance == 0 && share.soft == 0) break;
      costliest.push_back(
          {{"exam", share.exam}, {"distance", share.distance}, {"soft", share.soft}});
    }
    return {{"violations", std::move(hard)},
            {"violation_count", hardCount},
            {"soft", std::move(soft)},
            {"costliest", std::move(costliest)}};
  }

  std::string solutionName() const override { return solutionName_; }
  std::string solutionText() const override { return current_.text(); }
  std::string reportPage() const override {
    return report::itcHtmlPage(current_, itc::explain(current_), examName_,
                               "the session's timetable");
  }

  // Reads instance_ and its arguments but never current_, so place() may change the session's
  // timetable while this runs.
  SearchResult search(const std::vector<Slot>& start, const std::vector<PinnedExam>& pins,
                      const SolveRequest& request, const std::atomic<bool>& stop,
                      const std::function<void(const SearchProgress&)>& progress) const override {
    itc::SolveOptions options;
    options.seconds = request.seconds;
    options.steps = request.steps;
    options.threads = request.threads;
    options.seed = request.seed;
    // The solver gets the caller's flag itself, not a copy, so setting it from another thread
    // reaches a running search. The flag must outlive the solve() call.
    options.stop = &stop;
    // Exams count from 0 here, so the start is handed over index for index.
    for (const Slot& slot : start) options.start.push_back(placementOf(slot));
    // The solver pins a whole placement: an exam pinned to its period keeps its room too.
    for (const PinnedExam& pin : pins) options.fixed.push_back({pin.exam, {}});
    options.progressSeconds = 0.25;
    options.progressTimetable = true;
    // Captures by reference, which holds because options and the caller's progress function both
    // last until solve() has returned.
    options.progress = [&](const itc::SolveProgress& p) {
      // Reports from outside the search phase and the last one are not passed on; the final
      // timetable reaches the caller through the SearchResult.
      if (!p.searching || p.last) return true;
      // The trailing {} leaves best empty; the loop below fills it in exam order.
      SearchProgress out{p.seconds, p.moves, itc::costJson(p.best), {}};
      out.best.reserve(p.bestPlacements.size());
      for (const itc::Placement& at : p.bestPlacements) out.best.push_back(slotOf(at));
      progress(out);
      return true;
    };
    // Filled in by solve(), so its figures are read only after that call.
    itc::SolveSummary summary;
    const itc::Timetable best = itc::solve(instance_, options, &summary);
    SearchResult result;
    for (const itc::Placement& at : best.placements()) result.best.push_back(slotOf(at));
    result.seconds = summary.seconds;
    result.moves = summary.moves;
    result.stopped = summary.stopped;
    return result;
  }

 private:
  // Must stay declared before current_: members are built in the order of declaration, and
  // current_ is constructed from instance_, not from the constructor's parameter, which has been
  // moved from by then.
  itc::Instance instance_;
  itc::Timetable current_;
  std::string examName_;
  std::string solutionName_;
};

// "set7.exam" -> "set7.sol": the name a downloaded solution is offered under.
std::string solutionNameFor(const std::string& upload) {
  // Only the last extension goes: "a.b.exam" gives "a.b.sol". A name without a dot, or with its
  // only dot in front, is kept whole, so ".exam" gives ".exam.sol".
  const std::size_t dot = upload.rfind('.');
  return (dot == std::string::npos || dot == 0 ? upload : upload.substr(0, dot)) + ".sol";
}

}  // namespace

// Parses the instance first, since both a solution and a construction need it. Only the library's
// own errors are turned into upload errors; anything else, such as a failed allocation, passes
// through unchanged.
std::unique_ptr<Family> loadItc(const Upload& exam, const std::optional<Upload>& solution) {
  try {
    itc::Instance instance = itc::Instance::fromText(exam.content, exam.name);
    std::vector<itc::Placement> placements;
    if (solution) {
      placements = itc::parseSolution(instance, solution->content, solution->name);
    } else {
      const itc::Timetable built = itc::construct(instance);
      // Copied out because built ends with this block.
      placements.assign(built.placements().begin(), built.placements().end());
    }
    // Leaves exactly one placement per exam: a shorter list is filled up with default placements,
    // a longer one is cut.
    placements.resize(static_cast<std::size_t>(instance.examCount()));
    return std::make_unique<ItcFamily>(instance, std::move(placements), exam.name,
                                       solutionNameFor(exam.name));
  } catch (const exameval::Error& error) {
    throw uploadError(error);
  }
}

}  // namespace exameval::serve
