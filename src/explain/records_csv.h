#pragma once

#include <ostream>
#include <string_view>

#include "explain/record_costs.h"
#include "lists/student_roster.h"

namespace exameval::report {

// CSV rows of the per-record costs: record (1-based, in file order),
// identifier, exams (separated by blanks), clashes, cost.
void writeRecordsHeader(std::ostream& out);
void writeRecordRow(std::ostream& out, std::size_t record, const StudentRecord& data,
                    const RecordCost& cost);

// A CSV field: quoted when it holds a comma, a quote or a line break.
std::string csvField(std::string_view text);

}  // namespace exameval::report
