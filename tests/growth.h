// Timing tests that a busy machine cannot fail: telling linear from quadratic work by the same
// work on an input of n and of 8n items, and a limit on how long one piece of work may take.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

struct TGrowth {
    double Small = 0; // seconds for n
    double Large = 0; // seconds for 8n
    int Rounds = 0;
    double Ratio() const { return Large / std::max(Small, 1e-4); }
};

// Linear work grows about 8 times from n to 8n, quadratic work 64 times.
constexpr double kLinearGrowthBound = 20;

// work(size) does the whole work for an input of that size. The small input runs eight times in
// one timed stretch, as long as one run of the large input: on a busy machine a short run fits
// in one time slice of the processor where a long one is shared with other programs, and timed
// alike both lose the same share. The two take turns, so that a busy spell slows both, and each
// keeps its fastest round. Rounds go on (up to maxRounds) while the ratio is still above the
// linear bound, so that a busy machine cannot fail linear work, whereas quadratic work stays
// above the bound however often it runs. Prints both times, so that a run's log holds the
// figures.
inline TGrowth MeasureGrowth(const std::string& what, int n, const std::function<void(int)>& work,
                             int minRounds = 3, int maxRounds = 12)
{
    auto timed = [&](int size, int runs) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < runs; ++i)
            work(size);
        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
        return spent.count() / runs;
    };
    TGrowth growth;
    growth.Small = growth.Large = 1e9;
    while (growth.Rounds < maxRounds &&
           (growth.Rounds < minRounds || growth.Ratio() >= kLinearGrowthBound)) {
        growth.Small = std::min(growth.Small, timed(n, 8));
        growth.Large = std::min(growth.Large, timed(8 * n, 1));
        ++growth.Rounds;
    }
    std::printf("[growth] %s: n=%d %.1f ms, 8n=%d %.1f ms, ratio %.1f (fastest of %d rounds)\n",
                what.c_str(), n, growth.Small * 1000, 8 * n, growth.Large * 1000, growth.Ratio(),
                growth.Rounds);
    std::fflush(stdout);
    return growth;
}

// The fastest run of work, in seconds, where work runs again (up to maxRuns times in all) while
// no run has stayed under the limit: a limit on how long work may take holds on a busy machine,
// where one run can lose its processor for a while, and costs one run where the machine is idle.
inline double FastestRun(double limit, const std::function<void()>& work, int maxRuns = 4)
{
    double fastest = 1e9;
    for (int run = 0; run < maxRuns && fastest >= limit; ++run) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
        fastest = std::min(fastest, spent.count());
        if (::testing::Test::HasFatalFailure())
            break;
    }
    return fastest;
}
