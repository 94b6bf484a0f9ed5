/*
 * Scores many solution files against one loaded instance, ranks the rows and reduces them to one
 * exit status. The threads share one constant BatchScorer; each claims files from an atomic
 * counter, fills the rows it claimed and keeps its own scratch table. Clashes and soft cost are
 * summed as integers from both exams of a pair, so ranking compares them without rounding, while
 * the penalty as a double comes from penaltyFor. The evaluator's conflict graph must be built
 * beforehand: without it the lists are empty and the clashes and soft sums come out as 0.
 */
#include "explain/batch.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

#include "evaluator/errors.h"
#include "evaluator/input_source.h"
#include "explain/pair_rule.h"
#include "explain/solution_analysis.h"

namespace exameval::report {

namespace {

// The __extension__ mark keeps pedantic builds from complaining about the non-standard 128-bit
// type.
__extension__ using WideSum = unsigned __int128;

// The soft sums of any solution stay below this instance's bound, checked once
// so that the pass over each solution adds without checks.
void requireExactSums(const TimetableEvaluator& evaluator) {
  WideSum bound = 0;
  for (ExamNumber exam = 1; exam <= evaluator.examCount(); ++exam) {
    const ExamCountList& list = evaluator.conflictList(exam);
    for (std::size_t i = 0; i < list.size(); ++i) {
      // Charges 16 per shared record, the ceiling this check assumes for a weight. Entries with
      // counts 3 and 5 add (3 + 5) * 16 = 128. The cast comes first so that the product is formed
      // in 128 bits as well.
      bound += static_cast<WideSum>(list.countAt(i)) * 16;
    }
  }
  if (bound > UINT64_MAX) throw std::overflow_error("the exact cost sums exceed 64 bits");
}

// One exam's sums over its list: count times the weight with which the exam,
// in `period`, sees each entry, and its clashes (two sides for a pair that only
// this exam sees, one for a pair that the other exam sees too).
struct ListSums {
  std::uint64_t soft = 0;
  std::int64_t clashSides = 0;
};

// weightOf gives the weight for the other exam's period.
template <typename WeightOf>
ListSums addList(const ExamCountList& list, const Period* table, Period period, ExamNumber self,
                 ExamNumber examCount, WeightOf weightOf) {
  ListSums sums;
  const std::span<const ExamNumber> exams = list.exams();
  const std::span<const std::uint32_t> counts = list.narrowCounts();
  for (std::size_t i = 0; i < exams.size(); ++i) {
    const ExamNumber b = exams[i];
    // There is no range check here: the table must cover every exam number in the list, which is
    // why countFigures sizes it to tableSize.
    const Period other = table[static_cast<std::size_t>(b)];
    std::uint64_t count = counts[i];
    // The narrow array holds 32-bit counts; this marker value says that the real count has to be
    // fetched through countAt.
    if (count == ExamCountList::kWideCount) [[unlikely]] {
      count = static_cast<std::uint64_t>(list.countAt(i));
    }
    sums.soft += count * static_cast<std::uint64_t>(weightOf(other));
    if (other == period) [[unlikely]] {
      // If exams 4 and 9 clash and list each other, each adds one side and the pair makes 2. An
      // entry for the exam itself, or for a number outside 1 to examCount, is met from this side
      // alone, so it adds both sides at once.
      sums.clashSides += b != self && b >= 1 && b <= examCount ? 1 : 2;
    }
  }
  return sums;
}

}  // namespace

BatchScorer::BatchScorer(const TimetableEvaluator& evaluator) : evaluator_(evaluator) {
  requireExactSums(evaluator);
  // The weights between any two periods of the timetable (or none, -1, for the
  // other exam), looked up for the solutions that stay in the timetable.
  const std::int64_t periods = evaluator.periodCount();
  // At the limit the table has 128 * 129 = 16512 weights. With more periods it stays empty, and
  // countFigures calls gapWeight for each entry instead.
  if (periods > 0 && periods <= kTabledPeriods) {
    weights_.resize(static_cast<std::size_t>(periods * (periods + 1)));
    for (std::int64_t p = 0; p < periods; ++p) {
      for (std::int64_t q = -1; q < periods; ++q) {
        // Column 0 of a row is the unassigned period. With 5 periods, row 2 runs from index 2 * 6
        // + 0 = 12 for q = -1 to 17 for q = 4.
        weights_[static_cast<std::size_t>(p * (periods + 1) + q + 1)] = gapWeight(p, q, periods);
      }
    }
  }
}

void BatchScorer::countFigures(const std::vector<Period>& periods, std::vector<Period>& table,
                               BatchRow& row) const {
  const std::int32_t examCount = evaluator_.examCount();
  const std::int64_t periodCount = evaluator_.periodCount();
  const std::size_t tableSize = evaluator_.tableSize();
  // Brings the periods to exactly tableSize entries: a longer vector is cut, and exams missing
  // from a shorter one become unplaced. The scratch table's memory is reused from file to file.
  table.assign(periods.begin(),
               periods.begin() + static_cast<std::ptrdiff_t>(std::min(periods.size(), tableSize)));
  table.resize(tableSize, kUnassignedPeriod);
  // The weight table covers the periods -1 to periodCount - 1 of every exam met.
  bool tabled = !weights_.empty();
  for (const Period period : table) {
    // Exams above examCount are tested too, since they can occur in the lists. One period outside
    // the range switches the whole solution to gapWeight.
    tabled = tabled && period >= kUnassignedPeriod && period < periodCount;
  }
  std::uint64_t soft = 0;
  std::uint64_t penalty = 0;
  std::int64_t clashSides = 0;
  for (ExamNumber a = 1; a <= examCount; ++a) {
    const Period period = table[static_cast<std::size_t>(a)];
    if (period == kUnassignedPeriod) {
      ++row.unplaced;
      continue;
    }
    if (!inTimetable(period, periodCount)) ++row.outOfRange;
    const ExamCountList& list = evaluator_.conflictList(a);
    ListSums sums;
    if (tabled) {
      const int* weights =
          weights_.data() + static_cast<std::ptrdiff_t>(period) * (periodCount + 1) + 1;
      sums = addList(list, table.data(), period, a, examCount,
                     [weights](Period other) { return weights[other]; });
    } else {
      sums = addList(list, table.data(), period, a, examCount,
                     [&](Period other) { return gapWeight(period, other, periodCount); });
    }
    soft += sums.soft;
    if (sums.clashSides > 0) {
      ++row.clashingExams;
      clashSides += sums.clashSides;
    } else {
      // An exam with a clash leaves its soft sum out here; exactPenalty later charges it through
      // clashingExams instead.
      penalty += sums.soft;
    }
  }
  row.softSides = soft;
  row.penaltySides = penalty;
  // Each clashing pair has put in two sides, so halving gives pairs.
  row.clashes = clashSides / 2;
}

BatchRow BatchScorer::score(const std::string& path, std::vector<Period>& table) const {
  BatchRow row;
  row.file = path;
  try {
    const FileContent file = loadFile(path, kStatusPeriodOrSolutionUnopened);
    const std::vector<Period> periods = readPeriods(file, evaluator_.examCount());
    // Runs before the test for unplaced exams, so that a row with status 3 still carries its
    // counts and soft sum.
    countFigures(periods, table, row);
    if (row.unplaced == 0) {
      row.penalty = penaltyFor(evaluator_, periods);
    } else {
      // Throws here, since at least one exam is unplaced; the InputError handler below turns it
      // into the row's status and message.
      evaluator_.requireAllPlaced(file, periods);
    }
  } catch (const OpenError& failure) {
    row.status = failure.status();
    row.message = failure.what();
  } catch (const InputError& error) {
    row.status = error.status();
    row.message = error.what();
  }
  return row;
}

std::vector<BatchRow> scoreSolutions(const TimetableEvaluator& evaluator,
                                     const std::vector<std::string>& files, unsigned jobs) {
  const BatchScorer scorer(evaluator);
  std::vector<BatchRow> rows(files.size());
  std::atomic<std::size_t> next{0};
  std::exception_ptr failure;
  std::mutex failureMutex;
  const auto work = [&] {
    try {
      std::vector<Period> table;
      // The atomic increment gives each index to one thread, and rows keeps its size, so writing a
      // row needs no lock.
      for (std::size_t i = next++; i < files.size(); i = next++) {
        rows[i] = scorer.score(files[i], table);
      }
    } catch (...) {
      const std::lock_guard<std::mutex> lock(failureMutex);
      if (!failure) failure = std::current_exception();
      // Moves the counter to the end so that the other threads stop after the file they are on.
      next = files.size();
    }
  };
  // Zero jobs still give one thread, and 8 jobs for 3 files give 3. The inner max keeps the upper
  // limit at 1 or more for an empty batch, as clamp requires.
  const std::size_t threads =
      std::clamp<std::size_t>(jobs, 1, std::max<std::size_t>(files.size(), 1));
  std::vector<std::jthread> pool;
  // Starts at 1 because the calling thread does a share of the work itself.
  for (std::size_t t = 1; t < threads; ++t) {
    try {
      pool.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // fewer threads than asked for: the ones running share the files
    }
  }
  work();
  pool.clear();  // joins
  if (failure) std::rethrow_exception(failure);
  return rows;
}

std::vector<std::size_t> rankRows(std::vector<BatchRow>& rows) {
  // Every row of a batch divides by the same records: the sums compare as the costs do.
  const auto key = [&](std::size_t i) {
    return std::make_pair(rows[i].hardViolations(), rows[i].softSides);
  };
  std::vector<std::size_t> order;
  std::vector<std::size_t> broken;
  for (std::size_t i = 0; i < rows.size(); ++i) (rows[i].scored() ? order : broken).push_back(i);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return key(a) < key(b); });
  for (std::size_t position = 0; position < order.size(); ++position) {
    // Sorting has put equal keys side by side, so looking at the previous row is enough. Keys (0,
    // 10), (0, 10), (0, 14), (1, 3) get ranks 1, 1, 3, 4.
    const bool tied = position > 0 && key(order[position]) == key(order[position - 1]);
    rows[order[position]].rank = tied ? rows[order[position - 1]].rank : position + 1;
  }
  for (const std::size_t i : broken) rows[i].rank = 0;
  order.insert(order.end(), broken.begin(), broken.end());
  return order;
}

int batchStatus(const std::vector<BatchRow>& rows) {
  bool unplaced = false;
  for (const BatchRow& row : rows) {
    // Outranks unplaced exams wherever it occurs in the batch, and also stands for a file that
    // could not be opened.
    if (!row.scored()) return kStatusMalformed;
    if (row.status == kStatusUnplaced) unplaced = true;
  }
  return unplaced ? kStatusUnplaced : kStatusOk;
}

std::vector<std::string> readSolutionList(const std::string& listPath) {
  const FileContent list = loadFile(listPath, kStatusPeriodOrSolutionUnopened);
  const std::string_view text = list.text();
  std::vector<std::string> paths;
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t end = text.find('\n', begin);
    // A last line without a line feed ends with the text; begin then passes the end and the loop
    // stops.
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(begin, end - begin));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t\v\f\r") != std::string::npos) paths.push_back(std::move(line));
    begin = end + 1;
  }
  return paths;
}

}  // namespace exameval::report
