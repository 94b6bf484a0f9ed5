#pragma once

#include <ostream>
#include <string_view>
#include <vector>

#include "explain/batch.h"
#include "explain/batch_output.h"

namespace exameval::report {

// The ranking of a batch as one self-contained HTML page: the rows in `order`
// (as the text lists them) and a chart of the penalties in rank order.
void writeBatchHtml(const std::vector<BatchRow>& rows, const std::vector<std::size_t>& order,
                    const BatchOutput& output, std::string_view base, std::string_view generator,
                    std::ostream& out);

}  // namespace exameval::report
