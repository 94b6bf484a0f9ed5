// The enrolment file: pairs of identifier and exam, a student record being a
// run of consecutive pairs with the same identifier.
//
// A large file is read in pieces on several threads. Each piece starts after a
// line end, as if the file began there, and gets its own roster; the rosters
// are then joined, a piece's first record continuing the last record before it
// when both have the same identifier. This is exactly the reading of the whole
// file whenever every piece holds whole pairs, which is what reading it without
// error shows (a piece that ends on a lone identifier fails on its missing
// exam). When any piece fails, the file is read again in one go, which finds
// the error that comes first and names its line.
#include "evaluator/enrolment_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "evaluator/errors.h"
#include "evaluator/parallel.h"
#include "evaluator/scanner.h"
#include "evaluator/thread_count.h"
#include "evaluator/timetable_evaluator.h"

namespace exameval {

namespace {

// Below this many bytes per thread, one thread reads the file faster.
constexpr std::size_t kBytesPerThread = std::size_t{1} << 18;

// Identifiers are short: eight bytes at a time beats a call to memcmp. `end`
// bounds the buffer that both lie in, so whole words can be loaded.
[[gnu::always_inline]] inline bool sameBytes(std::string_view a, std::string_view b,
                                             const char* end) {
  if (a.size() != b.size()) return false;
  std::size_t i = 0;
  for (; i + 8 <= a.size(); i += 8) {
    if (std::memcmp(a.data() + i, b.data() + i, 8) != 0) return false;
  }
  const std::size_t rest = a.size() - i;
  if (rest == 0) return true;
  if (a.data() + i + 8 <= end && b.data() + i + 8 <= end) {
    std::uint64_t x = 0;
    std::uint64_t y = 0;
    std::memcpy(&x, a.data() + i, 8);
    std::memcpy(&y, b.data() + i, 8);
    return ((x ^ y) & (~std::uint64_t{0} >> (64 - 8 * rest))) == 0;
  }
  return std::memcmp(a.data() + i, b.data() + i, rest) == 0;
}

// What reading some text gave besides its pairs: its largest exam number and
// its first and last identifiers (views into the text; empty without pairs).
struct PairsRead {
  ExamNumber largest = 0;
  std::string_view first;
  std::string_view last;
};

// Reads every pair of `text` (a piece of the file `name`, ending where the file
// or a line ends) into sink: newRecord for a pair that starts a record,
// sameRecord for one that continues it.
template <class Sink>
PairsRead readPairs(std::string_view text, const std::string& name, const char* fileEnd,
                    Sink& sink) {
  Scanner scanner(text, name);
  PairsRead read;
  std::string_view& previous = read.last;
  bool first = true;
  while (!scanner.atEnd()) {
    std::string_view identifier;
    ExamNumber exam = 0;
    if (!scanner.readCommonPair(identifier, exam)) {
      identifier = scanner.readWord();
      exam = scanner.readExamNumber("an exam number");
    }
    if (exam > read.largest) read.largest = exam;
    // The roster's offsets are 32-bit: some 16 GB of enrolments in one file.
    if (sink.enrolments() == StudentRoster::kMaxOffset ||
        sink.identifierBytes() + identifier.size() >= StudentRoster::kMaxOffset) [[unlikely]] {
      throw InputError(name + ":" + std::to_string(scanner.line()) + ": expected at most " +
                           std::to_string(StudentRoster::kMaxOffset) +
                           " enrolments and bytes of identifiers, found more",
                       kStatusMalformed, name, static_cast<std::int64_t>(scanner.line()));
    }
    // A student is a run of consecutive pairs with the same identifier.
    if (first || !sameBytes(identifier, previous, fileEnd)) {
      sink.newRecord(identifier, exam);
      if (first) read.first = identifier;
      previous = identifier;
      first = false;
    } else {
      sink.sameRecord(exam);
    }
  }
  return read;
}

// The pairs appended to a roster, for the reading in one go.
class Appender {
 public:
  explicit Appender(StudentRoster& roster) : roster_(roster) {}
  std::size_t enrolments() const { return roster_.enrolmentCount(); }
  std::size_t identifierBytes() const { return roster_.identifierBytes(); }
  void newRecord(std::string_view identifier, ExamNumber exam) {
    roster_.appendRecord(identifier, exam);
  }
  void sameRecord(ExamNumber exam) { roster_.addExamToLast(exam); }

 private:
  StudentRoster& roster_;
};

// The text cut after line ends into about `count` pieces of equal size.
std::vector<std::string_view> cutAfterLineEnds(std::string_view text, unsigned count) {
  std::vector<std::string_view> pieces;
  std::size_t begin = 0;
  for (unsigned k = 1; k <= count && begin < text.size(); ++k) {
    std::size_t end = text.size();
    if (k < count) {
      const std::size_t target = std::max(begin, text.size() / count * k);
      const std::size_t lineEnd = text.find('\n', target);
      end = lineEnd == std::string_view::npos ? text.size() : lineEnd + 1;
    }
    pieces.push_back(text.substr(begin, end - begin));
    begin = end;
  }
  return pieces;
}

// Files of kMaxOffset bytes or more, which can reach the roster's limits, are
// read in one go.
unsigned readerThreads(std::size_t bytes) {
  return bytes < StudentRoster::kMaxOffset ? threadsFor(bytes, kBytesPerThread, evaluationThreads())
                                           : 1;
}

}  // namespace

bool EnrolmentPieces::read(const FileContent& file, Workers& workers, unsigned pieces,
                           bool keepIdentifiers) {
  const std::string_view text = file.text();
  const char* fileEnd = text.data() + text.size();
  pieces_.clear();
  parts_.clear();
  for (const std::string_view piece : cutAfterLineEnds(text, pieces)) {
    pieces_.push_back({piece, {}, 0});
  }
  std::vector<PairsRead> reads(pieces_.size());
  std::vector<char> failed(pieces_.size(), 0);
  TaskCounter tasks(pieces_.size());
  workers.run(
      [&](unsigned /*worker*/) {
        for (std::size_t p = 0; tasks.next(p);) {
          StudentRoster& roster = pieces_[p].roster;
          roster.keepIdentifiers(keepIdentifiers);
          // Half of what the piece could hold: most files never need more, and
          // the many rosters would otherwise clear a huge page each to little use.
          const std::size_t pairs = pieces_[p].text.size() / 8 + 1;
          roster.reserve(pairs, pairs, pieces_[p].text.size() / 4 + 1);
          Appender appender(roster);
          try {
            reads[p] = readPairs(pieces_[p].text, file.name(), fileEnd, appender);
          } catch (const InputError&) {
            failed[p] = 1;
          }
        }
      },
      pieces);
  if (std::find(failed.begin(), failed.end(), 1) != failed.end()) {
    pieces_.clear();  // before the file is read again
    return false;
  }
  // Where a piece starts with the identifier that the last one before it ended
  // with, its first record is the rest of that one.
  std::string_view previous;
  for (std::size_t p = 0; p < pieces_.size(); ++p) {
    pieces_[p].largest = reads[p].largest;
    if (pieces_[p].roster.size() == 0) continue;
    const bool continues = !parts_.empty() && sameBytes(reads[p].first, previous, fileEnd);
    if (continues) parts_.back().continuedByNext = true;
    parts_.push_back({&pieces_[p].roster, continues, false});
    previous = reads[p].last;
  }
  return true;
}

ExamNumber EnrolmentPieces::join(StudentRoster& roster, Workers& workers) {
  roster.planJoin(parts_);
  TaskCounter tasks(parts_.size());
  workers.run(
      [&](unsigned /*worker*/) {
        for (std::size_t p = 0; tasks.next(p);) roster.copyPart(parts_[p]);
      },
      static_cast<unsigned>(parts_.size()));
  ExamNumber largest = 0;
  for (const Piece& piece : pieces_) largest = std::max(largest, piece.largest);
  pieces_.clear();
  parts_.clear();
  return largest;
}

ExamNumber readEnrolments(const FileContent& file, StudentRoster& roster) {
  roster.clear();
  // Each pair needs at least four bytes ("a 1\n"), which bounds what to
  // reserve; reserved memory costs nothing until touched.
  const std::size_t bytes = file.text().size();
  roster.reserve(bytes / 4 + 1, bytes / 4 + 1, bytes / 2 + 1);
  Appender appender(roster);
  return readPairs(file.text(), file.name(), file.text().data() + bytes, appender).largest;
}

void TimetableEvaluator::readStudents(const InputSource& source) {
  std::optional<Workers> workers;
  readStudents(source, workers);
}

void TimetableEvaluator::readStudents(const InputSource& source, std::optional<Workers>& workers) {
  workers.emplace(evaluationThreads());
  EnrolmentPieces pieces;
  {
    const FileContent file = source.load(InputFile::enrolment);
    const unsigned readers = readerThreads(file.text().size());
    if (readers == 1 || !pieces.read(file, *workers, readers, roster_.keepsIdentifiers())) {
      finishStudents(readEnrolments(file, roster_));
      return;
    }
  }
  // Joined once the file is let go: its pages, the pieces and the joined roster
  // are never all held at once.
  finishStudents(pieces.join(roster_, *workers));
}

void TimetableEvaluator::readStudents(const FileContent& file) {
  const unsigned readers = readerThreads(file.text().size());
  if (readers > 1) {
    Workers workers(readers);
    EnrolmentPieces pieces;
    if (pieces.read(file, workers, readers, roster_.keepsIdentifiers())) {
      finishStudents(pieces.join(roster_, workers));
      return;
    }
  }
  finishStudents(readEnrolments(file, roster_));
}

void TimetableEvaluator::finishStudents(ExamNumber largest) {
  studentCount_ = static_cast<std::int64_t>(roster_.size());
  coverExam(largest);
  constexpr std::size_t kQuotients = 2048;
  quotients_.clear();
  const auto students = static_cast<double>(studentCount_);
  for (std::size_t k = 0; studentCount_ > 0 && k < kQuotients; ++k) {
    quotients_.push_back(static_cast<double>(k) / students);
  }
}

}  // namespace exameval
