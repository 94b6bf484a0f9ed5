/*
 * Writes the rows of a batch as an aligned table or as one JSON object a line. Both writers follow
 * the positions in order, as rankRows returns them, and take soft cost and gap from the same two
 * helpers, so the digits agree between the formats. Those helpers work from the exact integer
 * sums, not from the penalty's double.
 */
#include "explain/batch_output.h"

#include <nlohmann/json.hpp>
#include <string>

#include "evaluator/fixed_format.h"
#include "explain/text_table.h"

namespace exameval::report {

std::optional<std::string> batchSoftCost(const BatchRow& row, const BatchOutput& options) {
  // The soft sum counts from both exams of a pair, hence twice the records: 10 sides over 4
  // records give 10 / 8 = 1.250000. Zero records make the denominator 0, for which formatRatio
  // returns nothing.
  return formatRatio(row.softSides, 2 * options.records);
}

std::optional<std::string> batchGapPercent(const BatchRow& row, const BatchOutput& options) {
  // The double is tested only for presence: without it exams are unplaced, and the sums do not
  // describe a full penalty.
  if (!options.bestKnown || !row.penalty) return std::nullopt;
  return formatGapPercent(exactPenalty(row.clashingExams, row.penaltySides, options.records),
                          *options.bestKnown);
}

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
      // The diagnostic takes the place of the figures, starting in the clashes column.
      table.addRow({"-", row.file, row.message});
      continue;
    }
    std::vector<std::string> cells = {std::to_string(row.rank),
                                      row.file,
                                      std::to_string(row.clashes),
                                      std::to_string(row.unplaced),
                                      std::to_string(row.outOfRange),
                                      row.penalty ? formatFixed6(*row.penalty) : "-",
                                      batchSoftCost(row, options).value_or("-")};
    // Any length: above a tiny best-known value, a gap has hundreds of digits.
    if (options.bestKnown) cells.push_back(batchGapPercent(row, options).value_or("-"));
    table.addRow(cells);
  }
  table.write(out, 0);
}

void writeBatchJsonLines(const std::vector<BatchRow>& rows, const std::vector<std::size_t>& order,
                         const BatchOutput& options, std::ostream& out) {
  using Json = nlohmann::ordered_json;
  const auto dump = [](const Json& value) {
    // File names and messages are bytes, not necessarily UTF-8: replace what is not.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
  };
  for (const std::size_t i : order) {
    const BatchRow& row = rows[i];
    // The ordered JSON type keeps the keys in the order of insertion.
    Json line = {{"rank", row.scored() ? Json(row.rank) : Json(nullptr)},
                 {"file", row.file},
                 {"status", row.status}};
    if (row.scored()) {
      line["clashes"] = row.clashes;
      line["unplaced"] = row.unplaced;
      line["outOfRange"] = row.outOfRange;
      // Stored as a string, so the digits stay as formatted.
      line["penalty"] = row.penalty ? Json(formatFixed6(*row.penalty)) : Json(nullptr);
      const std::optional<std::string> soft = batchSoftCost(row, options);
      line["softCost"] = soft ? Json(*soft) : Json(nullptr);
    }
    std::string text = dump(line);
    // The gap is a JSON number with the text's digits, of any size: written as
    // they are, not through a double.
    if (row.scored() && options.bestKnown) {
      // Takes off the closing brace, appends the member and closes the object again. The leading
      // comma is valid because rank, file and status are already there.
      text.pop_back();
      text += ",\"gapPercent\":" + batchGapPercent(row, options).value_or("null") + "}";
    }
    if (!row.message.empty()) {
      text.pop_back();
      // Dumping the message by itself gives it quotes, escapes and the same replacement of invalid
      // bytes.
      text += ",\"message\":" + dump(Json(row.message)) + "}";
    }
    out << text << '\n';
  }
}

}  // namespace exameval::report
