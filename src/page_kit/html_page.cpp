/*
 * Builds whole HTML pages and tables by appending to strings. A page is pageStart, the caller's
 * markup and pageEnd, or htmlPage in one call; a table is the HtmlTable constructor, addRow for
 * each row and finish, all sharing one growing string. Nothing is escaped here: titles, headers,
 * cells and footers must arrive as HTML, with input bytes already passed through htmlText.
 */
#include "page_kit/html_page.h"

namespace exameval::report {

namespace {

// Colours are variables so that one set of rules serves both schemes; print
// keeps the light one. The charts take theirs from classes.
constexpr std::string_view kStyle = R"css(
:root{color-scheme:light dark;--fg:#1d2228;--muted:#5b6570;--bg:#fff;--panel:#f4f6f8;
--line:#d5dbe1;--bar:#3569b0;--bar2:#6b58b8;--cost:#d0701c;--clash:#c0262d;--ok:#1d7a3c;
--cell:#3569b0;--band:#d0701c}
@media screen and (prefers-color-scheme:dark){:root{--fg:#e3e8ee;--muted:#9aa5b1;--bg:#111418;
--panel:#1b2027;--line:#343c46;--bar:#6fa3f0;--bar2:#a592f0;--cost:#f0a04b;--clash:#ff6b70;
--ok:#5bd17f;--cell:#6fa3f0;--band:#f0a04b}}
@media print{:root{--fg:#000;--muted:#444;--panel:#fff;--line:#bbb}
body{max-width:none;padding:0}section,figure{break-inside:avoid}details>*{display:block}}
*{box-sizing:border-box}
body{margin:0 auto;max-width:76rem;padding:1rem 1.5rem 3rem;color:var(--fg);background:var(--bg);
font:15px/1.45 system-ui,-apple-system,"Segoe UI",Roboto,sans-serif}
h1{font-size:1.5rem;margin:.5rem 0 .2rem}h2{font-size:1.15rem;margin:1.8rem 0 .6rem;
border-bottom:1px solid var(--line);padding-bottom:.2rem}h3{font-size:1rem;margin:1rem 0 .4rem}
p{margin:.3rem 0}.muted,.files{color:var(--muted)}code,.mono{font-family:ui-monospace,monospace}
.id{font-family:ui-monospace,monospace;overflow-wrap:break-word}
.scroll{overflow-x:auto}
.verdict{border:2px solid var(--ok);border-left-width:.6rem;border-radius:.4rem;
padding:.6rem 1rem;margin:1rem 0;background:var(--panel)}
.verdict.bad{border-color:var(--clash)}.verdict h2{border:0;margin:.2rem 0;font-size:1.3rem}
.verdict.bad h2{color:var(--clash)}.verdict.ok h2{color:var(--ok)}
.numbers{display:flex;flex-wrap:wrap;gap:.6rem 2.5rem;margin:.6rem 0}
.numbers div{display:flex;flex-direction:column}.numbers b{font-size:1.6rem;
font-variant-numeric:tabular-nums}.numbers .big b{font-size:2.1rem}
b.count{color:var(--clash)}
.figure{display:grid;grid-template-columns:minmax(0,38rem) minmax(0,1fr);gap:1rem 1.5rem;
align-items:start}.figure.wide{grid-template-columns:minmax(0,1fr)}
@media (max-width:60rem){.figure{grid-template-columns:minmax(0,1fr)}}
table{border-collapse:collapse;font-variant-numeric:tabular-nums;margin:.3rem 0}
th,td{padding:.15rem .6rem;border-bottom:1px solid var(--line);text-align:left;vertical-align:top}
th{font-weight:600;color:var(--muted)}td.n,th.n{text-align:right}
tr.sum td{font-weight:600}tr.bad td{color:var(--clash)}
details{margin:.4rem 0}summary{cursor:pointer;color:var(--muted)}
svg.chart{max-width:100%;height:auto;display:block;overflow:visible}
svg text{fill:var(--fg);font-size:12px}svg .tick{fill:var(--muted);font-size:11px}
svg .axis-title{fill:var(--muted);font-size:12px}svg .value{font-size:11px}
svg .grid{stroke:var(--line);stroke-width:.6}svg .axis{stroke:var(--muted);stroke-width:1}
svg .bar{fill:var(--bar)}svg .bar2{fill:var(--bar2)}svg .costbar{fill:var(--cost)}
svg .clashbar,svg .outside{fill:var(--clash)}
svg .cell{fill:var(--cell)}svg .cell.band{fill:var(--band)}svg .cell.clash{fill:var(--clash)}
svg .bandline{stroke:var(--fg);stroke-width:1.5;stroke-dasharray:5 3;fill:none}
svg .bandline.solid{stroke-width:1;stroke-dasharray:none}
svg .frame{fill:none;stroke:var(--line)}
svg .marker{stroke-width:1.6}svg .mean{stroke:var(--clash)}svg .median{stroke:var(--ok)}
svg .p90{stroke:var(--bar2)}svg .best{stroke:var(--ok);stroke-width:1.4;stroke-dasharray:6 4}
svg .dot{fill:var(--bar)}svg .cross{stroke:var(--clash);stroke-width:2}
.legend{display:flex;flex-wrap:wrap;gap:.3rem 1.2rem;font-size:.9rem;color:var(--muted)}
.key{display:inline-block;width:.9rem;height:.9rem;border-radius:.15rem;vertical-align:-.1rem;
margin-right:.3rem}.key.bar{background:var(--bar)}.key.cost{background:var(--cost)}
.key.clash{background:var(--clash)}.key.ok{background:var(--ok)}.key.bar2{background:var(--bar2)}
footer{margin-top:2.5rem;color:var(--muted);font-size:.85rem}
)css";

// Closes what pageStart opened; pageEnd and htmlPage both end with it, so a change to the opening
// tags has to be matched here.
constexpr std::string_view kPageClose = "</body>\n</html>\n";

}  // namespace

// The view refers to a string literal, so it stays valid for the whole run.
std::string_view pageStyle() {
  return kStyle;
}

// Leaves the body element open: the caller appends its content and then pageEnd, which lets a page
// be written in pieces.
std::string pageStart(std::string_view title, std::string_view extraStyle,
                      std::string_view policy) {
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  // The policy stands inside a double-quoted attribute, so it must hold no double quote; the
  // single quotes of 'none' are fine. It is written ahead of the style because a policy in a meta
  // element does not govern what precedes it. The inline style below depends on the
  // 'unsafe-inline' of the default policy; a policy without such a permission would leave the page
  // unstyled.
  if (!policy.empty()) {
    out += R"(<meta http-equiv="Content-Security-Policy" content=")";
    out += policy;
    out += "\">\n";
  }
  out += "<title>";
  out += title;
  out += "</title>\n<style>";
  // The page's own rules follow the shared ones, so at equal specificity they win.
  out += kStyle;
  out += extraStyle;
  out += "</style>\n</head>\n<body>\n";
  return out;
}

std::string pageEnd(std::string_view footer) {
  std::string out = "<footer>";
  out += footer;
  out += "</footer>\n";
  out += kPageClose;
  return out;
}

// Appends kPageClose directly, because pageEnd would add a footer element. The result is complete;
// pageEnd must not follow it.
std::string htmlPage(std::string_view title, std::string_view body, std::string_view extraStyle,
                     std::string_view policy) {
  std::string out = pageStart(title, extraStyle, policy);
  out += body;
  out += kPageClose;
  return out;
}

// Writes everything up to the open tbody, so that addRow only has to append. The numeric flags are
// kept because each later row needs them; the headers are used only here. An empty id writes no id
// attribute.
HtmlTable::HtmlTable(std::string_view id, std::vector<std::string> headers,
                     std::vector<bool> numeric)
    : numeric_(std::move(numeric)), out_("<table") {
  if (!id.empty()) {
    out_ += " id=\"";
    out_ += id;
    out_ += '"';
  }
  out_ += "><thead><tr>";
  for (std::size_t i = 0; i < headers.size(); ++i) {
    // numeric may be shorter than headers, and columns beyond its end count as text. The bound is
    // tested first so that numeric_[i] is never read outside the vector. With three headers and
    // numeric {false, true}, only the second gets class n.
    out_ += i < numeric_.size() && numeric_[i] ? "<th class=\"n\">" : "<th>";
    out_ += headers[i];
    out_ += "</th>";
  }
  out_ += "</tr></thead><tbody>\n";
}

// The number of cells is not compared with the number of headers: a row gets as many td elements
// as it has cells. rowClass goes into a quoted attribute; the shared style has rules for rows of
// class sum and bad.
void HtmlTable::addRow(const std::vector<std::string>& cells, std::string_view rowClass) {
  if (rowClass.empty()) {
    out_ += "<tr>";
  } else {
    out_ += "<tr class=\"";
    out_ += rowClass;
    out_ += "\">";
  }
  for (std::size_t i = 0; i < cells.size(); ++i) {
    // The same test as for the headers, so a column's cells align with its heading.
    out_ += i < numeric_.size() && numeric_[i] ? "<td class=\"n\">" : "<td>";
    out_ += cells[i];
    out_ += "</td>";
  }
  out_ += "</tr>\n";
  // Only body rows count, so empty() is true for a table that has nothing but its header. As
  // empty() reads this counter and not the text, it still answers after finish().
  ++rows_;
}

// Moves the text out, which leaves out_ with unspecified content. Call it once, after the last
// addRow.
std::string HtmlTable::finish() {
  out_ += "</tbody></table>\n";
  return std::move(out_);
}

}  // namespace exameval::report
