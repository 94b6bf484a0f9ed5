#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "exameval/itc.hpp"

namespace exameval::itc {

// One solution file of a ranking: its cost, or why it could not be read.
struct RankedSolution {
  std::string file;
  std::optional<Cost> cost;  // none when the file could not be read
  int status = 0;            // 1 unopened, 2 malformed, 3 exams unplaced, else 0
  std::string message;       // why the file could not be read
  std::size_t rank = 0;      // 1-based; 0 for a file that could not be read
};

// Reads and costs every file on `threads` threads (at least one), in the order
// of files. A file that cannot be read keeps its failure in its row; running
// out of memory ends the ranking as an exception.
std::vector<RankedSolution> costSolutions(const Instance& instance,
                                          const std::vector<std::string>& files, unsigned threads);

// Ranks by compare(): distance first, then soft cost; equal costs share a rank
// (1, 1, 3). Returns the rows' positions in rank order, ties in input order,
// the files that could not be read last.
std::vector<std::size_t> rankSolutions(std::vector<RankedSolution>& rows);

// 2 when any file could not be read (opened or parsed), else 3 when any left
// exams unplaced, else 0.
int rankingStatus(const std::vector<RankedSolution>& rows);

// A table "rank distance soft file", a failed file's message after its name.
void writeRankingText(const std::vector<RankedSolution>& rows,
                      const std::vector<std::size_t>& order, std::ostream& out);
// One JSON object a line: {"rank", "file", then costJson's fields}, or
// {"rank": null, "file", "error"} for a file that could not be read.
void writeRankingJson(const std::vector<RankedSolution>& rows,
                      const std::vector<std::size_t>& order, std::ostream& out);

}  // namespace exameval::itc
