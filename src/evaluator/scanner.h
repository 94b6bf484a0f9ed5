#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "evaluator/constants.h"
#include "lists/exam_count_list.h"

namespace exameval {

// Reads white-space separated tokens from the whole text of one input file, the
// way scanf's "%d" and "%s" would, and knows the line of every token.
//
// A number is an optional sign and decimal digits; it ends at the first other
// character, which stays for the next read (so "12abc" gives 12, then "abc").
// A word is a run of characters other than white space. Every read that cannot
// deliver what is expected throws an InputError naming the file and the line.
class Scanner {
 public:
  Scanner(std::string_view text, std::string_view fileName)
      : begin_(text.data()),
        pos_(text.data()),
        end_(text.data() + text.size()),
        fileName_(fileName) {}

  // Skips white space; true when nothing else is left.
  bool atEnd() {
    // Locals: the text could alias the members, which would keep them in memory.
    const char* p = pos_;
    std::size_t line = line_;
    // Bytes above the blank are never white space: one test ends most skips.
    while (p != end_ && static_cast<unsigned char>(*p) <= ' ' && isSpace(*p)) {
      line += *p == '\n' ? 1 : 0;
      ++p;
    }
    pos_ = p;
    line_ = line;
    return p == end_;
  }

  // Reads a signed 32-bit integer. `what` names it in messages ("the period"),
  // followed by " of exam N" when ofExam is 0 or more.
  std::int32_t readInt(std::string_view what, ExamNumber ofExam = -1) {
    if (atEnd()) failExpected(what, ofExam);
    tokenStart_ = pos_;
    const char* p = pos_;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    if (p == end_ || !isDigit(*p)) failExpected(what, ofExam);
    std::uint64_t value = 0;
    const std::uint64_t limit = negative ? 2147483648U : 2147483647U;
    do {
      value = value * 10 + static_cast<unsigned char>(*p - '0');
      if (value > limit) failOutOfRange(what, ofExam, "from -2147483648 to 2147483647");
      ++p;
    } while (p != end_ && isDigit(*p));
    pos_ = p;
    return negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(value))
                    : static_cast<std::int32_t>(value);
  }

  // Reads an exam number: an integer from 0 to kMaxExamNumber. Plain digits
  // are read here; signs and every failure take the out-of-line path.
  ExamNumber readExamNumber(std::string_view what) {
    if (atEnd()) failExpected(what);
    const char* p = pos_;
    std::uint32_t value = 0;
    if (kWordReads && end_ - p >= 8) {
      // Up to seven digits at once: the first non-digit byte ends the number.
      std::uint64_t chunk = 0;
      std::memcpy(&chunk, p, 8);
      const std::uint64_t nonDigit =
          ((chunk + 0x4646464646464646U) | (chunk - 0x3030303030303030U) | chunk) &
          0x8080808080808080U;
      const int digits = nonDigit == 0 ? 8 : std::countr_zero(nonDigit) / 8;
      if (digits == 0 || digits == 8) return readSignedExamNumber(what);
      value = eightDigits((chunk - 0x3030303030303030U) << (8 * (8 - digits)));
      if (value > static_cast<std::uint32_t>(kMaxExamNumber)) return readSignedExamNumber(what);
      p += digits;
    } else {
      value = static_cast<std::uint32_t>(static_cast<unsigned char>(*p) - '0');
      if (value > 9) return readSignedExamNumber(what);
      while (++p != end_) {
        const auto digit = static_cast<std::uint32_t>(static_cast<unsigned char>(*p) - '0');
        if (digit > 9) break;
        value = value * 10 + digit;
        if (value > static_cast<std::uint32_t>(kMaxExamNumber)) return readSignedExamNumber(what);
      }
    }
    tokenStart_ = pos_;
    pos_ = p;
    return static_cast<ExamNumber>(value);
  }

  // Precondition: atEnd() returned false.
  std::string_view readWord() {
    const char* start = pos_;
    const char* p = pos_;
    // Eight bytes at a time to the first byte up to 0x20, which is white space
    // or a control character; only white space ends the word.
    while (kWordReads && end_ - p >= 8) {
      std::uint64_t chunk = 0;
      std::memcpy(&chunk, p, 8);
      const std::uint64_t low = (chunk - 0x2121212121212121U) & ~chunk & 0x8080808080808080U;
      if (low == 0) {
        p += 8;
        continue;
      }
      p += std::countr_zero(low) / 8;
      if (isSpace(*p)) break;
      ++p;
    }
    if (end_ - p < 8) {
      while (p != end_ && !isSpace(*p)) ++p;
    }
    pos_ = p;
    return {start, static_cast<std::size_t>(p - start)};
  }

  // The usual enrolment pair at once: a word of at most seven bytes, one blank
  // and an exam number of at most seven digits, read as readWord and
  // readExamNumber would read them. False, with nothing read, for anything
  // else, which those two then take. Precondition: atEnd() returned false.
  bool readCommonPair(std::string_view& word, ExamNumber& exam) {
    if (!kWordReads || end_ - pos_ < 16) return false;
    const char* p = pos_;
    std::uint64_t chunk = 0;
    std::memcpy(&chunk, p, 8);
    // The first byte up to 0x20 must be the blank that ends the word.
    const std::uint64_t low = (chunk - 0x2121212121212121U) & ~chunk & 0x8080808080808080U;
    if (low == 0) return false;
    const int length = std::countr_zero(low) / 8;
    if (length == 0 || p[length] != ' ') return false;
    const char* number = p + length + 1;
    std::memcpy(&chunk, number, 8);
    const std::uint64_t nonDigit =
        ((chunk + 0x4646464646464646U) | (chunk - 0x3030303030303030U) | chunk) &
        0x8080808080808080U;
    if (nonDigit == 0) return false;
    const int digits = std::countr_zero(nonDigit) / 8;
    if (digits == 0) return false;
    const std::uint32_t value = eightDigits((chunk - 0x3030303030303030U) << (8 * (8 - digits)));
    if (value > static_cast<std::uint32_t>(kMaxExamNumber)) return false;
    word = {p, static_cast<std::size_t>(length)};
    exam = static_cast<ExamNumber>(value);
    tokenStart_ = number;
    pos_ = number + digits;
    return true;
  }

  // Line of the last token read, or of the place where reading stands.
  std::size_t line() const { return line_; }
  std::string_view fileName() const { return fileName_; }

  // Throws "FILE:LINE: expected WHAT, found X" for the token at the current place.
  [[noreturn]] void failExpected(std::string_view what, ExamNumber ofExam = -1) const;
  // Throws "FILE:LINE: expected WHAT RANGE, found X" for the token just begun.
  [[noreturn]] void failOutOfRange(std::string_view what, ExamNumber ofExam,
                                   std::string_view range) const;

  // A token quoted for a message: escapes bytes that are not printable and cuts
  // long tokens, so that binary garbage gives a readable line.
  static std::string quote(std::string_view token);

 private:
  // The eight-byte steps read the first byte of a word in its lowest bits;
  // elsewhere the byte loops do the work.
  static constexpr bool kWordReads = std::endian::native == std::endian::little;
  // The C locale's white space: blank, \t, \n, \v, \f, \r.
  static constexpr std::uint64_t kSpaceBits =
      (std::uint64_t{1} << ' ') | (std::uint64_t{1} << '\t') | (std::uint64_t{1} << '\n') |
      (std::uint64_t{1} << '\v') | (std::uint64_t{1} << '\f') | (std::uint64_t{1} << '\r');
  static bool isSpace(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte <= ' ' && ((kSpaceBits >> byte) & 1) != 0;
  }
  static bool isDigit(char c) { return c >= '0' && c <= '9'; }
  ExamNumber readSignedExamNumber(std::string_view what);
  // The number of eight digit values (0 to 9), the first in the lowest byte.
  static std::uint32_t eightDigits(std::uint64_t v) {
    v = v * 10 + (v >> 8);
    v = (((v & 0x000000FF000000FFU) * (100 + (std::uint64_t{1000000} << 32))) +
         (((v >> 16) & 0x000000FF000000FFU) * (1 + (std::uint64_t{10000} << 32)))) >>
        32;
    return static_cast<std::uint32_t>(v);
  }
  std::string location() const;
  static std::string describe(std::string_view what, ExamNumber ofExam);
  std::string tokenAt(const char* start) const;

  const char* begin_;
  const char* pos_;
  const char* end_;
  const char* tokenStart_ = nullptr;
  std::size_t line_ = 1;
  std::string_view fileName_;
};

}  // namespace exameval
