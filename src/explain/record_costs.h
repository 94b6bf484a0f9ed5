#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "evaluator/timetable_evaluator.h"

namespace exameval::report {

// A record's own cost: the weights of its pairs of exams placed 1 to 5 periods
// apart (half a weight for a pair seen from one of its exams only), in half
// units. Its clashes are counted apart: the pairs of its enrolments that clash
// (one exam of the pair among 1 to examCount), the pairs that a
// ClashingPair's shared count adds up; so a record listing exam a twice and
// exam b once, all in one period, has three.
struct RecordCost {
  std::uint64_t halves = 0;
  std::int64_t clashes = 0;
};

// Figures over all records. Percentiles are by nearest rank: the smallest cost
// that at least that share of the records do not exceed. Without records the
// largest, the median and the percentile do not exist (the fields hold 0).
struct RecordFigures {
  std::int64_t records = 0;
  std::int64_t withCost = 0;
  std::int64_t withClashes = 0;
  std::uint64_t totalHalves = 0;  // the soft cost's sum: the mean is total / records
  std::uint64_t largestHalves = 0;
  std::uint64_t medianHalves = 0;
  std::uint64_t percentile90Halves = 0;
};

using RecordVisitor = std::function<void(std::size_t record, const RecordCost& cost)>;

// Costs every record of the roster under periods; visit, when given, sees each
// record in roster order.
RecordFigures costRecords(const TimetableEvaluator& evaluator, const std::vector<Period>& periods,
                          const RecordVisitor& visit = {});

}  // namespace exameval::report
