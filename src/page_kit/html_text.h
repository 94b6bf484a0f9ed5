#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace exameval::report {

// Bytes from the input (identifiers, file names, messages) as text for a page,
// safe in element content and in quoted attributes alike: valid UTF-8 stays,
// with & < > " ' escaped; a byte that is not part of valid UTF-8, a control
// character or a bidirectional override shows as \xNN (each of its bytes), as
// the messages show bytes. After maxChars characters the rest becomes "...".
std::string htmlText(std::string_view bytes, std::size_t maxChars = std::string_view::npos);

namespace html {

// A count as page text, and with its noun: plural(1, "exam", "exams") is "1 exam".
std::string str(std::int64_t value);
std::string plural(std::int64_t count, const char* one, const char* many);

}  // namespace html

}  // namespace exameval::report
