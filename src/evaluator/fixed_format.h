#pragma once

#include <string>

namespace exameval {

// The result's printing rule: the exact value of the double is rounded to 17
// significant digits, then to 6 decimals, each time with a halfway case rounded
// up (away from zero); digits beyond the 17th significant one print as 0.
// So 0.0078125 gives "0.007813" and 200000000000.0078125 "200000000000.007810".
// Infinities and NaN print as "inf", "-inf" and "nan".
std::string formatFixed6(double value);

// The exact decimal expansion of a finite double's magnitude: the digits of the
// integer part (at least one), then, when there is a fraction, a '.' and every
// digit of it. Used by formatFixed6 and to show a value exactly.
std::string exactDecimal(double value);

}  // namespace exameval
