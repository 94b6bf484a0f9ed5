/*
 * Scores many solution files against one evaluator, ranks them and reduces them to a single
 * status. Worker threads fill one row per file, in the order of the file list, and a file that
 * can't be opened or read gets its error in its row instead of ending the batch. Ranking comes
 * after scoring and returns an order of indices, so the rows themselves stay where they are.
 */
#include "report/batch.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <tuple>

#include "evaluator/errors.h"
#include "evaluator/input_source.h"
#include "report/solution_analysis.h"

namespace exameval::report {

namespace {

// Only open and input errors become part of the row; any other exception passes to scoreSolutions
// and ends the batch.
BatchRow scoreOne(const TimetableEvaluator& evaluator, const std::string& path) {
  BatchRow row;
  row.file = path;
  try {
    const FileContent file = loadFile(path, kStatusPeriodOrSolutionUnopened);
    const std::vector<Period> periods = readPeriods(file, evaluator.examCount());
    const SolutionAnalysis analysis = analyseSolution(evaluator, periods, 0);
    // The counts are stored before the check for unplaced exams, so they stay in the row when that
    // check throws.
    row.clashes = static_cast<std::int64_t>(analysis.clashes.size());
    row.unplaced = static_cast<std::int64_t>(analysis.unplaced.size());
    row.outOfRange = static_cast<std::int64_t>(analysis.outOfRange.size());
    row.softSides = analysis.softSides;
    if (analysis.unplaced.empty()) {
      row.penalty = penaltyFor(evaluator, periods);
    } else {
      evaluator.requireAllPlaced(file, periods);
    }
  } catch (const OpenFailure& failure) {
    row.status = failure.status();
    row.message = failure.what();
  } catch (const InputError& error) {
    row.status = error.status();
    row.message = error.what();
  }
  return row;
}

}  // namespace

std::vector<BatchRow> scoreSolutions(const TimetableEvaluator& evaluator,
                                     const std::vector<std::string>& files, unsigned jobs) {
  std::vector<BatchRow> rows(files.size());
  std::atomic<std::size_t> next{0};
  std::exception_ptr failure;
  std::mutex failureMutex;
  const auto work = [&] {
    try {
      // Each index is handed out once, so no two threads write the same row and the rows need no
      // lock.
      for (std::size_t i = next++; i < files.size(); i = next++) {
        rows[i] = scoreOne(evaluator, files[i]);
      }
    } catch (...) {
      const std::lock_guard<std::mutex> lock(failureMutex);
      if (!failure) failure = std::current_exception();
      // Leaves no index for the other threads, which stop after their current file.
      next = files.size();
    }
  };
  // With 3 files, 8 jobs give 3 threads and 0 jobs give 1. The inner max keeps the upper bound at
  // 1 for an empty list, as clamp needs low <= high.
  const std::size_t threads =
      std::clamp<std::size_t>(jobs, 1, std::max<std::size_t>(files.size(), 1));
  std::vector<std::jthread> pool;
  // Starts at 1 because the calling thread does a share of the work.
  for (std::size_t t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  pool.clear();  // joins
  if (failure) std::rethrow_exception(failure);
  return rows;
}

std::vector<std::size_t> rankRows(std::vector<BatchRow>& rows) {
  const auto key = [&](std::size_t i) {
    const BatchRow& r = rows[i];
    // An unplaced exam leaves no penalty: such rows tie on their counts.
    return std::make_tuple(r.clashes, r.unplaced, r.penalty.value_or(0.0));
  };
  std::vector<std::size_t> order;
  std::vector<std::size_t> broken;
  for (std::size_t i = 0; i < rows.size(); ++i) (rows[i].scored() ? order : broken).push_back(i);
  // Stable, so tied files keep their input order.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return key(a) < key(b); });
  for (std::size_t position = 0; position < order.size(); ++position) {
    const bool tied = position > 0 && key(order[position]) == key(order[position - 1]);
    // Ties share a rank and the next one skips: keys A, A, B get ranks 1, 1, 3.
    rows[order[position]].rank = tied ? rows[order[position - 1]].rank : position + 1;
  }
  for (const std::size_t i : broken) rows[i].rank = 0;
  order.insert(order.end(), broken.begin(), broken.end());
  return order;
}

int batchStatus(const std::vector<BatchRow>& rows) {
  bool unplaced = false;
  for (const BatchRow& row : rows) {
    // An unscored row outweighs unplaced exams anywhere in the batch, so it returns at once.
    if (!row.scored()) return kStatusMalformed;
    if (row.status == kStatusUnplaced) unplaced = true;
  }
  return unplaced ? kStatusUnplaced : kStatusOk;
}

std::vector<std::string> readSolutionList(const std::string& listPath) {
  const FileContent list = loadFile(listPath, kStatusPeriodOrSolutionUnopened);
  std::vector<std::string> paths;
  std::size_t begin = 0;
  while (begin < list.text.size()) {
    std::size_t end = list.text.find('\n', begin);
    // The last line may lack a newline.
    if (end == std::string::npos) end = list.text.size();
    std::string line = list.text.substr(begin, end - begin);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) paths.push_back(std::move(line));
    begin = end + 1;
  }
  return paths;
}

}  // namespace exameval::report
