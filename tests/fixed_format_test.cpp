/*
 * Pins down two ways of printing a double: six decimals after a first rounding to 17 significant
 * digits, and the full exact decimal expansion. The fixed format is compared as text, because the
 * two roundings can give a last digit that differs from a single one. The cases sit close to
 * rounding boundaries on both sides, and at zero, the extremes and the non-finite values.
 */
#include "evaluator/fixed_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace exameval {
namespace {

struct FormatCase {
  double value;
  const char* printed;
};

// Expected texts come from the exact decimal value of each double, rounded to
// 17 significant digits and then to 6 decimals, halves up.
TEST(FixedFormat, RoundsTheExactValueTwiceHalvesUp) {
  // Hexadecimal literals fix the exact bits, so that neighbouring doubles, such as those ending in
  // 8d and 8e below, fall on either side of a boundary.
  const FormatCase cases[] = {
      {0x0.0p+0, "0.000000"},
      {-0x0.0p+0, "-0.000000"},
      {0x1.0000000000000p-7, "0.007813"},  // exactly 0.0078125; printf gives 0.007812
      {-0x1.0000000000000p-7, "-0.007813"},
      {0x1.74876e8000100p+37, "200000000000.007810"},  // exactly 200000000000.0078125
      {0x1.7d78400020000p+28, "400000000.007813"},     // exactly 400000000.0078125
      {0x1.5555555555555p+2, "5.333333"},
      {0x1.5555555555555p-1, "0.666667"},
      {0x1.999999999999ap-4, "0.100000"},
      {0x1.7d78400000000p+28, "400000000.000000"},
      {0x1.7d78404000000p+28, "400000004.000000"},
      {0x1.0c6f7a0b5ed8dp-21, "0.000000"},  // nearest to 5e-7, just below it
      {0x1.0c6f7a0b5ed8ep-21, "0.000001"},
      {0x1.4f8b588e368f0p-19, "0.000002"},  // just below 2.5e-6
      {0x1.4f8b588e368f1p-19, "0.000003"},
      {0x1.e847fffffef39p+19, "1000000.000000"},  // 999999.99999949999..: 17 digits carry
      {0x1.e847fffffef38p+19, "999999.999999"},
      {0x1.ffffef39085f5p-1, "1.000000"},
      {0x1.ffffef39085f4p-1, "0.999999"},
      {0x1.cbe991a14587ep+36, "123456789012.345670"},
      {0x1.0000000000000p+70, "1180591620717411300000.000000"},  // 2^70, 17 digits kept
      {0x1.0f0cf064dd592p+73, "10000000000000000000000.000000"},
      {0x0.0000000000001p-1022, "0.000000"},  // smallest subnormal
  };
  for (const FormatCase& c : cases) {
    EXPECT_EQ(formatFixed6(c.value), c.printed) << std::hexfloat << c.value;
  }
}

TEST(FixedFormat, KeepsSeventeenDigitsOfTheLargestDoubleAndNamesNonFinites) {
  const std::string largest = formatFixed6(std::numeric_limits<double>::max());
  // The largest double has 309 digits before the point: 17 are kept and the other 292 become
  // zeros.
  EXPECT_EQ(largest, "17976931348623157" + std::string(292, '0') + ".000000");
  EXPECT_EQ(formatFixed6(std::numeric_limits<double>::infinity()), "inf");
  EXPECT_EQ(formatFixed6(-std::numeric_limits<double>::infinity()), "-inf");
  EXPECT_EQ(formatFixed6(std::nan("")), "nan");
}

TEST(FixedFormat, ExactDecimalShowsEveryDigit) {
  EXPECT_EQ(exactDecimal(0.0078125), "0.0078125");
  EXPECT_EQ(exactDecimal(5.0), "5");
  EXPECT_EQ(exactDecimal(0.1), "0.1000000000000000055511151231257827021181583404541015625");
  // The fixed format turns the last five digits of this same value, 03424, into 00000.
  EXPECT_EQ(exactDecimal(0x1.0000000000000p+70), "1180591620717411303424");
}

}  // namespace
}  // namespace exameval
