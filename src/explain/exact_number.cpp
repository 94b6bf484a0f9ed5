#include "explain/exact_number.h"

#include <stdexcept>

namespace exameval::report {

namespace {

__extension__ using Wide = unsigned __int128;

[[noreturn]] void overflow() {
  throw std::overflow_error("the exact cost sums exceed 64 bits");
}

}  // namespace

std::string formatRatio(std::uint64_t numerator, std::uint64_t denominator) {
  if (denominator == 0) return "0.000000";
  constexpr std::uint64_t kScale = 1000000;
  std::uint64_t whole = numerator / denominator;
  const Wide rest = numerator % denominator;
  // Half up: floor((2 * rest * scale + denominator) / (2 * denominator)).
  auto fraction =
      static_cast<std::uint64_t>((2 * rest * kScale + denominator) / (Wide{2} * denominator));
  if (fraction == kScale) {
    ++whole;
    fraction = 0;
  }
  std::string digits = std::to_string(fraction);
  return std::to_string(whole) + "." + std::string(6 - digits.size(), '0') + digits;
}

std::string formatHalves(std::uint64_t halves) {
  return std::to_string(halves / 2) + (halves % 2 != 0 ? ".5" : "");
}

double halvesValue(std::uint64_t halves) {
  // The whole part, then the half: the integer division is the point.
  return static_cast<double>(halves / 2) +  // NOLINT(bugprone-integer-division)
         (halves % 2 != 0 ? 0.5 : 0.0);
}

std::uint64_t addExact(std::uint64_t a, std::uint64_t b) {
  std::uint64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) overflow();
  return sum;
}

std::uint64_t multiplyExact(std::uint64_t a, std::uint64_t b) {
  std::uint64_t product = 0;
  if (__builtin_mul_overflow(a, b, &product)) overflow();
  return product;
}

}  // namespace exameval::report
