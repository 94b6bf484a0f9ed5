#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace exameval::report {

// A coordinate or a value for SVG: at most `decimals` decimals, trailing zeros
// dropped, no locale.
std::string svgNumber(double value, int decimals = 1);

// Maps [low, high] of the data onto [from, to] pixels (a flat domain maps to from).
struct LinearScale {
  double low;
  double high;
  double from;
  double to;
  double operator()(double value) const {
    return high == low ? from : from + (value - low) / (high - low) * (to - from);
  }
};

// Ticks 0, step, 2 step, ... up to the first at or above high, with a step of
// 1, 2 or 5 times a power of ten giving at most `count` steps.
struct Ticks {
  std::vector<double> values;
  int decimals = 0;  // what the labels need
};
Ticks niceTicks(double high, int count);

// An SVG chart drawn into a string. Text given to its methods is already HTML
// text (see htmlText); numbers are formatted here.
class Svg {
 public:
  // The chart's accessible name and description come from its title and desc.
  Svg(std::string_view id, double width, double height, std::string_view title,
      std::string_view description);

  void rect(double x, double y, double width, double height, std::string_view cssClass,
            std::string_view tooltip = {}, std::string_view extra = {});
  void line(double x1, double y1, double x2, double y2, std::string_view cssClass);
  void text(double x, double y, std::string_view content, std::string_view cssClass = {},
            std::string_view anchor = {});
  void raw(std::string_view markup) { out_ += markup; }

  // Axes of a plot area: y ticks with grid lines and labels, and the two axis titles.
  void yAxis(const LinearScale& y, const Ticks& ticks, double left, double right,
             std::string_view title);
  void xTitle(double x, double y, std::string_view title);

  std::string finish();

 private:
  void attribute(std::string_view name, std::string_view value);  // none when empty

  std::string out_;
};

}  // namespace exameval::report
