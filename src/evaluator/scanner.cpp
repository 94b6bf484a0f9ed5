/*
 * Handles what the inline readers hand on: exam numbers with a sign or beyond the quick path, and
 * failed reads. An error text is put together from location(), describe() and the offending token,
 * which quote() makes printable. failExpected() quotes from pos_ and failOutOfRange() from
 * tokenStart_, so a reader sets tokenStart_ before it can report a range error.
 */
#include "evaluator/scanner.h"

#include <string>

#include "evaluator/constants.h"
#include "evaluator/errors.h"

namespace exameval {

namespace {

constexpr std::size_t kQuotedTokenLimit = 40;

}  // namespace

// Starts again from pos_, which readExamNumber() has not moved; the text must not be at its end.
ExamNumber Scanner::readSignedExamNumber(std::string_view what) {
  // Out-of-range integers get the exam-number range in the message, not the 32-bit one.
  const std::string range = "from 0 to " + std::to_string(kMaxExamNumber);
  const char* start = pos_;
  const char* p = pos_;
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  if (p == end_ || !isDigit(*p)) failExpected(what);
  tokenStart_ = start;
  std::int64_t value = 0;
  for (; p != end_ && isDigit(*p); ++p) {
    value = value * 10 + (*p - '0');
    // Tested after each digit, so that a long run of digits cannot overflow value.
    if (value > kMaxExamNumber) failOutOfRange(what, -1, range);
  }
  // "-0" is taken as 0, while "-5" is out of range.
  if (negative && value != 0) failOutOfRange(what, -1, range);
  pos_ = p;
  return static_cast<ExamNumber>(value);
}

std::string Scanner::quote(std::string_view token) {
  std::string out = "'";
  std::size_t shown = 0;
  for (const char c : token) {
    // Counts bytes of the token, not of the output: forty control bytes, at four characters each,
    // still show in full.
    if (shown == kQuotedTokenLimit) {
      out += "...";
      break;
    }
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\'' || byte == '\\') {
      out += '\\';
      out += c;
    } else if (byte >= 0x20 && byte < 0x7f) {
      out += c;
    } else {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xf];
    }
    ++shown;
  }
  return out + "'";
}

std::string Scanner::location() const {
  std::size_t line = line_;
  // atEnd() has counted the trailing newlines: for "5 7\n\n" line_ is 3, and stepping back over
  // two of them gives 1.
  if (pos_ == end_) {
    // At the end, name the line of the last token rather than a trailing empty line.
    for (const char* p = end_; p != begin_ && isSpace(p[-1]); --p) {
      if (p[-1] == '\n' && line > 1) --line;
    }
  }
  return std::string(fileName_) + ":" + std::to_string(line) + ": ";
}

std::string Scanner::tokenAt(const char* start) const {
  if (start == end_) return "the end of the file";
  const char* stop = start;
  while (stop != end_ && !isSpace(*stop)) ++stop;
  return quote({start, static_cast<std::size_t>(stop - start)});
}

std::string Scanner::describe(std::string_view what, ExamNumber ofExam) {
  std::string text(what);
  if (ofExam >= 0) text += " of exam " + std::to_string(ofExam);
  return text;
}

void Scanner::failExpected(std::string_view what, ExamNumber ofExam) const {
  throw InputError(location() + "expected " + describe(what, ofExam) + ", found " + tokenAt(pos_),
                   kStatusMalformed, std::string(fileName_), static_cast<std::int64_t>(line_));
}

void Scanner::failOutOfRange(std::string_view what, ExamNumber ofExam,
                             std::string_view range) const {
  throw InputError(location() + "expected " + describe(what, ofExam) + " " + std::string(range) +
                       ", found " + tokenAt(tokenStart_),
                   kStatusMalformed, std::string(fileName_), static_cast<std::int64_t>(line_));
}

}  // namespace exameval
