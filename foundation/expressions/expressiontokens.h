// Tokens of the expression language that data files (pictures, skins, branding) use to compute
// values from variables the calling code supplies: the tokenizer produces them and the evaluator
// reduces them. The fifteen operation classes carry their word, their precedence level and what
// they compute.
#pragma once

#include "runtime/core/exceptions.h"
#include "runtime/variants/variant.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Any expression that cannot be evaluated; the evaluators cache answers it with its default.
class EEvaluateExpressionError : public rt::Exception {
public:
    using Exception::Exception;
    const char* ClassName() const override { return "EEvaluateExpressionError"; }
};

// What a token is, so that the evaluator can tell them apart without asking the type system.
enum TTokenKind : uint8_t {
    tkExpression,
    tkString,
    tkParenOpen,
    tkParenClose,
    tkOperator,
    tkValue
};

class TToken {
public:
    virtual ~TToken() = default;
    TToken(const TToken&) = delete;
    TToken& operator=(const TToken&) = delete;

    TTokenKind Kind() const { return kind_; }

protected:
    explicit TToken(TTokenKind kind) : kind_(kind) {}
    // For the evaluator's values, kept by value in a list.
    TToken(TToken&&) noexcept = default;

private:
    TTokenKind kind_;
};

// Owns its tokens.
class TTokenList {
public:
    void Add(std::unique_ptr<TToken> token) { items_.push_back(std::move(token)); }
    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    const TToken& Items(int32_t index) const { return *items_.at(static_cast<size_t>(index)); }
    void Clear() { items_.clear(); }

private:
    std::vector<std::unique_ptr<TToken>> items_;
};

// A word: a number or a variable name, as written.
class TExpressionToken : public TToken {
public:
    explicit TExpressionToken(std::string text) : TExpressionToken(tkExpression, std::move(text)) {}
    const std::string& Text() const { return text_; }

protected:
    TExpressionToken(TTokenKind kind, std::string text) : TToken(kind), text_(std::move(text)) {}

private:
    std::string text_;
};

// A quoted literal; the text is without its quotes, doubled quotes made single.
class TStringToken : public TExpressionToken {
public:
    explicit TStringToken(std::string text) : TExpressionToken(tkString, std::move(text)) {}
};

class TParenOpenToken : public TToken {
public:
    TParenOpenToken() : TToken(tkParenOpen) {}
};

class TParenCloseToken : public TToken {
public:
    TParenCloseToken() : TToken(tkParenClose) {}
};

// A value computed while an expression is evaluated.
class TValueToken : public TToken {
public:
    explicit TValueToken(rt::Variant value) : TToken(tkValue), value_(std::move(value)) {}
    const rt::Variant& Value() const { return value_; }

private:
    rt::Variant value_;
};

class TOperatorToken : public TToken {
public:
    // Precedence level: 0 binds tightest, 5 loosest.
    virtual int32_t Priority() const = 0;
    // False for an operator that takes only the operand on its right.
    virtual bool HasLeftOperand() const { return true; }
    // The operator's name in error messages ("Add", "Not").
    virtual const char* OperationName() const = 0;
    // The operation on variants; left is Empty without a left operand. Variant errors propagate;
    // an operator that does not compute raises EEvaluateExpressionError "Unknown operation type".
    virtual rt::Variant Compute(const rt::Variant& left, const rt::Variant& right) const;

protected:
    TOperatorToken() : TToken(tkOperator) {}
};

// Base of the fifteen operations below.
class TOperationToken : public TOperatorToken {};

class TAndOperationToken : public TOperationToken {
public:
    static bool Matches(std::string_view text);
    int32_t Priority() const override { return 5; }
    const char* OperationName() const override { return "And"; }
    rt::Variant Compute(const rt::Variant& left, const rt::Variant& right) const override;
};

class TOrOperationToken : public TOperationToken {
public:
    static bool Matches(std::string_view text);
    int32_t Priority() const override { return 5; }
    const char* OperationName() const override { return "Or"; }
    rt::Variant Compute(const rt::Variant& left, const rt::Variant& right) const override;
};

class TNotOperationToken : public TOperationToken {
public:
    static bool Matches(std::string_view text);
    int32_t Priority() const override { return 0; }
    bool HasLeftOperand() const override { return false; }
    const char* OperationName() const override { return "Not"; }
    rt::Variant Compute(const rt::Variant& left, const rt::Variant& right) const override;
};

class TEqualOperationToken : public TOperationToken {
public:
    static bool Matches(std::string_view text);
    int32_t Priority() const override { return 4; }
    const char* OperationName() const override { return "Equal"; }
    rt::Variant Compute(const rt::Variant& left, const rt::Variant& right) const override;
};

class TNotEqualOperationToken : public TOperationToken {
public:
    static bool Matches(std::string_view text);
    int32_t Priority() const override { return 4; }
    const char* OperationName() const override { return "NotEqual"; }
    rt::Variant Compute(const rt::Variant& left, const rt::Variant& right) const override;
};

class TLessThanOperationToken : public TOperationToken {
public:
    static bool Matches(std::string_view text);
    int32_t Priority() const override { return 3; }
    const char* OperationName() const override { return "LessThan"; }
    rt::Variant Compute(const rt::Variant& left, const rt::Variant& right) const override;
};

class TGreaterThanOperationToken : public TOperationToken {
public:
    static bool Matches(std::string_view text);
    int32_t Priority() const override { return 3; }
    const char* OperationName() const override { return "GreaterThan"; }
    rt::Variant Compute(const rt::Variant& left, const rt::Variant& right) const override;
};

class TLessOrEqualThanOperationToken : public TOperationToken {
public:
    static bool Matches(std::string_view text);
    int32_t Priority() const override { return 3; }
    const char* OperationName() const override { return "LessOrEqualThan"; }
    rt::Variant Compute(const rt::Variant& left, const rt::Variant& right) const override;
};

class TGreaterOrEqualThanOperationToken : public TOperationToken {
public:
    static bool Matches(std::string_view text);
    int32_t Priority() const override { return 3; }
    const char* OperationName() const override { return "GreaterOrEqualThan"; }
    rt::Variant Compute(const rt::Variant& left, const rt::Variant& right) const override;
};

class TAddOperationToken : public TOperationToken {
public:
    static bool Matches(std::string_view text);
    int32_t Priority() const override { return 2; }
    const char* OperationName() const override { return "Add"; }
    rt::Variant Compute(const rt::Variant& left, const rt::Variant& right) const override;
};

class TMinusOperationToken : public TOperationToken {
public:
    static bool Matches(std::string_view text);
    int32_t Priority() const override { return 2; }
    const char* OperationName() const override { return "Minus"; }
    rt::Variant Compute(const rt::Variant& left, const rt::Variant& right) const override;
};

class TMultiplyOperationToken : public TOperationToken {
public:
    static bool Matches(std::string_view text);
    int32_t Priority() const override { return 1; }
    const char* OperationName() const override { return "Multiply"; }
    rt::Variant Compute(const rt::Variant& left, const rt::Variant& right) const override;
};

// "/" divides as integers (the quotient truncated); stored expressions rely on it.
class TDivideOperationToken : public TOperationToken {
public:
    static bool Matches(std::string_view text);
    int32_t Priority() const override { return 1; }
    const char* OperationName() const override { return "Divide"; }
    rt::Variant Compute(const rt::Variant& left, const rt::Variant& right) const override;
};

class TModuloOperationToken : public TOperationToken {
public:
    static bool Matches(std::string_view text);
    int32_t Priority() const override { return 1; }
    const char* OperationName() const override { return "Modulo"; }
    rt::Variant Compute(const rt::Variant& left, const rt::Variant& right) const override;
};

// "div" divides as reals, the other way round from what the word suggests; stored expressions
// rely on it.
class TIntegerDivisionOperationToken : public TOperationToken {
public:
    static bool Matches(std::string_view text);
    int32_t Priority() const override { return 1; }
    const char* OperationName() const override { return "IntegerDivision"; }
    rt::Variant Compute(const rt::Variant& left, const rt::Variant& right) const override;
};

// An operation class as the tokenizer sees it before any instance exists.
struct TOperationClass {
    bool (*Matches)(std::string_view text);
    std::unique_ptr<TOperationToken> (*Create)();
};

// The fifteen operations in the order in which the tokenizer tries them.
std::span<const TOperationClass> OperationClasses();

enum TLogicalOperatorWord { lwAnd, lwOr, lwNot };

// The localised word of a logical operator from the system's text table, accepted besides the
// English word. The system's own texts are built in, in English, so it is the English word.
std::string LocalisedOperatorWord(TLogicalOperatorWord word);
