// The 80-bit extended-precision number of the x87 unit, as stored by the binary property format
// and other files written by earlier versions: 64-bit significand with an explicit integer bit,
// 15-bit exponent (bias 16383) and the sign, little-endian. Done with integer arithmetic because
// the compiler's long double is not 80 bits on every target.
#pragma once

#include <cstdint>

namespace rt {

constexpr int ExtendedSize = 10;

// Exact: every double, denormals included, has an extended form.
void DoubleToExtended(double value, std::uint8_t out[ExtendedSize]);
// Rounded to nearest, ties to even; too large gives an infinity, too small a denormal or zero.
// NaNs stay NaNs (quiet), with their sign.
double ExtendedToDouble(const std::uint8_t in[ExtendedSize]);

} // namespace rt
