/*
 * Works out a timetable's cost straight from the texts, as a second opinion on the library's
 * figures. PlainInstance parses the instance text once, through records(), and placementsOf()
 * reads a solution the same way. cost() then scans exams, pairs, slots and constraint lines and
 * fills a library Cost, so the two results compare field by field; mismatch() checks an Instance's
 * accessors against the same PlainInstance. Input isn't validated: placements have to name periods
 * and rooms that exist.
 */
#pragma once
// A slow, obviously-correct evaluator of the rules, from its own reading of
// well-formed instance and solution texts: every pair of exams, every slot and
// every constraint line looked at directly. Shares nothing with src/itc.

#include <algorithm>
#include <cstdint>
#include <map>
#include <numeric>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "exameval/itc.hpp"
#include "itc/cost_print.h"

namespace exameval::itc::plain {

// A carriage return counts as blank, so lines ending in "\r\n" read like those ending in "\n".
inline std::string trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

// The non-blank lines of a text, each split at commas and trimmed.
inline std::vector<std::vector<std::string>> records(std::string_view text) {
  std::vector<std::vector<std::string>> out;
  std::istringstream in{std::string(text)};
  std::string line;
  while (std::getline(in, line)) {
    // A line that isn't blank gives at least one field, which is why callers can read f[0] without
    // a check.
    if (trim(line).empty()) continue;
    std::vector<std::string> fields;
    std::istringstream parts(line);
    std::string field;
    while (std::getline(parts, field, ',')) fields.push_back(trim(field));
    out.push_back(fields);
  }
  return out;
}

// Parallel vectors, indexed by number from 0 in the order of the lines: exams in duration and
// students, periods in date, periodDuration and periodPenalty, rooms in capacity and roomPenalty.
struct PlainInstance {
  std::vector<int> duration;
  // A set counts a student repeated on one exam's line once and keeps the numbers ascending, the
  // order in which mismatch() expects them from the Instance.
  std::vector<std::set<long long>> students;
  std::vector<std::string> date;
  std::vector<long long> periodDuration, periodPenalty, capacity, roomPenalty;
  // One period constraint: "0, AFTER, 1" has first 0 and second 1, and asks for exam 0 in a later
  // period than exam 1.
  struct Line {
    int first;
    std::string kind;
    int second;
  };
  std::vector<Line> lines;
  std::vector<int> exclusive;
  std::map<std::string, long long> weight;  // FRONTLOAD's three as FRONTLOAD0..2
  // Cell a * n + b holds the number of students in both a and b; the table is symmetric, with
  // zeros on its diagonal.
  std::vector<int> shared;                  // exams x exams

  explicit PlainInstance(std::string_view text) {
    std::string section;
    for (const auto& f : records(text)) {
      if (f[0].starts_with("[")) {
        // Keeps the name and drops the count: in "[Exams:3]" the colon is at 6, so substr(1, 5)
        // gives "Exams". A header without a count ends at its "]".
        section = f[0].substr(1, f[0].find_first_of(":]") - 1);
        continue;
      }
      if (section == "Exams") {
        duration.push_back(std::stoi(f[0]));
        students.emplace_back();
        for (std::size_t i = 1; i < f.size(); ++i) students.back().insert(std::stoll(f[i]));
      } else if (section == "Periods") {
        // The time in f[1] isn't kept, as the cost depends just on dates and on the order of the
        // periods.
        date.push_back(f[0]);
        periodDuration.push_back(std::stoll(f[2]));
        periodPenalty.push_back(std::stoll(f[3]));
      } else if (section == "Rooms") {
        capacity.push_back(std::stoll(f[0]));
        roomPenalty.push_back(std::stoll(f[1]));
      } else if (section == "PeriodHardConstraints") {
        lines.push_back({std::stoi(f[0]), f[1], std::stoi(f[2])});
      } else if (section == "RoomHardConstraints") {
        exclusive.push_back(std::stoi(f[0]));
      } else if (f[0] == "FRONTLOAD") {
        // "FRONTLOAD, 1, 1, 3" gives the number of largest exams, the number of last periods, and
        // the cost of such an exam in such a period.
        for (int i = 0; i < 3; ++i) weight["FRONTLOAD" + std::to_string(i)] = std::stoll(f[1 + i]);
      } else {
        weight[f[0]] = std::stoll(f[1]);
      }
    }
    // Every student adds one to each pair of its exams.
    const int n = exams();
    shared.assign(static_cast<std::size_t>(n) * n, 0);
    // Turns students per exam into exams per student. A student of exams 0, 2 and 5 then adds one
    // to six cells, each of its three pairs in both directions.
    std::map<long long, std::vector<int>> examsOf;
    for (int e = 0; e < n; ++e) {
      for (const long long s : students[e]) examsOf[s].push_back(e);
    }
    for (const auto& [student, list] : examsOf) {
      for (const int a : list) {
        for (const int b : list) {
          if (a != b) ++shared[static_cast<std::size_t>(a) * n + b];
        }
      }
    }
  }

  int exams() const { return static_cast<int>(duration.size()); }
  int periods() const { return static_cast<int>(date.size()); }
  int sharedBy(int a, int b) const { return shared[static_cast<std::size_t>(a) * exams() + b]; }
  long long distinctStudents() const {
    std::set<long long> all;
    for (const auto& s : students) all.insert(s.begin(), s.end());
    return static_cast<long long>(all.size());
  }
};

// A solution text as placements, one line per exam.
inline std::vector<Placement> placementsOf(std::string_view text) {
  std::vector<Placement> out;
  for (const auto& f : records(text)) out.push_back({std::stoi(f[0]), std::stoi(f[1])});
  return out;
}

// Whether each exam is one of FRONTLOAD's largest: by size, the lower number
// first among equals.
inline std::vector<bool> frontLoaded(const PlainInstance& in) {
  const int n = in.exams();
  std::vector<int> order(static_cast<std::size_t>(n));
  std::iota(order.begin(), order.end(), 0);
  // The stable sort keeps iota's ascending numbers among equal sizes: sizes 2, 1, 2 give the order
  // 0, 2, 1.
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return in.students[a].size() > in.students[b].size(); });
  std::vector<bool> out(static_cast<std::size_t>(n), false);
  // FRONTLOAD may name more exams than there are; the limit keeps the loop inside order.
  const long long largest = std::min<long long>(in.weight.at("FRONTLOAD0"), n);
  for (long long i = 0; i < largest; ++i) out[order[static_cast<std::size_t>(i)]] = true;
  return out;
}

// The first accessor of instance that differs from the plain reading, or "".
inline std::string mismatch(const Instance& instance, const PlainInstance& in) {
  // Counts come first, since the loops below take their numbers from the plain reading and would
  // call accessors out of range if the counts differed.
  if (instance.examCount() != in.exams() || instance.periodCount() != in.periods() ||
      instance.roomCount() != static_cast<int>(in.capacity.size())) {
    return "counts";
  }
  if (instance.studentCount() != in.distinctStudents()) return "studentCount";
  const std::vector<bool> front = frontLoaded(in);
  for (int e = 0; e < in.exams(); ++e) {
    const std::string at = " of exam " + std::to_string(e);
    const auto students = instance.students(e);
    if (!std::equal(students.begin(), students.end(), in.students[e].begin(),
                    in.students[e].end()) ||
        instance.size(e) != static_cast<int>(in.students[e].size())) {
      return "students" + at;
    }
    // Walking f upwards lists the neighbours in ascending order, with counts[i] belonging to
    // others[i]; the Instance has to keep both in that order.
    std::vector<int> others;
    std::vector<int> counts;
    for (int f = 0; f < in.exams(); ++f) {
      if (f != e && in.sharedBy(e, f) > 0) {
        others.push_back(f);
        counts.push_back(in.sharedBy(e, f));
      }
    }
    const auto neighbours = instance.neighbours(e);
    const auto shared = instance.shared(e);
    if (!std::equal(neighbours.begin(), neighbours.end(), others.begin(), others.end()) ||
        !std::equal(shared.begin(), shared.end(), counts.begin(), counts.end())) {
      return "neighbours" + at;
    }
    if (instance.frontLoaded(e) != front[e]) return "frontLoaded" + at;
    if (instance.duration(e) != in.duration[e]) return "duration" + at;
  }
  // Days numbered by first appearance of their date.
  std::vector<std::string> seen;
  for (int p = 0; p < in.periods(); ++p) {
    const auto found = std::find(seen.begin(), seen.end(), in.date[p]);
    // For a new date, found is the end, so day is the number of dates seen so far. It's taken
    // before push_back, which can invalidate found. Dates A, A, B give days 0, 0, 1.
    const auto day = static_cast<int>(found - seen.begin());
    if (found == seen.end()) seen.push_back(in.date[p]);
    if (instance.day(p) != day || instance.date(p) != in.date[p])
      return "day of period " + std::to_string(p);
  }
  return "";
}

// An unplaced exam adds one to unplaced and nothing to the other terms, as each scan skips it.
// Weights are read with at(), which throws for a missing name where [] would not compile on a
// const map.
inline Cost cost(const PlainInstance& in, std::vector<Placement> at) {
  const int n = in.exams();
  // A solution may have fewer lines than there are exams; the placements added here are unplaced.
  // The list is a copy, so the caller's stays as it was.
  at.resize(static_cast<std::size_t>(n));
  const auto placed = [&](int e) { return at[e].period != kUnplaced; };
  const long long w2row = in.weight.at("TWOINAROW");
  const long long w2day = in.weight.at("TWOINADAY");
  const long long gapLimit = in.weight.at("PERIODSPREAD");
  Cost c;
  for (int e = 0; e < n; ++e) {
    if (!placed(e)) {
      ++c.unplaced;
      continue;
    }
    if (in.duration[e] > in.periodDuration[at[e].period]) ++c.periodUtilisation;
    c.roomPenalty += in.roomPenalty[at[e].room];
    c.periodPenalty += in.periodPenalty[at[e].period];
  }
  for (int a = 0; a < n; ++a) {
    for (int b = a + 1; b < n; ++b) {
      const long long s = in.sharedBy(a, b);
      if (s == 0 || !placed(a) || !placed(b)) continue;
      const int p = std::min(at[a].period, at[b].period);
      const int q = std::max(at[a].period, at[b].period);
      const bool sameDay = in.date[p] == in.date[q];
      if (q == p) {
        ++c.conflicts;
        c.conflictStudents += s;
      }
      // One pair can pay several terms. With a spread of 2, exams sharing a student in periods 3
      // and 4 of one day pay for two in a row and for the spread; in periods 3 and 5, for two in a
      // day and the spread. A conflicting pair pays the spread too, its gap being 0.
      if (q == p + 1 && sameDay) c.twoInARow += s * w2row;
      if (q >= p + 2 && sameDay) c.twoInADay += s * w2day;
      if (q - p <= gapLimit) c.periodSpread += s;
    }
  }
  std::map<std::pair<int, int>, std::vector<int>> slots;
  for (int e = 0; e < n; ++e) {
    if (placed(e)) slots[{at[e].period, at[e].room}].push_back(e);
  }
  for (const auto& [slot, list] : slots) {
    long long load = 0;
    std::set<int> durations;
    for (const int e : list) {
      load += static_cast<long long>(in.students[e].size());
      durations.insert(in.duration[e]);
    }
    if (load > in.capacity[slot.second]) {
      ++c.roomOccupancy;
      // Six students in 4 seats are one broken rule and 2 excess seats.
      c.excessSeats += load - in.capacity[slot.second];
    }
    // Each distinct duration after the first is charged: 60, 60 and 120 cost one weight. A slot is
    // in the map only if it holds an exam, so the factor can't be negative.
    c.mixedDurations +=
        (static_cast<long long>(durations.size()) - 1) * in.weight.at("NONMIXEDDURATIONS");
  }
  for (const int e : in.exclusive) {
    for (int other = 0; other < n; ++other) {
      // Equal placements mean the same period and room. The break counts a line once, however many
      // exams share the slot.
      if (other != e && placed(e) && at[other] == at[e]) {
        ++c.roomRelated;
        break;
      }
    }
  }
  for (const auto& line : in.lines) {
    if (!placed(line.first) || !placed(line.second)) continue;
    const int p = at[line.first].period;
    const int q = at[line.second].period;
    // AFTER is broken by an equal period too: the first exam has to be strictly later.
    if ((line.kind == "EXAM_COINCIDENCE" && p != q) || (line.kind == "EXCLUSION" && p == q) ||
        (line.kind == "AFTER" && p <= q)) {
      ++c.periodRelated;
    }
  }
  const std::vector<bool> front = frontLoaded(in);
  for (int e = 0; e < n; ++e) {
    // With 5 periods and FRONTLOAD1 at 3, the bound is 2, so periods 2, 3 and 4 are charged. A
    // FRONTLOAD1 above the period count gives a negative bound, and every period is charged.
    if (front[e] && placed(e) && at[e].period >= in.periods() - in.weight.at("FRONTLOAD1")) {
      c.frontLoad += in.weight.at("FRONTLOAD2");
    }
  }
  return c;
}

}  // namespace exameval::itc::plain
