/*
 * Costs many solution files of one instance in parallel and puts them in rank order. costSolutions
 * makes one row per file, rankSolutions sets the ranks and returns an order of row positions, and
 * the two writers follow that order while the rows stay where they are. Whether a row has a cost,
 * not its status, decides if it is ranked or treated as failed.
 */
#include "itc_command/itc_ranking.h"

#include <algorithm>
#include <compare>

#include "evaluator/parallel.h"
#include "explain/text_table.h"
#include "itc_command/itc_json.h"

namespace exameval::itc {
namespace {

RankedSolution costOne(const Instance& instance, const std::string& file) {
  RankedSolution row;
  row.file = file;
  // Only these two input failures turn into a row; other exceptions, std::bad_alloc among them,
  // pass through.
  try {
    const Timetable timetable(instance, readSolution(instance, file));
    row.cost = timetable.cost();
    row.status = row.cost->unplaced > 0 ? 3 : 0;
  } catch (const OpenError& failure) {
    row.status = failure.status();
    row.message = "cannot open " + failure.path();
  } catch (const InputError& error) {
    row.status = error.status();
    row.message = error.what();
  }
  return row;
}

}  // namespace

std::vector<RankedSolution> costSolutions(const Instance& instance,
                                          const std::vector<std::string>& files, unsigned threads) {
  // The rows exist before the threads start, so each result goes straight to its file's place and
  // the order in which files finish does not matter.
  std::vector<RankedSolution> rows(files.size());
  TaskCounter tasks(files.size());
  // Starts no more workers than there are files: 8 threads for 3 files give 3. The inner max keeps
  // the upper bound at 1 for an empty list, as std::clamp needs a low bound not above the high
  // one.
  Workers workers(static_cast<unsigned>(
      std::clamp<std::size_t>(threads, 1, std::max<std::size_t>(files.size(), 1))));
  workers.run([&](unsigned) {
    for (std::size_t i = 0; tasks.next(i);) rows[i] = costOne(instance, files[i]);
  });
  return rows;
}

std::vector<std::size_t> rankSolutions(std::vector<RankedSolution>& rows) {
  std::vector<std::size_t> order;
  std::vector<std::size_t> failed;
  // Rows without a cost are set aside first, because the comparisons below dereference it.
  for (std::size_t i = 0; i < rows.size(); ++i) (rows[i].cost ? order : failed).push_back(i);
  const auto cost = [&](std::size_t i) -> const Cost& { return *rows[i].cost; };
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return std::is_lt(compare(cost(a), cost(b)));
  });
  for (std::size_t position = 0; position < order.size(); ++position) {
    // A tie copies the rank of the row before it, any other row takes its position plus one. Costs
    // A, A, B thus get 1, 1 and 3.
    const bool tied =
        position > 0 && std::is_eq(compare(cost(order[position]), cost(order[position - 1])));
    rows[order[position]].rank = tied ? rows[order[position - 1]].rank : position + 1;
  }
  for (const std::size_t i : failed) rows[i].rank = 0;
  order.insert(order.end(), failed.begin(), failed.end());
  return order;
}

int rankingStatus(const std::vector<RankedSolution>& rows) {
  bool unplaced = false;
  for (const RankedSolution& row : rows) {
    // A failed file outweighs unplaced exams wherever it stands in the list, and gives 2 even if
    // its own status is 1.
    if (!row.cost) return 2;
    unplaced = unplaced || row.status == 3;
  }
  return unplaced ? 3 : 0;
}

void writeRankingText(const std::vector<RankedSolution>& rows,
                      const std::vector<std::size_t>& order, std::ostream& out) {
  using report::Align;
  report::TextTable table({Align::right, Align::right, Align::right, Align::left, Align::left});
  table.addRow({"rank", "distance", "soft", "file"});
  for (const std::size_t i : order) {
    const RankedSolution& row = rows[i];
    if (!row.cost) {
      // The message is a fifth cell, which neither the heading nor the ranked rows have.
      table.addRow({"-", "-", "-", row.file, row.message});
    } else {
      table.addRow({std::to_string(row.rank), std::to_string(row.cost->distance()),
                    std::to_string(row.cost->soft()), row.file});
    }
  }
  table.write(out, 0);
}

void writeRankingJson(const std::vector<RankedSolution>& rows,
                      const std::vector<std::size_t>& order, std::ostream& out) {
  using Json = nlohmann::ordered_json;
  for (const std::size_t i : order) {
    const RankedSolution& row = rows[i];
    Json line;
    line["rank"] = row.cost ? Json(row.rank) : Json(nullptr);
    line["file"] = row.file;
    if (row.cost) {
      // The object needs a name: items() only refers to it, and a temporary could be gone before
      // the loop runs.
      const Json cost = costJson(*row.cost);
      for (const auto& [key, value] : cost.items()) line[key] = value;
    } else {
      line["error"] = row.message;
    }
    // File names and messages are bytes, not necessarily UTF-8: replace what is not.
    out << line.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
  }
}

}  // namespace exameval::itc
