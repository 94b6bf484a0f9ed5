#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace exameval::report {

enum class Align { left, right };

// A table of text cells written with aligned columns, two blanks apart.
class TextTable {
 public:
  explicit TextTable(std::vector<Align> columns) : aligns_(std::move(columns)) {}

  void addRow(std::vector<std::string> cells) { rows_.push_back(std::move(cells)); }
  bool empty() const { return rows_.empty(); }
  // Each row on its own line after indent. The last cell of a row may be longer
  // than the rest of its column: a left-aligned last column is not padded.
  void write(std::ostream& out, std::size_t indent) const;

 private:
  std::vector<Align> aligns_;
  std::vector<std::vector<std::string>> rows_;
};

// Words (numbers, as a rule) on lines that end before `width` columns.
void writeWrapped(std::ostream& out, const std::vector<std::string>& words, std::size_t indent,
                  std::size_t width);

}  // namespace exameval::report
