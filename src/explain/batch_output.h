#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <vector>

#include "explain/batch.h"

namespace exameval::report {

struct BatchOutput {
  std::uint64_t records = 0;        // the instance's student records
  std::optional<double> bestKnown;  // adds the gap column
};

// One row per file in `order`: a table, or with json one JSON object a line.
void writeBatchText(const std::vector<BatchRow>& rows, const std::vector<std::size_t>& order,
                    const BatchOutput& options, std::ostream& out);
void writeBatchJsonLines(const std::vector<BatchRow>& rows, const std::vector<std::size_t>& order,
                         const BatchOutput& options, std::ostream& out);

}  // namespace exameval::report
