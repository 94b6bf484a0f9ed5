/*
 * Lays out text in two ways: TextTable::write measures the rows before it prints the first one,
 * while writeWrapped fills lines as the words come.
 */
#include "explain/text_table.h"

#include <algorithm>

namespace exameval::report {

void TextTable::write(std::ostream& out, std::size_t indent) const {
  std::vector<std::size_t> widths(aligns_.size(), 0);
  for (const auto& row : rows_) {
    // The last cell of a row shorter than the table (a message in place of
    // figures) spans the columns that it lacks.
    const std::size_t sized = row.size() < aligns_.size() ? row.size() - 1 : row.size();
    for (std::size_t c = 0; c < sized; ++c) widths[c] = std::max(widths[c], row[c].size());
  }
  for (const auto& row : rows_) {
    std::string line(indent, ' ');
    for (std::size_t c = 0; c < row.size(); ++c) {
      if (c > 0) line += "  ";
      const std::string& cell = row[c];
      const bool last = c + 1 == row.size();
      // A spanning last cell was left out of the widths and can be longer than its column; the
      // test keeps the unsigned subtraction from wrapping round.
      const std::size_t pad = widths[c] > cell.size() ? widths[c] - cell.size() : 0;
      if (aligns_[c] == Align::right) {
        line.append(pad, ' ');
        line += cell;
      } else {
        line += cell;
        if (!last) line.append(pad, ' ');
      }
    }
    // For a line of blanks alone the search gives npos, and npos + 1 is 0, so everything is
    // erased.
    line.erase(line.find_last_not_of(' ') + 1);
    out << line << '\n';
  }
}

void writeWrapped(std::ostream& out, const std::vector<std::string>& words, std::size_t indent,
                  std::size_t width) {
  std::string line;
  for (const std::string& word : words) {
    // With width 100, a line of 95 and a word of 4 make 100 and break; an overlong word gets a
    // line to itself.
    if (!line.empty() && line.size() + 1 + word.size() >= width) {
      out << line << '\n';
      line.clear();
    }
    line += line.empty() ? std::string(indent, ' ') + word : " " + word;
  }
  if (!line.empty()) out << line << '\n';
}

}  // namespace exameval::report
