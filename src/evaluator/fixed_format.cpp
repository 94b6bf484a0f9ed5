#include "evaluator/fixed_format.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace exameval {

namespace {

constexpr std::uint32_t kLimbBase = 1000000000;  // nine decimal digits per limb

// A non-negative integer in base 10^9, least significant limb first.
class BigDecimal {
 public:
  explicit BigDecimal(std::uint64_t value) {
    do {
      limbs_.push_back(static_cast<std::uint32_t>(value % kLimbBase));
      value /= kLimbBase;
    } while (value != 0);
  }

  void multiply(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : limbs_) {
      const std::uint64_t product = static_cast<std::uint64_t>(limb) * factor + carry;
      limb = static_cast<std::uint32_t>(product % kLimbBase);
      carry = product / kLimbBase;
    }
    while (carry != 0) {
      limbs_.push_back(static_cast<std::uint32_t>(carry % kLimbBase));
      carry /= kLimbBase;
    }
  }

  // Multiplies by base^exponent in steps of at most `step` (base^step < 2^32).
  void multiplyPower(std::uint32_t base, unsigned exponent, unsigned step) {
    std::uint32_t chunk = 1;
    for (unsigned i = 0; i < step; ++i) chunk *= base;
    for (; exponent >= step; exponent -= step) multiply(chunk);
    std::uint32_t rest = 1;
    for (; exponent > 0; --exponent) rest *= base;
    multiply(rest);
  }

  std::string digits() const {
    std::string text = std::to_string(limbs_.back());
    for (auto limb = limbs_.rbegin() + 1; limb != limbs_.rend(); ++limb) {
      const std::string part = std::to_string(*limb);
      text.append(9 - part.size(), '0');
      text += part;
    }
    return text;
  }

 private:
  std::vector<std::uint32_t> limbs_;
};

// Adds one unit at `index` of a digit string, carrying leftwards; returns true
// when the carry runs off the front (the caller prepends a '1').
bool roundUpAt(std::string& digits, std::size_t index) {
  for (std::size_t i = index + 1; i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return false;
    }
    digits[i] = '0';
  }
  return true;
}

// Rounds digits (with intDigits of them before the point) half up at `keep`
// digits, zeroing what follows; keeps intDigits in step with a carry.
void roundHalfUp(std::string& digits, std::size_t& intDigits, std::size_t keep) {
  if (keep >= digits.size()) return;
  const bool up = digits[keep] >= '5';
  for (std::size_t i = keep; i < digits.size(); ++i) digits[i] = '0';
  if (up && (keep == 0 || roundUpAt(digits, keep - 1))) {
    digits.insert(digits.begin(), '1');
    ++intDigits;
  }
}

}  // namespace

std::string exactDecimal(double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const auto biased = static_cast<int>((bits >> 52) & 0x7ff);
  std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
  int exponent = biased == 0 ? -1074 : biased - 1075;
  if (biased != 0) mantissa |= std::uint64_t{1} << 52;
  BigDecimal number(mantissa);
  std::size_t fractionDigits = 0;
  if (exponent >= 0) {
    number.multiplyPower(2, static_cast<unsigned>(exponent), 31);
  } else {
    // m * 2^-k = m * 5^k / 10^k: the digits of m * 5^k with k of them after the point.
    number.multiplyPower(5, static_cast<unsigned>(-exponent), 13);
    fractionDigits = static_cast<std::size_t>(-exponent);
  }
  std::string digits = number.digits();
  if (digits.size() <= fractionDigits) digits.insert(0, fractionDigits + 1 - digits.size(), '0');
  const std::size_t intDigits = digits.size() - fractionDigits;
  // The mantissa's trailing zero bits leave trailing zero digits: drop them.
  const std::size_t last = digits.find_last_not_of('0');
  const std::size_t end = last == std::string::npos ? intDigits : std::max(intDigits, last + 1);
  if (end == intDigits) return digits.substr(0, intDigits);
  return digits.substr(0, intDigits) + "." + digits.substr(intDigits, end - intDigits);
}

std::string formatFixed6(double value) {
  if (std::isnan(value)) return "nan";
  const std::string sign = std::signbit(value) ? "-" : "";
  if (std::isinf(value)) return sign + "inf";

  const std::string exact = exactDecimal(std::fabs(value));
  const std::size_t point = std::min(exact.find('.'), exact.size());
  std::string digits = exact.substr(0, point) + exact.substr(std::min(point + 1, exact.size()));
  std::size_t intDigits = point;

  const std::size_t firstSignificant = digits.find_first_not_of('0');
  if (firstSignificant != std::string::npos) {
    roundHalfUp(digits, intDigits, firstSignificant + 17);
    // A carry may have added a leading digit; the 6-decimal cut counts from the point.
    roundHalfUp(digits, intDigits, intDigits + 6);
  }
  if (digits.size() < intDigits + 6) digits.append(intDigits + 6 - digits.size(), '0');

  std::size_t lead = 0;  // strip leading zeros of the integer part, keep one digit
  while (lead + 1 < intDigits && digits[lead] == '0') ++lead;
  return sign + digits.substr(lead, intDigits - lead) + "." + digits.substr(intDigits, 6);
}

}  // namespace exameval
