#include "foundation/expressions/expressiontokens.h"

#include "runtime/text/sysutils.h"

#include <array>

namespace {

bool IsPrintableAscii(std::string_view text)
{
    for (const char c : text) {
        if (c < 0x21 || c > 0x7E)
            return false;
    }
    return true;
}

// The user locale's comparison is slow, and it is asked up to fifteen times for every word.
// Texts of printable ASCII characters that differ in more than the case of their letters
// never compare equal, so only the remaining pairs need it.
bool IsWord(std::string_view text, std::string_view word)
{
    if (IsPrintableAscii(text) && IsPrintableAscii(word) && !rt::SameText(text, word))
        return false;
    return rt::AnsiSameText(text, word);
}

// The logical operators also answer to their localised word.
bool IsLogicalWord(std::string_view text, std::string_view english, TLogicalOperatorWord which)
{
    if (IsWord(text, english))
        return true;
    const std::string localised = LocalisedOperatorWord(which);
    return !localised.empty() && localised != english && IsWord(text, localised);
}

template <class T> std::unique_ptr<TOperationToken> Create()
{
    return std::make_unique<T>();
}

template <class T> constexpr TOperationClass ClassOf()
{
    return {&T::Matches, &Create<T>};
}

constexpr std::array<TOperationClass, 15> operationClasses = {
    ClassOf<TAndOperationToken>(),
    ClassOf<TOrOperationToken>(),
    ClassOf<TNotOperationToken>(),
    ClassOf<TEqualOperationToken>(),
    ClassOf<TNotEqualOperationToken>(),
    ClassOf<TLessThanOperationToken>(),
    ClassOf<TGreaterThanOperationToken>(),
    ClassOf<TLessOrEqualThanOperationToken>(),
    ClassOf<TGreaterOrEqualThanOperationToken>(),
    ClassOf<TAddOperationToken>(),
    ClassOf<TMinusOperationToken>(),
    ClassOf<TMultiplyOperationToken>(),
    ClassOf<TDivideOperationToken>(),
    ClassOf<TModuloOperationToken>(),
    ClassOf<TIntegerDivisionOperationToken>(),
};

} // namespace

std::string LocalisedOperatorWord(TLogicalOperatorWord word)
{
    switch (word) {
    case lwAnd:
        return "AND";
    case lwOr:
        return "OR";
    case lwNot:
        return "NOT";
    }
    return {};
}

std::span<const TOperationClass> OperationClasses()
{
    return operationClasses;
}

rt::Variant TOperatorToken::Compute(const rt::Variant&, const rt::Variant&) const
{
    throw EEvaluateExpressionError("Unknown operation type");
}

bool TAndOperationToken::Matches(std::string_view text)
{
    return IsLogicalWord(text, "AND", lwAnd);
}

rt::Variant TAndOperationToken::Compute(const rt::Variant& left, const rt::Variant& right) const
{
    return left & right;
}

bool TOrOperationToken::Matches(std::string_view text)
{
    return IsLogicalWord(text, "OR", lwOr);
}

rt::Variant TOrOperationToken::Compute(const rt::Variant& left, const rt::Variant& right) const
{
    return left | right;
}

bool TNotOperationToken::Matches(std::string_view text)
{
    return IsLogicalWord(text, "NOT", lwNot);
}

rt::Variant TNotOperationToken::Compute(const rt::Variant&, const rt::Variant& right) const
{
    return ~right;
}

bool TEqualOperationToken::Matches(std::string_view text)
{
    return IsWord(text, "=");
}

rt::Variant TEqualOperationToken::Compute(const rt::Variant& left, const rt::Variant& right) const
{
    return left == right;
}

bool TNotEqualOperationToken::Matches(std::string_view text)
{
    return IsWord(text, "<>");
}

rt::Variant TNotEqualOperationToken::Compute(const rt::Variant& left,
                                             const rt::Variant& right) const
{
    return left != right;
}

bool TLessThanOperationToken::Matches(std::string_view text)
{
    return IsWord(text, "<");
}

rt::Variant TLessThanOperationToken::Compute(const rt::Variant& left,
                                             const rt::Variant& right) const
{
    return left < right;
}

bool TGreaterThanOperationToken::Matches(std::string_view text)
{
    return IsWord(text, ">");
}

rt::Variant TGreaterThanOperationToken::Compute(const rt::Variant& left,
                                                const rt::Variant& right) const
{
    return left > right;
}

bool TLessOrEqualThanOperationToken::Matches(std::string_view text)
{
    return IsWord(text, "<=");
}

rt::Variant TLessOrEqualThanOperationToken::Compute(const rt::Variant& left,
                                                    const rt::Variant& right) const
{
    return left <= right;
}

bool TGreaterOrEqualThanOperationToken::Matches(std::string_view text)
{
    return IsWord(text, ">=");
}

rt::Variant TGreaterOrEqualThanOperationToken::Compute(const rt::Variant& left,
                                                       const rt::Variant& right) const
{
    return left >= right;
}

bool TAddOperationToken::Matches(std::string_view text)
{
    return IsWord(text, "+");
}

rt::Variant TAddOperationToken::Compute(const rt::Variant& left, const rt::Variant& right) const
{
    return left + right;
}

bool TMinusOperationToken::Matches(std::string_view text)
{
    return IsWord(text, "-");
}

rt::Variant TMinusOperationToken::Compute(const rt::Variant& left, const rt::Variant& right) const
{
    return left - right;
}

bool TMultiplyOperationToken::Matches(std::string_view text)
{
    return IsWord(text, "*");
}

rt::Variant TMultiplyOperationToken::Compute(const rt::Variant& left,
                                             const rt::Variant& right) const
{
    return left * right;
}

bool TDivideOperationToken::Matches(std::string_view text)
{
    return IsWord(text, "/");
}

rt::Variant TDivideOperationToken::Compute(const rt::Variant& left, const rt::Variant& right) const
{
    return rt::IntDiv(left, right);
}

bool TModuloOperationToken::Matches(std::string_view text)
{
    return IsWord(text, "mod");
}

rt::Variant TModuloOperationToken::Compute(const rt::Variant& left, const rt::Variant& right) const
{
    return left % right;
}

bool TIntegerDivisionOperationToken::Matches(std::string_view text)
{
    return IsWord(text, "div");
}

rt::Variant TIntegerDivisionOperationToken::Compute(const rt::Variant& left,
                                                    const rt::Variant& right) const
{
    return left / right;
}
