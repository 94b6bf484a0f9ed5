#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace exameval::itc {

// Walks a text line by line, skipping blank lines, and splits lines into
// comma-separated fields with the blanks around them trimmed. CR LF and LF
// line ends both read, and the last line may lack its end.
class LineReader {
 public:
  LineReader(std::string_view text, std::string name) : text_(text), name_(std::move(name)) {}

  // The next non-blank line, trimmed; false at the end of the text.
  bool next(std::string_view& line);
  // Puts the line just read back, so that next() returns it again.
  void putBack() { pending_ = true; }
  std::int64_t line() const noexcept { return line_; }
  // The line number that the end of the text stands at, for "missing" errors.
  std::int64_t endLine() const noexcept { return line_ + 1; }
  const std::string& name() const noexcept { return name_; }

  [[noreturn]] void fail(const std::string& expected, std::string_view found) const;
  [[noreturn]] void failAt(std::int64_t line, const std::string& message) const;

 private:
  std::string_view text_;
  std::string name_;
  std::size_t position_ = 0;
  std::int64_t line_ = 0;
  std::string_view current_;
  std::int64_t currentLine_ = 0;
  bool pending_ = false;
};

std::string_view trimBlanks(std::string_view text);
// The fields of a line split at commas, each trimmed.
void splitFields(std::string_view line, std::vector<std::string_view>& fields);
// A decimal integer from 0 to limit; false for anything else.
bool parseCount(std::string_view field, std::int64_t limit, std::int64_t& value);
// The text of a field for a message: quoted, shortened when long.
std::string quoted(std::string_view text);

}  // namespace exameval::itc
