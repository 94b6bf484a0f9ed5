/*
 * Parses the text of a --fix file into a PinFile, once for each of the two instance families. Both
 * parsers work line by line: they split the line, check its numbers against the instance with
 * number, refuse an exam pinned before, then push the pin and its line number together, so that
 * pins and lines stay parallel. They count on fail and failAt not returning, since the code after
 * them uses the value or field just checked.
 */
#include "solve/pin_file.h"

#include "itc/line_reader.h"

namespace exameval {

namespace {

using itc::LineReader;

// What a pin's numbers name, as a message says it.
struct Numbered {
  const char* expected;  // "an exam number"
  const char* plural;    // "exams"
};
constexpr Numbered kExam{"an exam number", "exams"};
constexpr Numbered kPeriod{"a period", "periods"};
constexpr Numbered kRoom{"a room", "rooms"};

// One of the count numbers from first; when there are none, the message says so.
std::int64_t number(const LineReader& lines, std::string_view field, const Numbered& what,
                    std::int64_t first, std::int64_t count) {
  std::int64_t value = 0;
  // Tested first, because with a count of 0 the range in the other message would read "from 1 to
  // 0".
  if (count < 1) {
    lines.fail(std::string("nothing (the instance has no ") + what.plural + ")", field);
  }
  // parseCount is given the upper bound alone, so the lower one is tested here: with first 1 and
  // count 5 the bound is 5, and a parsed 0 falls to value < first.
  if (!itc::parseCount(field, first + count - 1, value) || value < first) {
    lines.fail(std::string(what.expected) + " from " + std::to_string(first) + " to " +
                   std::to_string(first + count - 1),
               field);
  }
  return value;
}

// The fields of a line split at blanks and tabs.
void splitBlanks(std::string_view line, std::vector<std::string_view>& fields) {
  // The fields are views into line, so they last no longer than the text behind it; clearing lets
  // the caller reuse one vector for all lines.
  fields.clear();
  std::size_t at = 0;
  while (at < line.size()) {
    const std::size_t start = line.find_first_not_of(" \t\f\v\r", at);
    if (start == std::string_view::npos) break;
    // The last field may have no blank after it: find_first_of then gives npos, which min turns
    // into the line's size. "  12   3" yields "12" and "3", never an empty field.
    const std::size_t end = std::min(line.find_first_of(" \t\f\v\r", start), line.size());
    fields.push_back(line.substr(start, end - start));
    at = end;
  }
}

// Each exam pinned once: the line that pinned it, 0 for none yet.
class PinnedLines {
 public:
  explicit PinnedLines(std::size_t exams) : lines_(exams, 0) {}
  void add(const LineReader& lines, std::int64_t exam) {
    // The exam's number is itself the index, so the table must be sized for the highest number,
    // not for the count of exams.
    std::int64_t& first = lines_[static_cast<std::size_t>(exam)];
    if (first != 0) {
      lines.failAt(lines.line(), "expected an exam not pinned before, found exam " +
                                     std::to_string(exam) + " again (pinned at line " +
                                     std::to_string(first) + ")");
    }
    first = lines.line();
  }

 private:
  std::vector<std::int64_t> lines_;
};

// Why a lone exam has no place to keep.
std::string noStartPlace(const std::optional<std::string>& startName, const std::string& where) {
  return startName ? *startName + " " + where : "there is no --start to keep it where it is";
}

}  // namespace

PinFile<Pin> parsePins(const Instance& instance, std::string_view text, const std::string& name,
                       std::span<const Period> start, const std::optional<std::string>& startName) {
  LineReader lines(text, name);
  PinFile<Pin> file{name, {}, {}};
  // Exams count from 1 here, so one slot more is needed and slot 0 stays unused.
  PinnedLines pinned(static_cast<std::size_t>(instance.examCount()) + 1);
  std::vector<std::string_view> fields;
  std::string_view line;
  while (lines.next(line)) {
    splitBlanks(line, fields);
    // fields[0] exists because blank lines are skipped by the reader, as the header says.
    const Exam exam = static_cast<Exam>(number(lines, fields[0], kExam, 1, instance.examCount()));
    // A lone exam keeps kUnplaced in its pin: the start is checked below for a usable period, but
    // that period is not copied into the pin.
    Pin pin{exam, kUnplaced};
    if (fields.size() == 1) {
      const auto index = static_cast<std::size_t>(exam);
      // start is indexed by exam number too. When it is empty or too short to reach the exam, the
      // exam counts as unplaced.
      const Period at = index < start.size() ? start[index] : kUnplaced;
      // With 5 periods, 0 to 4 pass; a start that puts the exam in period 7 is refused with that
      // period in the message.
      if (at < 0 || at >= instance.periodCount()) {  // kUnplaced among them
        const std::string where =
            at == kUnplaced ? "leaves it without a period"
                            : "puts it in period " + std::to_string(at) + ", outside the timetable";
        lines.failAt(lines.line(), "expected a period after exam " + std::to_string(exam) + " (" +
                                       noStartPlace(startName, where) +
                                       "), found the end of the line");
      }
    } else {
      pin.period =
          static_cast<Period>(number(lines, fields[1], kPeriod, 0, instance.periodCount()));
      if (fields.size() > 2) lines.fail("the end of the line after the period", fields[2]);
    }
    // Added after the rest of the line is checked, so a repeated exam with a bad period is
    // reported for the period.
    pinned.add(lines, exam);
    file.pins.push_back(pin);
    file.lines.push_back(lines.line());
  }
  return file;
}

PinFile<itc::Pin> parseItcPins(const itc::Instance& instance, std::string_view text,
                               const std::string& name, std::span<const itc::Placement> start,
                               const std::optional<std::string>& startName) {
  LineReader lines(text, name);
  PinFile<itc::Pin> file{name, {}, {}};
  // Exams count from 0 on this track, so their count is enough slots.
  PinnedLines pinned(static_cast<std::size_t>(instance.examCount()));
  std::vector<std::string_view> fields;
  std::string_view line;
  while (lines.next(line)) {
    itc::splitFields(line, fields);
    // Two fields are refused as well: a period without a room is no pin here.
    if (fields.size() != 1 && fields.size() != 3) {
      lines.fail("'EXAM' or 'EXAM, PERIOD, ROOM'", line);
    }
    const auto exam =
        static_cast<itc::Exam>(number(lines, fields[0], kExam, 0, instance.examCount()));
    // For a lone exam, at keeps its default value; the start is consulted below just to make sure
    // that it places the exam.
    itc::Pin pin{exam, {}};
    if (fields.size() == 1) {
      const auto index = static_cast<std::size_t>(exam);
      if (index >= start.size() || !start[index].placed()) {
        lines.failAt(lines.line(), "expected ', PERIOD, ROOM' after exam " + std::to_string(exam) +
                                       " (" + noStartPlace(startName, "leaves it unplaced") +
                                       "), found the end of the line");
      }
    } else {
      pin.at.period =
          static_cast<itc::Period>(number(lines, fields[1], kPeriod, 0, instance.periodCount()));
      pin.at.room =
          static_cast<itc::Room>(number(lines, fields[2], kRoom, 0, instance.roomCount()));
    }
    pinned.add(lines, exam);
    file.pins.push_back(pin);
    file.lines.push_back(lines.line());
  }
  return file;
}

}  // namespace exameval
