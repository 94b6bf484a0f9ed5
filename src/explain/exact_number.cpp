/*
 * Calculates with natural numbers of any size and prints ratios of them as correctly rounded
 * decimals. A Natural is a vector of 32-bit limbs, least significant first, with no zero limb at
 * the top, and zero is the empty vector; comparison and division rely on that form. Ratios,
 * percentages and gaps all end in formatQuotient, which rounds in a single integer division. A gap
 * is taken between two Fractions, such as those that exactPenalty and parsePositiveDecimal
 * produce. The helpers at the end stay in 64 bits and throw on overflow.
 */
#include "explain/exact_number.h"

#include <algorithm>
#include <stdexcept>

#include "evaluator/constants.h"

namespace exameval::report {

namespace {

__extension__ using Wide = unsigned __int128;

// Four limbs of 32 bits fill the 128-bit type.
constexpr std::size_t kWideLimbs = 4;
constexpr std::uint32_t kBillion = 1000000000;

[[noreturn]] void overflow() {
  throw std::overflow_error("the exact cost sums exceed 64 bits");
}

}  // namespace

Natural::Natural(std::uint64_t value) {
  // The value 2^32 + 5 becomes the limbs {5, 1}; 0 adds no limb and so stays the empty vector.
  for (; value != 0; value >>= 32) limbs_.push_back(static_cast<std::uint32_t>(value));
}

Natural Natural::powerOfTen(unsigned exponent) {
  Natural power(1);
  const Natural ten(10);
  for (unsigned i = 0; i < exponent; ++i) power = power * ten;
  return power;
}

// Needed wherever a result may have zero limbs at the top: comparison looks at the number of limbs
// first and would take such a number for a larger one.
void Natural::trim() {
  while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
}

Natural operator+(const Natural& a, const Natural& b) {
  Natural sum;
  const std::size_t size = std::max(a.limbs_.size(), b.limbs_.size());
  std::uint64_t carry = 0;
  for (std::size_t i = 0; i < size; ++i) {
    carry += (i < a.limbs_.size() ? a.limbs_[i] : 0U);
    carry += (i < b.limbs_.size() ? b.limbs_[i] : 0U);
    sum.limbs_.push_back(static_cast<std::uint32_t>(carry));
    carry >>= 32;
  }
  // No trim is needed: when the top limb wraps to 0, the carry appended here is the new top limb.
  if (carry != 0) sum.limbs_.push_back(static_cast<std::uint32_t>(carry));
  return sum;
}

// Requires a >= b: only a's limbs are walked, and a borrow left at the end would be lost. For 2^32
// - 1, the limbs {0, 1} become {4294967295, 0}, and trimming removes the upper one.
Natural operator-(const Natural& a, const Natural& b) {
  Natural difference = a;
  std::int64_t borrow = 0;
  for (std::size_t i = 0; i < difference.limbs_.size(); ++i) {
    std::int64_t limb = std::int64_t{difference.limbs_[i]} - borrow -
                        (i < b.limbs_.size() ? std::int64_t{b.limbs_[i]} : 0);
    borrow = limb < 0 ? 1 : 0;
    if (limb < 0) limb += std::int64_t{1} << 32;
    difference.limbs_[i] = static_cast<std::uint32_t>(limb);
  }
  difference.trim();
  return difference;
}

Natural operator*(const Natural& a, const Natural& b) {
  Natural product;
  if (a.isZero() || b.isZero()) return product;
  product.limbs_.assign(a.limbs_.size() + b.limbs_.size(), 0);
  for (std::size_t i = 0; i < a.limbs_.size(); ++i) {
    std::uint64_t carry = 0;
    for (std::size_t j = 0; j < b.limbs_.size(); ++j) {
      // Cannot overflow: with every part at its largest, (2^32 - 1)^2 + 2 * (2^32 - 1) is exactly
      // 2^64 - 1.
      carry += std::uint64_t{a.limbs_[i]} * b.limbs_[j] + product.limbs_[i + j];
      product.limbs_[i + j] = static_cast<std::uint32_t>(carry);
      carry >>= 32;
    }
    // Earlier rows have not reached this limb yet, so the carry is stored, not added.
    product.limbs_[i + b.limbs_.size()] = static_cast<std::uint32_t>(carry);
  }
  product.trim();
  return product;
}

std::strong_ordering operator<=>(const Natural& a, const Natural& b) {
  if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() <=> b.limbs_.size();
  for (std::size_t i = a.limbs_.size(); i-- > 0;) {
    if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] <=> b.limbs_[i];
  }
  return std::strong_ordering::equal;
}

Natural::Division Natural::divide(const Natural& dividend, const Natural& divisor) {
  if (divisor.isZero()) throw std::domain_error("division by zero");
  Division result;
  if (dividend < divisor) {
    result.remainder = dividend;
    return result;
  }
  // The usual case, a few words each: the machine's own division.
  if (dividend.limbs_.size() <= kWideLimbs) {
    const auto wide = [](const Natural& n) {
      Wide value = 0;
      for (std::size_t i = n.limbs_.size(); i-- > 0;) value = (value << 32) | n.limbs_[i];
      return value;
    };
    const Wide n = wide(dividend);
    const Wide d = wide(divisor);
    const auto natural = [](Wide value) {
      Natural out;
      for (; value != 0; value >>= 32) out.limbs_.push_back(static_cast<std::uint32_t>(value));
      return out;
    };
    result.quotient = natural(n / d);
    result.remainder = natural(n % d);
    return result;
  }
  // One word as divisor (printing in base 10^9): word by word.
  if (divisor.limbs_.size() == 1) {
    const std::uint64_t d = divisor.limbs_[0];
    std::uint64_t rest = 0;
    result.quotient.limbs_.assign(dividend.limbs_.size(), 0);
    for (std::size_t i = dividend.limbs_.size(); i-- > 0;) {
      // rest is below d, so the quotient of this step fits in one limb and the shifted value in 64
      // bits.
      const std::uint64_t current = (rest << 32) | dividend.limbs_[i];
      result.quotient.limbs_[i] = static_cast<std::uint32_t>(current / d);
      rest = current % d;
    }
    result.quotient.trim();
    result.remainder = Natural(rest);
    return result;
  }
  // Otherwise bit by bit: only huge gaps get here, a few times per row.
  result.quotient.limbs_.assign(dividend.limbs_.size(), 0);
  Natural& rest = result.remainder;
  for (std::size_t bit = dividend.limbs_.size() * 32; bit-- > 0;) {
    // Brings down one bit at a time, highest first. On small numbers, 13 (1101) by 3 has the rests
    // 1, 0, 0, 1 and sets only quotient bit 2, giving 4 rest 1.
    rest = rest + rest;
    if (((dividend.limbs_[bit / 32] >> (bit % 32)) & 1U) != 0) {
      // Zero has no limbs, so one must exist before its lowest bit can be set.
      if (rest.isZero()) rest.limbs_.push_back(0);
      rest.limbs_[0] |= 1U;
    }
    // One subtraction is enough: rest was below the divisor before doubling, so it is now below
    // twice the divisor.
    if (rest >= divisor) {
      rest = rest - divisor;
      result.quotient.limbs_[bit / 32] |= 1U << (bit % 32);
    }
  }
  result.quotient.trim();
  return result;
}

std::string Natural::toString() const {
  if (isZero()) return "0";
  std::vector<std::uint32_t> groups;  // base 10^9, least significant first
  const Natural billion(kBillion);
  for (Natural rest = *this; !rest.isZero();) {
    Division step = divide(rest, billion);
    // A zero remainder has no limb to read.
    groups.push_back(step.remainder.isZero() ? 0 : step.remainder.limbs_[0]);
    rest = std::move(step.quotient);
  }
  std::string text = std::to_string(groups.back());
  for (std::size_t i = groups.size() - 1; i-- > 0;) {
    const std::string group = std::to_string(groups[i]);
    // Every group but the top one is padded to nine digits: 5000000042 splits into 5 and 42 and
    // prints as "5" followed by "000000042".
    text += std::string(9 - group.size(), '0') + group;
  }
  return text;
}

std::string formatQuotient(const Natural& numerator, const Natural& denominator,
                           unsigned decimals) {
  // Half up: floor((2 * numerator * 10^decimals + denominator) / (2 * denominator)).
  const Natural two(2);
  // For 2/3 to 2 decimals this is 2 * 2 * 100 + 3 = 403, and 403 / 6 gives 67. A zero denominator
  // makes divide throw, so callers have to exclude it.
  const Natural scaled = two * numerator * Natural::powerOfTen(decimals) + denominator;
  std::string digits = Natural::divide(scaled, two * denominator).quotient.toString();
  // Pads until one digit stands before the point: "67" becomes "067" and then "0.67".
  if (digits.size() <= decimals) digits.insert(0, decimals + 1 - digits.size(), '0');
  if (decimals > 0) digits.insert(digits.size() - decimals, ".");
  return digits;
}

std::optional<std::string> formatRatio(std::uint64_t numerator, std::uint64_t denominator) {
  if (denominator == 0) return std::nullopt;
  return formatQuotient(Natural(numerator), Natural(denominator), 6);
}

std::optional<std::string> formatPercent(std::uint64_t part, std::uint64_t whole) {
  if (whole == 0) return std::nullopt;
  // The product is formed as a Natural, so part * 100 cannot overflow.
  return formatQuotient(Natural(part) * Natural(100), Natural(whole), 2) + "%";
}

std::string formatHalves(std::uint64_t halves) {
  return std::to_string(halves / 2) + (halves % 2 != 0 ? ".5" : "");
}

double halvesValue(std::uint64_t halves) {
  // The whole part, then the half: the integer division is the point.
  return static_cast<double>(halves / 2) +  // NOLINT(bugprone-integer-division)
         (halves % 2 != 0 ? 0.5 : 0.0);
}

Fraction exactPenalty(std::int64_t clashingExams, std::uint64_t weightedSum,
                      std::uint64_t records) {
  // Without records the penalty is 0/1, which keeps the denominator above zero.
  if (records == 0) return {Natural(), Natural(1)};
  const Natural clashes = Natural(static_cast<std::uint64_t>(clashingExams)) *
                          Natural(static_cast<std::uint64_t>(kClashPenalty));
  // Puts both parts over 2 * records, so each clashing exam costs half of kClashPenalty and the
  // weighted sum is divided by twice the records.
  return {clashes * Natural(records) + Natural(weightedSum), Natural(2) * Natural(records)};
}

std::optional<Fraction> parsePositiveDecimal(std::string_view text) {
  std::size_t at = 0;
  const auto digitsFrom = [&](std::string& into) {
    const std::size_t start = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') into += text[at++];
    return at - start;
  };
  if (at < text.size() && text[at] == '+') ++at;
  std::string mantissa;
  const std::size_t whole = digitsFrom(mantissa);
  std::size_t fraction = 0;
  if (at < text.size() && text[at] == '.') {
    ++at;
    fraction = digitsFrom(mantissa);
  }
  // Digits on one side of the point are enough, so ".5" and "5." pass and "." does not.
  if (whole + fraction == 0) return std::nullopt;
  // The value is mantissa * 10^-scale.
  std::int64_t scale = static_cast<std::int64_t>(fraction);
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    const bool negative = at < text.size() && text[at] == '-';
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
    std::string exponent;
    if (digitsFrom(exponent) == 0) return std::nullopt;
    // Leading zeros go first, so that they do not count towards the six digits allowed; that cap
    // keeps stoll within range.
    exponent.erase(0, std::min(exponent.find_first_not_of('0'), exponent.size()));
    if (exponent.size() > 6) return std::nullopt;
    const std::int64_t value = exponent.empty() ? 0 : std::stoll(exponent);
    // A positive exponent lowers the scale. "1.50e3" has mantissa 150 and scale 2 - 3 = -1;
    // dropping the trailing zero below gives 15 and -2, so 15 * 100 = 1500.
    scale += negative ? value : -value;
  }
  if (at != text.size()) return std::nullopt;
  mantissa.erase(0, std::min(mantissa.find_first_not_of('0'), mantissa.size()));
  while (!mantissa.empty() && mantissa.back() == '0') {
    mantissa.pop_back();
    --scale;
  }
  // An empty mantissa means the value is zero, which is refused because formatGapPercent divides
  // by the reference. The digit limit applies after the outer zeros are gone.
  if (mantissa.empty() || mantissa.size() > kMaxSignificantDigits) return std::nullopt;
  if (scale > kMaxDecimalExponent || scale < -kMaxDecimalExponent) return std::nullopt;
  Natural digits;
  const Natural ten(10);
  for (const char c : mantissa)
    digits = digits * ten + Natural(static_cast<std::uint64_t>(c - '0'));
  if (scale >= 0) return Fraction{digits, Natural::powerOfTen(static_cast<unsigned>(scale))};
  return Fraction{digits * Natural::powerOfTen(static_cast<unsigned>(-scale)), Natural(1)};
}

std::string formatGapPercent(const Fraction& value, const Fraction& reference) {
  // a/b against c/d: 100 * (a*d - c*b) / (b*c).
  const Natural above = value.numerator * reference.denominator;
  const Natural below = reference.numerator * value.denominator;
  const bool negative = above < below;
  // A Natural cannot be negative, so the smaller product is subtracted and the sign kept apart.
  // For 3/2 against 2/1 the products are 3 and 4, and 1 * 100 / (2 * 2) prints as "-25.00".
  const Natural difference = negative ? below - above : above - below;
  std::string text =
      formatQuotient(difference * Natural(100), value.denominator * reference.numerator, 2);
  // A gap that rounds to zero gets no minus sign.
  if (negative && text != "0.00") text.insert(0, "-");
  return text;
}

std::uint64_t addExact(std::uint64_t a, std::uint64_t b) {
  std::uint64_t sum = 0;
  // The builtin reports whether the true sum failed to fit, so a wrapped value is never returned.
  if (__builtin_add_overflow(a, b, &sum)) overflow();
  return sum;
}

std::uint64_t multiplyExact(std::uint64_t a, std::uint64_t b) {
  std::uint64_t product = 0;
  if (__builtin_mul_overflow(a, b, &product)) overflow();
  return product;
}

}  // namespace exameval::report
