/*
 * Formats numbers, chooses axis ticks and writes SVG elements into one string. The Svg constructor
 * opens the element, the drawing methods append in call order, so later shapes lie over earlier
 * ones, and finish closes it. Coordinates pass through svgNumber; texts, classes and tooltips are
 * inserted unescaped.
 */
#include "page_kit/svg_chart.h"

#include <charconv>
#include <cmath>

namespace exameval::report {

std::string svgNumber(double value, int decimals) {
  char buffer[64];
  // Rounding comes first so that a tiny negative value becomes zero before the test below, which
  // replaces -0.0 by 0.0: -0.04 at one decimal prints as 0, not -0.
  const double rounded = std::round(value * std::pow(10.0, decimals)) / std::pow(10.0, decimals);
  const auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, rounded == 0.0 ? 0.0 : rounded,
                    std::chars_format::fixed, decimals);
  std::string text(buffer, error == std::errc() ? end : buffer);
  // Zeros are stripped only after a decimal point, so 100 at no decimals keeps its own; 12.50
  // becomes 12.5 and 3.0 becomes 3.
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  return text;
}

Ticks niceTicks(double high, int count) {
  Ticks ticks;
  // Written as a negation so that NaN, for which each comparison is false, also takes this branch.
  if (!(high > 0.0) || !std::isfinite(high)) {
    ticks.values = {0.0, 1.0};
    return ticks;
  }
  // With high 37 and count 5, rough is 7.4 and power is 1; factors 1, 2 and 5 fall short, so the
  // step is 10 and the ticks are 0, 10, 20, 30, 40.
  const double rough = high / count;
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  double step = power;
  for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
    step = factor * power;
    if (step >= rough) break;
  }
  // A step of 0.5 needs one decimal, a step of 10 none. The 1e-9 keeps a logarithm that lands just
  // under a whole number, as for 0.01, from asking for one decimal too many.
  const int decimals = static_cast<int>(std::max(0.0, -std::floor(std::log10(step) + 1e-9)));
  ticks.decimals = decimals;
  for (int i = 0;; ++i) {
    // Multiplied rather than summed, so rounding errors do not pile up. The tolerance below
    // accepts a tick that rounding left just under high, which would otherwise bring one more
    // step.
    const double value = i * step;
    ticks.values.push_back(value);
    if (value >= high * (1 - 1e-12)) break;
  }
  return ticks;
}

// The title and desc take their ids from the chart's id, and aria-labelledby refers to them, so
// each chart on a page needs an id of its own.
Svg::Svg(std::string_view id, double width, double height, std::string_view title,
         std::string_view description) {
  const std::string base(id);
  // The natural size as width and height: a chart shrinks to its column, never grows.
  const std::string w = svgNumber(width);
  const std::string h = svgNumber(height);
  out_ += R"(<svg class="chart" id=")" + base + R"(" width=")" + w + R"(" height=")" + h +
          R"(" viewBox="0 0 )" + w + ' ' + h + R"(" role="img" aria-labelledby=")" + base + "-t " +
          base + "-d\"><title id=\"" + base + "-t\">";
  out_ += title;
  out_ += "</title><desc id=\"" + base + "-d\">";
  out_ += description;
  out_ += "</desc>";
}

void Svg::rect(double x, double y, double width, double height, std::string_view cssClass,
               std::string_view tooltip, std::string_view extra) {
  out_ += "<rect x=\"" + svgNumber(x) + "\" y=\"" + svgNumber(y) + "\" width=\"" +
          svgNumber(width) + "\" height=\"" + svgNumber(height) + '"';
  attribute("class", cssClass);
  if (!extra.empty()) {
    out_ += ' ';
    out_ += extra;
  }
  if (tooltip.empty()) {
    out_ += "/>";
    return;
  }
  // Browsers show a title child as the hover text, so a rectangle with a tooltip needs a closing
  // tag instead of the short form.
  out_ += "><title>";
  out_ += tooltip;
  out_ += "</title></rect>";
}

void Svg::line(double x1, double y1, double x2, double y2, std::string_view cssClass) {
  out_ += "<line x1=\"" + svgNumber(x1) + "\" y1=\"" + svgNumber(y1) + "\" x2=\"" + svgNumber(x2) +
          "\" y2=\"" + svgNumber(y2) + '"';
  attribute("class", cssClass);
  out_ += "/>";
}

void Svg::text(double x, double y, std::string_view content, std::string_view cssClass,
               std::string_view anchor) {
  out_ += "<text x=\"" + svgNumber(x) + "\" y=\"" + svgNumber(y) + '"';
  attribute("class", cssClass);
  attribute("text-anchor", anchor);
  out_ += '>';
  out_ += content;
  out_ += "</text>";
}

void Svg::yAxis(const LinearScale& y, const Ticks& ticks, double left, double right,
                std::string_view title) {
  for (const double value : ticks.values) {
    const double at = y(value);
    // The first tick is 0 * step, exactly 0, so the comparison is reliable and the baseline gets
    // the stronger line.
    line(left, at, right, at, value == 0.0 ? "axis" : "grid");
    text(left - 6, at + 4, svgNumber(value, ticks.decimals), "tick", "end");
  }
  // The middle of the axis in pixels, for columnChart (224 + 22) / 2 = 123. Translating before
  // rotating turns the title about that point.
  const std::string position = svgNumber((y.from + y.to) / 2);
  out_ += R"(<text class="axis-title" text-anchor="middle" transform="translate(14 )" + position +
          ") rotate(-90)\">";
  out_ += title;
  out_ += "</text>";
}

void Svg::xTitle(double x, double y, std::string_view title) {
  text(x, y, title, "axis-title", "middle");
}

void Svg::attribute(std::string_view name, std::string_view value) {
  if (value.empty()) return;
  out_ += ' ';
  out_ += name;
  out_ += "=\"";
  out_ += value;
  out_ += '"';
}

// Moves the text out, so it must be the last call on the chart.
std::string Svg::finish() {
  out_ += "</svg>";
  return std::move(out_);
}

}  // namespace exameval::report
