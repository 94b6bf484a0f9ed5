/*
 * Builds a complete instance text from section bodies, so a test names just the sections it cares
 * about and leaves the rest at their defaults. text() takes the counts in the headers from
 * lineCount(), so a header can't disagree with the lines below it.
 */
#pragma once
// Small instance texts for the tests, written section by section.

#include <string>

namespace exameval::itc::testing {

// The lines of each section; the headers' counts are taken from them.
struct Sections {
  std::string exams = "";
  std::string periods = "01:01:2020, 09:00:00, 120, 0";
  std::string rooms = "100, 0";
  std::string hard = "";
  std::string room = "";
  std::string weights = weightLines(0);

  static std::string weightLines(int spread, const std::string& frontLoad = "0, 0, 0") {
    return "TWOINAROW, 7\nTWOINADAY, 5\nPERIODSPREAD, " + std::to_string(spread) +
           "\nNONMIXEDDURATIONS, 10\nFRONTLOAD, " + frontLoad + "\n";
  }
};

inline int lineCount(const std::string& lines) {
  if (lines.empty()) return 0;
  int count = 1;
  for (const char c : lines) count += c == '\n';
  // A final newline ends the last line and doesn't open another: "a\nb" and "a\nb\n" both count 2.
  return lines.back() == '\n' ? count - 1 : count;
}

inline std::string text(const Sections& s) {
  const auto body = [](const std::string& lines) {
    // Adds the closing newline where it's needed, so the next header starts a line of its own.
    return lines.empty() || lines.back() == '\n' ? lines : lines + "\n";
  };
  return "[Exams:" + std::to_string(lineCount(s.exams)) + "]\n" + body(s.exams) +
         "[Periods:" + std::to_string(lineCount(s.periods)) + "]\n" + body(s.periods) +
         "[Rooms:" + std::to_string(lineCount(s.rooms)) + "]\n" + body(s.rooms) +
         "[PeriodHardConstraints]\n" + body(s.hard) + "[RoomHardConstraints]\n" + body(s.room) +
         "[InstitutionalWeightings]\n" + body(s.weights);
}

}  // namespace exameval::itc::testing
