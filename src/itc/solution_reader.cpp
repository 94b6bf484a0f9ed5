// Solution files: line k is exam k's "PERIOD, ROOM".
#include "evaluator/input_source.h"
#include "itc/instance_data.h"
#include "itc/line_reader.h"

namespace exameval::itc {
namespace {

// What a field must be: a number below count, or nothing when there is none.
std::string inRange(const std::string& what, std::int32_t count) {
  // Without this case a count of 0 would read "from 0 to -1".
  if (count == 0) return "no " + what + " (the instance has no " + what + "s)";
  return "a " + what + " from 0 to " + std::to_string(count - 1);
}

}  // namespace

std::vector<Placement> parseSolution(const Instance& instance, std::string_view text,
                                     const std::string& name) {
  LineReader lines(text, name);
  std::vector<Placement> placements;
  std::vector<std::string_view> fields;
  std::string_view line;
  const std::int32_t exams = instance.examCount();
  while (lines.next(line)) {
    // Tested before the line is parsed, so a surplus line is reported as surplus even when it is
    // malformed too. A shorter file passes: the result then has fewer entries than exams, and
    // CostState fills up the rest.
    if (placements.size() == static_cast<std::size_t>(exams)) {
      lines.fail("the end of the file after " + std::to_string(exams) + " exams", line);
    }
    splitFields(line, fields);
    if (fields.size() != 2) lines.fail("'PERIOD, ROOM'", line);
    std::int64_t period = 0;
    std::int64_t room = 0;
    // With no periods the limit becomes -1, so parseCount() refuses any field and inRange() words
    // the reason.
    if (!parseCount(fields[0], instance.periodCount() - 1, period)) {
      lines.fail(inRange("period", instance.periodCount()), fields[0]);
    }
    if (!parseCount(fields[1], instance.roomCount() - 1, room)) {
      lines.fail(inRange("room", instance.roomCount()), fields[1]);
    }
    placements.push_back({static_cast<Period>(period), static_cast<Room>(room)});
  }
  return placements;
}

std::vector<Placement> readSolution(const Instance& instance, const std::string& path) {
  // The content must stay alive during the parse, whose lines and fields are views into it; the
  // placements returned are plain numbers and keep no such tie.
  const FileContent content = loadFile(path, 1);
  return parseSolution(instance, content.text(), content.name());
}

}  // namespace exameval::itc
