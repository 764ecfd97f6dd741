// Reading a variant's value through its references, and the conversions between the types.
#include "runtime/variants/variant_value.h"

#include <cfloat>
#include <cmath>
#include <limits>

namespace rt {
namespace variant_detail {

namespace {

constexpr std::int64_t CurrencyScale = 10000;
// 2^63 as a double: the first value outside the Int64 range.
constexpr double Int64Limit = 9223372036854775808.0;

template <class T> T Read(const VARIANT* p, T direct, T* indirect)
{
    return (p->vt & VT_BYREF) ? *indirect : direct;
}

// Round half to even, as the FPU does by default.
bool RoundToInt64(double value, std::int64_t& result)
{
    const double rounded = std::nearbyint(value);
    if (!(rounded >= -Int64Limit && rounded < Int64Limit))
        return false;
    result = static_cast<std::int64_t>(rounded);
    return true;
}

std::int64_t CurrencyToInt64(std::int64_t scaled)
{
    std::int64_t quotient = scaled / CurrencyScale;
    const std::int64_t rest = scaled % CurrencyScale;
    const std::int64_t half = CurrencyScale / 2;
    const std::int64_t magnitude = rest < 0 ? -rest : rest;
    if (magnitude > half || (magnitude == half && (quotient & 1)))
        quotient += rest < 0 ? -1 : 1;
    return quotient;
}

std::string BooleanText(std::int64_t value)
{
    return value ? "True" : "False";
}

} // namespace

// ---- Errors ------------------------------------------------------------------------------------

void CastError(TVarType from, TVarType to)
{
    throw EVariantTypeCastError("Could not convert variant of type (" + VarTypeAsText(from) +
                                ") into type (" + VarTypeAsText(to) + ")");
}

void ConvertOverflow(TVarType from, TVarType to)
{
    throw EVariantOverflowError("Overflow while converting variant of type (" +
                                VarTypeAsText(from) + ") into type (" + VarTypeAsText(to) + ")");
}

void OverflowError()
{
    throw EVariantOverflowError("Variant overflow");
}

void InvalidOpError()
{
    throw EVariantInvalidOpError("Invalid variant operation");
}

void OutOfMemoryError()
{
    throw EOutOfMemory("Out of memory");
}

void CheckOle(HRESULT hr)
{
    if (SUCCEEDED(hr))
        return;
    if (hr == E_OUTOFMEMORY)
        OutOfMemoryError();
    if (hr == DISP_E_BADVARTYPE)
        throw EVariantBadVarTypeError("Invalid variant type");
    if (hr == E_INVALIDARG)
        throw EVariantInvalidArgError("Invalid argument");
    throw EVariantUnexpectedError("Unexpected variant error");
}

// ---- Reading -----------------------------------------------------------------------------------

const VARIANT* Follow(const VARIANT& raw)
{
    const VARIANT* p = &raw;
    for (int depth = 0; p->vt == (VT_BYREF | VT_VARIANT); ++depth) {
        if (!p->pvarVal || depth > 64)
            return nullptr;
        p = p->pvarVal;
    }
    return p;
}

Value Load(const Variant& v)
{
    Value r;
    const VARIANT& stored = VariantAccess::Stored(v);
    if (stored.vt == varString) {
        r.type = varString;
        r.kind = Kind::Text;
        r.text = VariantAccess::Text(v);
        return r;
    }
    const VARIANT* p = Follow(stored);
    if (!p || ((p->vt & VT_BYREF) && !p->byref))
        throw EVariantInvalidArgError("Invalid argument");
    r.type = static_cast<TVarType>(p->vt & ~VT_BYREF);
    if (r.type & VT_ARRAY) {
        r.kind = Kind::Other;
        r.hasIdentity = true;
        r.identity = reinterpret_cast<std::uintptr_t>(Read(p, p->parray, p->pparray));
        return r;
    }
    switch (r.type) {
    case VT_EMPTY:
        r.kind = Kind::Empty;
        break;
    case VT_NULL:
        r.kind = Kind::Null;
        break;
    case VT_BOOL:
        r.kind = Kind::Boolean;
        r.integer = Read(p, p->boolVal, p->pboolVal) != VARIANT_FALSE ? -1 : 0;
        break;
    case VT_I1:
        r.kind = Kind::Integer;
        r.integer = static_cast<signed char>(Read(p, p->cVal, p->pcVal));
        break;
    case VT_UI1:
        r.kind = Kind::Integer;
        r.integer = Read(p, p->bVal, p->pbVal);
        break;
    case VT_I2:
        r.kind = Kind::Integer;
        r.integer = Read(p, p->iVal, p->piVal);
        break;
    case VT_UI2:
        r.kind = Kind::Integer;
        r.integer = Read(p, p->uiVal, p->puiVal);
        break;
    case VT_I4:
        r.kind = Kind::Integer;
        r.integer = Read(p, p->lVal, p->plVal);
        break;
    case VT_INT:
        r.kind = Kind::Integer;
        r.integer = Read(p, p->intVal, p->pintVal);
        break;
    // Unsigned 32-bit values do not fit an Integer: they compute as Int64.
    case VT_UI4:
        r.kind = Kind::Int64;
        r.integer = Read(p, p->ulVal, p->pulVal);
        break;
    case VT_UINT:
        r.kind = Kind::Int64;
        r.integer = Read(p, p->uintVal, p->puintVal);
        break;
    case VT_I8:
        r.kind = Kind::Int64;
        r.integer = Read(p, p->llVal, p->pllVal);
        break;
    case VT_UI8: {
        const ULONGLONG value = Read(p, p->ullVal, p->pullVal);
        if (value > static_cast<ULONGLONG>(std::numeric_limits<std::int64_t>::max()))
            ConvertOverflow(r.type, varInt64);
        r.kind = Kind::Int64;
        r.integer = static_cast<std::int64_t>(value);
        break;
    }
    case VT_R4:
        r.kind = Kind::Float;
        r.real = Read(p, p->fltVal, p->pfltVal);
        break;
    case VT_R8:
        r.kind = Kind::Float;
        r.real = Read(p, p->dblVal, p->pdblVal);
        break;
    case VT_DECIMAL: {
        const DECIMAL* value = (p->vt & VT_BYREF) ? p->pdecVal : &p->decVal;
        if (FAILED(VarR8FromDec(const_cast<DECIMAL*>(value), &r.real)))
            ConvertOverflow(r.type, varDouble);
        r.kind = Kind::Float;
        break;
    }
    case VT_CY:
        r.kind = Kind::Currency;
        r.integer = Read(p, p->cyVal, p->pcyVal).int64;
        break;
    case VT_DATE:
        r.kind = Kind::Date;
        r.real = Read(p, p->date, p->pdate);
        break;
    case VT_BSTR: {
        const BSTR text = Read(p, p->bstrVal, p->pbstrVal);
        r.kind = Kind::Text;
        r.wide = true;
        if (text)
            r.wideText = std::wstring_view(text, SysStringLen(text));
        break;
    }
    case VT_UNKNOWN:
        r.kind = Kind::Other;
        r.hasIdentity = true;
        r.identity = reinterpret_cast<std::uintptr_t>(Read(p, p->punkVal, p->ppunkVal));
        break;
    case VT_DISPATCH:
        r.kind = Kind::Other;
        r.hasIdentity = true;
        r.identity = reinterpret_cast<std::uintptr_t>(Read(p, p->pdispVal, p->ppdispVal));
        break;
    case VT_ERROR:
        r.kind = Kind::Other;
        r.hasIdentity = true;
        r.identity = static_cast<std::uint32_t>(Read(p, p->scode, p->pscode));
        break;
    default:
        r.kind = Kind::Other;
        break;
    }
    return r;
}

std::string Narrow(const Value& text)
{
    return text.wide ? WideToAnsi(text.wideText) : std::string(text.text);
}

std::wstring Widen(const Value& text)
{
    return text.wide ? std::wstring(text.wideText) : AnsiToWide(text.text);
}

bool IsBooleanWord(std::string_view text, bool& value)
{
    if (SameText(text, "True"))
        value = true;
    else if (SameText(text, "False"))
        value = false;
    else
        return false;
    return true;
}

// ---- Conversions -------------------------------------------------------------------------------

std::int64_t ToInt64(const Value& v, TVarType target)
{
    std::int64_t result = 0;
    switch (v.kind) {
    case Kind::Empty:
        return 0;
    case Kind::Boolean:
    case Kind::Integer:
    case Kind::Int64:
        result = v.integer;
        break;
    case Kind::Currency:
        result = CurrencyToInt64(v.integer);
        break;
    case Kind::Float:
    case Kind::Date:
        if (!RoundToInt64(v.real, result))
            ConvertOverflow(v.type, target);
        break;
    case Kind::Text: {
        const std::string text = Narrow(v);
        double real = 0;
        if (TryStrToInt64(text, result))
            break;
        if (!TryStrToFloat(text, real))
            CastError(v.type, target);
        if (!RoundToInt64(real, result))
            ConvertOverflow(v.type, target);
        break;
    }
    default:
        CastError(v.type, target);
    }
    return result;
}

std::int32_t ToInt32(const Value& v)
{
    // 32-bit texts first, so that "$FFFFFFFF" is -1 as it is for an Integer.
    std::int32_t small = 0;
    if (v.kind == Kind::Text && TryStrToInt(Narrow(v), small))
        return small;
    const std::int64_t value = ToInt64(v, varInteger);
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max())
        ConvertOverflow(v.type, varInteger);
    return static_cast<std::int32_t>(value);
}

double ToDouble(const Value& v, TVarType target)
{
    switch (v.kind) {
    case Kind::Empty:
        return 0;
    case Kind::Boolean:
    case Kind::Integer:
    case Kind::Int64:
        return static_cast<double>(v.integer);
    case Kind::Currency:
        return static_cast<double>(v.integer) / CurrencyScale;
    case Kind::Float:
    case Kind::Date:
        return v.real;
    case Kind::Text: {
        double result = 0;
        if (!TryStrToFloat(Narrow(v), result))
            CastError(v.type, target);
        return result;
    }
    default:
        CastError(v.type, target);
    }
}

std::int64_t ToCurrency(const Value& v)
{
    switch (v.kind) {
    case Kind::Currency:
        return v.integer;
    case Kind::Empty:
    case Kind::Boolean:
    case Kind::Integer:
    case Kind::Int64: {
        std::int64_t result = 0;
        if (__builtin_mul_overflow(v.integer, CurrencyScale, &result))
            ConvertOverflow(v.type, varCurrency);
        return result;
    }
    default: {
        std::int64_t result = 0;
        if (!RoundToInt64(ToDouble(v, varCurrency) * CurrencyScale, result))
            ConvertOverflow(v.type, varCurrency);
        return result;
    }
    }
}

bool ToBoolean(const Value& v)
{
    switch (v.kind) {
    case Kind::Empty:
        return false;
    case Kind::Boolean:
    case Kind::Integer:
    case Kind::Int64:
    case Kind::Currency:
        return v.integer != 0;
    case Kind::Float:
    case Kind::Date:
        return v.real != 0;
    case Kind::Text: {
        const std::string text = Narrow(v);
        bool result = false;
        double number = 0;
        if (IsBooleanWord(text, result))
            return result;
        if (TryStrToFloat(text, number))
            return number != 0;
        CastError(v.type, varBoolean);
    }
    default:
        CastError(v.type, varBoolean);
    }
}

std::string ToText(const Value& v, TVarType target, bool nullAsEmpty,
                   const TFormatSettings& numbers)
{
    switch (v.kind) {
    case Kind::Empty:
        return {};
    case Kind::Null:
        if (nullAsEmpty)
            return {};
        CastError(v.type, target);
    case Kind::Boolean:
        return BooleanText(v.integer);
    case Kind::Integer:
    case Kind::Int64:
        return IntToStr(v.integer);
    case Kind::Float:
        return FloatToStr(v.real, numbers);
    case Kind::Currency:
        return CurrToStr(static_cast<double>(v.integer) / CurrencyScale, numbers);
    case Kind::Date:
        return DateTimeToStr(v.real, numbers);
    case Kind::Text:
        return Narrow(v);
    default:
        CastError(v.type, target);
    }
}

std::wstring ToWideText(const Value& v, TVarType target, bool nullAsEmpty)
{
    if (v.kind == Kind::Text)
        return Widen(v);
    return AnsiToWide(ToText(v, target, nullAsEmpty, FormatSettings()));
}

} // namespace variant_detail

using namespace variant_detail;

// ---- Members -----------------------------------------------------------------------------------

std::int32_t Variant::AsInteger() const
{
    return ToInt32(Load(*this));
}

std::int64_t Variant::AsInt64() const
{
    return ToInt64(Load(*this), varInt64);
}

double Variant::AsDouble() const
{
    return ToDouble(Load(*this), varDouble);
}

CY Variant::AsCurrency() const
{
    CY result;
    result.int64 = ToCurrency(Load(*this));
    return result;
}

TDateTime Variant::AsDateTime() const
{
    const Value v = Load(*this);
    if (v.kind != Kind::Text)
        return ToDouble(v, varDate);
    // Dates in texts follow the user's locale, as the platform reads them.
    const std::wstring text = Widen(v);
    DATE result = 0;
    if (FAILED(VarDateFromStr(const_cast<OLECHAR*>(text.c_str()), LOCALE_USER_DEFAULT, 0, &result)))
        CastError(v.type, varDate);
    return result;
}

bool Variant::AsBoolean() const
{
    return ToBoolean(Load(*this));
}

std::string Variant::AsString() const
{
    return ToText(Load(*this), varString, false, FormatSettings());
}

std::wstring Variant::AsWideString() const
{
    return ToWideText(Load(*this), varOleStr, false);
}

IUnknown* Variant::AsUnknown() const
{
    const Value v = Load(*this);
    if (v.kind == Kind::Empty)
        return nullptr;
    if (v.type != varUnknown && v.type != varDispatch)
        CastError(v.type, varUnknown);
    return reinterpret_cast<IUnknown*>(v.identity);
}

IDispatch* Variant::AsDispatch() const
{
    const Value v = Load(*this);
    if (v.kind == Kind::Empty)
        return nullptr;
    if (v.type != varDispatch)
        CastError(v.type, varDispatch);
    return reinterpret_cast<IDispatch*>(v.identity);
}

// ---- Texts -------------------------------------------------------------------------------------

std::string VarToStr(const Variant& v)
{
    return ToText(Load(v), varString, true, FormatSettings());
}

std::string VarToStr(const Variant& v, const TFormatSettings& numbers)
{
    return ToText(Load(v), varString, true, numbers);
}

std::wstring VarToWideStr(const Variant& v)
{
    return ToWideText(Load(v), varOleStr, true);
}

// ---- Casts -------------------------------------------------------------------------------------

namespace {

std::int64_t ToRange(const Value& v, TVarType target, std::int64_t low, std::int64_t high)
{
    const std::int64_t value = ToInt64(v, target);
    if (value < low || value > high)
        ConvertOverflow(v.type, target);
    return value;
}

} // namespace

Variant VarAsType(const Variant& v, TVarType type)
{
    const Value value = Load(v);
    if (type == varEmpty)
        return Variant();
    if (type == varNull)
        return Null();
    if (value.kind == Kind::Null && type != varVariant)
        CastError(value.type, type);
    switch (type) {
    case varSmallint:
        return static_cast<short>(ToRange(value, type, -32768, 32767));
    case varInteger:
        return static_cast<int>(ToRange(value, type, std::numeric_limits<std::int32_t>::min(),
                                        std::numeric_limits<std::int32_t>::max()));
    case varShortInt:
        return static_cast<signed char>(ToRange(value, type, -128, 127));
    case varByte:
        return static_cast<unsigned char>(ToRange(value, type, 0, 255));
    case varWord:
        return static_cast<unsigned short>(ToRange(value, type, 0, 65535));
    case varLongWord:
        return static_cast<unsigned int>(ToRange(value, type, 0, 4294967295LL));
    case varInt64:
        return static_cast<long long>(ToInt64(value, type));
    case varSingle: {
        const double real = ToDouble(value, type);
        if (std::isfinite(real) && std::fabs(real) > FLT_MAX)
            ConvertOverflow(value.type, type);
        return static_cast<float>(real);
    }
    case varDouble:
        return ToDouble(value, type);
    case varCurrency:
        return v.AsCurrency();
    case varDate:
        return VarFromDateTime(v.AsDateTime());
    case varBoolean:
        return ToBoolean(value);
    case varOleStr:
        return ToWideText(value, type, false);
    case varString:
        return ToText(value, type, false, FormatSettings());
    case varVariant: {
        if (value.type == varString)
            return v;
        VARIANT copy;
        VariantInit(&copy);
        CheckOle(VariantCopyInd(&copy, const_cast<VARIANT*>(Follow(VariantAccess::Stored(v)))));
        return Variant::Attach(copy);
    }
    case varUnknown:
        return v.AsUnknown();
    case varDispatch:
        return v.AsDispatch();
    default:
        throw EVariantBadVarTypeError("Invalid variant type");
    }
}

} // namespace rt
