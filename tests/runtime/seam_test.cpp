// Seams: a scoped setting comes back however the scope ends, nested scopes unwind in order, and
// threads may set a seam while others read and call it.
#include "runtime/core/seam.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace seam_test {

namespace {

rt::TSeam<std::optional<int>> depth;
rt::TSeam<std::function<std::string()>> answer;

std::optional<int> SetDepth(std::optional<int> value)
{
    return depth.Set(value);
}

std::function<std::string()> SetAnswer(std::function<std::string()> hook)
{
    return answer.Set(std::move(hook));
}

} // namespace

TEST(Seams, ScopesPutBackWhatWasThereInOrderAlsoWhenTheyEndByAnException)
{
    ASSERT_FALSE(depth.Get());
    {
        const auto outer = rt::ScopedSeam(SetDepth, 16);
        EXPECT_EQ(depth.Get(), 16);
        EXPECT_FALSE(outer.Previous());
        try {
            const auto inner = rt::ScopedSeam(SetDepth, 8);
            EXPECT_EQ(depth.Get(), 8);
            EXPECT_EQ(inner.Previous(), 16);
            throw std::runtime_error("test ends early");
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(depth.Get(), 16);
        SetDepth(24); // a plain set inside a scope is undone by the scope too
    }
    EXPECT_FALSE(depth.Get());
}

TEST(Seams, ThreadsSetWhileOthersReadAndCall)
{
    std::atomic<bool> stop{false};
    std::atomic<int> calls{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i)
        readers.emplace_back([&] {
            while (!stop) {
                // A copy is whole: either no hook or one of the two, never a torn one.
                if (const auto hook = answer.Get()) {
                    const std::string text = hook();
                    EXPECT_TRUE(text == "first answer of some length" ||
                                text == "second answer, longer than the first one")
                        << text;
                    ++calls;
                }
            }
        });
    // At least 2000 rounds, and on until the readers have called the hooks often (threads may
    // start late), for at most 20 s.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int round = 0; round < 2000 || (calls < 1000 && std::chrono::steady_clock::now() < until);
         ++round) {
        const auto scoped =
            rt::ScopedSeam(SetAnswer, [] { return std::string("first answer of some length"); });
        SetAnswer([] { return std::string("second answer, longer than the first one"); });
        if (round % 64 == 0)
            std::this_thread::yield();
    }
    stop = true;
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_FALSE(answer.Get());
    EXPECT_GT(calls.load(), 0);
}

}  // namespace seam_test
