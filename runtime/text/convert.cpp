// Number <-> text conversions with the Pascal runtime's rules: integers as Val reads them,
// floats rounded half away from zero on their exact decimal digits, locale separators.
#include "runtime/text/sysutils.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <limits>
#include <vector>

namespace rt {

namespace detail {

std::string IntToStr(std::int64_t value)
{
    return std::to_string(value);
}

std::string UIntToStr(std::uint64_t value)
{
    return std::to_string(value);
}

std::string IntToHex(std::uint64_t value, int digits)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string text;
    do {
        text.insert(text.begin(), hex[value & 15]);
        value >>= 4;
    } while (value != 0);
    if (static_cast<int>(text.size()) < digits)
        text.insert(0, digits - text.size(), '0');
    return text;
}

} // namespace detail

namespace {

// ---- integers ----

template <typename T> bool ParseInteger(std::string_view text, T& value)
{
    using U = std::make_unsigned_t<T>;
    size_t i = 0;
    const size_t n = text.size();
    while (i < n && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    bool hex = false;
    if (i < n && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    if (i >= n)
        return false;
    // Hexadecimal texts may fill the whole unsigned range and wrap into negative values.
    const U base = hex ? 16 : 10;
    const U limit = hex ? std::numeric_limits<U>::max()
                        : static_cast<U>(std::numeric_limits<T>::max()) + (negative ? 1 : 0);
    U magnitude = 0;
    for (; i < n; ++i) {
        const char c = text[i];
        U digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        if (magnitude > (limit - digit) / base)
            return false;
        magnitude = magnitude * base + digit;
    }
    value = static_cast<T>(negative ? U(0) - magnitude : magnitude);
    return true;
}

[[noreturn]] void RaiseInvalidInteger(std::string_view text)
{
    throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
}

// ---- floats ----

constexpr int kMaxPrecision = 18;
constexpr int kNoDecimalLimit = 9999;

// A value as decimal digits: value = 0.Digits * 10^Exponent. Digits has no trailing zeros and
// is empty for zero.
struct TFloatRec {
    int Exponent = 0;
    bool Negative = false;
    std::string Digits;
};

// Rounds half away from zero to at most `precision` significant digits and at most `decimals`
// digits after the decimal point, working on the exact decimal expansion of the double.
TFloatRec FloatToDecimal(double value, int precision, int decimals)
{
    TFloatRec rec;
    rec.Negative = std::signbit(value);
    if (value == 0)
        return rec;
    // 770 fractional digits hold the exact expansion of any double.
    char buffer[800];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                      std::chars_format::scientific, 770);
    const std::string_view text(buffer, result.ptr - buffer);
    const size_t e = text.find('e');
    std::string all(1, text[0]);
    all.append(text.substr(2, e - 2));
    int exp10 = 0;
    std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(),
                    exp10);
    rec.Exponent = exp10 + 1;

    const long long keep =
        std::min<long long>(precision, static_cast<long long>(rec.Exponent) + decimals);
    if (keep < 0) {
        rec.Exponent = 0;
        return rec;
    }
    std::string digits = all.substr(0, static_cast<size_t>(keep));
    if (static_cast<size_t>(keep) < all.size() && all[keep] >= '5') {
        long long i = keep - 1;
        while (i >= 0 && digits[i] == '9')
            digits[i--] = '0';
        if (i >= 0) {
            ++digits[i];
        } else {
            digits.insert(digits.begin(), '1');
            ++rec.Exponent;
        }
    }
    while (!digits.empty() && digits.back() == '0')
        digits.pop_back();
    if (digits.empty())
        rec.Exponent = 0;
    rec.Digits = std::move(digits);
    return rec;
}

bool IsZero(const TFloatRec& rec)
{
    return rec.Digits.empty();
}

std::string GeneralText(const TFloatRec& rec, int precision, const TFormatSettings& settings)
{
    if (IsZero(rec))
        return "0";
    std::string out = rec.Negative ? "-" : "";
    const std::string& d = rec.Digits;
    const int n = static_cast<int>(d.size());
    // Scientific once the first digit's decimal exponent (Exponent - 1) is below -4, so 0.0001
    // stays "0.0001" but 0.00001 is "1E-5".
    if (rec.Exponent > precision || rec.Exponent < -3) {
        out += d[0];
        if (n > 1) {
            out += settings.DecimalSeparator;
            out.append(d, 1);
        }
        out += 'E';
        const int exponent = rec.Exponent - 1;
        if (exponent < 0)
            out += '-';
        out += std::to_string(std::abs(exponent));
    } else if (rec.Exponent <= 0) {
        out += '0';
        out += settings.DecimalSeparator;
        out.append(-rec.Exponent, '0');
        out += d;
    } else if (n <= rec.Exponent) {
        out += d;
        out.append(rec.Exponent - n, '0');
    } else {
        out.append(d, 0, rec.Exponent);
        out += settings.DecimalSeparator;
        out.append(d, rec.Exponent);
    }
    return out;
}

// Groups the integer digits by three with the settings' separator (none when it is #0).
std::string GroupThousands(const std::string& digits, const TFormatSettings& settings)
{
    if (settings.ThousandSeparator == '\0')
        return digits;
    std::string out;
    const size_t n = digits.size();
    for (size_t i = 0; i < n; ++i) {
        out += digits[i];
        const size_t power = n - 1 - i;
        if (power > 0 && power % 3 == 0)
            out += settings.ThousandSeparator;
    }
    return out;
}

// Integer digits (at least "0") and exactly `decimals` fraction digits of a rounded value.
void SplitFixed(const TFloatRec& rec, int decimals, std::string& whole, std::string& fraction)
{
    const std::string& d = rec.Digits;
    const int n = static_cast<int>(d.size());
    if (rec.Exponent <= 0) {
        whole = "0";
        fraction.assign(-rec.Exponent, '0');
        fraction += d;
    } else {
        whole = d.substr(0, std::min(n, rec.Exponent));
        whole.append(std::max(0, rec.Exponent - n), '0');
        fraction = rec.Exponent < n ? d.substr(rec.Exponent) : std::string();
    }
    fraction.resize(decimals, '0');
}

std::string CurrencyText(const std::string& number, bool negative, const TFormatSettings& settings)
{
    // '$' stands for the currency string, '1' for the number.
    static const char* const positive[] = {"$1", "1$", "$ 1", "1 $"};
    static const char* const negatives[] = {"($1)", "-$1",  "$-1",   "$1-",  "(1$)", "-1$",
                                            "1-$",  "1$-",  "-1 $",  "-$ 1", "1 $-", "$ 1-",
                                            "$ -1", "1- $", "($ 1)", "(1 $)"};
    const char* pattern = negative ? negatives[std::min<int>(settings.NegCurrFormat, 15)]
                                   : positive[std::min<int>(settings.CurrencyFormat, 3)];
    std::string out;
    for (const char* p = pattern; *p; ++p) {
        if (*p == '$')
            out += settings.CurrencyString;
        else if (*p == '1')
            out += number;
        else
            out += *p;
    }
    return out;
}

std::string FloatToText(double value, TFloatFormat format, int precision, int digits,
                        const TFormatSettings& settings)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    precision = std::clamp(precision, 1, kMaxPrecision);
    switch (format) {
    case ffGeneral:
        return GeneralText(FloatToDecimal(value, precision, kNoDecimalLimit), precision, settings);
    case ffExponent: {
        const TFloatRec rec = FloatToDecimal(value, precision, kNoDecimalLimit);
        std::string mantissa = rec.Digits;
        mantissa.resize(precision, '0');
        std::string out = rec.Negative && !IsZero(rec) ? "-" : "";
        out += mantissa[0];
        if (precision > 1) {
            out += settings.DecimalSeparator;
            out.append(mantissa, 1);
        }
        const int exponent = IsZero(rec) ? 0 : rec.Exponent - 1;
        out += 'E';
        out += exponent < 0 ? '-' : '+';
        std::string expDigits = std::to_string(std::abs(exponent));
        const size_t minDigits = std::clamp(digits, 0, 4);
        if (expDigits.size() < minDigits)
            expDigits.insert(0, minDigits - expDigits.size(), '0');
        return out + expDigits;
    }
    case ffFixed:
    case ffNumber:
    case ffCurrency:
        break;
    }
    digits = std::clamp(digits, 0, kMaxPrecision);
    const TFloatRec rec = FloatToDecimal(value, precision, digits);
    // More integer digits than the precision holds: the general form shows them honestly.
    if (rec.Exponent > precision)
        return GeneralText(FloatToDecimal(value, precision, kNoDecimalLimit), precision, settings);
    std::string whole, fraction;
    SplitFixed(rec, digits, whole, fraction);
    if (format != ffFixed)
        whole = GroupThousands(whole, settings);
    std::string number = whole;
    if (digits > 0) {
        number += settings.DecimalSeparator;
        number += fraction;
    }
    const bool negative = rec.Negative && !IsZero(rec);
    if (format == ffCurrency)
        return CurrencyText(number, negative, settings);
    return negative ? "-" + number : number;
}

// ---- picture format ----

struct TPicture {
    int DigitCount = 0;    // "0" and "#" placeholders of the mantissa
    int DecimalIndex = -1; // placeholders before the decimal point
    int FirstZero = INT_MAX;
    int LastZero = 0; // placeholders up to and including the last "0"
    bool Thousands = false;
    bool Scientific = false;
};

// Index of the character after the quoted literal that starts at i.
size_t SkipQuoted(std::string_view section, size_t i)
{
    const size_t close = section.find(section[i], i + 1);
    return close == std::string_view::npos ? section.size() : close + 1;
}

bool IsExponentMark(std::string_view section, size_t i)
{
    return (section[i] == 'E' || section[i] == 'e') && i + 1 < section.size() &&
           (section[i + 1] == '+' || section[i + 1] == '-');
}

TPicture AnalyzeSection(std::string_view section)
{
    TPicture p;
    for (size_t i = 0; i < section.size();) {
        const char c = section[i];
        if (c == '"' || c == '\'') {
            i = SkipQuoted(section, i);
            continue;
        }
        if (c == '0' || c == '#') {
            if (c == '0') {
                p.FirstZero = std::min(p.FirstZero, p.DigitCount);
                p.LastZero = p.DigitCount + 1;
            }
            ++p.DigitCount;
        } else if (c == '.') {
            if (p.DecimalIndex < 0)
                p.DecimalIndex = p.DigitCount;
        } else if (c == ',') {
            p.Thousands = true;
        } else if (!p.Scientific && IsExponentMark(section, i)) {
            p.Scientific = true;
            i += 2;
            while (i < section.size() && section[i] == '0')
                ++i;
            continue;
        }
        ++i;
    }
    if (p.DecimalIndex < 0)
        p.DecimalIndex = p.DigitCount;
    return p;
}

TFloatRec RoundForSection(const TPicture& p, double value)
{
    if (p.Scientific)
        return FloatToDecimal(value, std::clamp(p.DigitCount, 1, kMaxPrecision), kNoDecimalLimit);
    return FloatToDecimal(value, kMaxPrecision, p.DigitCount - p.DecimalIndex);
}

// Writes one section for a value that is already rounded for it; sign is "" or "-".
std::string RenderSection(std::string_view section, const TPicture& p, const TFloatRec& rec,
                          const char* sign, const TFormatSettings& settings)
{
    const int minWhole = p.FirstZero < p.DecimalIndex ? p.DecimalIndex - p.FirstZero : 0;
    const int minFraction = p.LastZero > p.DecimalIndex ? p.LastZero - p.DecimalIndex : 0;
    std::string whole, fraction;
    int exponent = 0;
    if (p.Scientific) {
        if (!IsZero(rec)) {
            whole = rec.Digits.substr(0, std::min<size_t>(rec.Digits.size(), p.DecimalIndex));
            whole.resize(p.DecimalIndex, '0');
            if (rec.Digits.size() > static_cast<size_t>(p.DecimalIndex))
                fraction = rec.Digits.substr(p.DecimalIndex);
            exponent = rec.Exponent - p.DecimalIndex;
        }
    } else if (!IsZero(rec)) {
        SplitFixed(rec, p.DigitCount - p.DecimalIndex, whole, fraction);
        if (whole == "0")
            whole.clear();
    }
    while (static_cast<int>(fraction.size()) > minFraction && fraction.back() == '0')
        fraction.pop_back();
    if (static_cast<int>(fraction.size()) < minFraction)
        fraction.resize(minFraction, '0');
    if (static_cast<int>(whole.size()) < minWhole)
        whole.insert(0, minWhole - whole.size(), '0');

    const bool grouping = p.Thousands && !p.Scientific && settings.ThousandSeparator != '\0';
    std::string out = sign;
    bool wholeWritten = false;
    auto writeWhole = [&](size_t from, size_t to) {
        for (size_t j = from; j < to; ++j) {
            out += whole[j];
            const size_t power = whole.size() - 1 - j;
            if (grouping && power > 0 && power % 3 == 0)
                out += settings.ThousandSeparator;
        }
    };
    // Integer digits line up with the placeholders from the right; extra ones go in front.
    const int offset = static_cast<int>(whole.size()) - p.DecimalIndex;
    int placeholder = 0;
    bool pointSeen = false;
    for (size_t i = 0; i < section.size();) {
        const char c = section[i];
        if (c == '"' || c == '\'') {
            const size_t end = SkipQuoted(section, i);
            const size_t close = section[end - 1] == c && end - 1 > i ? end - 1 : end;
            out.append(section.substr(i + 1, close - i - 1));
            i = end;
            continue;
        }
        if (c == '0' || c == '#') {
            if (placeholder < p.DecimalIndex) {
                if (placeholder == 0 && offset > 0)
                    writeWhole(0, offset);
                const int index = offset + placeholder;
                if (index >= 0)
                    writeWhole(index, index + 1);
                wholeWritten = true;
            } else {
                const size_t q = placeholder - p.DecimalIndex;
                if (q < fraction.size())
                    out += fraction[q];
            }
            ++placeholder;
        } else if (c == '.') {
            if (!pointSeen) {
                pointSeen = true;
                if (!wholeWritten)
                    writeWhole(0, whole.size());
                wholeWritten = true;
                if (!fraction.empty())
                    out += settings.DecimalSeparator;
            }
        } else if (c == ',') {
            // grouping is decided for the whole section
        } else if (p.Scientific && IsExponentMark(section, i)) {
            out += c;
            if (exponent < 0)
                out += '-';
            else if (section[i + 1] == '+')
                out += '+';
            i += 2;
            size_t minDigits = 0;
            while (i < section.size() && section[i] == '0') {
                ++minDigits;
                ++i;
            }
            std::string expDigits = std::to_string(std::abs(exponent));
            minDigits = std::min<size_t>(minDigits, 4);
            if (expDigits.size() < minDigits)
                expDigits.insert(0, minDigits - expDigits.size(), '0');
            out += expDigits;
            continue;
        } else {
            out += c;
        }
        ++i;
    }
    return out;
}

// Up to three sections separated by ";" outside quotes.
std::vector<std::string_view> SplitSections(std::string_view picture)
{
    std::vector<std::string_view> sections;
    size_t start = 0;
    for (size_t i = 0; i < picture.size();) {
        if (picture[i] == '"' || picture[i] == '\'') {
            i = SkipQuoted(picture, i);
        } else if (picture[i] == ';') {
            sections.push_back(picture.substr(start, i - start));
            start = ++i;
        } else {
            ++i;
        }
    }
    sections.push_back(picture.substr(start));
    if (sections.size() > 3)
        sections.resize(3);
    return sections;
}

// ---- parsing floats ----

[[noreturn]] void RaiseInvalidFloat(std::string_view text)
{
    throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
}

} // namespace

// ---- public: integers ----

std::int32_t StrToInt(std::string_view text)
{
    std::int32_t value;
    if (!ParseInteger(text, value))
        RaiseInvalidInteger(text);
    return value;
}

std::int32_t StrToIntDef(std::string_view text, std::int32_t defaultValue)
{
    std::int32_t value;
    return ParseInteger(text, value) ? value : defaultValue;
}

bool TryStrToInt(std::string_view text, std::int32_t& value)
{
    return ParseInteger(text, value);
}

std::int64_t StrToInt64(std::string_view text)
{
    std::int64_t value;
    if (!ParseInteger(text, value))
        RaiseInvalidInteger(text);
    return value;
}

std::int64_t StrToInt64Def(std::string_view text, std::int64_t defaultValue)
{
    std::int64_t value;
    return ParseInteger(text, value) ? value : defaultValue;
}

bool TryStrToInt64(std::string_view text, std::int64_t& value)
{
    return ParseInteger(text, value);
}

std::string BoolToStr(bool value, bool useBoolStrs)
{
    if (useBoolStrs)
        return value ? "True" : "False";
    return value ? "-1" : "0";
}

// ---- public: floats to text ----

std::string FloatToStr(double value)
{
    return FloatToStr(value, FormatSettings());
}

std::string FloatToStr(double value, const TFormatSettings& settings)
{
    return FloatToText(value, ffGeneral, 15, 0, settings);
}

std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits)
{
    return FloatToText(value, format, precision, digits, FormatSettings());
}

std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits,
                        const TFormatSettings& settings)
{
    return FloatToText(value, format, precision, digits, settings);
}

std::string CurrToStr(double value)
{
    return CurrToStr(value, FormatSettings());
}

std::string CurrToStr(double value, const TFormatSettings& settings)
{
    if (!std::isfinite(value))
        return FloatToText(value, ffGeneral, 15, 0, settings);
    return GeneralText(FloatToDecimal(value, kMaxPrecision, 4), kMaxPrecision, settings);
}

std::string FormatFloat(std::string_view picture, double value)
{
    return FormatFloat(picture, value, FormatSettings());
}

std::string FormatFloat(std::string_view picture, double value, const TFormatSettings& settings)
{
    if (picture.empty() || !std::isfinite(value))
        return FloatToText(value, ffGeneral, 15, 0, settings);
    const std::vector<std::string_view> sections = SplitSections(picture);
    const TPicture first = AnalyzeSection(sections[0]);
    const TFloatRec rounded = RoundForSection(first, value);
    if (!first.Scientific && rounded.Exponent > kMaxPrecision)
        return FloatToText(value, ffGeneral, 15, 0, settings);

    if (IsZero(rounded)) {
        // A value that rounds to zero shows no sign.
        if (sections.size() > 2 && !sections[2].empty()) {
            const TPicture zero = AnalyzeSection(sections[2]);
            return RenderSection(sections[2], zero, TFloatRec{}, "", settings);
        }
        return RenderSection(sections[0], first, rounded, "", settings);
    }
    if (rounded.Negative && sections.size() > 1 && !sections[1].empty()) {
        const TPicture negative = AnalyzeSection(sections[1]);
        return RenderSection(sections[1], negative, RoundForSection(negative, -value), "",
                             settings);
    }
    return RenderSection(sections[0], first, rounded, rounded.Negative ? "-" : "", settings);
}

// ---- public: text to floats ----

bool TryStrToFloat(std::string_view text, double& value)
{
    return TryStrToFloat(text, value, FormatSettings());
}

bool TryStrToFloat(std::string_view text, double& value, const TFormatSettings& settings)
{
    size_t i = 0, n = text.size();
    while (i < n && text[i] == ' ')
        ++i;
    while (n > i && text[n - 1] == ' ')
        --n;
    auto isDigit = [&](size_t k) { return k < n && text[k] >= '0' && text[k] <= '9'; };

    // Rebuilt with "." so that the exact parser reads it whatever the separator.
    std::string plain;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int wholeDigits = 0, leadingFractionZeros = 0, mantissaDigits = 0;
    bool significant = false;
    for (; isDigit(i); ++i, ++mantissaDigits) {
        plain += text[i];
        significant = significant || text[i] != '0';
        if (significant)
            ++wholeDigits;
    }
    if (i < n && text[i] == settings.DecimalSeparator) {
        plain += '.';
        for (++i; isDigit(i); ++i, ++mantissaDigits) {
            plain += text[i];
            if (!significant && text[i] == '0')
                ++leadingFractionZeros;
            significant = significant || text[i] != '0';
        }
    }
    if (mantissaDigits == 0)
        return false;
    long long exponent = 0;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        plain += 'e';
        ++i;
        bool negativeExponent = false;
        if (i < n && (text[i] == '+' || text[i] == '-')) {
            negativeExponent = text[i] == '-';
            plain += text[i++];
        }
        if (!isDigit(i))
            return false;
        // Saturated: beyond this a double is out of range either way.
        for (; isDigit(i); ++i) {
            plain += text[i];
            exponent = std::min(exponent * 10 + (text[i] - '0'), 100000LL);
        }
        if (negativeExponent)
            exponent = -exponent;
    }
    if (i != n)
        return false;

    double result = 0;
    const auto parsed = std::from_chars(plain.data(), plain.data() + plain.size(), result);
    if (parsed.ec == std::errc::result_out_of_range) {
        // Too small for a double reads as zero; too large is no value.
        const long long magnitude =
            exponent + (wholeDigits > 0 ? wholeDigits : -leadingFractionZeros);
        if (magnitude > 0)
            return false;
        result = 0;
    } else if (parsed.ec != std::errc() || parsed.ptr != plain.data() + plain.size()) {
        return false;
    }
    value = negative ? -result : result;
    return true;
}

double StrToFloat(std::string_view text)
{
    return StrToFloat(text, FormatSettings());
}

double StrToFloat(std::string_view text, const TFormatSettings& settings)
{
    double value;
    if (!TryStrToFloat(text, value, settings))
        RaiseInvalidFloat(text);
    return value;
}

double StrToFloatDef(std::string_view text, double defaultValue)
{
    return StrToFloatDef(text, defaultValue, FormatSettings());
}

double StrToFloatDef(std::string_view text, double defaultValue, const TFormatSettings& settings)
{
    double value;
    return TryStrToFloat(text, value, settings) ? value : defaultValue;
}

} // namespace rt
