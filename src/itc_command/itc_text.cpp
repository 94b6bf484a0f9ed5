/*
 * Writes a cost and its findings as plain text. writeViolationsText goes through kKinds, whose
 * order is the order of the output, collects the findings of each kind, prints a heading with
 * count and total, and has ViolationWriter put each finding into words. The term of a finding
 * decides which of its fields are read and how, so the names in kKinds, in describe and in the
 * findings have to agree.
 */
#include "itc_command/itc_text.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace exameval::itc {
namespace {

// The plural is a bare "s", so the noun must be one that takes it: 1 gives "1 exam", 0 gives "0
// exams".
std::string counted(std::int64_t n, std::string_view noun) {
  return std::to_string(n) + " " + std::string(noun) + (n == 1 ? "" : "s");
}

std::string periodText(const Instance& instance, Period period) {
  return "period " + std::to_string(period) + " (" + instance.date(period) + " " +
         instance.time(period) + ")";
}

// "exams 2 and 3", "exams 0, 1 and 4"; "exam 7" alone.
std::string examList(const std::vector<Exam>& exams) {
  if (exams.size() == 1) return "exam " + std::to_string(exams[0]);
  std::string text = "exams ";
  for (std::size_t i = 0; i < exams.size(); ++i) {
    if (i > 0) text += i + 1 == exams.size() ? " and " : ", ";
    text += std::to_string(exams[i]);
  }
  return text;
}

// How each kind is headed: what one finding is, and what its total says.
// A hard kind totals the students of its findings (if it names them), a soft
// kind their costs.
struct Kind {
  std::string_view term;
  bool hard;
  std::string_view noun;
  std::string_view students;  // empty: the count says it all
};

// Hard kinds have to stay ahead of the soft ones, because the heading for soft costs is printed
// once, at the first soft kind. A finding whose term is not listed here is not printed.
constexpr Kind kKinds[] = {
    {"unplaced", true, "exam", ""},
    {"conflicts", true, "pair", "students"},
    {"room_occupancy", true, "slot", "seats over capacity"},
    {"period_utilisation", true, "exam", ""},
    {"period_related", true, "line", ""},
    {"room_related", true, "line", ""},
    {"two_in_a_row", false, "pair", ""},
    {"two_in_a_day", false, "pair", ""},
    {"period_spread", false, "pair", ""},
    {"mixed_durations", false, "slot", ""},
    {"front_load", false, "exam", ""},
    {"room_penalty", false, "exam", ""},
    {"period_penalty", false, "exam", ""},
};

// Keeps references to the timetable and its instance, so it must not outlive them.
class ViolationWriter {
 public:
  explicit ViolationWriter(const Timetable& timetable)
      : timetable_(timetable), instance_(timetable.instance()) {}

  // The text of one finding, without its amount.
  std::string describe(const Finding& f) const {
    const std::string_view term = f.term;
    if (term == "unplaced") {
      return "exam " + std::to_string(f.exams[0]) + " (" + counted(f.students, "student") +
             ") has no period";
    }
    if (term == "conflicts") return conflict(f);
    // Here f.students holds the number over capacity, not the number seated. With 50 seats and a
    // value of 5 the text says 55 students in 50 seats, 5 over.
    if (term == "room_occupancy") {
      return periodText(instance_, f.period) + ", room " + std::to_string(f.room) + ": " +
             examList(f.exams) + " seat " +
             std::to_string(f.students + instance_.capacity(f.room)) + " students in " +
             std::to_string(instance_.capacity(f.room)) + " seats, " + std::to_string(f.students) +
             " over";
    }
    if (term == "period_utilisation") {
      const Exam e = f.exams[0];
      return "exam " + std::to_string(e) + " lasts " + std::to_string(instance_.duration(e)) +
             " min in " + periodText(instance_, f.period) + " of " +
             std::to_string(instance_.periodDuration(f.period)) + " min";
    }
    if (term == "period_related") return constraintLine(f);
    if (term == "room_related") {
      // The first exam is the one the constraint names; the rest are those that share its room.
      // The list must hold at least one exam for this range to be valid.
      const std::vector<Exam> others(f.exams.begin() + 1, f.exams.end());
      return "line " + std::to_string(f.line) + " \"" + std::to_string(f.exams[0]) +
             ", ROOM_EXCLUSIVE\": exam " + std::to_string(f.exams[0]) + " shares room " +
             std::to_string(f.room) + " in " + periodText(instance_, f.period) + " with " +
             examList(others);
    }
    if (term == "mixed_durations") return mixedDurations(f);
    const std::string exam = "exam " + std::to_string(f.exams[0]);
    if (term == "front_load") {
      const Weights& w = instance_.weights();
      return exam + " (" + counted(f.students, "student") + ", one of the " +
             std::to_string(w.frontLoadLargest) + " largest) in " +
             periodText(instance_, f.period) + ", one of the last " +
             counted(w.frontLoadLast, "period");
    }
    if (term == "room_penalty") return exam + " in room " + std::to_string(f.room);
    if (term == "period_penalty") return exam + " in " + periodText(instance_, f.period);
    // Any term not matched above ends here and is read as a pair, so its finding must have two
    // exams. A new kind with a single exam needs a branch of its own before this line.
    return pair(f);  // two in a row, two in a day, period spread
  }

 private:
  // Looks the rooms up in the timetable, since a finding has one room field while the two exams
  // may sit in different rooms.
  std::string rooms(const Finding& f) const {
    const Room a = timetable_.placement(f.exams[0]).room;
    const Room b = timetable_.placement(f.exams[1]).room;
    if (a == b) return "both in room " + std::to_string(a);
    return "rooms " + std::to_string(a) + " and " + std::to_string(b);
  }

  std::string conflict(const Finding& f) const {
    return examList(f.exams) + " share " + counted(f.students, "student") + " in " +
           periodText(instance_, f.period) + ", " + rooms(f);
  }

  std::string pair(const Finding& f) const {
    std::string text = examList(f.exams) + " share " + counted(f.students, "student") + " in ";
    // Equal periods are named once. Otherwise both are spelt out after the plural "periods", which
    // is why periodText does not serve for them.
    if (f.period == f.otherPeriod) return text + periodText(instance_, f.period);
    return text + "periods " + std::to_string(f.period) + " (" + instance_.date(f.period) + " " +
           instance_.time(f.period) + ") and " + std::to_string(f.otherPeriod) + " (" +
           instance_.date(f.otherPeriod) + " " + instance_.time(f.otherPeriod) + ")";
  }

  std::string constraintLine(const Finding& f) const {
    const Exam a = f.exams[0];
    const Exam b = f.exams[1];
    std::string text = "line " + std::to_string(f.line) + " \"" + std::to_string(a) + ", " +
                       f.constraint + ", " + std::to_string(b) + "\": ";
    const std::string_view kind = f.constraint;
    if (kind == "EXCLUSION") {
      return text + "exams " + std::to_string(a) + " and " + std::to_string(b) + " are both in " +
             periodText(instance_, f.period);
    }
    const std::string first =
        "exam " + std::to_string(a) + " in " + periodText(instance_, f.period);
    const std::string second =
        "exam " + std::to_string(b) + " in " + periodText(instance_, f.otherPeriod);
    if (kind == "AFTER") return text + first + " is not after " + second;
    // Any kind other than EXCLUSION and AFTER gets this wording.
    return text + first + " and " + second + " are apart";
  }

  std::string mixedDurations(const Finding& f) const {
    std::vector<std::int32_t> durations;
    for (const Exam e : f.exams) durations.push_back(instance_.duration(e));
    // std::unique drops only neighbouring duplicates, so the sort has to come first. Durations
    // 120, 60, 120 become 60, 120 and read "of 60 and 120 min".
    std::sort(durations.begin(), durations.end());
    durations.erase(std::unique(durations.begin(), durations.end()), durations.end());
    std::string text = periodText(instance_, f.period) + ", room " + std::to_string(f.room) + ": " +
                       examList(f.exams) + " of ";
    for (std::size_t i = 0; i < durations.size(); ++i) {
      if (i > 0) text += i + 1 == durations.size() ? " and " : ", ";
      text += std::to_string(durations[i]);
    }
    return text + " min";
  }

  const Timetable& timetable_;
  const Instance& instance_;
};

}  // namespace

std::string termLabel(const std::string& name) {
  if (name == "conflict_students") return "students in conflict";
  if (name == "excess_seats") return "seats over capacity";
  std::string label = name;
  std::replace(label.begin(), label.end(), '_', ' ');
  return label;
}

void writeCostText(const Cost& cost, std::ostream& out) {
  out << "distance to feasibility: " << cost.distance() << '\n'
      << "soft cost: " << cost.soft() << '\n';
  for (const CostTerm& term : costTerms()) {
    out << termLabel(term.name) << ": " << cost.*term.field << '\n';
  }
}

// Findings of one kind are printed in the order they have in explanation.findings. Nothing is
// sorted here, so a costliest-first listing depends on the explanation already being in that
// order.
void writeViolationsText(const Timetable& timetable, const Explanation& explanation,
                         std::ostream& out) {
  const ViolationWriter writer(timetable);
  const std::vector<Finding>& findings = explanation.findings;
  bool softHeading = false;
  out << "hard violations: distance " << explanation.cost.distance() << '\n';
  for (const Kind& kind : kKinds) {
    const bool hard = kind.hard;
    // This stands before the test for an empty kind, so the soft total is printed even if there
    // are no soft findings.
    if (!hard && !softHeading) {
      out << "soft costs: total " << explanation.cost.soft() << '\n';
      softHeading = true;
    }
    std::vector<const Finding*> here;
    std::int64_t total = 0;
    std::size_t width = 0;
    for (const Finding& f : findings) {
      if (kind.term != f.term) continue;
      here.push_back(&f);
      // A hard kind adds up students, and the sum is shown only if the kind names a unit for it.
      // Two conflicts of 3 and 5 students give "conflicts: 2 pairs, 8 students".
      total += hard ? f.students : f.amount;
      // The widest amount of the kind sets the column for right alignment: beside 120, an amount
      // of 7 gets two spaces in front.
      width = std::max(width, std::to_string(f.amount).size());
    }
    if (here.empty()) continue;
    out << "  " << termLabel(std::string(kind.term)) << ": "
        << counted(static_cast<std::int64_t>(here.size()), kind.noun);
    if (!hard) {
      out << ", cost " << total;
    } else if (!kind.students.empty()) {
      out << ", " << total << ' ' << kind.students;
    }
    out << '\n';
    for (const Finding* f : here) {
      out << "    ";
      if (!hard) {
        const std::string amount = std::to_string(f->amount);
        out << std::string(width - amount.size(), ' ') << amount << "  ";
      }
      out << writer.describe(*f) << '\n';
    }
  }
}

}  // namespace exameval::itc
