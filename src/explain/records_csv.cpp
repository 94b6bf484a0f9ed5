/*
 * Formats student records as CSV lines; the identifier alone is free text, so it alone goes
 * through csvField.
 */
#include "explain/records_csv.h"

#include <string>

#include "explain/exact_number.h"

namespace exameval::report {

void writeRecordsHeader(std::ostream& out) {
  out << "record,identifier,exams,clashes,cost\n";
}

void writeRecordRow(std::ostream& out, std::size_t record, const StudentRecord& data,
                    const RecordCost& cost) {
  std::string exams;
  for (const ExamNumber exam : data.exams) {
    // The blank goes before each exam but the first, so a record without exams leaves an empty
    // field.
    if (!exams.empty()) exams += ' ';
    exams += std::to_string(exam);
  }
  out << record + 1 << ',' << csvField(data.identifier) << ',' << exams << ',' << cost.clashes
      << ',' << formatHalves(cost.halves) << '\n';
}

std::string csvField(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string quoted = "\"";
  for (const char c : text) {
    // A quote inside the text is doubled: a"b becomes "a""b".
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

}  // namespace exameval::report
