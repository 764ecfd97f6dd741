// Variant operators and comparisons; the rules are listed in variant.h.
#include "runtime/variants/variant_value.h"

#include <cmath>
#include <compare>
#include <limits>

namespace rt {

using namespace variant_detail;

namespace {

constexpr std::int64_t CurrencyScale = 10000;
constexpr double Int64Limit = 9223372036854775808.0;

enum class Op { Add, Subtract, Multiply };
enum class Num { Integer, Int64, Currency, Double, Date };

struct Operand {
    Num num = Num::Integer;
    std::int64_t integer = 0; // Integer, Int64, Currency (times 10000)
    double real = 0;          // Double, Date
};

// Null and the types without arithmetic are dealt with before operands are built.
Operand ToOperand(const Value& v)
{
    switch (v.kind) {
    case Kind::Empty:
        return {Num::Integer, 0, 0};
    case Kind::Boolean:
    case Kind::Integer:
        return {Num::Integer, v.integer, 0};
    case Kind::Int64:
        return {Num::Int64, v.integer, 0};
    case Kind::Currency:
        return {Num::Currency, v.integer, 0};
    case Kind::Float:
        return {Num::Double, 0, v.real};
    case Kind::Date:
        return {Num::Date, 0, v.real};
    case Kind::Text:
        return {Num::Double, 0, ToDouble(v, varDouble)};
    default:
        InvalidOpError();
    }
}

double Real(const Operand& o)
{
    switch (o.num) {
    case Num::Integer:
    case Num::Int64:
        return static_cast<double>(o.integer);
    case Num::Currency:
        return static_cast<double>(o.integer) / CurrencyScale;
    default:
        return o.real;
    }
}

// The FPU's exceptions, which the platform's runtime leaves switched on.
double CheckReal(double result, double a, double b)
{
    if (std::isnan(result) && !std::isnan(a) && !std::isnan(b))
        throw EInvalidOp("Invalid floating point operation");
    if (std::isinf(result) && std::isfinite(a) && std::isfinite(b))
        throw EOverflow("Floating point overflow");
    return result;
}

double RealDivide(double a, double b)
{
    if (b == 0) {
        if (a == 0)
            throw EInvalidOp("Invalid floating point operation");
        if (std::isfinite(a))
            throw EZeroDivide("Floating point division by zero");
    }
    return CheckReal(a / b, a, b);
}

// Integer arithmetic that reports overflow instead of wrapping.
std::int64_t CheckedInt64(Op op, std::int64_t a, std::int64_t b)
{
    std::int64_t result = 0;
    bool overflow = false;
    switch (op) {
    case Op::Add:
        overflow = __builtin_add_overflow(a, b, &result);
        break;
    case Op::Subtract:
        overflow = __builtin_sub_overflow(a, b, &result);
        break;
    case Op::Multiply:
        overflow = __builtin_mul_overflow(a, b, &result);
        break;
    }
    if (overflow)
        OverflowError();
    return result;
}

Variant IntegerResult(std::int64_t value)
{
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max())
        OverflowError();
    return static_cast<int>(value);
}

Variant CurrencyResult(std::int64_t scaled)
{
    CY result;
    result.int64 = scaled;
    return result;
}

std::int64_t Scaled(const Operand& o)
{
    if (o.num == Num::Currency)
        return o.integer;
    return CheckedInt64(Op::Multiply, o.integer, CurrencyScale);
}

Num ResultType(Op op, Num a, Num b)
{
    if (a == Num::Date || b == Num::Date) {
        if (op == Op::Add)
            return Num::Date;
        if (op == Op::Subtract)
            return a == b ? Num::Double : Num::Date;
        return Num::Double;
    }
    if (a == Num::Double || b == Num::Double)
        return Num::Double;
    if (a == Num::Currency || b == Num::Currency)
        return Num::Currency;
    if (a == Num::Int64 || b == Num::Int64)
        return Num::Int64;
    return Num::Integer;
}

Variant Concatenate(const Value& a, const Value& b)
{
    if (!a.wide && !b.wide) {
        // One copy of each side: chains of additions copy their growing text once per step.
        std::string text;
        text.reserve(a.text.size() + b.text.size());
        text.append(a.text);
        text.append(b.text);
        return Variant(std::move(text));
    }
    return Widen(a) + Widen(b);
}

Variant Arithmetic(Op op, const Variant& left, const Variant& right)
{
    const Value a = Load(left);
    const Value b = Load(right);
    if (a.kind == Kind::Other || b.kind == Kind::Other)
        InvalidOpError();
    if (a.kind == Kind::Null || b.kind == Kind::Null)
        return Null();
    if (op == Op::Add && IsTextOrEmpty(a) && IsTextOrEmpty(b) &&
        (a.kind == Kind::Text || b.kind == Kind::Text))
        return Concatenate(a, b);

    const Operand x = ToOperand(a);
    const Operand y = ToOperand(b);
    switch (ResultType(op, x.num, y.num)) {
    case Num::Integer:
        return IntegerResult(CheckedInt64(op, x.integer, y.integer));
    case Num::Int64:
        return static_cast<long long>(CheckedInt64(op, x.integer, y.integer));
    case Num::Currency:
        if (op != Op::Multiply)
            return CurrencyResult(CheckedInt64(op, Scaled(x), Scaled(y)));
        // An amount times a whole number stays exact.
        if (x.num != Num::Currency || y.num != Num::Currency)
            return CurrencyResult(CheckedInt64(op, x.integer, y.integer));
        {
            // Both scaled: the product of two amounts goes through a double.
            const double product = std::nearbyint(Real(x) * Real(y) * CurrencyScale);
            if (!(product >= -Int64Limit && product < Int64Limit))
                OverflowError();
            return CurrencyResult(static_cast<std::int64_t>(product));
        }
    case Num::Double:
    case Num::Date: {
        const double p = Real(x);
        const double q = Real(y);
        double result = 0;
        switch (op) {
        case Op::Add:
            result = p + q;
            break;
        case Op::Subtract:
            result = p - q;
            break;
        case Op::Multiply:
            result = p * q;
            break;
        }
        result = CheckReal(result, p, q);
        if (ResultType(op, x.num, y.num) == Num::Date)
            return VarFromDateTime(result);
        return result;
    }
    }
    return Variant();
}

// Operands of div, mod and the bitwise operators: Int64 when either is 64-bit, else Integer.
struct IntegerPair {
    bool wide = false;
    std::int64_t a = 0;
    std::int64_t b = 0;
};

std::int64_t IntegerOperand(const Value& v, bool wide)
{
    if (wide)
        return ToInt64(v, varInt64);
    return ToInt32(v);
}

IntegerPair Integers(const Value& a, const Value& b)
{
    IntegerPair pair;
    pair.wide = a.kind == Kind::Int64 || b.kind == Kind::Int64;
    pair.a = IntegerOperand(a, pair.wide);
    pair.b = IntegerOperand(b, pair.wide);
    return pair;
}

Variant IntegerVariant(std::int64_t value, bool wide)
{
    if (wide)
        return static_cast<long long>(value);
    return IntegerResult(value);
}

enum class IntOp { Div, Mod };

Variant Division(IntOp op, const Variant& left, const Variant& right)
{
    const Value a = Load(left);
    const Value b = Load(right);
    if (a.kind == Kind::Other || b.kind == Kind::Other)
        InvalidOpError();
    if (a.kind == Kind::Null || b.kind == Kind::Null)
        return Null();
    const IntegerPair n = Integers(a, b);
    if (n.b == 0)
        throw EDivByZero("Division by zero");
    if (n.b == -1) {
        // The one quotient that overflows; its remainder is 0 (the CPU would fault on both).
        if (op == IntOp::Mod)
            return IntegerVariant(0, n.wide);
        if (n.a == std::numeric_limits<std::int64_t>::min())
            OverflowError();
        return IntegerVariant(-n.a, n.wide);
    }
    return IntegerVariant(op == IntOp::Div ? n.a / n.b : n.a % n.b, n.wide);
}

enum class BitOp { And, Or, Xor };

Variant Logical(BitOp op, const Variant& left, const Variant& right)
{
    const Value a = Load(left);
    const Value b = Load(right);
    if (a.kind == Kind::Other || b.kind == Kind::Other)
        InvalidOpError();
    if (a.kind == Kind::Null || b.kind == Kind::Null)
        return Null();
    if ((a.kind == Kind::Boolean || b.kind == Kind::Boolean) && IsBooleanLike(a) &&
        IsBooleanLike(b)) {
        const bool p = ToBoolean(a);
        const bool q = ToBoolean(b);
        switch (op) {
        case BitOp::And:
            return p && q;
        case BitOp::Or:
            return p || q;
        case BitOp::Xor:
            return p != q;
        }
    }
    const IntegerPair n = Integers(a, b);
    switch (op) {
    case BitOp::And:
        return IntegerVariant(n.a & n.b, n.wide);
    case BitOp::Or:
        return IntegerVariant(n.a | n.b, n.wide);
    case BitOp::Xor:
        return IntegerVariant(n.a ^ n.b, n.wide);
    }
    return Variant();
}

// ---- Comparison ----------------------------------------------------------------------------

std::partial_ordering Order(int comparison)
{
    return comparison < 0   ? std::partial_ordering::less
           : comparison > 0 ? std::partial_ordering::greater
                            : std::partial_ordering::equivalent;
}

std::partial_ordering CompareTexts(const Value& a, const Value& b)
{
    // The locale's order first; texts it calls equal but that differ still must not be equal.
    if (!a.wide && !b.wide) {
        const int byLocale = AnsiCompareStr(a.text, b.text);
        return Order(byLocale != 0 ? byLocale : CompareStr(a.text, b.text));
    }
    const std::wstring p = Widen(a);
    const std::wstring q = Widen(b);
    const int byLocale = WideCompareStr(p, q);
    return Order(byLocale != 0 ? byLocale : p.compare(q));
}

std::partial_ordering Compare(const Variant& left, const Variant& right)
{
    const Value a = Load(left);
    const Value b = Load(right);
    if (a.kind == Kind::Null || b.kind == Kind::Null) {
        if (a.kind == b.kind)
            return std::partial_ordering::equivalent;
        return a.kind == Kind::Null ? std::partial_ordering::less : std::partial_ordering::greater;
    }
    if (a.kind == Kind::Other || b.kind == Kind::Other) {
        const bool same = a.kind == b.kind && a.type == b.type && a.hasIdentity && b.hasIdentity &&
                          a.identity == b.identity;
        return same ? std::partial_ordering::equivalent : std::partial_ordering::unordered;
    }
    if (a.kind == Kind::Empty && b.kind == Kind::Empty)
        return std::partial_ordering::equivalent;
    if (IsTextOrEmpty(a) && IsTextOrEmpty(b))
        return CompareTexts(a, b);
    if ((a.kind == Kind::Boolean || b.kind == Kind::Boolean) && IsBooleanLike(a) &&
        IsBooleanLike(b))
        return ToBoolean(a) <=> ToBoolean(b);

    const Operand x = ToOperand(a);
    const Operand y = ToOperand(b);
    const bool xWhole = x.num == Num::Integer || x.num == Num::Int64;
    const bool yWhole = y.num == Num::Integer || y.num == Num::Int64;
    if ((xWhole && yWhole) || (x.num == Num::Currency && y.num == Num::Currency))
        return x.integer <=> y.integer;
    return Real(x) <=> Real(y);
}

} // namespace

Variant operator+(const Variant& a, const Variant& b)
{
    return Arithmetic(Op::Add, a, b);
}

Variant operator-(const Variant& a, const Variant& b)
{
    return Arithmetic(Op::Subtract, a, b);
}

Variant operator*(const Variant& a, const Variant& b)
{
    return Arithmetic(Op::Multiply, a, b);
}

Variant operator/(const Variant& a, const Variant& b)
{
    const Value x = Load(a);
    const Value y = Load(b);
    if (x.kind == Kind::Other || y.kind == Kind::Other)
        InvalidOpError();
    if (x.kind == Kind::Null || y.kind == Kind::Null)
        return Null();
    return RealDivide(Real(ToOperand(x)), Real(ToOperand(y)));
}

Variant IntDiv(const Variant& a, const Variant& b)
{
    return Division(IntOp::Div, a, b);
}

Variant operator%(const Variant& a, const Variant& b)
{
    return Division(IntOp::Mod, a, b);
}

Variant operator&(const Variant& a, const Variant& b)
{
    return Logical(BitOp::And, a, b);
}

Variant operator|(const Variant& a, const Variant& b)
{
    return Logical(BitOp::Or, a, b);
}

Variant operator^(const Variant& a, const Variant& b)
{
    return Logical(BitOp::Xor, a, b);
}

Variant operator~(const Variant& a)
{
    const Value v = Load(a);
    if (v.kind == Kind::Other)
        InvalidOpError();
    if (v.kind == Kind::Null)
        return Null();
    if (v.kind == Kind::Boolean)
        return v.integer == 0;
    bool word = false;
    if (v.kind == Kind::Text && IsBooleanWord(Narrow(v), word))
        return !word;
    const bool wide = v.kind == Kind::Int64;
    return IntegerVariant(~IntegerOperand(v, wide), wide);
}

Variant operator-(const Variant& a)
{
    const Value v = Load(a);
    if (v.kind == Kind::Other)
        InvalidOpError();
    if (v.kind == Kind::Null)
        return Null();
    const Operand o = ToOperand(v);
    switch (o.num) {
    case Num::Integer:
        return IntegerResult(-o.integer);
    case Num::Int64:
        return static_cast<long long>(CheckedInt64(Op::Subtract, 0, o.integer));
    case Num::Currency:
        return CurrencyResult(CheckedInt64(Op::Subtract, 0, o.integer));
    case Num::Date:
        return VarFromDateTime(-o.real);
    case Num::Double:
        break;
    }
    return -o.real;
}

bool operator==(const Variant& a, const Variant& b)
{
    return Compare(a, b) == 0;
}

bool operator!=(const Variant& a, const Variant& b)
{
    return !(a == b);
}

bool operator<(const Variant& a, const Variant& b)
{
    return Compare(a, b) < 0;
}

bool operator<=(const Variant& a, const Variant& b)
{
    return Compare(a, b) <= 0;
}

bool operator>(const Variant& a, const Variant& b)
{
    return Compare(a, b) > 0;
}

bool operator>=(const Variant& a, const Variant& b)
{
    return Compare(a, b) >= 0;
}

} // namespace rt
