#include "runtime/persistence/extended.h"

#include <bit>
#include <cstring>

namespace rt {

namespace {

constexpr int ExtendedBias = 16383;
constexpr int DoubleBias = 1023;
constexpr std::uint64_t IntegerBit = 0x8000000000000000ull;
constexpr std::uint64_t DoubleFraction = (1ull << 52) - 1;

void Store(std::uint64_t significand, unsigned signAndExponent, std::uint8_t out[ExtendedSize])
{
    for (int i = 0; i < 8; ++i)
        out[i] = static_cast<std::uint8_t>(significand >> (8 * i));
    out[8] = static_cast<std::uint8_t>(signAndExponent);
    out[9] = static_cast<std::uint8_t>(signAndExponent >> 8);
}

double FromBits(std::uint64_t bits)
{
    return std::bit_cast<double>(bits);
}

// value >> shift, rounded to nearest with ties to even.
std::uint64_t ShiftRounded(std::uint64_t value, int shift)
{
    if (shift <= 0)
        return value;
    if (shift > 64)
        return 0;
    const std::uint64_t kept = shift == 64 ? 0 : value >> shift;
    const std::uint64_t rest = shift == 64 ? value : value & ((1ull << shift) - 1);
    const std::uint64_t half = 1ull << (shift - 1);
    if (rest > half || (rest == half && (kept & 1)))
        return kept + 1;
    return kept;
}

} // namespace

void DoubleToExtended(double value, std::uint8_t out[ExtendedSize])
{
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    const unsigned sign = (bits >> 63) ? 0x8000u : 0u;
    const int exponent = static_cast<int>((bits >> 52) & 0x7FF);
    const std::uint64_t fraction = bits & DoubleFraction;

    if (exponent == 0x7FF) {
        // Infinity keeps only the integer bit; a NaN keeps its payload (the quiet bit included).
        Store(IntegerBit | (fraction << 11), sign | 0x7FFF, out);
    } else if (exponent == 0) {
        if (fraction == 0) {
            Store(0, sign, out);
            return;
        }
        // A denormal double is a normal extended number: move its leading bit to the top.
        const int top = 63 - std::countl_zero(fraction);
        const unsigned biased = static_cast<unsigned>(ExtendedBias - DoubleBias - 51 + top);
        Store(fraction << (63 - top), sign | biased, out);
    } else {
        const unsigned biased = static_cast<unsigned>(exponent - DoubleBias + ExtendedBias);
        Store(IntegerBit | (fraction << 11), sign | biased, out);
    }
}

double ExtendedToDouble(const std::uint8_t in[ExtendedSize])
{
    std::uint64_t significand = 0;
    for (int i = 7; i >= 0; --i)
        significand = (significand << 8) | in[i];
    const unsigned signAndExponent = in[8] | (static_cast<unsigned>(in[9]) << 8);
    const std::uint64_t sign = (signAndExponent & 0x8000u) ? (1ull << 63) : 0;
    const int exponent = static_cast<int>(signAndExponent & 0x7FFF);

    if (exponent == 0x7FFF) {
        const std::uint64_t payload = (significand & ~IntegerBit) >> 11;
        if ((significand & ~IntegerBit) == 0)
            return FromBits(sign | (0x7FFull << 52));
        // Quiet, so that a payload lost to the narrower field still reads as a NaN.
        return FromBits(sign | (0x7FFull << 52) | (1ull << 51) | payload);
    }
    if (significand == 0)
        return FromBits(sign);

    // Unbiased exponent of the leading one; exponent 0 (denormal) counts as 1 and unnormals
    // (integer bit clear) are normalised the same way.
    const int leadingZeros = std::countl_zero(significand);
    significand <<= leadingZeros;
    const int power = (exponent == 0 ? 1 : exponent) - ExtendedBias - leadingZeros;

    if (power > DoubleBias)
        return FromBits(sign | (0x7FFull << 52));
    if (power >= 1 - DoubleBias) {
        // 53 significant bits; a carry out of rounding moves into the exponent field, up to
        // the infinity pattern.
        const std::uint64_t mantissa = ShiftRounded(significand, 11);
        const std::uint64_t biased = static_cast<std::uint64_t>(power + DoubleBias - 1);
        return FromBits(sign | ((biased << 52) + mantissa));
    }
    // Denormal result: units of 2^-1074. A carry to 2^52 is the smallest normal number.
    const int shift = 63 - (power + 1074);
    return FromBits(sign | ShiftRounded(significand, shift));
}

} // namespace rt
