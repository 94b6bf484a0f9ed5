/*
 * Words the end of a message about a pinned exam whose place breaks a constraint. One overload
 * looks for conflicting exams in the same period of the timetable itself; the other picks the hard
 * findings naming the exam out of a ready explanation and phrases each through hardFinding(). Both
 * collect phrases first and let joined() set the separators, so the text depends on how many there
 * are.
 */
#include "solve/broken_pins.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace exameval {

namespace {

// "a", "a and b", "a, b and c"; or every item after separator.
std::string joined(const std::vector<std::string>& items, std::string_view separator = ", ",
                   std::string_view last = " and ") {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // Of three items, the second follows separator and the third follows last; two items have only
    // last between them.
    if (i > 0) text += i + 1 == items.size() ? last : separator;
    text += items[i];
  }
  return text;
}

// Adds a plain "s" for every count but 1, so 0 gives "0 students"; the noun must form its plural
// that way.
std::string plural(std::int64_t n, std::string_view noun) {
  return std::to_string(n) + " " + std::string(noun) + (n == 1 ? "" : "s");
}

// The hard finding f, as the pinned exam takes part in it.
std::string hardFinding(const itc::Instance& instance, const itc::Finding& f, itc::Exam exam) {
  const std::string_view term = f.term;
  const std::string period = "period " + std::to_string(f.period);
  if (term == "conflicts") {
    // The finding holds the pair in either order, so the partner is whichever entry is not the
    // pinned exam.
    const itc::Exam other = f.exams[0] == exam ? f.exams[1] : f.exams[0];
    return "a conflict with exam " + std::to_string(other) + " in " + period + " (" +
           plural(f.students, "student") + ")";
  }
  if (term == "room_occupancy") {
    // For this term the students field is worded as the number of seats over capacity, not as the
    // number seated.
    return "room " + std::to_string(f.room) + " of " + period + " over capacity (" +
           plural(f.students, "seat") + " over)";
  }
  if (term == "period_utilisation") {
    return "a duration of " + std::to_string(instance.duration(exam)) + " min in " + period +
           " of " + std::to_string(instance.periodDuration(f.period)) + " min";
  }
  if (term == "period_related") {
    return "line " + std::to_string(f.line) + " \"" + std::to_string(f.exams[0]) + ", " +
           f.constraint + ", " + std::to_string(f.exams[1]) + "\"";
  }
  if (term == "room_related") {
    return "line " + std::to_string(f.line) + " \"" + std::to_string(f.exams[0]) + ", " +
           f.constraint + "\"";
  }
  // A hard term without a wording of its own still appears, under its raw name.
  return std::string(term);
}

}  // namespace

std::string describeBrokenPin(const Timetable& timetable, Exam exam) {
  const Period period = timetable.period(exam);
  std::vector<Exam> partners;
  for (const Exam other : timetable.instance().conflictExams(exam)) {
    if (timetable.period(other) == period) partners.push_back(other);
  }
  // unique() drops only neighbouring repeats, hence the sort. It sorts numbers rather than names,
  // as "exam 12" would come before "exam 3" in text order. For exam 7, partners 12, 7, 3, 12
  // become 3, 7, 12 and read "itself, exam 3 and exam 12".
  std::sort(partners.begin(), partners.end());
  partners.erase(std::unique(partners.begin(), partners.end()), partners.end());
  std::vector<std::string> names;
  names.reserve(partners.size());
  for (const Exam other : partners) {
    names.push_back(other == exam ? "itself" : "exam " + std::to_string(other));
  }
  // An exam listed twice by a record is its own first partner.
  std::stable_partition(names.begin(), names.end(),
                        [](const std::string& n) { return n == "itself"; });
  const std::string text = " (period " + std::to_string(period) + ") clashes";
  return names.empty() ? text : text + " with " + joined(names);
}

std::string describeBrokenPin(const itc::Timetable& timetable, const itc::Explanation& explanation,
                              itc::Exam exam) {
  const itc::Placement at = timetable.placement(exam);
  std::vector<std::string> broken;
  for (const itc::Finding& f : explanation.findings) {
    // A finding carries only the name of its term, so whether it is hard is looked up in the table
    // of cost terms.
    const bool hard = std::any_of(
        itc::costTerms().begin(), itc::costTerms().end(),
        [&](const itc::CostTerm& t) { return t.hard && std::string_view(t.name) == f.term; });
    if (hard && std::find(f.exams.begin(), f.exams.end(), exam) != f.exams.end()) {
      broken.push_back(hardFinding(timetable.instance(), f, exam));
    }
  }
  std::string text =
      " (period " + std::to_string(at.period) + ", room " + std::to_string(at.room) + ") breaks ";
  // With no hard finding that names the exam, the sentence still ends properly.
  if (broken.empty()) return text + "a hard constraint";
  // One finding reads "a hard constraint: ..."; two read "2 hard constraints: ...; ...".
  text += broken.size() == 1
              ? "a hard constraint: "
              : plural(static_cast<std::int64_t>(broken.size()), "hard constraint") + ": ";
  return text + joined(broken, "; ", "; ");
}

}  // namespace exameval
