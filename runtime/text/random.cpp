// The runtime's linear congruential generator. Its sequence for a given seed is part of the
// behaviour: data scrambled with a seeded sequence must unscramble with the same one.
#include "runtime/text/sysutils.h"

namespace rt {

std::int32_t RandSeed = 0;

namespace {

std::uint32_t NextSeed()
{
    const std::uint32_t next = static_cast<std::uint32_t>(RandSeed) * 0x08088405u + 1u;
    RandSeed = static_cast<std::int32_t>(next);
    return next;
}

} // namespace

std::int32_t Random(std::int32_t range)
{
    if (range <= 0) {
        NextSeed();
        return 0;
    }
    const std::uint64_t product =
        static_cast<std::uint64_t>(NextSeed()) * static_cast<std::uint32_t>(range);
    return static_cast<std::int32_t>(product >> 32);
}

double Random()
{
    return static_cast<double>(NextSeed()) * (1.0 / 4294967296.0);
}

void Randomize()
{
    LARGE_INTEGER counter;
    if (QueryPerformanceCounter(&counter))
        RandSeed = static_cast<std::int32_t>(counter.LowPart);
    else
        RandSeed = static_cast<std::int32_t>(GetTickCount());
}

} // namespace rt
