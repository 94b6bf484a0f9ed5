#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "explain/batch.h"
#include "explain/exact_number.h"

namespace exameval::report {

struct BatchOutput {
  std::uint64_t records = 0;          // the instance's student records
  std::optional<Fraction> bestKnown;  // adds the gap column; above 0
};

// A row's soft cost to 6 decimals; none without records.
std::optional<std::string> batchSoftCost(const BatchRow& row, const BatchOutput& options);
// A row's gap to the best-known value, in percent to two decimals, from its
// exact penalty; none without a best-known value or a penalty.
std::optional<std::string> batchGapPercent(const BatchRow& row, const BatchOutput& options);

// One row per file in `order`: a table, or with json one JSON object a line.
void writeBatchText(const std::vector<BatchRow>& rows, const std::vector<std::size_t>& order,
                    const BatchOutput& options, std::ostream& out);
void writeBatchJsonLines(const std::vector<BatchRow>& rows, const std::vector<std::size_t>& order,
                         const BatchOutput& options, std::ostream& out);

}  // namespace exameval::report
