#include "runtime/persistence/extended.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace extended_test {

using namespace rt;

namespace {

using Bytes = std::array<std::uint8_t, ExtendedSize>;

Bytes ToExtended(double value)
{
    Bytes bytes{};
    DoubleToExtended(value, bytes.data());
    return bytes;
}

std::uint64_t Bits(double value)
{
    return std::bit_cast<std::uint64_t>(value);
}

const double Infinity = std::numeric_limits<double>::infinity();
const double SmallestDenormal = std::numeric_limits<double>::denorm_min();

} // namespace

TEST(Extended, DoublesConvertBothWays)
{
    // Significand (low byte first), then sign and exponent.
    const struct {
        double value;
        Bytes bytes;
    } cases[] = {
        {0.0, {0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00}},
        {-0.0, {0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x80}},
        {1.0, {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}},
        {-2.5, {0, 0, 0, 0, 0, 0, 0, 0xA0, 0x00, 0xC0}},
        {0.1, {0x00, 0xD0, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xFB, 0x3F}},
        {1e300, {0x00, 0xE0, 0xAC, 0x03, 0x40, 0xE4, 0x21, 0xBF, 0xE3, 0x43}},
        {std::numeric_limits<double>::max(),
         {0x00, 0xF8, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0x43}},
        // Denormal doubles are normal numbers in the wider exponent range.
        {SmallestDenormal, {0, 0, 0, 0, 0, 0, 0, 0x80, 0xCD, 0x3B}},
        {std::numeric_limits<double>::min() - SmallestDenormal,
         {0x00, 0xF0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x3C}},
        {Infinity, {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x7F}},
        {-Infinity, {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0xFF}},
        {std::bit_cast<double>(0x7FF8000000000000ull), {0, 0, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0x7F}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToExtended(c.value), c.bytes) << c.value;
        EXPECT_EQ(Bits(ExtendedToDouble(c.bytes.data())), Bits(c.value)) << c.value;
    }
}

TEST(Extended, NarrowingRoundsAndSaturates)
{
    const struct {
        Bytes bytes;
        std::uint64_t expected;
    } cases[] = {
        // 1 + 2^-53: a tie, to the even neighbour 1; 1 + 3 * 2^-54 rounds up.
        {{0x00, 0x04, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}, Bits(1.0)},
        {{0x00, 0x06, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}, Bits(1.0) + 1},
        // The largest significand at the largest double exponent rounds up into infinity.
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0x43}, Bits(Infinity)},
        // 1e4000 and -1e4000 are beyond the double range, 1e-4000 below it.
        {{0x61, 0x8C, 0x55, 0xFE, 0x23, 0x83, 0xBA, 0xD1, 0xE6, 0x73}, Bits(Infinity)},
        {{0x61, 0x8C, 0x55, 0xFE, 0x23, 0x83, 0xBA, 0xD1, 0xE6, 0xF3}, Bits(-Infinity)},
        {{0xC0, 0x05, 0x38, 0x4F, 0x86, 0x73, 0x3D, 0x9C, 0x17, 0x0C}, Bits(0.0)},
        // 0.75 * 2^-1022 is a denormal double; half the smallest denormal is a tie to 0,
        // three quarters of it rounds up to it.
        {{0, 0, 0, 0, 0, 0, 0, 0xC0, 0x00, 0x3C}, 0x000C000000000000ull},
        {{0, 0, 0, 0, 0, 0, 0, 0x80, 0xCC, 0x3B}, 0},
        {{0, 0, 0, 0, 0, 0, 0, 0xC0, 0xCC, 0x3B}, 1},
        // An extended denormal (exponent 0) is far below the double range.
        {{0, 0, 0, 0, 0, 0, 0, 0x40, 0x00, 0x80}, Bits(-0.0)},
        // An unnormal (integer bit clear) still has its value: 0.5 * 2^1 = 1.
        {{0, 0, 0, 0, 0, 0, 0, 0x40, 0x00, 0x40}, Bits(1.0)},
        // Pseudo-infinity pattern with a lost payload stays a NaN.
        {{0x01, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0xFF}, 0xFFF8000000000000ull},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Bits(ExtendedToDouble(c.bytes.data())), c.expected);

    const double nan = ExtendedToDouble(ToExtended(-std::nan("")).data());
    EXPECT_TRUE(std::isnan(nan));
    EXPECT_TRUE(std::signbit(nan));
}

}  // namespace extended_test
