// Variant lifetime, construction, the COM borders and the type tests.
#include "runtime/variants/variant.h"

#include "runtime/variants/variant_value.h"

#include <utility>

namespace rt {

using namespace variant_detail;

namespace {

BSTR AllocBstr(std::wstring_view text)
{
    BSTR result = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    if (!result)
        OutOfMemoryError();
    return result;
}

// A raw VARIANT from outside never carries the 8-bit string code: OLE knows nothing of it.
void RejectStringCode(const VARIANT& raw)
{
    if ((raw.vt & varTypeMask) == varString)
        throw EVariantBadVarTypeError("Invalid variant type");
}

// Types whose VariantClear frees nothing: it would only reset the type, which costs a call into
// the OLE library on every temporary the operators make.
bool IsPlain(VARTYPE type)
{
    switch (type) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_I2:
    case VT_I4:
    case VT_R4:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_ERROR:
    case VT_BOOL:
    case VT_I1:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_I8:
    case VT_UI8:
    case VT_INT:
    case VT_UINT:
        return true;
    default:
        return false;
    }
}

// Frees what the raw value holds (an 8-bit string lives in text_, not in the VARIANT).
void ClearRaw(VARIANT& value)
{
    if (value.vt == varString || IsPlain(value.vt))
        value.vt = VT_EMPTY;
    else
        VariantClear(&value);
}

} // namespace

// ---- Lifetime ----------------------------------------------------------------------------------

Variant::Variant() noexcept
{
    value_.vt = VT_EMPTY;
}

Variant::Variant(const Variant& other)
{
    VariantInit(&value_);
    if (other.value_.vt == varString) {
        text_ = other.text_;
        value_.vt = varString;
    } else if (IsPlain(other.value_.vt)) {
        value_ = other.value_;
    } else {
        CheckOle(VariantCopy(&value_, const_cast<VARIANT*>(&other.value_)));
    }
}

Variant::Variant(Variant&& other) noexcept : value_(other.value_), text_(std::move(other.text_))
{
    other.value_.vt = VT_EMPTY;
    other.text_.clear();
}

Variant& Variant::operator=(const Variant& other)
{
    if (this != &other)
        *this = Variant(other);
    return *this;
}

Variant& Variant::operator=(Variant&& other) noexcept
{
    if (this != &other) {
        ClearRaw(value_);
        value_ = other.value_;
        text_ = std::move(other.text_);
        other.value_.vt = VT_EMPTY;
        other.text_.clear();
    }
    return *this;
}

Variant::~Variant()
{
    ClearRaw(value_);
}

void Variant::Clear() noexcept
{
    ClearRaw(value_);
    std::string().swap(text_);
}

// ---- Construction ------------------------------------------------------------------------------

Variant::Variant(bool value) : Variant()
{
    value_.vt = VT_BOOL;
    value_.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}

Variant::Variant(signed char value) : Variant()
{
    value_.vt = VT_I1;
    value_.cVal = static_cast<CHAR>(value);
}

Variant::Variant(unsigned char value) : Variant()
{
    value_.vt = VT_UI1;
    value_.bVal = value;
}

Variant::Variant(short value) : Variant()
{
    value_.vt = VT_I2;
    value_.iVal = value;
}

Variant::Variant(unsigned short value) : Variant()
{
    value_.vt = VT_UI2;
    value_.uiVal = value;
}

Variant::Variant(int value) : Variant()
{
    value_.vt = VT_I4;
    value_.lVal = value;
}

Variant::Variant(long value) : Variant(static_cast<int>(value))
{
    static_assert(sizeof(long) == sizeof(int), "Windows keeps long at 32 bits");
}

Variant::Variant(unsigned int value) : Variant()
{
    value_.vt = VT_UI4;
    value_.ulVal = value;
}

Variant::Variant(unsigned long value) : Variant(static_cast<unsigned int>(value))
{
}

Variant::Variant(long long value) : Variant()
{
    value_.vt = VT_I8;
    value_.llVal = value;
}

Variant::Variant(float value) : Variant()
{
    value_.vt = VT_R4;
    value_.fltVal = value;
}

Variant::Variant(double value) : Variant()
{
    value_.vt = VT_R8;
    value_.dblVal = value;
}

Variant::Variant(CY value) : Variant()
{
    value_.vt = VT_CY;
    value_.cyVal = value;
}

Variant::Variant(const char* value) : Variant(std::string_view(value ? value : ""))
{
}

Variant::Variant(std::string_view value) : Variant(std::string(value))
{
}

Variant::Variant(const std::string& value) : Variant(std::string(value))
{
}

Variant::Variant(std::string&& value) : Variant()
{
    text_ = std::move(value);
    value_.vt = varString;
}

Variant::Variant(const wchar_t* value) : Variant(std::wstring_view(value ? value : L""))
{
}

Variant::Variant(std::wstring_view value) : Variant()
{
    SetWide(value);
}

Variant::Variant(const std::wstring& value) : Variant(std::wstring_view(value))
{
}

Variant::Variant(IUnknown* value) : Variant()
{
    value_.vt = VT_UNKNOWN;
    value_.punkVal = value;
    if (value)
        value->AddRef();
}

Variant::Variant(IDispatch* value) : Variant()
{
    value_.vt = VT_DISPATCH;
    value_.pdispVal = value;
    if (value)
        value->AddRef();
}

void Variant::SetWide(std::wstring_view text)
{
    value_.bstrVal = AllocBstr(text);
    value_.vt = VT_BSTR;
}

Variant Variant::FromError(SCODE code)
{
    Variant result;
    result.value_.vt = VT_ERROR;
    result.value_.scode = code;
    return result;
}

Variant Variant::ByRef(VARIANT* target)
{
    if (!target)
        throw EVariantInvalidArgError("Invalid argument");
    RejectStringCode(*target);
    Variant result;
    result.value_.vt = VT_BYREF | VT_VARIANT;
    result.value_.pvarVal = target;
    return result;
}

Variant Unassigned()
{
    return Variant();
}

Variant Null()
{
    VARIANT raw;
    VariantInit(&raw);
    raw.vt = VT_NULL;
    return Variant::Attach(raw);
}

Variant VarFromDateTime(TDateTime value)
{
    VARIANT raw;
    VariantInit(&raw);
    raw.vt = VT_DATE;
    raw.date = value;
    return Variant::Attach(raw);
}

// ---- COM borders -------------------------------------------------------------------------------

Variant Variant::FromRaw(const VARIANT& raw)
{
    RejectStringCode(raw);
    Variant result;
    CheckOle(VariantCopy(&result.value_, const_cast<VARIANT*>(&raw)));
    return result;
}

Variant Variant::Attach(VARIANT& raw)
{
    RejectStringCode(raw);
    Variant result;
    result.value_ = raw;
    VariantInit(&raw);
    return result;
}

VARIANT Variant::ToRaw() const
{
    VARIANT result;
    VariantInit(&result);
    if (value_.vt == varString) {
        result.bstrVal = AllocBstr(AnsiToWide(text_));
        result.vt = VT_BSTR;
    } else {
        CheckOle(VariantCopy(&result, const_cast<VARIANT*>(&value_)));
    }
    return result;
}

VARIANT Variant::Detach()
{
    VARIANT result;
    if (value_.vt == varString) {
        VariantInit(&result);
        result.bstrVal = AllocBstr(AnsiToWide(text_));
        result.vt = VT_BSTR;
        text_.clear();
    } else {
        result = value_;
    }
    VariantInit(&value_);
    return result;
}

// ---- Types -------------------------------------------------------------------------------------

TVarType Variant::VType() const
{
    if (value_.vt == varString)
        return varString;
    const VARIANT* target = Follow(value_);
    if (!target)
        return value_.vt;
    return static_cast<TVarType>(target->vt & ~VT_BYREF);
}

TVarType Variant::RawVType() const
{
    return value_.vt;
}

TVarType Variant::TargetVType() const
{
    const VARIANT* target = value_.vt == varString ? nullptr : Follow(value_);
    return target ? target->vt : value_.vt;
}

std::string VarTypeAsText(TVarType type)
{
    static const char* const names[] = {
        "Empty",   "Null",   "Smallint", "Integer", "Single",  "Double",   "Currency",
        "Date",    "OleStr", "Dispatch", "Error",   "Boolean", "Variant",  "Unknown",
        "Decimal", nullptr,  "ShortInt", "Byte",    "Word",    "LongWord", "Int64",
    };
    const TVarType base = type & varTypeMask;
    std::string result;
    if (base < std::size(names) && names[base])
        result = names[base];
    else if (base == varString)
        result = "String";
    else
        result = "$" + IntToHex(base, 4);
    if (type & varArray)
        result = "Array " + result;
    if (type & varByRef)
        result = "ByRef " + result;
    return result;
}

TVarType VarType(const Variant& v)
{
    return v.VType();
}

bool VarIsNull(const Variant& v)
{
    return v.VType() == varNull;
}

bool VarIsEmpty(const Variant& v)
{
    return v.VType() == varEmpty;
}

bool VarIsStr(const Variant& v)
{
    const TVarType type = v.VType();
    return type == varOleStr || type == varString;
}

bool VarIsOrdinal(const Variant& v)
{
    switch (v.VType()) {
    case varSmallint:
    case varInteger:
    case varBoolean:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
    case VT_UI8:
    case VT_INT:
    case VT_UINT:
        return true;
    default:
        return false;
    }
}

bool VarIsFloat(const Variant& v)
{
    const TVarType type = v.VType();
    return type == varSingle || type == varDouble || type == varCurrency;
}

bool VarIsNumeric(const Variant& v)
{
    return VarIsOrdinal(v) || VarIsFloat(v);
}

bool VarIsArray(const Variant& v)
{
    return (v.VType() & varArray) != 0;
}

} // namespace rt
