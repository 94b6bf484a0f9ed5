#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "explain/record_costs.h"
#include "lists/student_roster.h"

namespace exameval::report {

// Records whose cost (in half units) lies in [fromHalves, toHalves).
struct CostBin {
  std::uint64_t fromHalves;
  std::uint64_t toHalves;
  std::int64_t records;
};

struct CostlyRecord {
  std::size_t record;  // 0-based, in roster order
  std::string identifier;
  std::vector<ExamNumber> exams;  // the first kExamsKept of them
  std::size_t examCount;
  RecordCost cost;
};

// How the cost falls on the student records: a histogram of their costs and
// the costliest records, from one pass that sees every record (costRecords'
// visitor).
class RecordSpread {
 public:
  static constexpr std::size_t kExamsKept = 20;

  explicit RecordSpread(std::size_t top) : top_(top) {}

  void add(std::size_t index, const StudentRecord& record, const RecordCost& cost);

  // Bins of one width from 0 to the largest cost: 1, 2 or 5 times a power of
  // ten (in cost units), the smallest that needs at most maxBins (at least 1)
  // bins. No records, no bins.
  std::vector<CostBin> histogram(std::size_t maxBins) const;
  // The `top` costliest records with a cost, costliest first, then in roster order.
  std::vector<CostlyRecord> costliest() const;

 private:
  // Records by cost: a dense table for the usual costs, a map for the rare large one.
  static constexpr std::uint64_t kDenseCosts = 4096;

  std::size_t top_;
  std::vector<std::int64_t> recordsByCost_ = std::vector<std::int64_t>(kDenseCosts, 0);
  std::map<std::uint64_t, std::int64_t> largeCosts_;
  std::vector<CostlyRecord> kept_;  // a heap, cheapest on top
};

}  // namespace exameval::report
