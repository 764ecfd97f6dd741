// Evaluations of a 12-token expression with two variables: through the evaluators cache (the
// text tokenized once) and uncached (tokenized on every evaluation), next to the floor measured
// in the same run: a plain tree walk of the same expression, built once, over the same variant
// type and the same variable callback. Prints ns per evaluation and the cached / floor ratio.
// Usage: bench_expressions [count]   (default 1000000)
#include "foundation/expressions/expressions.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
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

// The floor: "NOT (width * 2 + 10 < height div 4)" as a tree of nodes, each computing its value
// from its children's with the variant operators the evaluator's operations use.
class TTreeNode {
public:
    virtual ~TTreeNode() = default;
    virtual rt::Variant Value(const TExpressionVariableEvent& onVariable) const = 0;
};

class TConstantNode : public TTreeNode {
public:
    explicit TConstantNode(int32_t value) : value_(value) {}
    rt::Variant Value(const TExpressionVariableEvent&) const override { return value_; }

private:
    rt::Variant value_;
};

class TVariableNode : public TTreeNode {
public:
    explicit TVariableNode(std::string name) : name_(std::move(name)) {}
    rt::Variant Value(const TExpressionVariableEvent& onVariable) const override
    {
        rt::Variant value;
        onVariable(name_, value);
        return value;
    }

private:
    std::string name_;
};

template <class Op> class TBinaryNode : public TTreeNode {
public:
    TBinaryNode(std::unique_ptr<TTreeNode> left, std::unique_ptr<TTreeNode> right)
        : left_(std::move(left)), right_(std::move(right))
    {
    }
    rt::Variant Value(const TExpressionVariableEvent& onVariable) const override
    {
        return Op()(left_->Value(onVariable), right_->Value(onVariable));
    }

private:
    std::unique_ptr<TTreeNode> left_;
    std::unique_ptr<TTreeNode> right_;
};

class TNotNode : public TTreeNode {
public:
    explicit TNotNode(std::unique_ptr<TTreeNode> operand) : operand_(std::move(operand)) {}
    rt::Variant Value(const TExpressionVariableEvent& onVariable) const override
    {
        return ~operand_->Value(onVariable);
    }

private:
    std::unique_ptr<TTreeNode> operand_;
};

struct TMultiply {
    rt::Variant operator()(const rt::Variant& a, const rt::Variant& b) const { return a * b; }
};
struct TAdd {
    rt::Variant operator()(const rt::Variant& a, const rt::Variant& b) const { return a + b; }
};
struct TLess {
    rt::Variant operator()(const rt::Variant& a, const rt::Variant& b) const { return a < b; }
};
struct TRealDivide {
    rt::Variant operator()(const rt::Variant& a, const rt::Variant& b) const { return a / b; }
};

std::unique_ptr<TTreeNode> ExpressionTree()
{
    auto product = std::make_unique<TBinaryNode<TMultiply>>(
        std::make_unique<TVariableNode>("width"), std::make_unique<TConstantNode>(2));
    auto sum = std::make_unique<TBinaryNode<TAdd>>(std::move(product),
                                                   std::make_unique<TConstantNode>(10));
    auto quotient = std::make_unique<TBinaryNode<TRealDivide>>(
        std::make_unique<TVariableNode>("height"), std::make_unique<TConstantNode>(4));
    auto less = std::make_unique<TBinaryNode<TLess>>(std::move(sum), std::move(quotient));
    return std::make_unique<TNotNode>(std::move(less));
}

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

    const std::unique_ptr<TTreeNode> tree = ExpressionTree();
    long floorTrueResults = 0;
    const double floor = NanosecondsPer(count, [&](long i) {
        variables.width = static_cast<int32_t>(i & 1023);
        variables.height = static_cast<int32_t>((i >> 2) & 4095);
        rt::Variant result = tree->Value(onVariable);
        floorTrueResults += result.AsBoolean();
    });
    if (floorTrueResults * 2 != trueResults) {
        std::fprintf(stderr, "the tree walk computes other results than the evaluator\n");
        return 1;
    }

    std::printf("expression: %s (%d tokens, 2 variables), %ld evaluations each\n", expression,
                check.Count(), count);
    std::printf("cached:          %8.1f ns per evaluation\n", cached);
    std::printf("uncached:        %8.1f ns per evaluation\n", uncached);
    std::printf("tree walk floor: %8.1f ns per evaluation\n", floor);
    std::printf("cached / tree walk: %.2fx\n", cached / floor);
    std::printf("(true results: %ld)\n", trueResults);
    return 0;
}
