// Telling linear from quadratic work in one run: the same work on an input of n and of 8n
// items, each timed as the best of a few rounds, and the ratio of the two.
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
    double Ratio() const { return Large / std::max(Small, 1e-4); }
};

// work(size) does the whole work for an input of that size. Prints both times, so that a run's
// log holds the figures.
inline TGrowth MeasureGrowth(const std::string& what, int n, const std::function<void(int)>& work,
                             int rounds = 3)
{
    auto best = [&](int size) {
        double fastest = 1e9;
        for (int i = 0; i < rounds; ++i) {
            const auto start = std::chrono::steady_clock::now();
            work(size);
            const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
            fastest = std::min(fastest, spent.count());
        }
        return fastest;
    };
    TGrowth growth;
    growth.Small = best(n);
    growth.Large = best(8 * n);
    std::printf("[growth] %s: n=%d %.1f ms, 8n=%d %.1f ms, ratio %.1f\n", what.c_str(), n,
                growth.Small * 1000, 8 * n, growth.Large * 1000, growth.Ratio());
    std::fflush(stdout);
    return growth;
}

// Linear work grows about 8 times from n to 8n, quadratic work 64 times; the bound leaves room
// for a busy machine.
constexpr double kLinearGrowthBound = 20;
