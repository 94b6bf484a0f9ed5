#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace exameval::report {

// The head of a self-contained page: its style inline (light, dark and print)
// and a policy that lets it load nothing, so that no script runs and no request
// leaves the file whatever the page holds. title is HTML text; extraStyle holds
// the rules of one page's own parts, after the shared ones.
std::string pageStart(std::string_view title, std::string_view extraStyle = {});
// footer is HTML text.
std::string pageEnd(std::string_view footer);

// The parts one after another, in one string.
template <typename... Parts>
std::string concat(const Parts&... parts) {
  std::string out;
  ((out += parts), ...);
  return out;
}

// A table of HTML text cells; columns marked numeric align right.
class HtmlTable {
 public:
  HtmlTable(std::string_view id, std::vector<std::string> headers, std::vector<bool> numeric);
  void addRow(const std::vector<std::string>& cells, std::string_view rowClass = {});
  bool empty() const { return rows_ == 0; }
  std::string finish();

 private:
  std::vector<bool> numeric_;
  std::string out_;
  std::size_t rows_ = 0;
};

}  // namespace exameval::report
