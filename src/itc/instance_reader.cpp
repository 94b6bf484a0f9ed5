// The sections of an instance file, in their fixed order, with a message
// naming the line and what was expected for every malformed form.
#include <array>
#include <limits>

#include "itc/instance_data.h"
#include "itc/line_reader.h"

namespace exameval::itc {
namespace {

// Large enough for any real institution, small enough that no sum of the
// terms can overflow on a file that fits in memory.
constexpr std::int64_t kValueLimit = 1'000'000'000;
// Bounds the period and room penalties as well as the weights.
constexpr std::int64_t kWeightLimit = 1'000'000;
// Keeps student numbers within 32 bits, although they are stored in 64.
constexpr std::int64_t kStudentLimit = std::numeric_limits<std::int32_t>::max();
// Keeps the section counts small enough for the 32-bit exam, period and room numbers.
constexpr std::int64_t kCountLimit = 100'000'000;

// Meant for one read: the sections collect in raw_, which read() moves out at the end. The steps
// share fields_, the pieces of the line split last, so a step must finish with one line's fields
// before it fetches the next.
class SectionReader {
 public:
  SectionReader(std::string_view text, const std::string& name) : lines_(text, name) {}

  // The first three sections have as many lines as their header says, while the two constraint
  // sections run up to the next header. Exams must come first because its count is the range
  // against which exam numbers in the constraints are checked.
  RawInstance read() {
    const std::int64_t exams = header("Exams");
    readExams(exams);
    const std::int64_t periods = header("Periods");
    readPeriods(periods);
    const std::int64_t rooms = header("Rooms");
    readRooms(rooms);
    plainHeader("PeriodHardConstraints");
    readPeriodConstraints(exams);
    plainHeader("RoomHardConstraints");
    readRoomConstraints(exams);
    plainHeader("InstitutionalWeightings");
    readWeights();
    return std::move(raw_);
  }

 private:
  // The next line, or a failure naming what was expected at the end.
  std::string_view required(std::string_view expected) {
    std::string_view line;
    if (!lines_.next(line))
      lines_.failAt(lines_.endLine(),
                    "expected " + std::string(expected) + ", found the end of the file");
    return line;
  }

  std::int64_t header(const std::string& section) {
    const std::string form = "'[" + section + ":N]'";
    const std::string_view line = required(form);
    const std::string prefix = "[" + section + ":";
    std::int64_t count = 0;
    // For "[Exams:5]" the prefix takes 7 of the 9 characters and the bracket one, leaving "5". The
    // prefix ends in a colon, so a line passing both tests is longer than the prefix and the
    // subtraction cannot wrap around.
    if (!line.starts_with(prefix) || !line.ends_with("]") ||
        !parseCount(trimBlanks(line.substr(prefix.size(), line.size() - prefix.size() - 1)),
                    kCountLimit, count)) {
      lines_.fail(form, line);
    }
    // Kept for sectionLine, whose message points back to the header that announced the count.
    headerLine_ = lines_.line();
    return count;
  }

  void plainHeader(const std::string& section) {
    const std::string form = "'[" + section + "]'";
    const std::string_view line = required(form);
    if (line != "[" + section + "]") lines_.fail(form, line);
  }

  // A section's line, or a failure when the next header comes before count lines.
  std::string_view sectionLine(std::string_view what, std::int64_t index, std::int64_t count) {
    std::string_view line;
    // The index equals the number of lines already read, so it serves as the "found" count: with 5
    // exams announced and a header after the third, the message says 3 were found before it. Both
    // ways of running short, a header and the end of the file, are reported here.
    const bool more = lines_.next(line);
    if (!more || line.starts_with("[")) {
      lines_.failAt(more ? lines_.line() : lines_.endLine(),
                    "expected " + std::to_string(count) + " " + std::string(what) +
                        " lines after line " + std::to_string(headerLine_) + ", found " +
                        std::to_string(index) + " before " +
                        (more ? quoted(line) : std::string("the end of the file")));
    }
    splitFields(line, fields_);
    return line;
  }

  // Converts one field of the current line. A field beyond the end of the line is reported as an
  // empty find, and a malformed or too large one is quoted with its permitted range.
  std::int64_t number(std::size_t field, std::string_view what, std::int64_t limit) {
    std::int64_t value = 0;
    if (field >= fields_.size()) lines_.fail(std::string(what), "");
    if (!parseCount(fields_[field], limit, value)) {
      lines_.fail(std::string(what) + " (an integer from 0 to " + std::to_string(limit) + ")",
                  fields_[field]);
    }
    return value;
  }

  // Callers run this before they index fields_ directly, since a shorter line would put those
  // accesses out of range.
  void fieldCount(std::size_t count, std::string_view form, std::string_view line) {
    if (fields_.size() != count)
      lines_.fail(std::to_string(count) + " fields '" + std::string(form) + "'", line);
  }

  void readExams(std::int64_t count) {
    for (std::int64_t exam = 0; exam < count; ++exam) {
      sectionLine("exam", exam, count);
      // The value limit of 1'000'000'000 fits into 32 bits, so the cast loses nothing.
      raw_.duration.push_back(
          static_cast<std::int32_t>(number(0, "an exam duration", kValueLimit)));
      // Every field after the duration is a student, so a line with a duration alone is an exam
      // without students. Repeats are kept here and dropped by normaliseStudents.
      for (std::size_t field = 1; field < fields_.size(); ++field) {
        raw_.studentList.push_back(number(field, "a student number", kStudentLimit));
      }
      // Pushed even if no student was added; the offsets start with a 0, so n exams leave n + 1
      // entries.
      raw_.studentOffsets.push_back(static_cast<std::int64_t>(raw_.studentList.size()));
    }
  }

  static bool digitsAt(std::string_view text, std::size_t from, std::size_t count) {
    for (std::size_t i = from; i < from + count; ++i) {
      if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
    }
    return true;
  }

  void readPeriods(std::int64_t count) {
    for (std::int64_t period = 0; period < count; ++period) {
      const std::string_view line = sectionLine("period", period, count);
      fieldCount(4, "DD:MM:YYYY, HH:MM:SS, DURATION, PENALTY", line);
      const std::string_view date = fields_[0];
      // The length is tested first so that the fixed positions after it exist. This checks the
      // form only, digits and colons in their places; the text is kept as written, and
      // buildDerived tells days apart by comparing it.
      if (date.size() != 10 || !digitsAt(date, 0, 2) || date[2] != ':' || !digitsAt(date, 3, 2) ||
          date[5] != ':' || !digitsAt(date, 6, 4)) {
        lines_.fail("a date DD:MM:YYYY", date);
      }
      const std::string_view time = fields_[1];
      if (time.size() != 8 || !digitsAt(time, 0, 2) || time[2] != ':' || !digitsAt(time, 3, 2) ||
          time[5] != ':' || !digitsAt(time, 6, 2)) {
        lines_.fail("a time HH:MM:SS", time);
      }
      // Copies the characters, because the views in fields_ are replaced with the next line.
      raw_.date.emplace_back(date);
      raw_.time.emplace_back(time);
      raw_.periodDuration.push_back(
          static_cast<std::int32_t>(number(2, "a period duration", kValueLimit)));
      raw_.periodPenalty.push_back(number(3, "a period penalty", kWeightLimit));
    }
  }

  void readRooms(std::int64_t count) {
    for (std::int64_t room = 0; room < count; ++room) {
      const std::string_view line = sectionLine("room", room, count);
      fieldCount(2, "CAPACITY, PENALTY", line);
      raw_.capacity.push_back(number(0, "a room capacity", kValueLimit));
      raw_.roomPenalty.push_back(number(1, "a room penalty", kWeightLimit));
    }
  }

  // Expects the caller to have checked the field count. The upper bound is the instance's own
  // number of exams: with 20 exams, 19 passes and 20 fails. Without exams every number fails, and
  // the message says so instead of giving a range.
  Exam examNumber(std::size_t field, std::int64_t exams) {
    std::int64_t value = 0;
    if (!parseCount(fields_[field], kCountLimit, value) || value >= exams) {
      lines_.fail(exams > 0 ? "an exam number from 0 to " + std::to_string(exams - 1)
                            : std::string("no exam number (the instance has no exams)"),
                  fields_[field]);
    }
    return static_cast<Exam>(value);
  }

  // Lines up to the next header.
  bool nextInSection(std::string_view& line) {
    // The end of the file just ends the section; the next plainHeader then reports the header it
    // misses.
    if (!lines_.next(line)) return false;
    if (line.starts_with("[")) {
      // The header belongs to the next section, so it is returned for plainHeader to read.
      lines_.putBack();
      return false;
    }
    splitFields(line, fields_);
    return true;
  }

  // The section may be empty. Both exams may be the same one, a case buildDerived allows for when
  // it lists the lines of each exam.
  void readPeriodConstraints(std::int64_t exams) {
    std::string_view line;
    while (nextInSection(line)) {
      fieldCount(3, "EXAM, EXAM_COINCIDENCE|EXCLUSION|AFTER, EXAM", line);
      PeriodConstraint constraint{};
      const std::string_view kind = fields_[1];
      if (kind == "EXAM_COINCIDENCE") {
        constraint.kind = ConstraintKind::Coincidence;
      } else if (kind == "EXCLUSION") {
        constraint.kind = ConstraintKind::Exclusion;
      } else if (kind == "AFTER") {
        constraint.kind = ConstraintKind::After;
      } else {
        lines_.fail("EXAM_COINCIDENCE, EXCLUSION or AFTER", kind);
      }
      // The exams keep their order on the line, first from field 0 and second from field 2.
      constraint.first = examNumber(0, exams);
      constraint.second = examNumber(2, exams);
      constraint.line = lines_.line();
      raw_.constraints.push_back(constraint);
    }
  }

  void readRoomConstraints(std::int64_t exams) {
    std::string_view line;
    while (nextInSection(line)) {
      fieldCount(2, "EXAM, ROOM_EXCLUSIVE", line);
      if (fields_[1] != "ROOM_EXCLUSIVE") lines_.fail("ROOM_EXCLUSIVE", fields_[1]);
      // The exam and its line are pushed together to keep the two lists parallel; a repeated exam
      // gets an entry per line.
      raw_.roomExclusive.push_back(examNumber(0, exams));
      raw_.roomExclusiveLines.push_back(lines_.line());
    }
  }

  // Accepts the keywords in any order but requires each exactly once. As the last section it reads
  // to the end of the file, so a further header fails as an unknown keyword.
  void readWeights() {
    struct Keyword {
      const char* name;
      std::size_t values;
      std::array<std::int64_t*, 3> targets;
    };
    Weights& w = raw_.weights;
    // The targets point into raw_.weights, so the values are stored without a branch per keyword.
    // Single-value keywords leave the other two targets null, and the loop over keyword.values
    // does not reach them.
    const std::array<Keyword, 5> keywords{{
        {"TWOINAROW", 1, {&w.twoInARow}},
        {"TWOINADAY", 1, {&w.twoInADay}},
        {"PERIODSPREAD", 1, {&w.periodSpread}},
        {"NONMIXEDDURATIONS", 1, {&w.nonMixedDurations}},
        {"FRONTLOAD", 3, {&w.frontLoadLargest, &w.frontLoadLast, &w.frontLoad}},
    }};
    // The line on which each keyword was seen, with 0 for not yet; the number is also quoted when
    // a second line turns up.
    std::array<std::int64_t, 5> seenOn{};
    std::string_view line;
    while (lines_.next(line)) {
      splitFields(line, fields_);
      std::size_t k = 0;
      while (k < keywords.size() && fields_[0] != keywords[k].name) ++k;
      if (k == keywords.size()) {
        lines_.fail("TWOINAROW, TWOINADAY, PERIODSPREAD, NONMIXEDDURATIONS or FRONTLOAD",
                    fields_[0]);
      }
      const Keyword& keyword = keywords[k];
      if (seenOn[k] != 0) {
        lines_.failAt(lines_.line(), std::string("expected one ") + keyword.name +
                                         " line, found a second (the first is line " +
                                         std::to_string(seenOn[k]) + ")");
      }
      seenOn[k] = lines_.line();
      // One more than the values, for the keyword itself: FRONTLOAD needs 4 fields, the others 2.
      if (fields_.size() != keyword.values + 1) {
        lines_.fail(std::string(keyword.name) + " and " + std::to_string(keyword.values) +
                        (keyword.values == 1 ? " value" : " values"),
                    line);
      }
      // Index 4 is FRONTLOAD, whose first two values are numbers of exams and of periods and so
      // get the count limit; its third value is a weight like those of the other keywords.
      for (std::size_t v = 0; v < keyword.values; ++v) {
        *keyword.targets[v] = number(v + 1, std::string("a ") + keyword.name + " value",
                                     k == 4 && v < 2 ? kCountLimit : kWeightLimit);
      }
    }
    // Runs after the whole section, since order is free; of several missing keywords, the first in
    // the table is reported.
    for (std::size_t k = 0; k < keywords.size(); ++k) {
      if (seenOn[k] == 0) {
        lines_.failAt(lines_.endLine(), std::string("expected a ") + keywords[k].name +
                                            " line, found the end of the file");
      }
    }
  }

  LineReader lines_;
  RawInstance raw_;
  // Views, not copies: they are usable only until the next split and while the characters they
  // point to exist.
  std::vector<std::string_view> fields_;
  std::int64_t headerLine_ = 0;
};

}  // namespace

// The reader is a temporary; the sections are moved out of it before it is destroyed.
RawInstance parseInstance(std::string_view text, const std::string& name) {
  return SectionReader(text, name).read();
}

}  // namespace exameval::itc
