// Text and number basics of the Pascal-style runtime: Format, the locale's format settings,
// number conversions, string helpers with 1-based positions, code-page conversions and the
// runtime's pseudo-random generator. 8-bit texts are in the system code page, wide texts UTF-16.
#pragma once

#include "runtime/core/exceptions.h"

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

namespace rt {

// ---- Format settings -------------------------------------------------------------------------

// The locale-dependent texts used by number, money and date conversions. A default-constructed
// record holds the English defaults; GetLocaleFormatSettings fills one from a Windows locale.
// Month name arrays start with January; day name arrays start with Sunday.
struct TFormatSettings {
    char DecimalSeparator = '.';
    char ThousandSeparator = ',';
    char DateSeparator = '/';
    char TimeSeparator = ':';
    std::string ShortDateFormat = "m/d/yy";
    std::string LongDateFormat = "mmmm d, yyyy";
    std::string ShortTimeFormat = "h:mm AMPM";
    std::string LongTimeFormat = "h:mm:ss AMPM";
    std::string TimeAMString = "AM";
    std::string TimePMString = "PM";
    std::string CurrencyString = "$";
    // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"
    std::uint8_t CurrencyFormat = 0;
    // 0 "($1)" ... 15 "(1 $)", the Windows LOCALE_INEGCURR values
    std::uint8_t NegCurrFormat = 0;
    std::uint8_t CurrencyDecimals = 2;
    std::array<std::string, 12> ShortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::array<std::string, 12> LongMonthNames = {"January",   "February", "March",    "April",
                                                  "May",       "June",     "July",     "August",
                                                  "September", "October",  "November", "December"};
    std::array<std::string, 7> ShortDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    std::array<std::string, 7> LongDayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                               "Thursday", "Friday", "Saturday"};
};

// A record filled from the given Windows locale; Windows date and time pictures are turned into
// the runtime's pictures. Values the locale does not give keep the English defaults.
TFormatSettings GetLocaleFormatSettings(LCID locale);
// The process-wide settings of the user's default locale, read once on first use.
const TFormatSettings& FormatSettings();

// ---- Format ------------------------------------------------------------------------------------

// One argument of Format (the open-array record of the Pascal runtime). It only refers to the
// texts it was built from, so it must not outlive them; built inside a Format call it never does.
class TVarRec {
public:
    enum class Kind { Int32, Int64, UInt64, Float, Char, WideChar, String, WideString, Pointer };

    TVarRec(int value) : kind_(Kind::Int32), int_(value) {}
    TVarRec(long value) : kind_(Kind::Int32), int_(value) {}
    TVarRec(short value) : kind_(Kind::Int32), int_(value) {}
    TVarRec(signed char value) : kind_(Kind::Int32), int_(value) {}
    TVarRec(unsigned char value) : kind_(Kind::Int32), int_(value) {}
    TVarRec(unsigned short value) : kind_(Kind::Int32), int_(value) {}
    // Unsigned 32-bit values keep their value (a DWORD above 2^31 prints as a positive number).
    TVarRec(unsigned int value) : kind_(Kind::Int64), int_(value) {}
    TVarRec(unsigned long value) : kind_(Kind::Int64), int_(value) {}
    TVarRec(long long value) : kind_(Kind::Int64), int_(value) {}
    TVarRec(unsigned long long value) : kind_(Kind::UInt64), int_(static_cast<std::int64_t>(value))
    {
    }
    TVarRec(float value) : kind_(Kind::Float), float_(value) {}
    TVarRec(double value) : kind_(Kind::Float), float_(value) {}
    TVarRec(long double value) : kind_(Kind::Float), float_(static_cast<double>(value)) {}
    TVarRec(char value) : kind_(Kind::Char), char_(value) {}
    TVarRec(wchar_t value) : kind_(Kind::WideChar), wchar_(value) {}
    TVarRec(const char* value) : kind_(Kind::String), text_(value ? value : "") {}
    TVarRec(const std::string& value) : kind_(Kind::String), text_(value) {}
    TVarRec(std::string_view value) : kind_(Kind::String), text_(value) {}
    TVarRec(const wchar_t* value) : kind_(Kind::WideString), wtext_(value ? value : L"") {}
    TVarRec(const std::wstring& value) : kind_(Kind::WideString), wtext_(value) {}
    TVarRec(std::wstring_view value) : kind_(Kind::WideString), wtext_(value) {}
    TVarRec(const void* value) : kind_(Kind::Pointer), pointer_(value) {}
    TVarRec(std::nullptr_t) : kind_(Kind::Pointer), pointer_(nullptr) {}
    // A Boolean has no Format specifier; refusing it here keeps it from passing as an integer.
    TVarRec(bool) = delete;

    Kind VType() const { return kind_; }
    std::int64_t AsInt64() const { return int_; }
    double AsFloat() const { return float_; }
    char AsChar() const { return char_; }
    wchar_t AsWideChar() const { return wchar_; }
    std::string_view AsString() const { return text_; }
    std::wstring_view AsWideString() const { return wtext_; }
    const void* AsPointer() const { return pointer_; }

private:
    Kind kind_;
    std::int64_t int_ = 0;
    double float_ = 0;
    char char_ = 0;
    wchar_t wchar_ = 0;
    std::string_view text_;
    std::wstring_view wtext_;
    const void* pointer_ = nullptr;
};

// Pascal Format: %[index:][-][width][.precision]type with the types d u x e f g n m p s and
// "%%"; index, width and precision may be "*" (taken from the next argument). A specifier that
// is malformed, lacks its argument or does not suit it raises EConvertError
// "Format '<fmt>' invalid or incompatible with argument". So does an index, width or precision
// above kMaxFormatWidth: one short specifier must not ask for gigabytes.
constexpr int kMaxFormatWidth = 1000000;
std::string Format(std::string_view fmt, std::initializer_list<TVarRec> args);
std::string Format(std::string_view fmt, std::initializer_list<TVarRec> args,
                   const TFormatSettings& settings);
std::wstring WideFormat(std::wstring_view fmt, std::initializer_list<TVarRec> args);
std::wstring WideFormat(std::wstring_view fmt, std::initializer_list<TVarRec> args,
                        const TFormatSettings& settings);

// ---- Numbers -----------------------------------------------------------------------------------

namespace detail {
std::string IntToStr(std::int64_t value);
std::string UIntToStr(std::uint64_t value);
std::string IntToHex(std::uint64_t value, int digits);
} // namespace detail

template <std::integral T>
    requires(!std::same_as<T, bool>)
std::string IntToStr(T value)
{
    if constexpr (std::is_signed_v<T>)
        return detail::IntToStr(value);
    else
        return detail::UIntToStr(value);
}

// The value of one hexadecimal digit (either letter case); -1 for any other character.
constexpr int HexDigitValue(unsigned int c)
{
    if (c >= '0' && c <= '9')
        return int(c - '0');
    if (c >= 'a' && c <= 'f')
        return int(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return int(c - 'A' + 10);
    return -1;
}

// Upper-case hexadecimal with at least `digits` digits; negative values show their
// two's complement in the width of their type (IntToHex(-1, 1) is "FFFFFFFF" for an int).
template <std::integral T>
    requires(!std::same_as<T, bool>)
std::string IntToHex(T value, int digits)
{
    return detail::IntToHex(static_cast<std::make_unsigned_t<T>>(value), digits);
}

// Integer texts: leading blanks, an optional sign, then decimal digits or hexadecimal digits
// after "$", "x" or "0x". Hexadecimal texts may use the full unsigned range (StrToInt("$FFFFFFFF")
// is -1). Anything else, or a value out of range, raises EConvertError
// "'<text>' is not a valid integer value".
std::int32_t StrToInt(std::string_view text);
std::int32_t StrToIntDef(std::string_view text, std::int32_t defaultValue);
// False for a text that is no valid integer; value is left as it was then.
[[nodiscard]] bool TryStrToInt(std::string_view text, std::int32_t& value);
std::int64_t StrToInt64(std::string_view text);
std::int64_t StrToInt64Def(std::string_view text, std::int64_t defaultValue);
bool TryStrToInt64(std::string_view text, std::int64_t& value);

enum TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

// General form with 15 significant digits: "0.1", "1E20", "1.5E-7".
std::string FloatToStr(double value);
std::string FloatToStr(double value, const TFormatSettings& settings);
// precision: significant digits; digits: exponent digits (ffExponent) or decimals (ffFixed,
// ffNumber, ffCurrency).
std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits);
std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits,
                        const TFormatSettings& settings);
// Picture format: 0 # . , E+ E- e+ e-, quoted literals, up to three ";" sections
// (positive;negative;zero).
std::string FormatFloat(std::string_view picture, double value);
std::string FormatFloat(std::string_view picture, double value, const TFormatSettings& settings);
// A currency amount (four decimals at most) in general form.
std::string CurrToStr(double value);
std::string CurrToStr(double value, const TFormatSettings& settings);

// Decimal texts with the settings' decimal separator, optional exponent, blanks around.
// Failure raises EConvertError "'<text>' is not a valid floating point value".
double StrToFloat(std::string_view text);
double StrToFloat(std::string_view text, const TFormatSettings& settings);
double StrToFloatDef(std::string_view text, double defaultValue);
double StrToFloatDef(std::string_view text, double defaultValue, const TFormatSettings& settings);
// False for a text that is no valid number; value is left as it was then.
[[nodiscard]] bool TryStrToFloat(std::string_view text, double& value);
[[nodiscard]] bool TryStrToFloat(std::string_view text, double& value,
                                 const TFormatSettings& settings);

// "-1" / "0", or "True" / "False" with useBoolStrs.
std::string BoolToStr(bool value, bool useBoolStrs = false);

// ---- Strings -----------------------------------------------------------------------------------

// Remove the characters up to and including the blank (control characters too) at the ends.
std::string Trim(std::string_view text);
std::string TrimLeft(std::string_view text);
std::string TrimRight(std::string_view text);
std::wstring Trim(std::wstring_view text);
std::wstring TrimLeft(std::wstring_view text);
std::wstring TrimRight(std::wstring_view text);

// ASCII letters only.
std::string UpperCase(std::string_view text);
std::string LowerCase(std::string_view text);
// The user locale's case rules.
std::string AnsiUpperCase(std::string_view text);
std::string AnsiLowerCase(std::string_view text);

// Ordinal comparisons (CompareText folds ASCII letters): <0, 0 or >0.
int CompareStr(std::string_view a, std::string_view b);
int CompareText(std::string_view a, std::string_view b);
bool SameText(std::string_view a, std::string_view b);
// Comparisons in the user's locale: <0, 0 or >0.
int AnsiCompareStr(std::string_view a, std::string_view b);
int AnsiCompareText(std::string_view a, std::string_view b);
bool AnsiSameText(std::string_view a, std::string_view b);
int WideCompareStr(std::wstring_view a, std::wstring_view b);
int WideCompareText(std::wstring_view a, std::wstring_view b);
bool WideSameText(std::wstring_view a, std::wstring_view b);

enum TReplaceFlags : unsigned { rfNone = 0, rfReplaceAll = 1, rfIgnoreCase = 2 };
constexpr TReplaceFlags operator|(TReplaceFlags a, TReplaceFlags b)
{
    return static_cast<TReplaceFlags>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
// Replaces the first (or, with rfReplaceAll, every) occurrence; rfIgnoreCase matches with the
// user locale's case rules. An empty pattern leaves the text as it is.
std::string StringReplace(std::string_view text, std::string_view oldPattern,
                          std::string_view newPattern, TReplaceFlags flags);

// The text in single quotes (or the given quote) with every quote inside doubled.
std::string QuotedStr(std::string_view text);
std::string AnsiQuotedStr(std::string_view text, char quote);
// The reverse of AnsiQuotedStr; a text that is not quoted comes back unchanged.
std::string AnsiDequotedStr(std::string_view text, char quote);
std::string StringOfChar(char ch, int count);

// ---- Code pages --------------------------------------------------------------------------------

std::wstring StringToWide(std::string_view text, UINT codePage);
std::string WideToString(std::wstring_view text, UINT codePage);
std::wstring AnsiToWide(std::string_view text);
std::string WideToAnsi(std::wstring_view text);
std::string UTF8Encode(std::wstring_view text);
std::wstring UTF8Decode(std::string_view text);
std::string AnsiToUtf8(std::string_view text);
std::string Utf8ToAnsi(std::string_view text);

// ---- 1-based positions -------------------------------------------------------------------------

// Position of the first occurrence, 0 when absent or when sub is empty.
int Pos(std::string_view sub, std::string_view text);
int Pos(std::wstring_view sub, std::wstring_view text);
// The same from position offset on; 0 also for an offset outside the text.
int PosEx(std::string_view sub, std::string_view text, int offset);
int PosEx(std::wstring_view sub, std::wstring_view text, int offset);
// Up to count characters from index; an index below 1 counts as 1, a negative count gives "".
std::string Copy(std::string_view text, int index, int count);
std::wstring Copy(std::wstring_view text, int index, int count);
// Removes up to count characters from index; nothing when the index is outside the text.
void Delete(std::string& text, int index, int count);
void Delete(std::wstring& text, int index, int count);
// Inserts sub before index, clamped to the text (below 1 inserts at the start, beyond appends).
void Insert(std::string_view sub, std::string& text, int index);
void Insert(std::wstring_view sub, std::wstring& text, int index);

// ---- Pseudo-random numbers ---------------------------------------------------------------------

// The generator's state; assigning it restarts the sequence (saved and restored by callers
// that need a repeatable sequence).
extern std::int32_t RandSeed;
// A whole number from 0 to range - 1.
std::int32_t Random(std::int32_t range);
// A number from 0 up to, not including, 1.
double Random();
// Seeds the generator from the clock.
void Randomize();

} // namespace rt
