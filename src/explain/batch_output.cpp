#include "explain/batch_output.h"

#include <iomanip>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "evaluator/fixed_format.h"
#include "explain/exact_number.h"
#include "explain/text_table.h"

namespace exameval::report {

namespace {

// Percent above the best known value.
std::optional<double> gapOf(const BatchRow& row, const BatchOutput& options) {
  if (!options.bestKnown || !row.penalty) return std::nullopt;
  return (*row.penalty - *options.bestKnown) / *options.bestKnown * 100.0;
}

std::string softCost(const BatchRow& row, const BatchOutput& options) {
  return formatRatio(row.softSides, 2 * options.records);
}

}  // namespace

void writeBatchText(const std::vector<BatchRow>& rows, const std::vector<std::size_t>& order,
                    const BatchOutput& options, std::ostream& out) {
  std::vector<Align> columns(7, Align::right);
  columns[1] = Align::left;
  std::vector<std::string> header = {"rank",         "file",    "clashes",  "unplaced",
                                     "out of range", "penalty", "soft cost"};
  if (options.bestKnown) {
    columns.push_back(Align::right);
    header.push_back("gap %");
  }
  TextTable table(columns);
  table.addRow(header);
  for (const std::size_t i : order) {
    const BatchRow& row = rows[i];
    if (!row.scored()) {
      table.addRow({"-", row.file, row.message});
      continue;
    }
    std::vector<std::string> cells = {
        std::to_string(row.rank),       row.file,
        std::to_string(row.clashes),    std::to_string(row.unplaced),
        std::to_string(row.outOfRange), row.penalty ? formatFixed6(*row.penalty) : "-",
        softCost(row, options)};
    if (options.bestKnown) {
      const std::optional<double> gap = gapOf(row, options);
      // Any length: above a tiny best-known value, a gap has hundreds of digits.
      std::ostringstream text;
      if (gap) {
        text << std::fixed << std::setprecision(2) << *gap;
      } else {
        text << '-';
      }
      cells.push_back(text.str());
    }
    table.addRow(cells);
  }
  table.write(out, 0);
}

void writeBatchJsonLines(const std::vector<BatchRow>& rows, const std::vector<std::size_t>& order,
                         const BatchOutput& options, std::ostream& out) {
  using Json = nlohmann::ordered_json;
  for (const std::size_t i : order) {
    const BatchRow& row = rows[i];
    Json line = {{"rank", row.scored() ? Json(row.rank) : Json(nullptr)},
                 {"file", row.file},
                 {"status", row.status}};
    if (row.scored()) {
      line["clashes"] = row.clashes;
      line["unplaced"] = row.unplaced;
      line["outOfRange"] = row.outOfRange;
      line["penalty"] = row.penalty ? Json(formatFixed6(*row.penalty)) : Json(nullptr);
      line["softCost"] = softCost(row, options);
      if (options.bestKnown) {
        const std::optional<double> gap = gapOf(row, options);
        line["gapPercent"] = gap ? Json(*gap) : Json(nullptr);
      }
    }
    if (!row.message.empty()) line["message"] = row.message;
    out << line.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
  }
}

}  // namespace exameval::report
