// libFuzzer target: arbitrary bytes through the whole evaluation, in memory.
//
// The input is cut at the first three occurrences of "%%%" into t1.RES, t1.exm,
// t1.stu and t1.sol, in that order; files after the last piece are missing
// (they cannot be opened), and the fourth piece keeps any further "%%%". So a
// seed is the four files joined with "%%%".
//
// Beyond the sanitizers, every outcome is checked against what holds for any
// input: an open failure names the first missing file with its status, a
// malformed-input message names file and line and what was expected, status 3
// comes only with an unplaced exam, what the files that read without error
// hold is what the evaluator holds, and a penalty is finite, non-negative,
// printed in the fixed format, equal to the one computed pair by pair and to
// the ones that the other scoring routes give.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "evaluator/constants.h"
#include "evaluator/errors.h"
#include "evaluator/fixed_format.h"
#include "evaluator/input_source.h"
#include "evaluator/timetable_evaluator.h"

namespace {

using exameval::ExamNumber;
using exameval::InputFile;
using exameval::InputSource;
using exameval::Period;
using exameval::TimetableEvaluator;

constexpr std::string_view kSeparator = "%%%";
constexpr std::array<InputFile, 4> kFiles = {InputFile::period, InputFile::exam,
                                             InputFile::enrolment, InputFile::solution};

[[noreturn]] void fail(const std::string& what, const std::string& detail) {
  std::fprintf(stderr, "invariant broken: %s\n  %s\n", what.c_str(), detail.c_str());
  std::abort();
}

void check(bool holds, const std::string& what, const std::string& detail = "") {
  if (!holds) fail(what, detail);
}

std::array<std::optional<std::string>, 4> splitFiles(std::string_view data) {
  std::array<std::optional<std::string>, 4> files;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::size_t cut = i + 1 < files.size() ? data.find(kSeparator) : std::string_view::npos;
    files[i] = std::string(data.substr(0, cut));
    if (cut == std::string_view::npos) break;
    data.remove_prefix(cut + kSeparator.size());
  }
  return files;
}

bool printable(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) return false;
  }
  return true;
}

std::size_t lineCount(const std::string& text) {
  std::size_t lines = 1;
  for (const char c : text) lines += c == '\n' ? 1 : 0;
  return lines;
}

// A status-2 message is "t1.EXT:LINE: expected WHAT, found TOKEN", with a line
// that the file has, in printable characters only. Returns the file's index.
std::size_t checkMalformedMessage(const std::string& message,
                                  const std::array<std::optional<std::string>, 4>& files) {
  check(printable(message), "message has bytes that are not printable", message);
  for (std::size_t i = 0; i < kFiles.size(); ++i) {
    const std::string name = std::string("t1") + InputSource::extension(kFiles[i]) + ":";
    if (message.compare(0, name.size(), name) != 0) continue;
    check(files[i].has_value(), "message names a file that was never read", message);
    char* end = nullptr;
    const unsigned long line = std::strtoul(message.c_str() + name.size(), &end, 10);
    check(end != message.c_str() + name.size() && line >= 1 && line <= lineCount(*files[i]),
          "message names no line of the file", message);
    const std::string_view rest(end);
    check(rest.starts_with(": expected ") && rest.find(", found ") != std::string_view::npos,
          "message does not say what was expected and found", message);
    const std::string_view found = rest.substr(rest.rfind(", found ") + 8);
    // "found more" ends the one message about a count rather than a token.
    check(found == "the end of the file" || found == "more" ||
              (found.size() >= 2 && found.front() == '\'' && found.back() == '\''),
          "message does not quote what was found", message);
    return i;
  }
  fail("message names no input file", message);
}

// Reads tokens the plain way, to check what the evaluator read: a word runs to
// white space, a number is an optional sign and the digits that follow it.
class PlainReader {
 public:
  explicit PlainReader(std::string_view text) : text_(text) {}

  bool atEnd() {
    while (i_ < text_.size() && space(text_[i_])) ++i_;
    return i_ == text_.size();
  }
  std::string_view word() {
    atEnd();
    const std::size_t start = i_;
    while (i_ < text_.size() && !space(text_[i_])) ++i_;
    return text_.substr(start, i_ - start);
  }
  // Only for text the evaluator accepted, so the value is in range.
  std::int64_t number() {
    atEnd();
    const bool negative = i_ < text_.size() && text_[i_] == '-';
    if (i_ < text_.size() && (text_[i_] == '-' || text_[i_] == '+')) ++i_;
    std::int64_t value = 0;
    for (; i_ < text_.size() && text_[i_] >= '0' && text_[i_] <= '9'; ++i_) {
      value = std::min<std::int64_t>(value * 10 + (text_[i_] - '0'), std::int64_t{1} << 40);
    }
    return negative ? -value : value;
  }

 private:
  static bool space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
  std::string_view text_;
  std::size_t i_ = 0;
};

// Checks what the evaluator holds from the files it read without error, the
// first `read` of the four: the number of exams, the records, the periods.
void checkReadContent(const TimetableEvaluator& evaluator,
                      const std::array<std::optional<std::string>, 4>& files, std::size_t read) {
  if (read > 1) {
    PlainReader exams(*files[1]);
    std::int32_t pairs = 0;
    for (; !exams.atEnd(); ++pairs) exams.number(), exams.number();
    check(evaluator.examCount() == pairs, "exam count is not the number of pairs");
  }
  if (read > 2) {
    PlainReader enrolments(*files[2]);
    std::vector<std::pair<std::string_view, std::vector<ExamNumber>>> records;
    while (!enrolments.atEnd()) {
      const std::string_view student = enrolments.word();
      const auto exam = static_cast<ExamNumber>(enrolments.number());
      if (records.empty() || records.back().first != student) records.push_back({student, {}});
      records.back().second.push_back(exam);
    }
    const exameval::StudentRoster& roster = evaluator.roster();
    check(roster.size() == records.size(), "records are not the runs of one identifier");
    // The evaluation's own run keeps no identifiers: they come from a reading that does.
    TimetableEvaluator named;
    if (!roster.keepsIdentifiers()) named.readStudents(exameval::FileContent{"t1.stu", *files[2]});
    const exameval::StudentRoster& identified = roster.keepsIdentifiers() ? roster : named.roster();
    check(identified.size() == records.size(), "records are not the runs of one identifier");
    for (std::size_t r = 0; r < records.size(); ++r) {
      const exameval::StudentRecord record = roster.recordAt(r);
      check(identified.recordAt(r).identifier == records[r].first &&
                std::equal(record.exams.begin(), record.exams.end(), records[r].second.begin(),
                           records[r].second.end()),
            "a record differs from the enrolment file", "record " + std::to_string(r));
    }
  }
  if (read > 3) {
    PlainReader solution(*files[3]);
    std::vector<std::pair<ExamNumber, Period>> pairs;
    for (std::int32_t n = 0; n < evaluator.examCount() && !solution.atEnd(); ++n) {
      const auto exam = static_cast<ExamNumber>(solution.number());
      pairs.emplace_back(exam, static_cast<Period>(solution.number()));
    }
    // The later pair wins: check from the last, each exam once.
    std::vector<bool> seen(evaluator.tableSize(), false);
    for (auto pair = pairs.rbegin(); pair != pairs.rend(); ++pair) {
      if (seen[static_cast<std::size_t>(pair->first)]) continue;
      seen[static_cast<std::size_t>(pair->first)] = true;
      check(evaluator.periodOf(pair->first) == pair->second, "a period differs from the solution",
            "exam " + std::to_string(pair->first));
    }
  }
}

// The README's gap rule: the weight of two exams `period` and `other` apart, 0
// when too far or when `other` lies outside the timetable on its side, -1 for
// the same period.
std::int64_t weightOf(std::int64_t period, std::int64_t other, std::int64_t periodCount) {
  if (other == period) return -1;
  const std::int64_t distance = std::llabs(other - period);
  if (distance > 5) return 0;
  if (other < period ? other < 0 : other > periodCount - 1) return 0;
  return std::int64_t{1} << (5 - distance);
}

// The penalty from every ordered pair of positions of every record, summed as
// integers and divided once; it differs from the evaluator's sequence of double
// operations by rounding only. Skipped when the pairs are too many to visit.
void checkAgainstPairSum(const TimetableEvaluator& evaluator, double penalty) {
  const exameval::StudentRoster& roster = evaluator.roster();
  std::size_t pairs = 0;
  for (std::size_t r = 0; r < roster.size(); ++r) {
    pairs += roster.examsAt(r).size() * roster.examsAt(r).size();
  }
  if (pairs > 4000000) return;
  const auto exams = static_cast<std::size_t>(evaluator.examCount()) + 1;
  std::vector<std::int64_t> weights(exams, 0);
  std::vector<bool> clash(exams, false);
  for (std::size_t r = 0; r < roster.size(); ++r) {
    const auto record = roster.examsAt(r);
    for (std::size_t j = 0; j < record.size(); ++j) {
      const ExamNumber a = record[j];
      if (a < 1 || a > evaluator.examCount()) continue;
      for (std::size_t k = 0; k < record.size(); ++k) {
        if (k == j) continue;
        const std::int64_t w =
            weightOf(evaluator.periodOf(a), evaluator.periodOf(record[k]), evaluator.periodCount());
        if (w < 0) clash[static_cast<std::size_t>(a)] = true;
        weights[static_cast<std::size_t>(a)] += w > 0 ? w : 0;
      }
    }
  }
  std::int64_t clashes = 0;
  std::int64_t weight = 0;
  for (std::size_t a = 1; a < exams; ++a) {
    if (clash[a]) {
      ++clashes;
    } else {
      weight += weights[a];
    }
  }
  const double students = static_cast<double>(evaluator.studentCount());
  const double expected = (static_cast<double>(clashes) * exameval::kClashPenalty +
                           (weight == 0 ? 0.0 : static_cast<double>(weight) / students)) *
                          0.5;
  // Positive terms summed one by one: each term and each addition rounds once.
  const double tolerance = 4.0 * static_cast<double>(pairs + exams + 4) *
                           std::numeric_limits<double>::epsilon() * expected;
  check(std::fabs(penalty - expected) <= tolerance, "penalty differs from the pair-by-pair sum",
        exameval::exactDecimal(penalty) + " against " + exameval::exactDecimal(expected));
}

// The other ways to the same penalty: a period table read apart from the
// evaluator (as when scoring several solutions), and the per-exam shares.
void checkOtherRoutes(const TimetableEvaluator& evaluator, double penalty,
                      const std::string& solution) {
  const std::vector<Period> periods =
      exameval::readPeriods(exameval::FileContent("t1.sol", solution), evaluator.examCount());
  check(exameval::penaltyFor(evaluator, periods) == penalty,
        "a solution read apart scores differently", exameval::exactDecimal(penalty));
  double shares = 0.0;
  for (ExamNumber exam = 1; exam <= evaluator.examCount(); ++exam) {
    shares = evaluator.examPenalty(evaluator.periodOf(exam), exam) + shares;
  }
  check(shares * 0.5 == penalty, "the exams' shares do not add up to the penalty",
        exameval::exactDecimal(shares * 0.5) + " against " + exameval::exactDecimal(penalty));
}

void checkPenalty(const TimetableEvaluator& evaluator, double penalty,
                  const std::string& solution) {
  check(std::isfinite(penalty) && penalty >= 0.0, "penalty is not a finite non-negative number",
        exameval::formatFixed6(penalty));
  check(evaluator.unplacedExams().empty(), "a penalty although an exam is unplaced");
  const std::string printed = exameval::formatFixed6(penalty);
  const std::size_t point = printed.find('.');
  check(point != std::string::npos && point >= 1 && printed.size() == point + 7 &&
            printed.find_first_not_of("0123456789.") == std::string::npos,
        "penalty is not printed with six decimals", printed);
  const double parsed = std::strtod(printed.c_str(), nullptr);
  check(std::fabs(parsed - penalty) <= 5.000001e-7 + 1e-15 * penalty,
        "printed penalty is not the rounded value",
        printed + " for " + exameval::exactDecimal(penalty));
  checkAgainstPairSum(evaluator, penalty);
  checkOtherRoutes(evaluator, penalty, solution);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto files = splitFiles({reinterpret_cast<const char*>(data), size});
  TimetableEvaluator evaluator;
  std::size_t read = files.size();  // files read without error
  try {
    const double penalty = evaluator.run(InputSource::inMemory("t1", files));
    // run keeps no graph; the other routes to the penalty go through one.
    evaluator.buildConflictGraph();
    checkPenalty(evaluator, penalty, *files[3]);
  } catch (const exameval::OpenError& failure) {
    read = 0;
    while (read < files.size() && files[read]) ++read;
    check(read < files.size(), "open failure although every file is there", failure.what());
    check(failure.path() == std::string("t1") + InputSource::extension(kFiles[read]) &&
              failure.status() == InputSource::openFailureStatus(kFiles[read]),
          "open failure names the wrong file or status", failure.what());
  } catch (const exameval::InputError& error) {
    if (error.status() == exameval::kStatusUnplaced) {
      check(!evaluator.unplacedExams().empty(), "status 3 without an unplaced exam", error.what());
      check(std::string_view(error.what()).starts_with("t1.sol: exam "),
            "unplaced-exam message does not name the solution and the exam", error.what());
    } else {
      check(error.status() == exameval::kStatusMalformed, "unexpected status", error.what());
      read = checkMalformedMessage(error.what(), files);
    }
  }
  checkReadContent(evaluator, files, read);
  return 0;
}
