// Variant: the OLE VARIANT with the Pascal runtime's rules for texts, conversions, operators and
// comparisons, plus the Pascal 8-bit string type (code 0x100, system code page) that OLE does not
// know. Such a value never reaches an OLE function: ToRaw and Detach hand it out as a BSTR.
//
// By-reference values (VT_BYREF, also chains of VT_BYREF|VT_VARIANT) are followed by the type
// tests, conversions and operators; copying one copies the reference, as VariantCopy does.
//
// Rules where the operand types differ:
// - Null: an operator with a Null operand gives Null; Null equals only Null and orders before
//   every other value; converting Null to anything but Variant raises (VarToStr gives "").
// - Empty: counts as 0, "" or False, whichever the other operand calls for; Empty op Empty
//   computes with two Integer zeros.
// - Boolean in arithmetic: True is -1, False 0. and/or/xor of two Booleans (or a Boolean and a
//   text or Empty) are logical, otherwise bitwise on integers.
// - `+` of two texts concatenates; any other operator or operand mix converts a text to a number
//   (Double; Integer for div, mod and the bitwise operators). A text that is no number raises
//   EVariantTypeCastError "Could not convert variant of type (String) into type (Double)".
// - Result types: `/` gives Double; with a Date operand `+` and `-` give Date (Date - Date gives
//   Double); otherwise Double > Currency > Int64 > Integer (LongWord counts as Int64; Smallint,
//   ShortInt, Byte and Word as Integer). Single and Decimal compute as Double.
// - Overflow of an Integer, Int64 or Currency result raises EVariantOverflowError "Variant
//   overflow" rather than wrapping. Float results raise as the FPU does with its exceptions on:
//   EOverflow, EZeroDivide (x / 0) and EInvalidOp (0 / 0); div and mod by zero raise EDivByZero.
// - Comparisons: texts with texts by the user locale's case-sensitive order (texts that differ
//   only in characters the locale ignores are ordered by their code units, so only identical
//   texts are equal); a text with a number is converted to Double, with a Boolean to Boolean;
//   False < True. Interfaces, errors and arrays are equal only to the very same value and
//   otherwise unordered (every relational operator false, != true).
// - Operators on interfaces, errors and arrays raise EVariantInvalidOpError.
#pragma once

#include "runtime/core/exceptions.h"
#include "runtime/text/datetime.h"
#include "runtime/text/sysutils.h"

#include <windows.h>

#include <oaidl.h>

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace rt {

using TVarType = std::uint16_t;

constexpr TVarType varEmpty = 0x0000;
constexpr TVarType varNull = 0x0001;
constexpr TVarType varSmallint = 0x0002;
constexpr TVarType varInteger = 0x0003;
constexpr TVarType varSingle = 0x0004;
constexpr TVarType varDouble = 0x0005;
constexpr TVarType varCurrency = 0x0006;
constexpr TVarType varDate = 0x0007;
constexpr TVarType varOleStr = 0x0008;
constexpr TVarType varDispatch = 0x0009;
constexpr TVarType varError = 0x000A;
constexpr TVarType varBoolean = 0x000B;
constexpr TVarType varVariant = 0x000C;
constexpr TVarType varUnknown = 0x000D;
constexpr TVarType varShortInt = 0x0010;
constexpr TVarType varByte = 0x0011;
constexpr TVarType varWord = 0x0012;
constexpr TVarType varLongWord = 0x0013;
constexpr TVarType varInt64 = 0x0014;
constexpr TVarType varString = 0x0100;
constexpr TVarType varTypeMask = 0x0FFF;
constexpr TVarType varArray = 0x2000;
constexpr TVarType varByRef = 0x4000;

class Variant {
public:
    Variant() noexcept;
    Variant(const Variant& other);
    Variant(Variant&& other) noexcept;
    Variant& operator=(const Variant& other);
    Variant& operator=(Variant&& other) noexcept;
    ~Variant();
    // Makes the value Empty and frees what it held.
    void Clear() noexcept;

    Variant(bool value);
    Variant(signed char value);    // ShortInt
    Variant(unsigned char value);  // Byte
    Variant(short value);          // Smallint
    Variant(unsigned short value); // Word
    Variant(int value);            // Integer
    Variant(long value);           // Integer
    Variant(unsigned int value);   // LongWord
    Variant(unsigned long value);  // LongWord
    Variant(long long value);      // Int64
    Variant(float value);          // Single
    Variant(double value);         // Double
    Variant(CY value);             // Currency
    Variant(const char* value);    // String (8-bit)
    Variant(std::string_view value);
    Variant(const std::string& value);
    Variant(std::string&& value);
    Variant(const wchar_t* value); // OleStr
    Variant(std::wstring_view value);
    Variant(const std::wstring& value);
    Variant(IUnknown* value);  // Unknown, AddRef'ed; nullptr gives a nil interface
    Variant(IDispatch* value); // Dispatch, AddRef'ed
    template <class T>
    requires std::derived_from<T, IUnknown> &&(!std::derived_from<T, IDispatch>)Variant(T* value)
        : Variant(static_cast<IUnknown*>(value))
    {
    }
    template <class T>
    requires std::derived_from<T, IDispatch> Variant(T* value)
        : Variant(static_cast<IDispatch*>(value))
    {
    }
    // Without these a char would become a number and any other pointer a Boolean.
    Variant(char) = delete;
    Variant(wchar_t) = delete;
    Variant(unsigned long long) = delete;
    template <class T>
    requires(!std::derived_from<T, IUnknown> && !std::same_as<std::remove_cv_t<T>, char> &&
             !std::same_as<std::remove_cv_t<T>, wchar_t>) Variant(T*)
    = delete;

    static Variant FromError(SCODE code); // varError
    // A by-reference value (VT_BYREF|VT_VARIANT); the target must outlive every copy.
    static Variant ByRef(VARIANT* target);

    // COM borders. FromRaw copies (VariantCopy); Attach takes the value over and leaves the
    // source VT_EMPTY. ToRaw gives a copy and Detach the value itself, this one becoming Empty;
    // the caller clears the result. Both give an 8-bit string as a BSTR.
    static Variant FromRaw(const VARIANT& raw);
    static Variant Attach(VARIANT& raw);
    VARIANT ToRaw() const;
    VARIANT Detach();

    // The type code after following by-reference values (varByRef stripped, varArray kept).
    TVarType VType() const;
    // The type code as stored, flags included.
    TVarType RawVType() const;
    // The type code after following VT_BYREF|VT_VARIANT chains only, flags kept: for the exact
    // type tests that must not take a reference to a string as a string.
    TVarType TargetVType() const;

    // Conversions; failures raise EVariantTypeCastError "Could not convert variant of type (%s)
    // into type (%s)" or, for a number out of the target's range, EVariantOverflowError
    // "Overflow while converting variant of type (%s) into type (%s)".
    // Floats become integers by rounding half to even; True is -1; texts are read with the
    // user locale's decimal separator; Boolean texts are "True"/"False" in any case or numbers.
    std::int32_t AsInteger() const;
    std::int64_t AsInt64() const;
    double AsDouble() const;
    CY AsCurrency() const;
    TDateTime AsDateTime() const;
    bool AsBoolean() const;
    // Empty gives ""; Null raises. See VarToStr for the text forms.
    std::string AsString() const;
    std::wstring AsWideString() const;
    // Unknown and Dispatch values (Empty gives nullptr); the pointer is borrowed, not AddRef'ed.
    IUnknown* AsUnknown() const;
    IDispatch* AsDispatch() const;

private:
    friend struct VariantAccess;

    void SetWide(std::wstring_view text);

    // value_.vt is varString for an 8-bit string, whose text is text_; value_ holds nothing else
    // then.
    VARIANT value_;
    std::string text_; // the 8-bit string when value_.vt is varString
};

Variant Unassigned();
Variant Null();
Variant VarFromDateTime(TDateTime value);

// "Empty", "Null", "Smallint", "Integer", ..., "String"; "Array " and "ByRef " prefixes for
// those flags; codes without a name as "$" and four hexadecimal digits.
std::string VarTypeAsText(TVarType type);

// Type tests, on the type after following by-reference values.
TVarType VarType(const Variant& v);
bool VarIsNull(const Variant& v);
bool VarIsEmpty(const Variant& v);
bool VarIsStr(const Variant& v);     // OleStr, String
bool VarIsOrdinal(const Variant& v); // integers of every width and Boolean
bool VarIsFloat(const Variant& v);   // Single, Double, Currency
bool VarIsNumeric(const Variant& v); // ordinal or float
bool VarIsArray(const Variant& v);

// The text form: Empty and Null "", Boolean "True"/"False", integers in decimal, Single and
// Double with 15 significant digits and the decimal separator, Currency via CurrToStr, Date as
// short date and long time (no time at midnight). Interfaces, errors and arrays raise.
std::string VarToStr(const Variant& v);
std::string VarToStr(const Variant& v, const TFormatSettings& numbers);
std::wstring VarToWideStr(const Variant& v);

// A copy converted to the type (by-reference values followed): varEmpty and varNull give those
// values, varVariant a plain copy; a type code that cannot be a target raises
// EVariantBadVarTypeError "Invalid variant type".
Variant VarAsType(const Variant& v, TVarType type);

// Operators (the Pascal names: div is IntDiv, mod is %, and/or/xor/not are & | ^ ~).
Variant operator+(const Variant& a, const Variant& b);
Variant operator-(const Variant& a, const Variant& b);
Variant operator*(const Variant& a, const Variant& b);
Variant operator/(const Variant& a, const Variant& b);
Variant IntDiv(const Variant& a, const Variant& b);
Variant operator%(const Variant& a, const Variant& b);
Variant operator&(const Variant& a, const Variant& b);
Variant operator|(const Variant& a, const Variant& b);
Variant operator^(const Variant& a, const Variant& b);
Variant operator~(const Variant& a);
Variant operator-(const Variant& a);

bool operator==(const Variant& a, const Variant& b);
bool operator!=(const Variant& a, const Variant& b);
bool operator<(const Variant& a, const Variant& b);
bool operator<=(const Variant& a, const Variant& b);
bool operator>(const Variant& a, const Variant& b);
bool operator>=(const Variant& a, const Variant& b);

} // namespace rt
