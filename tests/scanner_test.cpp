/*
 * Feeds short in-memory texts to Scanner and pins which numbers and words it accepts, where each
 * read stops, how lines are counted and how errors are worded. Most tests walk a table and build a
 * fresh Scanner for each entry, so no read position carries over between cases. After a number is
 * read, atEnd and then readWord show what was left unread. Rejected input must surface as an
 * InputError, whose text the message test compares in full.
 */
#include "evaluator/scanner.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "evaluator/errors.h"

namespace exameval {
namespace {

// When value is nullopt the test stops at the exception, so rest is not looked at.
struct IntCase {
  std::string text;
  std::optional<std::int32_t> value;  // nullopt: an error
  std::string rest;                   // what the next word read gives
};

TEST(Scanner, ReadsIntegersLikeScanfWithin32Bits) {
  // The smallest value is written as -2147483647 - 1 because 2147483648 does not fit a 32-bit int
  // literal. The NUL case passes its length, 2, since a plain C string would end at the NUL and
  // give an empty text; its literal is split so that the 1 does not join the octal escape.
  const IntCase cases[] = {
      {"2147483647", 2147483647, ""},
      {"-2147483648", -2147483647 - 1, ""},
      {"2147483648", std::nullopt, ""},
      {"-2147483649", std::nullopt, ""},
      {"99999999999999999999999", std::nullopt, ""},
      {"0010", 10, ""},
      {"00000000000000000000042", 42, ""},
      {"+7", 7, ""},
      {"-0", 0, ""},
      {" \t\r\n\v\f 12abc", 12, "abc"},
      {"3B", 3, "B"},
      {"5.5", 5, ".5"},
      {"-", std::nullopt, ""},
      {"+x", std::nullopt, ""},
      {"- 5", std::nullopt, ""},
      {".5", std::nullopt, ""},
      {"abc", std::nullopt, ""},
      {"", std::nullopt, ""},
      {std::string("\0"
                   "1",
                   2),
       std::nullopt, ""},
  };
  for (const IntCase& c : cases) {
    SCOPED_TRACE("text: " + c.text);
    Scanner scanner(c.text, "f");
    if (c.value) {
      EXPECT_EQ(scanner.readInt("a number"), *c.value);
      EXPECT_EQ(scanner.atEnd() ? "" : std::string(scanner.readWord()), c.rest);
    } else {
      EXPECT_THROW(scanner.readInt("a number"), InputError);
    }
  }
}

// Returns the error text of one read, or "no error" when it succeeds, so that accepted and
// rejected input are compared the same way. The 4 given to readInt turns up in the message as "of
// exam 4".
std::string messageOf(const std::string& text, bool examNumber) {
  Scanner scanner(text, "t1.exm");
  try {
    if (examNumber) {
      scanner.readExamNumber("an exam number");
    } else {
      scanner.readInt("the period", 4);
    }
  } catch (const InputError& error) {
    EXPECT_EQ(error.status(), kStatusMalformed);
    return error.what();
  }
  return "no error";
}

TEST(Scanner, MessagesNameFileLineExpectationAndToken) {
  EXPECT_EQ(messageOf("\n\nabc def", true), "t1.exm:3: expected an exam number, found 'abc'");
  EXPECT_EQ(messageOf("\r\n-3", true),
            "t1.exm:2: expected an exam number from 0 to 1000000, found '-3'");
  EXPECT_EQ(messageOf("1000001", true),
            "t1.exm:1: expected an exam number from 0 to 1000000, found '1000001'");
  EXPECT_EQ(messageOf("1000000", true), "no error");
  EXPECT_EQ(messageOf("x\n", false), "t1.exm:1: expected the period of exam 4, found 'x'");
  EXPECT_EQ(messageOf("1 \n\n", false), "no error");
  EXPECT_EQ(messageOf("\n  \n", false),
            "t1.exm:1: expected the period of exam 4, found the end of the file");
  // The permitted range is named only for a number that is too large or too small; a token that is
  // no number gets the shorter wording.
  EXPECT_EQ(messageOf("4294967296", false),
            "t1.exm:1: expected the period of exam 4 from -2147483648 to 2147483647, found "
            "'4294967296'");
  // The length 5 keeps the bytes after the NUL. Unprintable bytes are shown as \x and two hex
  // digits, and the quote gets a backslash.
  EXPECT_EQ(messageOf(std::string("a\0\x01\xff'", 5), false),
            "t1.exm:1: expected the period of exam 4, found 'a\\x00\\x01\\xff\\''");
  EXPECT_EQ(messageOf(std::string(100, 'z'), false),
            "t1.exm:1: expected the period of exam 4, found '" + std::string(40, 'z') + "...'");
}

TEST(Scanner, ReadsExamNumbersWhereverTheyEnd) {
  struct ExamCase {
    std::string text;
    std::optional<ExamNumber> value;
    std::string rest;
  };
  // Leading zeros do not count towards the limit of 1000000. In ASCII '/' comes just before '0'
  // and ':' just after '9', so these two cases check both edges of the digit test.
  const ExamCase cases[] = {
      {"0", 0, ""},
      {"7", 7, ""},
      {"42 x", 42, "x"},
      {"999999", 999999, ""},
      {"1234567", std::nullopt, ""},
      {"1000000", 1000000, ""},
      {"1000001", std::nullopt, ""},
      {"9999999", std::nullopt, ""},
      {"12345678", std::nullopt, ""},
      {"00000000000012", 12, ""},
      {"0000001", 1, ""},
      {"3B", 3, "B"},
      {"123\xff\xfe", 123, "\xff\xfe"},
      {"55/", 55, "/"},
      {"55:", 55, ":"},
      {"+8", 8, ""},
      {"-0", 0, ""},
      {"-5", std::nullopt, ""},
      {"x1", std::nullopt, ""},
  };
  // Each case alone, and with enough text after it for eight-byte reads.
  for (const ExamCase& c : cases) {
    for (const std::string tail : {"", "\n padding padding"}) {
      const std::string text = c.text + tail;
      SCOPED_TRACE("text: " + text);
      Scanner scanner(text, "f");
      if (!c.value) {
        EXPECT_THROW(scanner.readExamNumber("an exam number"), InputError);
        continue;
      }
      EXPECT_EQ(scanner.readExamNumber("an exam number"), *c.value);
      const std::string rest = scanner.atEnd() ? "" : std::string(scanner.readWord());
      // The tail starts with a line break, so it never lengthens the case's own rest: "42 x" still
      // gives "x", while "7" now gives "padding".
      EXPECT_EQ(rest, c.rest.empty() && !tail.empty() ? "padding" : c.rest);
    }
  }
}

TEST(Scanner, WordsRunToWhiteSpaceOnlyWhateverTheirLength) {
  // Control bytes and NULs are word bytes; long words cross the 8-byte steps.
  const std::string nul(1, '\0');
  // Lengths sit around multiples of eight: a word of exactly 8 bytes, one of 16 before a line
  // break, and white space at index 9, inside the second step.
  const std::pair<std::string, std::string> cases[] = {
      {"abc", "abc"},
      {"abcdefgh", "abcdefgh"},
      {"abcdefghijklmnopq rest", "abcdefghijklmnopq"},
      {"abcdefg\x01hijk\x1f\x7f\xff z", "abcdefg\x01hijk\x1f\x7f\xff"},
      {"ab" + nul + "cdefghij\tz", "ab" + nul + "cdefghij"},
      {"abcdefghi\vz", "abcdefghi"},
      {"abcdefghi\fz", "abcdefghi"},
      {"abcdefghi\rz", "abcdefghi"},
      {"abcdefghijklmnop\n", "abcdefghijklmnop"},
  };
  for (const auto& [text, word] : cases) {
    Scanner scanner(text, "f");
    ASSERT_FALSE(scanner.atEnd());
    EXPECT_EQ(scanner.readWord(), word);
  }
}

TEST(Scanner, CountsLinesAcrossWordsAndNumbers) {
  Scanner scanner("a 1\r\nb\n\n2 c", "f");
  EXPECT_FALSE(scanner.atEnd());
  EXPECT_EQ(scanner.readWord(), "a");
  EXPECT_EQ(scanner.readInt("n"), 1);
  EXPECT_EQ(scanner.line(), 1U);
  EXPECT_FALSE(scanner.atEnd());
  EXPECT_EQ(scanner.readWord(), "b");
  EXPECT_EQ(scanner.line(), 2U);
  EXPECT_EQ(scanner.readInt("n"), 2);
  EXPECT_EQ(scanner.line(), 4U);
  EXPECT_FALSE(scanner.atEnd());
  EXPECT_EQ(scanner.readWord(), "c");
  EXPECT_TRUE(scanner.atEnd());
}

}  // namespace
}  // namespace exameval
