// Locale format settings, string helpers, code-page conversions and 1-based positions.
#include "runtime/text/sysutils.h"

#include <algorithm>

namespace rt {

// ---- Format settings -------------------------------------------------------------------------

namespace {

std::string LocaleText(LCID locale, LCTYPE type, const std::string& fallback)
{
    char buffer[256];
    const int length = GetLocaleInfoA(locale, type, buffer, sizeof buffer);
    // The length counts the terminating null; an empty value keeps the fallback.
    return length > 1 ? std::string(buffer, length - 1) : fallback;
}

char LocaleChar(LCID locale, LCTYPE type, char fallback)
{
    return LocaleText(locale, type, std::string(1, fallback))[0];
}

int LocaleInt(LCID locale, LCTYPE type, int fallback)
{
    return StrToIntDef(LocaleText(locale, type, ""), fallback);
}

} // namespace

namespace {

// Windows date pictures ("M/d/yyyy", "dd.MM.yyyy") in the form FormatDateTime reads: letters in
// lower case and the locale's separator as "/", so that a changed DateSeparator still applies.
// Quoted text stays as it is.
std::string TranslateDatePicture(const std::string& picture, char separator)
{
    std::string result;
    char quote = '\0';
    for (size_t i = 0; i < picture.size(); ++i) {
        const char c = picture[i];
        if (quote != '\0') {
            result += c;
            if (c == quote)
                quote = '\0';
        } else if (IsDBCSLeadByte(static_cast<BYTE>(c)) && i + 1 < picture.size()) {
            result += c;
            result += picture[++i];
        } else if (c == '\'' || c == '"') {
            quote = c;
            result += c;
        } else if (c == separator) {
            result += '/';
        } else {
            result += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        }
    }
    return result;
}

}  // namespace

TFormatSettings GetLocaleFormatSettings(LCID locale)
{
    TFormatSettings s;
    s.DecimalSeparator = LocaleChar(locale, LOCALE_SDECIMAL, s.DecimalSeparator);
    s.ThousandSeparator = LocaleChar(locale, LOCALE_STHOUSAND, s.ThousandSeparator);
    s.DateSeparator = LocaleChar(locale, LOCALE_SDATE, s.DateSeparator);
    s.TimeSeparator = LocaleChar(locale, LOCALE_STIME, s.TimeSeparator);
    s.ShortDateFormat =
        TranslateDatePicture(LocaleText(locale, LOCALE_SSHORTDATE, "M/d/yy"), s.DateSeparator);
    s.LongDateFormat = TranslateDatePicture(LocaleText(locale, LOCALE_SLONGDATE, "MMMM d, yyyy"),
                                            s.DateSeparator);
    // Time pictures are built from the locale's clock settings; ":" stands for TimeSeparator.
    const std::string hour = LocaleInt(locale, LOCALE_ITLZERO, 0) == 0 ? "h" : "hh";
    std::string prefix, suffix;
    if (LocaleInt(locale, LOCALE_ITIME, 0) == 0) {
        if (LocaleInt(locale, LOCALE_ITIMEMARKPOSN, 0) == 0)
            suffix = " AMPM";
        else
            prefix = "AMPM ";
    }
    s.ShortTimeFormat = prefix + hour + ":mm" + suffix;
    s.LongTimeFormat = prefix + hour + ":mm:ss" + suffix;
    s.TimeAMString = LocaleText(locale, LOCALE_S1159, s.TimeAMString);
    s.TimePMString = LocaleText(locale, LOCALE_S2359, s.TimePMString);
    s.CurrencyString = LocaleText(locale, LOCALE_SCURRENCY, s.CurrencyString);
    s.CurrencyFormat = static_cast<std::uint8_t>(LocaleInt(locale, LOCALE_ICURRENCY, 0));
    s.NegCurrFormat = static_cast<std::uint8_t>(LocaleInt(locale, LOCALE_INEGCURR, 0));
    s.CurrencyDecimals = static_cast<std::uint8_t>(LocaleInt(locale, LOCALE_ICURRDIGITS, 2));
    for (int i = 0; i < 12; ++i) {
        s.ShortMonthNames[i] =
            LocaleText(locale, LOCALE_SABBREVMONTHNAME1 + i, s.ShortMonthNames[i]);
        s.LongMonthNames[i] = LocaleText(locale, LOCALE_SMONTHNAME1 + i, s.LongMonthNames[i]);
    }
    // Windows counts days from Monday, the runtime from Sunday.
    for (int i = 0; i < 7; ++i) {
        const int windowsDay = (i + 6) % 7;
        s.ShortDayNames[i] =
            LocaleText(locale, LOCALE_SABBREVDAYNAME1 + windowsDay, s.ShortDayNames[i]);
        s.LongDayNames[i] = LocaleText(locale, LOCALE_SDAYNAME1 + windowsDay, s.LongDayNames[i]);
    }
    return s;
}

const TFormatSettings& FormatSettings()
{
    static const TFormatSettings settings = GetLocaleFormatSettings(LOCALE_USER_DEFAULT);
    return settings;
}

// ---- Trimming and case ---------------------------------------------------------------------

namespace {

template <typename CharT> bool IsBlank(CharT c)
{
    return static_cast<std::make_unsigned_t<CharT>>(c) <= ' ';
}

template <typename CharT>
std::basic_string<CharT> TrimText(std::basic_string_view<CharT> text, bool left, bool right)
{
    size_t first = 0, last = text.size();
    while (left && first < last && IsBlank(text[first]))
        ++first;
    while (right && last > first && IsBlank(text[last - 1]))
        --last;
    return std::basic_string<CharT>(text.substr(first, last - first));
}

char AsciiUpper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

int CompareBytes(std::string_view a, std::string_view b, bool foldCase)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const char x = foldCase ? AsciiUpper(a[i]) : a[i];
        const char y = foldCase ? AsciiUpper(b[i]) : b[i];
        if (x != y)
            return static_cast<unsigned char>(x) - static_cast<unsigned char>(y);
    }
    return static_cast<int>(a.size()) - static_cast<int>(b.size());
}

// CompareString refuses a null pointer even for an empty text.
int LocaleCompare(std::string_view a, std::string_view b, DWORD flags)
{
    return CompareStringA(LOCALE_USER_DEFAULT, flags, a.empty() ? "" : a.data(),
                          static_cast<int>(a.size()), b.empty() ? "" : b.data(),
                          static_cast<int>(b.size())) -
           CSTR_EQUAL;
}

int LocaleCompare(std::wstring_view a, std::wstring_view b, DWORD flags)
{
    return CompareStringW(LOCALE_USER_DEFAULT, flags, a.empty() ? L"" : a.data(),
                          static_cast<int>(a.size()), b.empty() ? L"" : b.data(),
                          static_cast<int>(b.size())) -
           CSTR_EQUAL;
}

} // namespace

std::string Trim(std::string_view text)
{
    return TrimText(text, true, true);
}

std::string TrimLeft(std::string_view text)
{
    return TrimText(text, true, false);
}

std::string TrimRight(std::string_view text)
{
    return TrimText(text, false, true);
}

std::wstring Trim(std::wstring_view text)
{
    return TrimText(text, true, true);
}

std::wstring TrimLeft(std::wstring_view text)
{
    return TrimText(text, true, false);
}

std::wstring TrimRight(std::wstring_view text)
{
    return TrimText(text, false, true);
}

std::string UpperCase(std::string_view text)
{
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), AsciiUpper);
    return result;
}

std::string LowerCase(std::string_view text)
{
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), AsciiLower);
    return result;
}

std::string AnsiUpperCase(std::string_view text)
{
    std::string result(text);
    if (!result.empty())
        CharUpperBuffA(result.data(), static_cast<DWORD>(result.size()));
    return result;
}

std::string AnsiLowerCase(std::string_view text)
{
    std::string result(text);
    if (!result.empty())
        CharLowerBuffA(result.data(), static_cast<DWORD>(result.size()));
    return result;
}

int CompareStr(std::string_view a, std::string_view b)
{
    return CompareBytes(a, b, false);
}

int CompareText(std::string_view a, std::string_view b)
{
    return CompareBytes(a, b, true);
}

bool SameText(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && CompareText(a, b) == 0;
}

int AnsiCompareStr(std::string_view a, std::string_view b)
{
    return LocaleCompare(a, b, 0);
}

int AnsiCompareText(std::string_view a, std::string_view b)
{
    return LocaleCompare(a, b, NORM_IGNORECASE);
}

bool AnsiSameText(std::string_view a, std::string_view b)
{
    return AnsiCompareText(a, b) == 0;
}

int WideCompareStr(std::wstring_view a, std::wstring_view b)
{
    return LocaleCompare(a, b, 0);
}

int WideCompareText(std::wstring_view a, std::wstring_view b)
{
    return LocaleCompare(a, b, NORM_IGNORECASE);
}

bool WideSameText(std::wstring_view a, std::wstring_view b)
{
    return WideCompareText(a, b) == 0;
}

// ---- Replacing and quoting -------------------------------------------------------------------

std::string StringReplace(std::string_view text, std::string_view oldPattern,
                          std::string_view newPattern, TReplaceFlags flags)
{
    if (oldPattern.empty())
        return std::string(text);
    const bool ignoreCase = (flags & rfIgnoreCase) != 0;
    // Case rules of the locale keep the length of an 8-bit text, so positions carry over.
    const std::string searchText = ignoreCase ? AnsiUpperCase(text) : std::string(text);
    const std::string pattern = ignoreCase ? AnsiUpperCase(oldPattern) : std::string(oldPattern);
    std::string result;
    size_t start = 0;
    while (true) {
        const size_t found = searchText.find(pattern, start);
        if (found == std::string::npos)
            break;
        result.append(text, start, found - start);
        result.append(newPattern);
        start = found + pattern.size();
        if ((flags & rfReplaceAll) == 0)
            break;
    }
    result.append(text.substr(start));
    return result;
}

std::string QuotedStr(std::string_view text)
{
    return AnsiQuotedStr(text, '\'');
}

std::string AnsiQuotedStr(std::string_view text, char quote)
{
    std::string result(1, quote);
    for (const char c : text) {
        result += c;
        if (c == quote)
            result += quote;
    }
    result += quote;
    return result;
}

std::string AnsiDequotedStr(std::string_view text, char quote)
{
    if (text.empty() || text[0] != quote)
        return std::string(text);
    std::string result;
    size_t i = 1;
    while (i < text.size()) {
        if (text[i] == quote) {
            ++i;
            if (i < text.size() && text[i] == quote) {
                result += quote;
                ++i;
                continue;
            }
            break;
        }
        result += text[i++];
    }
    // Text that does not end with the quote comes back as it is when nothing was extracted or
    // when no closing quote was found; text after a closing quote is dropped.
    if ((result.empty() || i >= text.size()) && text.back() != quote)
        return std::string(text);
    return result;
}

std::string StringOfChar(char ch, int count)
{
    return count > 0 ? std::string(static_cast<size_t>(count), ch) : std::string();
}

// ---- Code pages ------------------------------------------------------------------------------

std::wstring StringToWide(std::string_view text, UINT codePage)
{
    if (text.empty())
        return {};
    const int length =
        MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring result(length > 0 ? length : 0, L'\0');
    if (length > 0)
        MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), result.data(),
                            length);
    return result;
}

std::string WideToString(std::wstring_view text, UINT codePage)
{
    if (text.empty())
        return {};
    const int length = WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string result(length > 0 ? length : 0, '\0');
    if (length > 0)
        WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), result.data(),
                            length, nullptr, nullptr);
    return result;
}

std::wstring AnsiToWide(std::string_view text)
{
    return StringToWide(text, CP_ACP);
}

std::string WideToAnsi(std::wstring_view text)
{
    return WideToString(text, CP_ACP);
}

std::string UTF8Encode(std::wstring_view text)
{
    return WideToString(text, CP_UTF8);
}

std::wstring UTF8Decode(std::string_view text)
{
    return StringToWide(text, CP_UTF8);
}

std::string AnsiToUtf8(std::string_view text)
{
    return UTF8Encode(AnsiToWide(text));
}

std::string Utf8ToAnsi(std::string_view text)
{
    return WideToAnsi(UTF8Decode(text));
}

// ---- 1-based positions -----------------------------------------------------------------------

namespace {

template <typename CharT>
int PosFrom(std::basic_string_view<CharT> sub, std::basic_string_view<CharT> text, int offset)
{
    if (sub.empty() || offset < 1 || offset > static_cast<int>(text.size()))
        return 0;
    const size_t found = text.find(sub, static_cast<size_t>(offset - 1));
    return found == std::basic_string_view<CharT>::npos ? 0 : static_cast<int>(found) + 1;
}

template <typename CharT>
std::basic_string<CharT> CopyText(std::basic_string_view<CharT> text, int index, int count)
{
    if (index < 1)
        index = 1;
    if (count <= 0 || index > static_cast<int>(text.size()))
        return {};
    return std::basic_string<CharT>(text.substr(index - 1, static_cast<size_t>(count)));
}

template <typename CharT> void DeleteText(std::basic_string<CharT>& text, int index, int count)
{
    if (index < 1 || index > static_cast<int>(text.size()) || count <= 0)
        return;
    text.erase(index - 1, static_cast<size_t>(count));
}

template <typename CharT>
void InsertText(std::basic_string_view<CharT> sub, std::basic_string<CharT>& text, int index)
{
    const int at = std::clamp(index, 1, static_cast<int>(text.size()) + 1);
    text.insert(static_cast<size_t>(at - 1), sub);
}

} // namespace

int Pos(std::string_view sub, std::string_view text)
{
    return PosFrom(sub, text, 1);
}

int Pos(std::wstring_view sub, std::wstring_view text)
{
    return PosFrom(sub, text, 1);
}

int PosEx(std::string_view sub, std::string_view text, int offset)
{
    return PosFrom(sub, text, offset);
}

int PosEx(std::wstring_view sub, std::wstring_view text, int offset)
{
    return PosFrom(sub, text, offset);
}

std::string Copy(std::string_view text, int index, int count)
{
    return CopyText(text, index, count);
}

std::wstring Copy(std::wstring_view text, int index, int count)
{
    return CopyText(text, index, count);
}

void Delete(std::string& text, int index, int count)
{
    DeleteText(text, index, count);
}

void Delete(std::wstring& text, int index, int count)
{
    DeleteText(text, index, count);
}

void Insert(std::string_view sub, std::string& text, int index)
{
    InsertText(sub, text, index);
}

void Insert(std::wstring_view sub, std::wstring& text, int index)
{
    InsertText(sub, text, index);
}

} // namespace rt
