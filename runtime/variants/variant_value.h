// Shared by the variant implementation files only: one value read through its by-reference
// chain, the conversions built on it and the errors they raise.
#pragma once

#include "runtime/variants/variant.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace rt {

struct VariantAccess {
    static const VARIANT& Stored(const Variant& v) { return v.value_; }
    static const std::string& Text(const Variant& v) { return v.text_; }
};

namespace variant_detail {

enum class Kind { Empty, Null, Boolean, Integer, Int64, Float, Currency, Date, Text, Other };

struct Value {
    TVarType type = varEmpty; // after following references, varByRef stripped
    Kind kind = Kind::Empty;
    std::int64_t integer = 0; // Boolean (-1 / 0), Integer, Int64, Currency (times 10000)
    double real = 0;          // Float, Date
    bool wide = false;        // Text: which of the two views holds it
    // Never a null pointer, even when empty: the locale comparisons refuse one.
    std::string_view text = "";
    std::wstring_view wideText = L"";
    // Other: what makes two values the very same (interface pointer, error code, array), and
    // whether there is such a thing.
    bool hasIdentity = false;
    std::uintptr_t identity = 0;
};

// Follows VT_BYREF|VT_VARIANT chains; nullptr for a nil reference or a cycle.
const VARIANT* Follow(const VARIANT& raw);
// The views in the result point into v (or what it refers to): keep v alive while using them.
Value Load(const Variant& v);

[[noreturn]] void CastError(TVarType from, TVarType to);
[[noreturn]] void ConvertOverflow(TVarType from, TVarType to);
[[noreturn]] void OverflowError();
[[noreturn]] void InvalidOpError();
[[noreturn]] void OutOfMemoryError();
// Raises the variant error that matches a failed OLE call.
void CheckOle(HRESULT hr);

inline bool IsTextOrEmpty(const Value& v)
{
    return v.kind == Kind::Text || v.kind == Kind::Empty;
}
inline bool IsBooleanLike(const Value& v)
{
    return v.kind == Kind::Boolean || IsTextOrEmpty(v);
}

// The target type only names the conversion in error messages (and the range for integers).
std::int64_t ToInt64(const Value& v, TVarType target);
std::int32_t ToInt32(const Value& v);
double ToDouble(const Value& v, TVarType target);
std::int64_t ToCurrency(const Value& v);
bool ToBoolean(const Value& v);
// Null gives "" when nullAsEmpty, else raises.
std::string ToText(const Value& v, TVarType target, bool nullAsEmpty,
                   const TFormatSettings& numbers);
std::wstring ToWideText(const Value& v, TVarType target, bool nullAsEmpty);
// "True" / "False" in any case.
bool IsBooleanWord(std::string_view text, bool& value);
std::string Narrow(const Value& text);
std::wstring Widen(const Value& text);

} // namespace variant_detail
} // namespace rt
