#pragma once

#include <ostream>

#include "explain/report.h"

namespace exameval::report {

inline constexpr const char* kReportSchema = "exameval-report/1";

// The report as one JSON document (the README describes its fields).
void writeJsonReport(const Report& report, std::ostream& out);

}  // namespace exameval::report
