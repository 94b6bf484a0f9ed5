#pragma once

#include <string>

#include "exameval/itc.hpp"
#include "itc/explanation.h"

namespace exameval::report {

// The page of `exameval-itc --html`: feasibility first (the distance, each hard
// count and the hard findings), the soft cost by term, the timetable as a grid
// of periods by rooms with the slots that break a hard rule marked, and the
// costliest exams and slots. Self-contained, no script; every input byte shown
// as text. explanation is explain(timetable); the paths are shown as given.
std::string itcHtmlPage(const exameval::itc::Timetable& timetable,
                        const exameval::itc::Explanation& explanation,
                        const std::string& instancePath, const std::string& solutionPath);

}  // namespace exameval::report
