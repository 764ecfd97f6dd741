// Evaluations of a 12-token expression with two variables: through the evaluators cache (the
// text tokenized once) and uncached (tokenized on every evaluation). Prints ns per evaluation.
// Usage: bench_expressions [count]   (default 1000000)
#include "foundation/expressions.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr const char* expression = "NOT (width * 2 + 10 < height div 4)";

struct TVariables {
    int32_t width = 0;
    int32_t height = 0;

    void Get(const std::string& name, rt::Variant& value) const
    {
        value = name == "width" ? width : height;
    }
};

template <class F> double NanosecondsPer(long count, F&& evaluate)
{
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < count; ++i)
        evaluate(i);
    const std::chrono::duration<double, std::nano> elapsed =
        std::chrono::steady_clock::now() - start;
    return elapsed.count() / static_cast<double>(count);
}

} // namespace

int main(int argc, char** argv)
{
    const long count = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1000000;
    if (count <= 0) {
        std::fprintf(stderr, "usage: bench_expressions [count]\n");
        return 2;
    }

    TVariables variables;
    const TExpressionVariableEvent onVariable = [&](const std::string& name, rt::Variant& value) {
        variables.Get(name, value);
    };
    TTokenList check;
    TokenizeExpression(expression, check);
    long trueResults = 0;

    TExpressionEvaluatorsCache cache(false, false);
    const double cached = NanosecondsPer(count, [&](long i) {
        variables.width = static_cast<int32_t>(i & 1023);
        variables.height = static_cast<int32_t>((i >> 2) & 4095);
        rt::Variant result;
        cache.Evaluate(expression, false, result, onVariable);
        trueResults += result.AsBoolean();
    });

    const double uncached = NanosecondsPer(count, [&](long i) {
        variables.width = static_cast<int32_t>(i & 1023);
        variables.height = static_cast<int32_t>((i >> 2) & 4095);
        TTokenList tokens;
        TokenizeExpression(expression, tokens);
        TExpressionEvaluator evaluator(tokens, onVariable);
        rt::Variant result;
        evaluator.Evaluate(result);
        trueResults += result.AsBoolean();
    });

    std::printf("expression: %s (%d tokens, 2 variables), %ld evaluations each\n", expression,
                check.Count(), count);
    std::printf("cached:   %8.1f ns per evaluation\n", cached);
    std::printf("uncached: %8.1f ns per evaluation\n", uncached);
    std::printf("(true results: %ld)\n", trueResults);
    return 0;
}
