// End-to-end: exameval-report --html writes its page beside the report on
// standard output, a page that loads nothing and holds input bytes as text.
// The page itself is checked in a browser by html_page_test.py.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "report/report_fixtures.h"
#include "support/test_support.h"

namespace exameval {
namespace {

using testing::runReport;
using testing::RunResult;
using testing::TempDir;

// Reads in binary, so the checks see the bytes as they are on disk. A file that cannot be opened
// gives an empty string rather than an error.
std::string slurp(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Whether text is valid UTF-8 (no overlong forms, surrogates or values beyond U+10FFFF).
bool validUtf8(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    // Length 0 marks a byte that cannot lead: 0x80 to 0xbf only continue a character, 0xc0 and
    // 0xc1 could only begin overlong forms, and 0xf5 upwards would pass U+10FFFF.
    std::size_t length = lead < 0x80   ? 1
                         : lead < 0xc2 ? 0
                         : lead < 0xe0 ? 2
                         : lead < 0xf0 ? 3
                         : lead < 0xf5 ? 4
                                       : 0;
    if (length == 0 || i + length > text.size()) return false;
    // Keeps the lead byte's payload: mask 0x1f, 0x0f or 0x07 for two, three or four bytes. For
    // ASCII the mask is 0x3f and drops a bit, which does no harm because code is only looked at
    // for three and four bytes.
    unsigned code = lead & (0xff >> (length + 1));
    for (std::size_t k = 1; k < length; ++k) {
      if ((byte(i + k) & 0xc0) != 0x80) return false;
      // A continuation byte adds six bits: e2 82 ac gives 0x2, then 0x82, then 0x20ac.
      code = (code << 6) | (byte(i + k) & 0x3f);
    }
    // The lead byte alone does not rule these out: ed a0 80 decodes to the surrogate 0xd800, and
    // f4 90 80 80 to 0x110000.
    if ((length == 3 && (code < 0x800 || (code >= 0xd800 && code < 0xe000))) ||
        (length == 4 && (code < 0x10000 || code > 0x10ffff))) {
      return false;
    }
    i += length;
  }
  return true;
}

// What a page that loads nothing never holds.
void expectSelfContained(const std::string& page) {
  EXPECT_EQ(page.rfind("<!DOCTYPE html>\n", 0), 0U);
  EXPECT_NE(page.find("content=\"default-src 'none'; style-src 'unsafe-inline'\""),
            std::string::npos);
  // A plain substring search, so these strings fail the check even as visible text. Markup in the
  // input passes only because it is escaped: "&lt;script" does not contain "<script".
  for (const char* loads :
       {"<script", "src=", "href=", "url(", "@import", "<link", "http:", "https:"}) {
    EXPECT_EQ(page.find(loads), std::string::npos) << loads;
  }
  EXPECT_TRUE(validUtf8(page));
  EXPECT_EQ(page.substr(page.size() - 8), "</html>\n");
}

// Each mode runs without and with --html; equal status and standard output show that asking for
// the page changes nothing else.
TEST(HtmlPage, WrittenBesideTheTextOrTheJson) {
  const TempDir dir;
  dir.writeInstance("a", testing::withSol(testing::kInstanceA, testing::kClashingA));
  for (const std::vector<std::string>& mode :
       {std::vector<std::string>{"a"}, std::vector<std::string>{"a", "--json"}}) {
    const RunResult alone = runReport(mode, dir.path());
    std::vector<std::string> args = mode;
    args.insert(args.end(), {"--html", "page.html"});
    const RunResult withPage = runReport(args, dir.path());
    EXPECT_EQ(withPage.status, alone.status);
    EXPECT_EQ(withPage.out, alone.out);
    EXPECT_EQ(withPage.err, "");
    const std::string page = slurp(dir.path() + "/page.html");
    expectSelfContained(page);
    // Feasibility first: the verdict precedes every figure of the cost.
    EXPECT_LT(page.find("<h2>Not feasible: 1 clashing pair, 1 exam outside the timetable</h2>"),
              page.find("id=\"penalty\""));
    // Also backs up the order check above: a page without this element would pass that one, since
    // npos is greater than any position found.
    EXPECT_NE(page.find("<b id=\"penalty\">400000000.357143</b>"), std::string::npos);
    // Without this, the second mode could pass on the page left by the first.
    std::remove((dir.path() + "/page.html").c_str());
  }

  // Exams left unplaced: the page says so, then exameval's message and status.
  dir.writeInstance("c", testing::kInstanceC);
  const RunResult unplaced = runReport({"c", "--html", "c.html"}, dir.path());
  EXPECT_EQ(unplaced.status, 3);
  EXPECT_EQ(unplaced.err, "exameval-report: c.sol: exam 3 has no period (1 of 3 exams unplaced)\n");
  EXPECT_NE(
      slurp(dir.path() + "/c.html").find("<h2>Not feasible: 1 exam unplaced, 1 clashing pair</h2>"),
      std::string::npos);
}

TEST(HtmlPage, BatchPageBesideTheRanking) {
  const TempDir dir;
  dir.writeInstance("a", testing::withSol(testing::kInstanceA, {}));
  dir.write("good.sol", testing::kCheapA);
  dir.write("b.sol", testing::kClashingA);
  // missing.sol is never written, so the batch has one solution it cannot read: status 2 is
  // expected, yet the ranking and the page must still come out.
  const std::vector<std::string> batch = {"a", "--solutions", "good.sol", "b.sol", "missing.sol"};
  for (const char* mode : {"", "--json"}) {
    std::vector<std::string> args = batch;
    // The empty mode means no extra argument; passing it on would hand the program an empty string
    // as an argument.
    if (*mode != '\0') args.emplace_back(mode);
    const RunResult alone = runReport(args, dir.path());
    args.insert(args.end(), {"--html", "ranking.html"});
    const RunResult withPage = runReport(args, dir.path());
    EXPECT_EQ(withPage.status, 2);
    EXPECT_EQ(withPage.out, alone.out);
    const std::string page = slurp(dir.path() + "/ranking.html");
    expectSelfContained(page);
    EXPECT_NE(page.find("id=\"rank-chart\""), std::string::npos);
  }
}

// The folder no/such does not exist in the fresh directory. Empty standard output means the page's
// path has to be tried before the report or the ranking is printed.
TEST(HtmlPage, UnwritableFileIsStatus4BeforeAnyOutput) {
  const TempDir dir;
  dir.writeInstance("a", testing::kInstanceA);
  dir.write("b.sol", testing::kCheapA);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"a", "--html", "no/such/dir.html"},
        std::vector<std::string>{"a", "--solutions", "b.sol", "--html", "no/such/dir.html"}}) {
    const RunResult result = runReport(args, dir.path());
    EXPECT_EQ(result.status, 4);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "exameval-report: cannot write no/such/dir.html\n");
  }
}

TEST(HtmlPage, InputBytesStayText) {
  const TempDir dir;
  // Identifiers and a base name that would be markup, and bytes that are not UTF-8.
  const std::string base = "<i>b\"&'\xff";
  // Both records take exams 1 and 2, which are placed in periods 0 and 1, so the run ends with
  // status 0 and the odd bytes are the only thing under test.
  dir.writeInstance(base, {"3\n", "1 1\n2 1\n",
                           "<script>alert(1)</script> 1\n<script>alert(1)</script> 2\n"
                           "\xff\xfe<b> 1\n\xff\xfe<b> 2\n",
                           "1 0\n2 1\n"});
  ASSERT_EQ(runReport({base, "--html", "page.html"}, dir.path()).status, 0);
  const std::string page = slurp(dir.path() + "/page.html");
  expectSelfContained(page);
  EXPECT_NE(page.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
  // The doubled backslashes stand for single ones: a byte that is not UTF-8 appears on the page as
  // four visible characters, such as \xff.
  EXPECT_NE(page.find("\\xff\\xfe&lt;b&gt;"), std::string::npos);
  EXPECT_NE(page.find("<title>exameval-report &lt;i&gt;b&quot;&amp;&#39;\\xff</title>"),
            std::string::npos);
  EXPECT_EQ(page.find("<i>"), std::string::npos);
}

TEST(HtmlPage, LongListsAreCutAtTop) {
  // 30 exams, all in period 0, each pair shared by one record: 435 clashing pairs.
  std::string exams;
  std::string students;
  std::string solution;
  for (int e = 1; e <= 30; ++e) {
    exams += std::to_string(e) + " 1\n";
    students += "s " + std::to_string(e) + "\n";
    solution += std::to_string(e) + " 0\n";
  }
  const TempDir dir;
  dir.writeInstance("w", {"2\n", exams, students, solution});
  ASSERT_EQ(runReport({"w", "--html", "page.html", "--top", "3"}, dir.path()).status, 0);
  const std::string page = slurp(dir.path() + "/page.html");
  // Only the clash table is cut out, so that rows of other tables are not counted. The assertion
  // comes first because substr throws when the start is npos.
  const std::size_t table = page.find("<table id=\"clashes\">");
  ASSERT_NE(table, std::string::npos);
  const std::string clashes = page.substr(table, page.find("</table>", table) - table);
  std::size_t rows = 0;
  for (std::size_t at = clashes.find("<tr>"); at != std::string::npos;
       at = clashes.find("<tr>", at + 1))
    ++rows;
  EXPECT_EQ(rows, 4U);  // the header and three pairs
  // 30 x 29 / 2 = 435 pairs, less the three listed.
  EXPECT_NE(page.find("&hellip; and 432 more"), std::string::npos);
}

}  // namespace
}  // namespace exameval
