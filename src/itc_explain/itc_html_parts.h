#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "exameval/itc.hpp"
#include "itc/explanation.h"

// The sections of the exam-track page, each a section of HTML.
namespace exameval::report::itchtml {

// Lists on the page stop after this many rows, with "and N more": the hard
// findings sooner, so that every kind shows above the fold.
inline constexpr std::size_t kShownFindings = 10;
inline constexpr std::size_t kShown = 20;

// "two_in_a_row" as "two in a row".
std::string termLabel(std::string_view name);
// Exam numbers separated by spaces, the first `most` of them and a count of the rest.
std::string examList(const std::vector<itc::Exam>& exams, std::size_t most = 12);
// A muted line "... and N more WHAT" and the note when total > shown, else "".
std::string moreLine(std::size_t total, std::size_t shown, std::string_view what,
                     std::string_view note = {});
std::string periodText(itc::Period period);  // "-" when unplaced

std::string feasibilitySection(const itc::Instance& instance, const itc::Explanation& explanation);
std::string softSection(const itc::Instance& instance, const itc::Explanation& explanation);
std::string gridSection(const itc::Timetable& timetable, const itc::Explanation& explanation);
std::string costliestSection(const itc::Timetable& timetable, const itc::Explanation& explanation);
std::string instanceSection(const itc::Instance& instance);

// The grid's rules, added to the page's shared style.
extern const char* const kGridStyle;

}  // namespace exameval::report::itchtml
