#pragma once

#include <ostream>

#include "explain/report.h"

namespace exameval::report {

// The report as readable text: sections of aligned figures and tables that fit
// in 100 columns.
void writeTextReport(const Report& report, std::ostream& out);

}  // namespace exameval::report
