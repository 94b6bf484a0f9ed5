// The frame another page takes from the kit: the same head as the reports'
// pages, the shared style in it, and the policy left to the page.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "page_kit/html_page.h"

namespace exameval::report {
namespace {

std::size_t occurrences(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos;
       at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

TEST(PageFrame, WholePageIsTheReportsFrameAroundTheBody) {
  const std::string page = htmlPage("t &amp; u", "<main>hi</main>\n", ".x{}");
  EXPECT_EQ(page, pageStart("t &amp; u", ".x{}") + "<main>hi</main>\n</body>\n</html>\n");
  EXPECT_EQ(page.rfind("<!DOCTYPE html>\n", 0), 0U);
  EXPECT_NE(page.find("<title>t &amp; u</title>"), std::string::npos);
  // The page's own rules follow the shared ones, inside the one style element.
  EXPECT_NE(page.find(std::string("<style>") + std::string(pageStyle()) + ".x{}</style>"),
            std::string::npos);
  EXPECT_NE(page.find("<body>\n<main>hi</main>\n</body>"), std::string::npos);
  // pageEnd closes the document as htmlPage does, after its footer.
  EXPECT_EQ(pageEnd("f"), "<footer>f</footer>\n</body>\n</html>\n");
}

TEST(PageFrame, WritesThePolicyGivenAndNoneWhenEmpty) {
  const struct {
    std::string_view policy;
    std::string meta;  // empty: no policy element at all
  } cases[] = {
      {kSelfContainedPolicy,
       "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
       "style-src 'unsafe-inline'\">\n"},
      {"default-src 'self'",
       "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'self'\">\n"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.policy));
    const std::string page = htmlPage("t", "", "", c.policy);
    EXPECT_EQ(occurrences(page, "Content-Security-Policy"), c.meta.empty() ? 0U : 1U);
    if (!c.meta.empty()) {
      EXPECT_NE(page.find(c.meta), std::string::npos);
    }
    EXPECT_NE(page.find("<meta charset=\"utf-8\">\n"), std::string::npos);
    EXPECT_NE(page.find("<style>" + std::string(pageStyle())), std::string::npos);
  }
  // A report page, which names no policy, loads nothing.
  EXPECT_NE(pageStart("t").find(cases[0].meta), std::string::npos);
}

}  // namespace
}  // namespace exameval::report
