#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace exameval::report {

// Costs are kept exactly as integer sums of count times weight. A pair of exams
// is seen from each of its exams that the penalty evaluates, so one seen from
// both adds its weight twice: these sums count half units, and a cost is the
// sum divided by twice the number of records.
//
// Every decimal the report derives from exact values is rounded half up (a
// halfway case away from zero), whatever its size.

// A non-negative integer of any size, for the exact quotients whose terms
// outgrow 64 bits: a gap to a best-known value, a percentage of a large sum.
class Natural {
 public:
  Natural() = default;
  explicit Natural(std::uint64_t value);
  static Natural powerOfTen(unsigned exponent);

  bool isZero() const { return limbs_.empty(); }
  std::string toString() const;

  friend Natural operator+(const Natural& a, const Natural& b);
  // a - b for a >= b.
  friend Natural operator-(const Natural& a, const Natural& b);
  friend Natural operator*(const Natural& a, const Natural& b);
  friend std::strong_ordering operator<=>(const Natural& a, const Natural& b);
  friend bool operator==(const Natural& a, const Natural& b) = default;

  struct Division;
  // Quotient and remainder; divisor > 0.
  static Division divide(const Natural& dividend, const Natural& divisor);

 private:
  void trim();
  std::vector<std::uint32_t> limbs_;  // least significant first, no zero limb on top
};

struct Natural::Division {
  Natural quotient;
  Natural remainder;
};

// numerator / denominator with a denominator above 0.
struct Fraction {
  Natural numerator;
  Natural denominator{1};
};

// numerator / denominator rounded half up to `decimals` decimals; denominator > 0.
std::string formatQuotient(const Natural& numerator, const Natural& denominator, unsigned decimals);

// numerator / denominator to 6 decimals; none when the denominator is 0 (no
// records: the figure does not exist).
std::optional<std::string> formatRatio(std::uint64_t numerator, std::uint64_t denominator);
// part / whole in percent, two decimals and "%"; none for a whole of 0.
std::optional<std::string> formatPercent(std::uint64_t part, std::uint64_t whole);

// A count of half units as a decimal: 5 gives "2.5", 4 gives "2".
std::string formatHalves(std::uint64_t halves);
double halvesValue(std::uint64_t halves);

// The penalty's exact value, (clashingExams * kClashPenalty + weightedSum /
// records) / 2; 0 without records (the penalty then has no terms).
Fraction exactPenalty(std::int64_t clashingExams, std::uint64_t weightedSum, std::uint64_t records);

// A positive decimal such as "4", "1234.50", ".5" or "1.5e-3" as its exact
// value: none for anything else, for 0, and beyond the bounds that keep the
// arithmetic on it small (kMaxSignificantDigits, exponents of magnitude up to
// kMaxDecimalExponent).
inline constexpr std::size_t kMaxSignificantDigits = 40;
inline constexpr int kMaxDecimalExponent = 400;
std::optional<Fraction> parsePositiveDecimal(std::string_view text);

// (value - reference) / reference in percent, two decimals, with a "-" for a
// negative gap that does not round to 0 (so never "-0.00"); reference > 0.
std::string formatGapPercent(const Fraction& value, const Fraction& reference);

// Arithmetic on the exact sums; throws std::overflow_error beyond 64 bits.
std::uint64_t addExact(std::uint64_t a, std::uint64_t b);
std::uint64_t multiplyExact(std::uint64_t a, std::uint64_t b);

}  // namespace exameval::report
