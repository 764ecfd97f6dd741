#include "foundation/expressions/expressions.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace expressions_test {

namespace {

using rt::Variant;

// ---- Tokenizer -------------------------------------------------------------------------------

// The tokens as "W:word S:string ( ) Add ...", operators by their names.
std::string Describe(const TTokenList& tokens)
{
    std::string text;
    for (int32_t i = 0; i < tokens.Count(); ++i) {
        const TToken& token = tokens.Items(i);
        if (!text.empty())
            text += ' ';
        switch (token.Kind()) {
        case tkExpression:
            text += "W:" + static_cast<const TExpressionToken&>(token).Text();
            break;
        case tkString:
            text += "S:" + static_cast<const TStringToken&>(token).Text();
            break;
        case tkParenOpen:
            text += '(';
            break;
        case tkParenClose:
            text += ')';
            break;
        case tkOperator:
            text += static_cast<const TOperatorToken&>(token).OperationName();
            break;
        case tkValue:
            text += "V";
            break;
        }
    }
    return text;
}

TEST(ExpressionTokenizer, SplitsTextIntoTokens)
{
    struct TCase {
        std::string text;
        bool succeeds;
        const char* tokens;
    } cases[] = {
        {"width*2", true, "W:width Multiply W:2"},
        {"a.b.c+1", true, "W:a.b.c Add W:1"},
        {"f(x)", true, "W:f ( W:x )"},
        {"'it''s'", true, "S:it's"},
        {"\"say \"\"hi\"\"\"", true, "S:say \"hi\""},
        {"'a\"b' \"c'd\"", true, "S:a\"b S:c'd"},
        {"'' \"\" ''''", true, "S: S: S:'"},
        {"a'b'c", true, "W:a S:b W:c"},
        {"\"width\"", true, "S:width"},
        {"x<=y<>z>=1", true, "W:x LessOrEqualThan W:y NotEqual W:z GreaterOrEqualThan W:1"},
        {"a = <b", true, "W:a Equal LessThan W:b"},
        // Runs of operator characters that are no operator become words.
        {"a=<b 1+-2", true, "W:a W:=< W:b W:1 W:+- W:2"},
        {"AND and Or nOt MOD Div / mod", true,
         "And And Or Not Modulo IntegerDivision Divide Modulo"},
        {"ANDY divide NOTE", true, "W:ANDY W:divide W:NOTE"},
        {"3.5 $FF 0x1f", true, "W:3.5 W:$FF W:0x1f"},
        {std::string("1\t+\r\n2\xA0*\0"
                     "3",
                     11),
         true, "W:1 Add W:2 Multiply W:3"},
        {"", true, ""},
        {" \t ", true, ""},
        // Text ending in operator characters or inside a literal fails; earlier tokens stay.
        {"1 +", false, "W:1"},
        {"(1 <=", false, "( W:1"},
        {"a 'b", false, "W:a"},
        {"a \"b''", false, "W:a"},
        {"'abc", false, ""},
    };
    for (const TCase& c : cases) {
        TTokenList tokens;
        EXPECT_EQ(TokenizeExpression(c.text, tokens), c.succeeds) << c.text;
        EXPECT_EQ(Describe(tokens), c.tokens) << c.text;
    }
}

// ---- Evaluator -------------------------------------------------------------------------------

using TVariables = std::map<std::string, Variant>;

// Evaluates text as the tokenizer leaves it, the variables answering the callback.
Variant Evaluate(const std::string& text, const TVariables& variables = {},
                 std::vector<std::string>* asked = nullptr)
{
    TTokenList tokens;
    TokenizeExpression(text, tokens);
    TExpressionEvaluator evaluator(tokens, [&](const std::string& name, Variant& value) {
        if (asked != nullptr)
            asked->push_back(name);
        const auto found = variables.find(name);
        if (found != variables.end())
            value = found->second;
    });
    Variant result;
    evaluator.Evaluate(result);
    return result;
}

std::string EvaluationError(const std::string& text, const TVariables& variables = {})
{
    try {
        const Variant value = Evaluate(text, variables);
        return "value " + VarToStr(value);
    } catch (const EEvaluateExpressionError& e) {
        return e.Message();
    }
}

TEST(ExpressionEvaluator, ComputesValues)
{
    const TVariables variables = {
        {"t", true}, {"f", false}, {"a", 1}, {"b", 5}, {"n", -7}, {"s", "text"},
    };
    struct TCase {
        const char* text;
        Variant expected;
        rt::TVarType type;
    } cases[] = {
        {"1 + 2 * 3", 7, rt::varInteger},
        {"(1 + 2) * 3", 9, rt::varInteger},
        {"2 * (3 + (4 - 1))", 12, rt::varInteger},
        {"((2))", 2, rt::varInteger},
        {"10 - 4 - 3", 3, rt::varInteger},
        {"24 / 4 / 2", 3, rt::varInteger},
        // "/" divides as integers, truncating; "div" divides as reals.
        {"7 / 2", 3, rt::varInteger},
        {"n / 2", -3, rt::varInteger},
        {"7 div 2", 3.5, rt::varDouble},
        {"7 mod 2", 1, rt::varInteger},
        {"7 MOD 4 + 7 Div 2", 6.5, rt::varDouble},
        {"1 + 2 * 3 mod 4", 3, rt::varInteger},
        // NOT binds tightest and takes only its right operand.
        {"NOT f AND f", false, rt::varBoolean},
        {"NOT (f AND f)", true, rt::varBoolean},
        {"not t or t", true, rt::varBoolean},
        {"NOT 0", -1, rt::varInteger},
        {"t AND NOT f", true, rt::varBoolean},
        // Comparisons come before AND / OR, order before equality.
        {"a = 1 OR b = 2", true, rt::varBoolean},
        {"a = 2 or b = 5 and a <> 1", false, rt::varBoolean},
        {"1 < 2 = 2 > 1", true, rt::varBoolean},
        {"2 + 3 > 4", true, rt::varBoolean},
        {"a <= 1 AND b >= 6", false, rt::varBoolean},
        {"5 AND 3 OR 8", 9, rt::varInteger},
        // Numbers: whole 32-bit integers, decimal or hexadecimal.
        {"$FF + 1", 256, rt::varInteger},
        {"0x10 + 0X10 + x1F + X1f", 94, rt::varInteger},
        {"$FFFFFFFF", -1, rt::varInteger},
        {"2147483647", INT_MAX, rt::varInteger},
        // Literals are strings, never variables.
        {"'it''s'", "it's", rt::varString},
        {"\"s\" + 's'", "ss", rt::varString},
        {"s + \"!\"", "text!", rt::varString},
        {"s = 'text'", true, rt::varBoolean},
        {"unknown", Variant(), rt::varEmpty},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.text);
        Variant value;
        ASSERT_NO_THROW(value = Evaluate(c.text, variables));
        EXPECT_EQ(VarType(value), c.type);
        EXPECT_TRUE(value == c.expected) << VarToStr(value);
    }
}

TEST(ExpressionEvaluator, AsksForEachVariableOncePerOccurrence)
{
    struct TCase {
        const char* text;
        std::vector<std::string> asked;
    } cases[] = {
        {"width * 2", {"width"}},     {"Width + width", {"Width", "width"}},
        {"3.5 + 1", {"3.5"}},         {"(a + b) * a", {"a", "b", "a"}},
        {"\"width\" + 'height'", {}}, {"0x1F + $10", {}},
    };
    for (const TCase& c : cases) {
        std::vector<std::string> asked;
        Evaluate(c.text, {{"width", 4}, {"Width", 4}, {"a", 1}, {"b", 2}}, &asked);
        EXPECT_EQ(asked, c.asked) << c.text;
    }
}

TEST(ExpressionEvaluator, ReportsWhatHasNoValue)
{
    const std::string noValue = "Unknown token type: don't know what to push on the stack";
    const std::string invalid = "Invalid Expression Value";
    struct TCase {
        std::string text;
        std::string message;
    } cases[] = {
        {"+ 1", "Expression required before Add operator"},
        {"(1 +)", "Expression required after Add operator"},
        {"(1 AND NOT)", "Expression required after Not operator"},
        {"1 + * 2", noValue},
        {"1 2", noValue},
        {"(+)", noValue},
        {"", noValue},
        {"()", noValue},
        {"(1 + 2", noValue},
        {"1 + 2)", noValue},
        {")(", noValue},
        {"'a' * 2", invalid},
        {"1 / 0", invalid},
        {"1 div 0", invalid},
        {"1 mod 0", invalid},
        {"2147483647 + 1", invalid},
        {"s - 1", invalid},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(EvaluationError(c.text, {{"s", "text"}}), c.message) << c.text;
}

TEST(ExpressionEvaluator, NamesTheOperatorWithoutOperand)
{
    const std::pair<const char*, const char*> operators[] = {
        {"AND", "And"},
        {"OR", "Or"},
        {"=", "Equal"},
        {"<>", "NotEqual"},
        {"<", "LessThan"},
        {">", "GreaterThan"},
        {"<=", "LessOrEqualThan"},
        {">=", "GreaterOrEqualThan"},
        {"+", "Add"},
        {"-", "Minus"},
        {"*", "Multiply"},
        {"/", "Divide"},
        {"mod", "Modulo"},
        {"div", "IntegerDivision"},
        {"NOT", "Not"},
    };
    for (const auto& [word, name] : operators) {
        const std::string op = word;
        if (op != "NOT") {
            EXPECT_EQ(EvaluationError("(" + op + " 1)"),
                      "Expression required before " + std::string(name) + " operator");
        }
        EXPECT_EQ(EvaluationError("(1 " + op + ")"),
                  "Expression required after " + std::string(name) + " operator");
    }
}

TEST(ExpressionEvaluator, OperatorWithoutComputationIsUnknown)
{
    class TPowerToken : public TOperationToken {
    public:
        int32_t Priority() const override { return 1; }
        const char* OperationName() const override { return "Power"; }
    };
    TTokenList tokens;
    tokens.Add(std::make_unique<TExpressionToken>("2"));
    tokens.Add(std::make_unique<TPowerToken>());
    tokens.Add(std::make_unique<TExpressionToken>("3"));
    TExpressionEvaluator evaluator(tokens, nullptr);
    Variant result;
    try {
        evaluator.Evaluate(result);
        FAIL() << "no error";
    } catch (const EEvaluateExpressionError& e) {
        EXPECT_EQ(e.Message(), "Unknown operation type");
    }
}

TEST(ExpressionEvaluator, DeepNestingAndLongChains)
{
    const size_t depth = 200000;
    EXPECT_TRUE(Evaluate(std::string(depth, '(') + "1" + std::string(depth, ')')) == 1);
    EXPECT_EQ(EvaluationError(std::string(depth, '(') + "1"),
              "Unknown token type: don't know what to push on the stack");

    std::string chain = "1";
    for (int i = 0; i < 20000; ++i)
        chain += " + 1";
    EXPECT_TRUE(Evaluate(chain) == 20001);
}

// Intermediate values go as soon as they are used and buffers grow by need, so long chains over
// long values take time and memory in proportion to what they compute.
TEST(ExpressionEvaluator, LongChainsOfLongValuesStayBounded)
{
    std::string terms = "s";
    for (int i = 1; i < 16384; ++i)
        terms += " + s";
    EXPECT_EQ(VarToStr(Evaluate(terms, {{"s", "ab"}})).size(), 2u * 16384);

    std::string wide = "v";
    for (int i = 1; i < 200; ++i)
        wide += "+v";
    EXPECT_EQ(VarToStr(Evaluate(wide, {{"v", std::string(10000, 'x')}})).size(), 2000000u);

    // A megabyte of text.
    std::string numbers = "1";
    while (numbers.size() < 1024 * 1024)
        numbers += "+1";
    EXPECT_TRUE(Evaluate(numbers) == static_cast<int32_t>(numbers.size() / 2 + 1));
}

// Generated texts of every shape: each must end in a value or in the evaluator's error.
TEST(ExpressionEvaluator, AnyTextEndsInValueOrError)
{
    static const char* const pieces[] = {
        "0",  "7",   "2147483647", "$1F", "0x", "x",   "3.5",   "a",   "b",  "s",  "n",
        "e",  "big", "d",          "AND", "or", "NOT", "=",     "<>",  "<",  ">",  "<=",
        ">=", "+",   "-",          "*",   "/",  "mod", "div",   "=<",  "+-", "(",  ")",
        "(",  ")",   "'x'",        "'",   "\"", "''",  "\"y\"", "'1'", " ",  "\t", "\xA0",
    };
    const TVariables variables = {
        {"a", 1},         {"b", true},        {"s", "text"}, {"n", rt::Null()},
        {"e", Variant()}, {"big", LLONG_MAX}, {"d", 2.5},
    };
    const auto onVariable = [&](const std::string& name, Variant& value) {
        const auto found = variables.find(name);
        if (found != variables.end())
            value = found->second;
    };

    // Crafted: long chains over long values, many groups, an operator left without operand.
    std::vector<std::string> crafted = {std::string(5000, '(') + "s" + std::string(4999, ')')};
    std::string chain = "s";
    for (int i = 0; i < 3000; ++i)
        chain += i % 3 ? " + s" : " + (s + big)";
    crafted.push_back(chain);
    crafted.push_back(chain + " *");
    crafted.push_back("NOT " + chain);
    for (const std::string& text : crafted) {
        try {
            TTokenList tokens;
            TokenizeExpression(text, tokens);
            TExpressionEvaluator evaluator(tokens, onVariable);
            Variant result;
            evaluator.Evaluate(result);
        } catch (const EEvaluateExpressionError&) {
        }
    }

    std::mt19937 random(20240611);
    std::uniform_int_distribution<size_t> pieceOf(0, std::size(pieces) - 1);
    std::uniform_int_distribution<int> lengthOf(0, 12);
    std::uniform_int_distribution<int> byteOf(0, 255);
    int failures = 0;
    for (int i = 0; i < 100000 && failures < 5; ++i) {
        std::string text;
        for (int n = lengthOf(random); n > 0; --n) {
            // Mostly pieces of the language, now and then any byte at all.
            if (byteOf(random) < 16)
                text += static_cast<char>(byteOf(random));
            else
                text += pieces[pieceOf(random)];
            if (byteOf(random) < 128)
                text += ' ';
        }
        try {
            TTokenList tokens;
            TokenizeExpression(text, tokens);
            TExpressionEvaluator evaluator(tokens, onVariable);
            Variant result;
            evaluator.Evaluate(result);
        } catch (const EEvaluateExpressionError&) {
        } catch (const std::exception& e) {
            ADD_FAILURE() << "[" << text << "] raised " << e.what();
            ++failures;
        }
    }
}

// ---- Cache -----------------------------------------------------------------------------------

struct ExpressionCache : testing::Test {
    // Answers every variable with its current value in values and records the names asked.
    TExpressionVariableEvent Callback()
    {
        return [this](const std::string& name, Variant& value) {
            asked.push_back(name);
            value = values[name];
        };
    }

    Variant Evaluate(TExpressionEvaluatorsCache& cache, std::string_view text,
                     const Variant& defaultValue = "default")
    {
        Variant result;
        cache.Evaluate(text, defaultValue, result, Callback());
        return result;
    }

    std::map<std::string, Variant> values;
    std::vector<std::string> asked;
};

TEST_F(ExpressionCache, TokenizesOnceAndEvaluatesEachTime)
{
    TExpressionEvaluatorsCache cache(false, false);
    values["A"] = 1;
    values["a"] = 100;
    EXPECT_TRUE(Evaluate(cache, "A + 1") == 2);
    values["A"] = 5;
    // The second text shares the first one's tokens, so the name is asked as first written.
    EXPECT_TRUE(Evaluate(cache, "a + 1") == 6);
    EXPECT_TRUE(Evaluate(cache, "A + 1") == 6);
    EXPECT_EQ(asked, (std::vector<std::string>{"A", "A", "A"}));
}

TEST_F(ExpressionCache, CaseSensitiveTextsAreDistinct)
{
    TExpressionEvaluatorsCache cache(false, true);
    values["A"] = 1;
    values["a"] = 100;
    EXPECT_TRUE(Evaluate(cache, "A + 1") == 2);
    EXPECT_TRUE(Evaluate(cache, "a + 1") == 101);
    EXPECT_EQ(asked, (std::vector<std::string>{"A", "a"}));
}

TEST_F(ExpressionCache, KeepsResultsWhenAsked)
{
    TExpressionEvaluatorsCache cache(true, false);
    values["x"] = 1;
    EXPECT_TRUE(Evaluate(cache, "x * 2") == 2);
    values["x"] = 10;
    EXPECT_TRUE(Evaluate(cache, "x * 2") == 2);
    EXPECT_EQ(asked, (std::vector<std::string>{"x"}));
    // A failure is not kept: the text is evaluated again.
    values["y"] = "no number";
    EXPECT_TRUE(Evaluate(cache, "y * 2") == "default");
    values["y"] = 3;
    EXPECT_TRUE(Evaluate(cache, "y * 2") == 6);
}

TEST_F(ExpressionCache, GivesTheDefaultForWhatHasNoValue)
{
    TExpressionEvaluatorsCache cache(false, false);
    struct TCase {
        const char* text;
        Variant expected;
    } cases[] = {
        {"1 +", 1}, // the trailing operator never becomes a token
        {"+ 1", "default"}, {"'a' * 2", "default"},       {"(1", "default"},
        {"", "default"},    {"'unterminated", "default"},
    };
    for (const TCase& c : cases)
        EXPECT_TRUE(Evaluate(cache, c.text) == c.expected) << c.text;

    // The default may be the result variable itself.
    Variant result = 42;
    cache.Evaluate("+ 1", result, result, Callback());
    EXPECT_TRUE(result == 42);
}

TEST_F(ExpressionCache, CallbackErrorsReachTheCaller)
{
    TExpressionEvaluatorsCache cache(false, false);
    Variant result;
    EXPECT_THROW(cache.Evaluate("x + 1", 0, result,
                                [](const std::string&, Variant&) {
                                    throw rt::EConvertError("no such value");
                                }),
                 rt::EConvertError);
    EXPECT_TRUE(result == 0);
}

TEST_F(ExpressionCache, CallbackMayEvaluateThroughTheSameCache)
{
    TExpressionEvaluatorsCache cache(false, false);
    // Each variable is itself an expression of the cache, so records are added while the
    // outer evaluation still reads its own.
    const std::map<std::string, std::string> formulas = {
        {"c", "b * 2"},
        {"b", "a + 1"},
        {"a", "40"},
        {"d", "c - b"},
    };
    TExpressionVariableEvent callback = [&](const std::string& name, Variant& value) {
        cache.Evaluate(formulas.at(name), Variant(), value, callback);
    };
    Variant result;
    cache.Evaluate("c + d + a", Variant(), result, callback);
    EXPECT_TRUE(result == 82 + 41 + 40);

    // The same text again while it is being evaluated: each level keeps its own values.
    int depth = 0;
    TExpressionVariableEvent again = [&](const std::string&, Variant& value) {
        if (++depth < 4)
            cache.Evaluate("n * 2 + 1", Variant(), value, again);
        else
            value = 1;
    };
    cache.Evaluate("n * 2 + 1", Variant(), result, again);
    EXPECT_TRUE(result == 31);
}

} // namespace

}  // namespace expressions_test
