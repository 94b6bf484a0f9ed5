#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace exameval::report {

// The style every page shares: light, dark and print, the tables, the verdict
// box and the charts' classes.
std::string_view pageStyle();

// The policy of a self-contained page: it loads nothing, so that no script runs
// and no request leaves the file whatever the page holds.
inline constexpr std::string_view kSelfContainedPolicy =
    "default-src 'none'; style-src 'unsafe-inline'";

// The head of a page and the opening of its body: the shared style inline and
// the policy (none written when empty, for a page whose server sends its own).
// title is HTML text; extraStyle holds the rules of one page's own parts, after
// the shared ones.
std::string pageStart(std::string_view title, std::string_view extraStyle = {},
                      std::string_view policy = kSelfContainedPolicy);
// footer is HTML text.
std::string pageEnd(std::string_view footer);
// A whole page around body (HTML), without a footer.
std::string htmlPage(std::string_view title, std::string_view body,
                     std::string_view extraStyle = {},
                     std::string_view policy = kSelfContainedPolicy);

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
