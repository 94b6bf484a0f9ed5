/*
 * Turns arbitrary bytes into text that can stand in HTML. htmlText takes one sequence at a time
 * off the front of its view: sequenceAt decides whether it is valid UTF-8, shownAsBytes picks out
 * the characters to be spelled as hex, and the rest is copied or replaced by an entity. The html
 * functions below format counts.
 */
#include "page_kit/html_text.h"

#include <cstdint>

namespace exameval::report {

namespace {

// The length of the valid UTF-8 sequence at text[0] (0 when it is not one) and
// its code point.
std::size_t sequenceAt(std::string_view text, char32_t& code) {
  // char may be signed; without the cast, bytes from 0x80 up would compare as negative numbers.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) {
    code = lead;
    return 1;
  }
  std::size_t length = 0;
  unsigned char low = 0x80;  // the range allowed for the second byte
  unsigned char high = 0xbf;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    if (lead == 0xe0) low = 0xa0;   // no overlong forms
    if (lead == 0xed) high = 0x9f;  // no surrogates
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    if (lead == 0xf0) low = 0x90;
    if (lead == 0xf4) high = 0x8f;  // nothing beyond U+10FFFF
  } else {
    return 0;
  }
  // The length is tested first, since byte(1) would otherwise read past the end of a cut-off
  // sequence.
  if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
  // The shift leaves the lead byte's payload bits: 0x1f, 0x0f or 0x07 for lengths 2, 3 and 4. For
  // e2 82 ac the code goes 0x2, 0x82, 0x20ac.
  code = lead & (0x7f >> length);
  for (std::size_t i = 1; i < length; ++i) {
    // The second byte has already passed its own, sometimes narrower, range.
    if (i > 1 && (byte(i) < 0x80 || byte(i) > 0xbf)) return 0;
    code = (code << 6) | (byte(i) & 0x3f);
  }
  return length;
}

// Characters that would hide or reorder what is around them.
bool shownAsBytes(char32_t code) {
  return code < 0x20 || (code >= 0x7f && code <= 0x9f) || (code >= 0x202a && code <= 0x202e) ||
         (code >= 0x2066 && code <= 0x2069);
}

void appendByte(std::string& out, unsigned char byte) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 0xf];
}

}  // namespace

std::string htmlText(std::string_view bytes, std::size_t maxChars) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t shown = 0;
  while (!bytes.empty()) {
    // Tested only while bytes remain, so a text of exactly maxChars characters gets no dots: with
    // 3, "abc" stays and "abcd" becomes "abc...".
    if (shown == maxChars) {
      out += "...";
      break;
    }
    char32_t code = 0;
    const std::size_t length = sequenceAt(bytes, code);
    // Only one byte is dropped, so decoding resumes right after it: e2 41 gives \xe2A.
    if (length == 0) {
      appendByte(out, static_cast<unsigned char>(bytes[0]));
      bytes.remove_prefix(1);
    } else if (shownAsBytes(code)) {
      for (std::size_t i = 0; i < length; ++i)
        appendByte(out, static_cast<unsigned char>(bytes[i]));
      bytes.remove_prefix(length);
    } else {
      switch (code) {
        case '&':
          out += "&amp;";
          break;
        case '<':
          out += "&lt;";
          break;
        case '>':
          out += "&gt;";
          break;
        case '"':
          out += "&quot;";
          break;
        case '\'':
          out += "&#39;";
          break;
        default:
          out.append(bytes.data(), length);
      }
      bytes.remove_prefix(length);
    }
    // Counts input characters, not output length: &amp; counts as one, and so does a control
    // character spelled as several \xNN.
    ++shown;
  }
  return out;
}

namespace html {

std::string str(std::int64_t value) {
  return std::to_string(value);
}

std::string plural(std::int64_t count, const char* one, const char* many) {
  return str(count) + " " + (count == 1 ? one : many);
}

}  // namespace html

}  // namespace exameval::report
