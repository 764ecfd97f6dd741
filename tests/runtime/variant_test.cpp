#include "runtime/variants/variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <ostream>

namespace rt {
// Failure messages show the type and the text of a variant.
void PrintTo(const Variant& v, std::ostream* os)
{
    *os << VarTypeAsText(v.RawVType());
    try {
        *os << " " << VarToStr(v);
    } catch (const Exception&) {
    }
}
} // namespace rt

namespace variant_test {

using namespace rt;

namespace {

std::string Describe(const Variant& v)
{
    return VarTypeAsText(VarType(v)) + " " + VarToStr(v);
}
std::string Describe(std::int64_t value)
{
    return IntToStr(value);
}
std::string Describe(double value)
{
    return FloatToStr(value);
}
std::string Describe(bool value)
{
    return value ? "true" : "false";
}
std::string Describe(const std::string& value)
{
    return value;
}
std::string Describe(const std::wstring& value)
{
    return "L" + WideToAnsi(value);
}

// What an operation gave, or the class and message of what it raised.
template <class F> std::string Outcome(F f)
{
    try {
        return Describe(f());
    } catch (const Exception& e) {
        return std::string(e.ClassName()) + ": " + e.Message();
    }
}

std::string CastError(const char* from, const char* to)
{
    return std::string("EVariantTypeCastError: Could not convert variant of type (") + from +
           ") into type (" + to + ")";
}

std::string ConvertOverflow(const char* from, const char* to)
{
    return std::string("EVariantOverflowError: Overflow while converting variant of type (") +
           from + ") into type (" + to + ")";
}

CY Currency(std::int64_t scaled)
{
    CY value;
    value.int64 = scaled;
    return value;
}

// A COM object that only counts its references, to see copies and clears at work.
class Counted : public IUnknown {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (iid != IID_IUnknown) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        *out = this;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }

    ULONG refs = 1;
};

const TDateTime Sample = 43832 + (13 * 3600 + 5 * 60 + 9) / 86400.0; // 2020-01-02 13:05:09

} // namespace

TEST(Variant, TypeCodesAndTypeTests)
{
    Counted object;
    const struct {
        Variant value;
        TVarType type;
        const char* name;
        bool numeric;
        bool ordinal;
        bool text;
    } cases[] = {
        {Variant(), varEmpty, "Empty", false, false, false},
        {Null(), varNull, "Null", false, false, false},
        {Variant(short(1)), varSmallint, "Smallint", true, true, false},
        {Variant(1), varInteger, "Integer", true, true, false},
        {Variant(1.5f), varSingle, "Single", true, false, false},
        {Variant(1.5), varDouble, "Double", true, false, false},
        {Variant(Currency(15000)), varCurrency, "Currency", true, false, false},
        {VarFromDateTime(Sample), varDate, "Date", false, false, false},
        {Variant(L"w"), varOleStr, "OleStr", false, false, true},
        {Variant::FromError(DISP_E_PARAMNOTFOUND), varError, "Error", false, false, false},
        {Variant(true), varBoolean, "Boolean", true, true, false},
        {Variant(&object), varUnknown, "Unknown", false, false, false},
        {Variant(static_cast<signed char>(-1)), varShortInt, "ShortInt", true, true, false},
        {Variant(static_cast<unsigned char>(1)), varByte, "Byte", true, true, false},
        {Variant(static_cast<unsigned short>(1)), varWord, "Word", true, true, false},
        {Variant(1u), varLongWord, "LongWord", true, true, false},
        {Variant(1LL), varInt64, "Int64", true, true, false},
        {Variant("s"), varString, "String", false, false, true},
        {Variant(std::string("s")), varString, "String", false, false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VarType(c.value), c.type) << c.name;
        EXPECT_EQ(VarTypeAsText(VarType(c.value)), c.name);
        EXPECT_EQ(VarIsNumeric(c.value), c.numeric) << c.name;
        EXPECT_EQ(VarIsOrdinal(c.value), c.ordinal) << c.name;
        EXPECT_EQ(VarIsStr(c.value), c.text) << c.name;
        EXPECT_EQ(VarIsNull(c.value), c.type == varNull) << c.name;
        EXPECT_EQ(VarIsEmpty(c.value), c.type == varEmpty) << c.name;
    }
    EXPECT_EQ(VarTypeAsText(varByRef | varInteger), "ByRef Integer");
    EXPECT_EQ(VarTypeAsText(varArray | varVariant), "Array Variant");
    EXPECT_EQ(VarTypeAsText(0x0F), "$000F");
}

TEST(Variant, TextForms)
{
    const struct {
        Variant value;
        const char* text;
    } cases[] = {
        {Variant(), ""},
        {Null(), ""},
        {Variant(true), "True"},
        {Variant(false), "False"},
        {Variant(-42), "-42"},
        {Variant(4000000000u), "4000000000"},
        {Variant(-9223372036854775807LL - 1), "-9223372036854775808"},
        {Variant(1.5), "1.5"},
        {Variant(1.0 / 3), "0.333333333333333"},
        {Variant(1e20), "1E20"},
        // A Single shows its binary value to 15 digits, as the platform's runtime does.
        {Variant(0.1f), "0.100000001490116"},
        {Variant(Currency(125000)), "12.5"},
        {VarFromDateTime(43832), "1/2/2020"},
        {VarFromDateTime(Sample), "1/2/2020 1:05:09 PM"},
        {Variant(L"wide \u00E4"), "wide \xE4"},
        {Variant("8-bit"), "8-bit"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VarToStr(c.value), c.text) << c.text;
    EXPECT_EQ(VarToWideStr(Variant("\xE4")), L"\u00E4");
    EXPECT_EQ(VarToWideStr(Variant(2.5)), L"2.5");
    EXPECT_EQ(VarToWideStr(Null()), L"");

    TFormatSettings german =
        GetLocaleFormatSettings(MAKELCID(MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), SORT_DEFAULT));
    german.ThousandSeparator = '.';
    EXPECT_EQ(VarToStr(Variant(1234.5), german), "1234,5");
    EXPECT_EQ(VarToStr(Variant(Currency(-25000)), german), "-2,5");
    EXPECT_EQ(VarToStr(VarFromDateTime(Sample), german), "2.1.2020 13:05:09");

    Counted object;
    EXPECT_EQ(Outcome([&] { return VarToStr(Variant(&object)); }), CastError("Unknown", "String"));
}

TEST(Variant, Conversions)
{
    using Convert = std::function<std::string(const Variant&)>;
    const Convert integer = [](const Variant& v) {
        return Outcome([&] { return std::int64_t(v.AsInteger()); });
    };
    const Convert int64 = [](const Variant& v) { return Outcome([&] { return v.AsInt64(); }); };
    const Convert real = [](const Variant& v) { return Outcome([&] { return v.AsDouble(); }); };
    const Convert boolean = [](const Variant& v) { return Outcome([&] { return v.AsBoolean(); }); };
    const Convert text = [](const Variant& v) { return Outcome([&] { return v.AsString(); }); };
    const Convert wide = [](const Variant& v) { return Outcome([&] { return v.AsWideString(); }); };
    const Convert currency = [](const Variant& v) {
        return Outcome([&] { return std::int64_t(v.AsCurrency().int64); });
    };
    Counted object;
    const struct {
        Variant value;
        const Convert& convert;
        std::string expected;
    } cases[] = {
        {Variant("12"), integer, "12"},
        {Variant(L" -12"), integer, "-12"},
        {Variant("$1F"), integer, "31"},
        {Variant("$FFFFFFFF"), integer, "-1"},
        {Variant("$FFFFFFFF"), int64, "4294967295"},
        {Variant("12.5"), integer, "12"},
        {Variant("13.5"), integer, "14"},
        {Variant(2.5), integer, "2"},
        {Variant(-3.5), integer, "-4"},
        {Variant(Currency(25000)), integer, "2"},
        {Variant(Currency(35000)), integer, "4"},
        {Variant(true), integer, "-1"},
        {Variant(), integer, "0"},
        {Variant(4000000000u), integer, ConvertOverflow("LongWord", "Integer")},
        {Variant(3e9), integer, ConvertOverflow("Double", "Integer")},
        {Variant("abc"), integer, CastError("String", "Integer")},
        {Variant(L"abc"), integer, CastError("OleStr", "Integer")},
        {Variant(""), integer, CastError("String", "Integer")},
        {Null(), integer, CastError("Null", "Integer")},
        {Variant(&object), integer, CastError("Unknown", "Integer")},
        {Variant("9000000000"), int64, "9000000000"},
        {Variant(std::nan("")), int64, ConvertOverflow("Double", "Int64")},
        {Null(), int64, CastError("Null", "Int64")},
        {Variant("1.5"), real, "1.5"},
        {Variant("1e3"), real, "1000"},
        {Variant(Currency(15000)), real, "1.5"},
        {Variant(true), real, "-1"},
        {Variant("1,5"), real, CastError("String", "Double")},
        {Null(), real, CastError("Null", "Double")},
        {Variant("tRuE"), boolean, "true"},
        {Variant(L"FALSE"), boolean, "false"},
        {Variant("0"), boolean, "false"},
        {Variant("-2"), boolean, "true"},
        {Variant(0.5), boolean, "true"},
        {Variant(0), boolean, "false"},
        {Variant("yes"), boolean, CastError("String", "Boolean")},
        {Null(), boolean, CastError("Null", "Boolean")},
        {Variant(7), text, "7"},
        {Variant(), text, ""},
        {Null(), text, CastError("Null", "String")},
        {Variant(true), wide, "LTrue"},
        {Null(), wide, CastError("Null", "OleStr")},
        {Variant(1.23456), currency, "12346"},
        {Variant(3), currency, "30000"},
        {Variant(1e300), currency, ConvertOverflow("Double", "Currency")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.convert(c.value), c.expected) << testing::PrintToString(c.value);

    EXPECT_DOUBLE_EQ(Variant(43832.5).AsDateTime(), 43832.5);
    EXPECT_DOUBLE_EQ(Variant("1/2/2020").AsDateTime(), 43832);
    EXPECT_EQ(Outcome([] { return Variant("soon").AsDateTime(); }), CastError("String", "Date"));
    EXPECT_EQ(Variant(&object).AsUnknown(), &object);
    EXPECT_EQ(Variant().AsUnknown(), nullptr);
    EXPECT_EQ(Outcome([] { return Describe(bool(Variant(1).AsUnknown())); }),
              CastError("Integer", "Unknown"));
}

TEST(Variant, VarAsType)
{
    const struct {
        Variant value;
        TVarType type;
        std::string expected;
    } cases[] = {
        {Variant("12"), varInteger, "Integer 12"},
        {Variant(12), varString, "String 12"},
        {Variant(true), varOleStr, "OleStr True"},
        {Variant(1.5), varCurrency, "Currency 1.5"},
        {Variant(255), varByte, "Byte 255"},
        {Variant(300), varByte, ConvertOverflow("Integer", "Byte")},
        {Variant(-1), varLongWord, ConvertOverflow("Integer", "LongWord")},
        {Variant(-129), varShortInt, ConvertOverflow("Integer", "ShortInt")},
        {Variant(40000), varSmallint, ConvertOverflow("Integer", "Smallint")},
        {Variant(1e39), varSingle, ConvertOverflow("Double", "Single")},
        {Variant("0"), varBoolean, "Boolean False"},
        {Variant(43832), varDate, "Date 1/2/2020"},
        {Variant(5), varNull, "Null "},
        {Variant(5), varEmpty, "Empty "},
        {Null(), varVariant, "Null "},
        {Null(), varInteger, CastError("Null", "Integer")},
        {Variant(5), 0x0F, "EVariantBadVarTypeError: Invalid variant type"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Outcome([&] { return VarAsType(c.value, c.type); }), c.expected)
            << testing::PrintToString(c.value) << " to " << VarTypeAsText(c.type);
}

TEST(Variant, Operators)
{
    using Operator = Variant (*)(const Variant&, const Variant&);
    const Operator add = [](const Variant& a, const Variant& b) { return a + b; };
    const Operator sub = [](const Variant& a, const Variant& b) { return a - b; };
    const Operator mul = [](const Variant& a, const Variant& b) { return a * b; };
    const Operator div = [](const Variant& a, const Variant& b) { return a / b; };
    const Operator idiv = [](const Variant& a, const Variant& b) { return IntDiv(a, b); };
    const Operator mod = [](const Variant& a, const Variant& b) { return a % b; };
    const Operator band = [](const Variant& a, const Variant& b) { return a & b; };
    const Operator bor = [](const Variant& a, const Variant& b) { return a | b; };
    const Operator bxor = [](const Variant& a, const Variant& b) { return a ^ b; };
    const std::string overflow = "EVariantOverflowError: Variant overflow";
    const std::int32_t maxInt = std::numeric_limits<std::int32_t>::max();
    const std::int32_t minInt = std::numeric_limits<std::int32_t>::min();
    const long long maxInt64 = std::numeric_limits<long long>::max();
    Counted object;
    const struct {
        Variant a;
        Operator op;
        Variant b;
        std::string expected;
    } cases[] = {
        // Numbers and their result types.
        {1, add, 2, "Integer 3"},
        {short(3), add, static_cast<unsigned char>(4), "Integer 7"},
        {static_cast<unsigned char>(200), add, static_cast<unsigned char>(100), "Integer 300"},
        {4000000000u, add, 1, "Int64 4000000001"},
        {2.5, add, 2, "Double 4.5"},
        {1.5f, mul, 2, "Double 3"},
        {Currency(15000), mul, 2, "Currency 3"},
        {Currency(15000), mul, Currency(15000), "Currency 2.25"},
        {Currency(15000), add, 1, "Currency 2.5"},
        {Currency(15000), add, 0.5, "Double 2"},
        {VarFromDateTime(43832), add, 1.5, "Date 1/3/2020 12:00:00 PM"},
        {VarFromDateTime(43833), sub, VarFromDateTime(43832), "Double 1"},
        {VarFromDateTime(43832), sub, 1, "Date 1/1/2020"},
        {10, sub, 4, "Integer 6"},
        {true, add, 1, "Integer 0"},
        {Variant(), add, Variant(), "Integer 0"},
        {Variant(), add, 5, "Integer 5"},
        // Texts: concatenated by +, numbers otherwise.
        {"a", add, "b", "String ab"},
        {L"a", add, "b", "OleStr ab"},
        {"a", add, Variant(), "String a"},
        {"12", add, 3, "Double 15"},
        {"3", mul, "4", "Double 12"},
        {"abc", add, 3, CastError("String", "Double")},
        {"x", add, true, CastError("String", "Double")},
        // Null propagates; interfaces have no arithmetic.
        {Null(), add, 3, "Null "},
        {"a", add, Null(), "Null "},
        {Variant(&object), add, 1, "EVariantInvalidOpError: Invalid variant operation"},
        // Overflow raises instead of wrapping.
        {maxInt, add, 1, overflow},
        {minInt, sub, 1, overflow},
        {maxInt, mul, 2, overflow},
        {static_cast<long long>(maxInt), add, 1, "Int64 2147483648"},
        {maxInt64, add, 1, overflow},
        {1e308, mul, 10, "EOverflow: Floating point overflow"},
        // Division.
        {7, div, 2, "Double 3.5"},
        {"7", div, 2, "Double 3.5"},
        {1, div, 0, "EZeroDivide: Floating point division by zero"},
        {0, div, 0.0, "EInvalidOp: Invalid floating point operation"},
        {7, idiv, 2, "Integer 3"},
        {-7, idiv, 2, "Integer -3"},
        {7.5, idiv, 2, "Integer 4"},
        {"9", idiv, 2, "Integer 4"},
        {9000000000LL, idiv, 2, "Int64 4500000000"},
        {minInt, idiv, -1, overflow},
        {7, idiv, 0, "EDivByZero: Division by zero"},
        {7, mod, 2, "Integer 1"},
        {-7, mod, 2, "Integer -1"},
        {minInt, mod, -1, "Integer 0"},
        {7, mod, 0, "EDivByZero: Division by zero"},
        {Null(), mod, 0, "Null "},
        // Logical on Booleans, bitwise on integers.
        {true, band, false, "Boolean False"},
        {true, bor, false, "Boolean True"},
        {true, bxor, true, "Boolean False"},
        {"True", band, true, "Boolean True"},
        {"maybe", band, true, CastError("String", "Boolean")},
        {6, band, 3, "Integer 2"},
        {6, bor, 3, "Integer 7"},
        {6, bxor, 3, "Integer 5"},
        {true, band, 3, "Integer 3"},
        {0x100000000LL, bor, 1, "Int64 4294967297"},
        {Null(), band, true, "Null "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Outcome([&] { return c.op(c.a, c.b); }), c.expected)
            << testing::PrintToString(c.a) << " with " << testing::PrintToString(c.b);

    const struct {
        Variant value;
        std::string notResult;
        std::string negResult;
    } unary[] = {
        {true, "Boolean False", "Integer 1"},
        {6, "Integer -7", "Integer -6"},
        {"false", "Boolean True", CastError("String", "Double")},
        {"5", "Integer -6", "Double -5"},
        {2.5, "Integer -3", "Double -2.5"},
        {Currency(15000), "Integer -3", "Currency -1.5"},
        {5LL, "Int64 -6", "Int64 -5"},
        {minInt, "Integer 2147483647", overflow},
        {Null(), "Null ", "Null "},
        {Variant(), "Integer -1", "Integer 0"},
    };
    for (const auto& u : unary) {
        EXPECT_EQ(Outcome([&] { return ~u.value; }), u.notResult)
            << testing::PrintToString(u.value);
        EXPECT_EQ(Outcome([&] { return -u.value; }), u.negResult)
            << testing::PrintToString(u.value);
    }
}

namespace {

// The relation all six operators agree on, or "inconsistent".
std::string Relation(const Variant& a, const Variant& b)
{
    const bool eq = a == b, ne = a != b, lt = a<b, le = a <= b, gt = a> b, ge = a >= b;
    if (eq && !ne && !lt && le && !gt && ge)
        return "=";
    if (!eq && ne && lt && le && !gt && !ge)
        return "<";
    if (!eq && ne && !lt && !le && gt && ge)
        return ">";
    if (!eq && ne && !lt && !le && !gt && !ge)
        return "unordered";
    return "inconsistent";
}

} // namespace

TEST(Variant, Comparisons)
{
    Counted first, second;
    const struct {
        Variant a;
        Variant b;
        std::string expected;
    } cases[] = {
        {1, 2, "<"},
        {2, 2.0, "="},
        {static_cast<unsigned char>(255), static_cast<signed char>(-1), ">"},
        {4000000000u, -1, ">"},
        {Currency(15000), 1.5, "="},
        {Currency(15000), Currency(15001), "<"},
        {VarFromDateTime(43832), 43832, "="},
        // A text meets a number as a number, a text as a case-sensitive text.
        {"10", 9, ">"},
        {"10", "9", "<"},
        {"abc", "abd", "<"},
        {"abc", "ABC", "<"},
        {L"abc", "abc", "="},
        {"abc", 3, CastError("String", "Double")},
        // Booleans: False before True; True is -1 against numbers.
        {true, false, ">"},
        {"true", true, "="},
        {true, -1, "="},
        // Null equals only Null and comes first; Empty is 0, "" or False.
        {Null(), Null(), "="},
        {Null(), -1000, "<"},
        {"", Null(), ">"},
        {Variant(), Null(), ">"},
        {Variant(), 0, "="},
        {Variant(), "", "="},
        {Variant(), false, "="},
        {Variant(), Variant(), "="},
        // Values without an order.
        {std::nan(""), std::nan(""), "unordered"},
        {Variant(&first), Variant(&first), "="},
        {Variant(&first), Variant(&second), "unordered"},
        {Variant(&first), 1, "unordered"},
        {Variant::FromError(1), Variant::FromError(1), "="},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Outcome([&] { return Relation(c.a, c.b); }), c.expected)
            << testing::PrintToString(c.a) << " with " << testing::PrintToString(c.b);
}

TEST(Variant, ByReferenceValuesAreFollowed)
{
    LONG number = 5;
    VARIANT ref;
    VariantInit(&ref);
    ref.vt = VT_BYREF | VT_I4;
    ref.plVal = &number;
    const Variant v = Variant::FromRaw(ref);
    EXPECT_EQ(v.RawVType(), VT_BYREF | VT_I4);
    EXPECT_EQ(VarType(v), varInteger);
    EXPECT_TRUE(VarIsOrdinal(v));
    EXPECT_EQ(Describe(v + 1), "Integer 6");
    number = 7;
    EXPECT_EQ(v.AsInteger(), 7);
    const Variant copy = v;
    EXPECT_EQ(copy.RawVType(), VT_BYREF | VT_I4);
    const Variant value = VarAsType(v, varVariant);
    number = 8;
    EXPECT_EQ(value.RawVType(), varInteger);
    EXPECT_EQ(value.AsInteger(), 7);
    EXPECT_EQ(copy.AsInteger(), 8);

    // A reference to a variant that refers on to a string.
    BSTR text = SysAllocString(L"text");
    VARIANT inner;
    VariantInit(&inner);
    inner.vt = VT_BYREF | VT_BSTR;
    inner.pbstrVal = &text;
    VARIANT outer;
    VariantInit(&outer);
    outer.vt = VT_BYREF | VT_VARIANT;
    outer.pvarVal = &inner;
    const Variant chain = Variant::ByRef(&outer);
    EXPECT_EQ(VarType(chain), varOleStr);
    EXPECT_EQ(chain.TargetVType(), VT_BYREF | VT_BSTR);
    EXPECT_TRUE(VarIsStr(chain));
    EXPECT_EQ(VarToStr(chain), "text");
    EXPECT_EQ(chain, Variant("text"));
    EXPECT_EQ(Describe(chain + "!"), "OleStr text!");
    SysFreeString(text);

    ref.plVal = nullptr;
    const Variant dangling = Variant::FromRaw(ref);
    EXPECT_EQ(Outcome([&] { return dangling.AsInt64(); }),
              "EVariantInvalidArgError: Invalid argument");
    EXPECT_THROW(Variant::ByRef(nullptr), EVariantInvalidArgError);
}

TEST(Variant, CopiesMovesAndBordersOwnTheirValues)
{
    Counted object;
    {
        Variant a(&object);
        EXPECT_EQ(object.refs, 2u);
        Variant b = a;
        EXPECT_EQ(object.refs, 3u);
        Variant c = std::move(a);
        EXPECT_EQ(object.refs, 3u);
        EXPECT_TRUE(VarIsEmpty(a));
        b = Variant("replaced");
        EXPECT_EQ(object.refs, 2u);
        c = c;
        EXPECT_EQ(object.refs, 2u);
        a = std::move(c);
        EXPECT_EQ(object.refs, 2u);
        VARIANT raw = a.ToRaw();
        EXPECT_EQ(object.refs, 3u);
        VariantClear(&raw);
        raw = a.Detach();
        EXPECT_TRUE(VarIsEmpty(a));
        const Variant back = Variant::Attach(raw);
        EXPECT_EQ(raw.vt, VT_EMPTY);
        EXPECT_EQ(object.refs, 2u);
    }
    EXPECT_EQ(object.refs, 1u);

    // Wide strings are copied, not shared: each copy outlives the other.
    Variant wide(L"shared?");
    Variant copy = wide;
    wide = Variant(1);
    EXPECT_EQ(VarToStr(copy), "shared?");
    Variant moved = std::move(copy);
    EXPECT_EQ(VarToStr(moved), "shared?");

    // 8-bit strings cross the border as BSTRs and never enter as their own type code.
    Variant narrow("8-bit \xE4");
    Variant narrowCopy = narrow;
    VARIANT raw = narrow.ToRaw();
    EXPECT_EQ(raw.vt, VT_BSTR);
    EXPECT_EQ(std::wstring(raw.bstrVal, SysStringLen(raw.bstrVal)), L"8-bit \u00E4");
    VariantClear(&raw);
    EXPECT_EQ(VarType(narrowCopy), varString);
    EXPECT_EQ(VarToStr(narrowCopy), "8-bit \xE4");
    raw = narrow.Detach();
    EXPECT_EQ(raw.vt, VT_BSTR);
    EXPECT_TRUE(VarIsEmpty(narrow));
    const Variant fromRaw = Variant::FromRaw(raw);
    EXPECT_EQ(VarType(fromRaw), varOleStr);
    VariantClear(&raw);
    EXPECT_EQ(VarToStr(fromRaw), "8-bit \xE4");
    VARIANT foreign;
    VariantInit(&foreign);
    foreign.vt = varString;
    EXPECT_THROW(Variant::FromRaw(foreign), EVariantBadVarTypeError);
}

}  // namespace variant_test
