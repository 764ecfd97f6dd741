// Scope-exit guards: the action runs once when the scope ends, normally or by an exception, and
// not at all once released; a moved guard runs only in its new owner; a failing clean-up never
// replaces the error that is already leaving the scope.
#include "runtime/core/scopeexit.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>
#include <vector>

namespace scopeexit_test {

TEST(ScopeExit, RunsOnceAtTheEndOfTheScopeHoweverItEndsUnlessReleased)
{
    std::vector<int> ran;
    {
        auto guard = rt::ScopeExit([&] { ran.push_back(1); });
        EXPECT_TRUE(ran.empty());
    }
    EXPECT_EQ(ran, (std::vector<int>{1}));

    EXPECT_THROW(
        {
            auto guard = rt::ScopeExit([&] { ran.push_back(2); });
            throw std::runtime_error("failed");
        },
        std::runtime_error);
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));

    {
        auto guard = rt::ScopeExit([&] { ran.push_back(3); });
        guard.Release();
    }
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

TEST(ScopeExit, GuardsUnwindInReverseOrderAndAMovedGuardRunsOnlyOnce)
{
    std::vector<int> ran;
    {
        auto first = rt::ScopeExit([&] { ran.push_back(1); });
        auto second = rt::ScopeExit([&] { ran.push_back(2); });
        auto moved = std::move(second);
    }
    EXPECT_EQ(ran, (std::vector<int>{2, 1}));
}

TEST(ScopeExit, AFailingActionReachesTheCallerUnlessAnotherErrorIsAlreadyLeavingTheScope)
{
    const auto failingCleanUp = [] { throw std::logic_error("clean-up failed"); };
    EXPECT_THROW({ auto guard = rt::ScopeExit(failingCleanUp); }, std::logic_error);
    try {
        auto guard = rt::ScopeExit(failingCleanUp);
        throw std::runtime_error("work failed");
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "work failed");
    }
}

} // namespace scopeexit_test
