/*
 * Cuts a text into trimmed, non-blank lines and comma-separated fields, and turns malformed input
 * into errors that carry a name and line number. A parser calls next() until it returns false,
 * passes the line to splitFields() and the fields to parseCount(), and reports trouble through
 * fail(). Lines and fields are views into the caller's text, which must outlive them.
 */
#include "itc/line_reader.h"

#include "exameval/errors.hpp"

namespace exameval::itc {

std::string_view trimBlanks(std::string_view text) {
  const auto blank = [](char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
  };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

bool LineReader::next(std::string_view& line) {
  // A line put back comes with its own number, since a later read may have moved line_ past blank
  // lines.
  if (pending_) {
    pending_ = false;
    line = current_;
    line_ = currentLine_;
    return true;
  }
  while (position_ < text_.size()) {
    const std::size_t end = text_.find('\n', position_);
    const std::size_t stop = end == std::string_view::npos ? text_.size() : end;
    std::string_view raw = text_.substr(position_, stop - position_);
    position_ = end == std::string_view::npos ? text_.size() : end + 1;
    ++line_;
    raw = trimBlanks(raw);
    if (raw.empty()) continue;
    current_ = raw;
    currentLine_ = line_;
    line = raw;
    return true;
  }
  return false;
}

void LineReader::fail(const std::string& expected, std::string_view found) const {
  failAt(line_, "expected " + expected + ", found " + quoted(found));
}

void LineReader::failAt(std::int64_t line, const std::string& message) const {
  throw InputError(name_ + ":" + std::to_string(line) + ": " + message, 2, name_, line);
}

void splitFields(std::string_view line, std::vector<std::string_view>& fields) {
  fields.clear();
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = line.find(',', start);
    // The last field has no comma after it, so "4," gives "4" and an empty field, and an empty
    // line gives one empty field.
    if (comma == std::string_view::npos) {
      fields.push_back(trimBlanks(line.substr(start)));
      return;
    }
    fields.push_back(trimBlanks(line.substr(start, comma - start)));
    start = comma + 1;
  }
}

bool parseCount(std::string_view field, std::int64_t limit, std::int64_t& value) {
  // Eighteen digits stay below the 64-bit maximum of about 9.2e18, so the sum below cannot
  // overflow.
  if (field.empty() || field.size() > 18) return false;
  std::int64_t result = 0;
  for (const char c : field) {
    if (c < '0' || c > '9') return false;
    result = result * 10 + (c - '0');
  }
  // A limit of -1 refuses every number; value is written on success alone.
  if (result > limit) return false;
  value = result;
  return true;
}

std::string quoted(std::string_view text) {
  constexpr std::size_t kShown = 40;
  // Printable ASCII as it stands, every other byte as \xNN, so that a message
  // is plain text whatever the file holds.
  static constexpr char kHex[] = "0123456789abcdef";
  std::string shown;
  for (const char c : text.substr(0, kShown)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f) {
      shown += c;
    } else {
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 15];
    }
  }
  if (text.size() > kShown) shown += "...";
  return "'" + shown + "'";
}

}  // namespace exameval::itc
