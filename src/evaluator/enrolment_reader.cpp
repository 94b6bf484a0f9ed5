// The enrolment file: pairs of identifier and exam, a student record being a
// run of consecutive pairs with the same identifier.
//
// A large file is read in pieces on several threads. Each piece starts after a
// line end, as if the file began there; a piece's first record continues the
// last record before it when both have the same identifier. This is exactly
// the reading of the whole file whenever every piece holds whole pairs, which
// is what reading it without error shows (a piece that ends on a lone
// identifier fails on its missing exam). When any piece fails, the file is read
// again in one go, which finds the error that comes first and names its line.
// The pieces are read twice: once to count what each holds, which sizes the
// roster and says where each piece goes in it, then to write there, so that no
// record is copied and no memory is taken twice.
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
bool sameBytes(std::string_view a, std::string_view b, const char* end) {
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
    const std::string_view identifier = scanner.readWord();
    const ExamNumber exam = scanner.readExamNumber("an exam number");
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
    roster_.appendCopy({identifier, {&exam, 1}});
  }
  void sameRecord(ExamNumber exam) { roster_.addExamToLast(exam); }

 private:
  StudentRoster& roster_;
};

// What a piece holds, counted.
class Counter {
 public:
  explicit Counter(StudentRoster::Piece& piece) : piece_(piece) {}
  std::size_t enrolments() const { return piece_.enrolments; }
  std::size_t identifierBytes() const { return piece_.identifierBytes; }
  void newRecord(std::string_view identifier, ExamNumber /*exam*/) {
    if (piece_.records++ == 0) piece_.firstIdentifierBytes = identifier.size();
    piece_.identifierBytes += identifier.size();
    ++piece_.enrolments;
  }
  void sameRecord(ExamNumber /*exam*/) { ++piece_.enrolments; }

 private:
  StudentRoster::Piece& piece_;
};

// A piece written into its place; its limits were checked as it was counted.
class Writer {
 public:
  explicit Writer(StudentRoster::PieceWriter& writer) : writer_(writer) {}
  static std::size_t enrolments() { return 0; }
  static std::size_t identifierBytes() { return 0; }
  void newRecord(std::string_view identifier, ExamNumber exam) {
    writer_.newRecord(identifier, exam);
  }
  void sameRecord(ExamNumber exam) { writer_.sameRecord(exam); }

 private:
  StudentRoster::PieceWriter& writer_;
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

std::optional<ExamNumber> readEnrolmentsInPieces(const FileContent& file, Workers& workers,
                                                 unsigned pieces, StudentRoster& roster) {
  const std::string_view text = file.text();
  const char* fileEnd = text.data() + text.size();
  const std::vector<std::string_view> texts = cutAfterLineEnds(text, pieces);
  std::vector<StudentRoster::Piece> counts(texts.size());
  std::vector<PairsRead> reads(texts.size());
  std::vector<char> failed(texts.size(), 0);
  TaskCounter counting(texts.size());
  workers.run(
      [&](unsigned /*worker*/) {
        for (std::size_t p = 0; counting.next(p);) {
          try {
            Counter counter(counts[p]);
            reads[p] = readPairs(texts[p], file.name(), fileEnd, counter);
          } catch (const InputError&) {
            failed[p] = 1;
          }
        }
      },
      pieces);
  if (std::find(failed.begin(), failed.end(), 1) != failed.end()) return std::nullopt;
  // A piece that starts with the identifier that the last one before it ended
  // with continues that record.
  std::string_view previous;
  bool any = false;
  ExamNumber largest = 0;
  for (std::size_t p = 0; p < texts.size(); ++p) {
    largest = std::max(largest, reads[p].largest);
    if (counts[p].records == 0) continue;
    counts[p].continuesPrevious = any && sameBytes(reads[p].first, previous, fileEnd);
    previous = reads[p].last;
    any = true;
  }
  const std::vector<StudentRoster::PieceStart> starts = roster.layOut(counts);
  TaskCounter writing(texts.size());
  workers.run(
      [&](unsigned /*worker*/) {
        for (std::size_t p = 0; writing.next(p);) {
          StudentRoster::PieceWriter writer(roster, counts[p], starts[p]);
          Writer sink(writer);
          readPairs(texts[p], file.name(), fileEnd, sink);
        }
      },
      pieces);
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
  const FileContent file = source.load(InputFile::enrolment);
  workers.emplace(evaluationThreads());
  readStudents(file, *workers);
}

void TimetableEvaluator::readStudents(const FileContent& file) {
  Workers workers(evaluationThreads());
  readStudents(file, workers);
}

void TimetableEvaluator::readStudents(const FileContent& file, Workers& workers) {
  const unsigned threads = readerThreads(file.text().size());
  std::optional<ExamNumber> largest;
  if (threads > 1) largest = readEnrolmentsInPieces(file, workers, threads, roster_);
  finishStudents(largest ? *largest : readEnrolments(file, roster_));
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
