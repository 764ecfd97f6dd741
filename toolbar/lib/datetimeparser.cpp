#include "toolbar/lib/datetimeparser.h"

#include "runtime/core/exceptions.h"
#include "runtime/core/seam.h"
#include "runtime/text/sysutils.h"

#include <windows.h>

#include <cmath>

namespace toolbarlib {

namespace {

rt::TSeam<TTimeZoneBiasHook> biasHook;

int SystemBias()
{
    TIME_ZONE_INFORMATION zone{};
    const DWORD kind = GetTimeZoneInformation(&zone);
    if (kind == TIME_ZONE_ID_DAYLIGHT)
        return zone.Bias + zone.DaylightBias;
    if (kind == TIME_ZONE_ID_STANDARD)
        return zone.Bias + zone.StandardBias;
    return zone.Bias;
}

char Lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}

bool IsAsciiLetter(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsWordChar(unsigned char c)
{
    return IsAsciiLetter(c) || c > 127;
}

bool ContainsNoCase(const std::string& text, const std::string& pattern)
{
    return rt::LowerCase(text).find(rt::LowerCase(pattern)) != std::string::npos;
}

bool StartsWithNoCase(const std::string& text, size_t at, const std::string& prefix)
{
    return text.size() - at >= prefix.size() &&
           rt::SameText(std::string_view(text).substr(at, prefix.size()), prefix);
}

[[noreturn]] void SelfReference(const char* format, const char* token)
{
    throw rt::EConvertError(std::string(format) + " refers to itself: \"" + token +
                            "\" token found in format");
}

class TParser {
public:
    TParser(const std::string& input, const std::vector<std::string>& monthNames)
        : input_(input), monthNames_(monthNames)
    {
    }

    // The next run of digits after skipping anything else; false when there is none.
    bool ReadNumber(int& value)
    {
        while (pos_ < input_.size() && !(input_[pos_] >= '0' && input_[pos_] <= '9'))
            ++pos_;
        if (pos_ >= input_.size())
            return false;
        int64_t number = 0;
        while (pos_ < input_.size() && input_[pos_] >= '0' && input_[pos_] <= '9') {
            // Digits beyond what a field can hold make no date; cap instead of overflowing.
            number = std::min<int64_t>(number * 10 + (input_[pos_] - '0'), 1000000000);
            ++pos_;
        }
        value = static_cast<int>(number);
        return true;
    }

    std::string ReadWord()
    {
        while (pos_ < input_.size() && !IsWordChar(static_cast<unsigned char>(input_[pos_])))
            ++pos_;
        const size_t start = pos_;
        while (pos_ < input_.size() && IsWordChar(static_cast<unsigned char>(input_[pos_])))
            ++pos_;
        return input_.substr(start, pos_ - start);
    }

    int MonthOfName(const std::string& word) const
    {
        for (size_t i = 0; i < monthNames_.size(); ++i)
            if (CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, word.data(),
                               static_cast<int>(word.size()), monthNames_[i].data(),
                               static_cast<int>(monthNames_[i].size())) == CSTR_EQUAL)
                return static_cast<int>(i) + 1;
        return 0;
    }

    void SkipSeparators()
    {
        while (pos_ < input_.size()) {
            const auto c = static_cast<unsigned char>(input_[pos_]);
            if (IsAsciiLetter(c) || (c >= '0' && c <= '9') || c > 127)
                break;
            ++pos_;
        }
    }

    const std::string& input_;
    const std::vector<std::string>& monthNames_;
    size_t pos_ = 0;
};

// Date and time on the linear time line and back to the date-time convention, where days
// before 30 December 1899 carry their time as a negative fraction.
double ToLinear(rt::TDateTime value)
{
    if (value >= 0)
        return value;
    const double day = std::ceil(value);
    return day + (day - value);
}

rt::TDateTime FromLinear(double linear)
{
    if (linear >= 0)
        return linear;
    const double day = std::floor(linear);
    return day - (linear - day);
}

} // namespace

TTimeZoneBiasHook SetTimeZoneBiasHook(TTimeZoneBiasHook hook)
{
    return biasHook.Set(hook);
}

rt::TDateTime ParseDateTimeByFormat(const std::string& text, const std::string& pictureText,
                                    const std::vector<std::string>& monthNames, bool gmt,
                                    bool useGivenAmPm, const std::string& amText,
                                    const std::string& pmText)
{
    const rt::TFormatSettings& locale = rt::FormatSettings();
    std::string am = useGivenAmPm ? amText : locale.TimeAMString;
    std::string pm = useGivenAmPm ? pmText : locale.TimePMString;
    if (am.empty())
        am = "AM";
    if (pm.empty())
        pm = "PM";

    std::string picture = pictureText;
    TParser parser(text, monthNames);
    int year = -1, month = -1, day = -1, hour = -1, minute = -1, second = -1, msec = -1;
    bool twoDigitYear = false, isAm = false, isPm = false, afterHour = false;
    // Each expansion puts a locale format in place of its token; a bound keeps formats that
    // name one another from growing the picture without end.
    int expansions = 0;
    auto expand = [&](size_t at, size_t length, const std::string& replacement) {
        if (++expansions > 16)
            throw rt::EConvertError("Format expansion too deep");
        picture.replace(at, length, replacement);
    };

    size_t i = 0;
    while (i < picture.size()) {
        const char c = Lower(picture[i]);
        size_t run = 1;
        while (i + run < picture.size() && Lower(picture[i + run]) == c)
            ++run;
        switch (c) {
        case 'c':
            if (ContainsNoCase(locale.ShortDateFormat, "c"))
                SelfReference("ShortDateFormat", "C");
            if (ContainsNoCase(locale.LongTimeFormat, "c"))
                SelfReference("LongTimeFormat", "C");
            expand(i, 1, locale.ShortDateFormat + " " + locale.LongTimeFormat + " ");
            continue;
        case 'd':
            if (run <= 2) {
                parser.ReadNumber(day);
            } else if (run <= 4) {
                parser.ReadWord();
            } else if (run == 5) {
                if (ContainsNoCase(locale.ShortDateFormat, "ddddd"))
                    SelfReference("ShortDateFormat", "DDDDD");
                expand(i, run, locale.ShortDateFormat);
                continue;
            } else {
                if (ContainsNoCase(locale.LongDateFormat, "dddddd"))
                    SelfReference("LongDateFormat", "DDDDDD");
                expand(i, run, locale.LongDateFormat);
                continue;
            }
            afterHour = false;
            break;
        case 'm':
            if (afterHour) {
                parser.ReadNumber(minute);
            } else if (run <= 2) {
                parser.ReadNumber(month);
            } else {
                const int found = parser.MonthOfName(parser.ReadWord());
                if (found > 0)
                    month = found;
            }
            afterHour = false;
            break;
        case 'y':
            parser.ReadNumber(year);
            twoDigitYear = run == 2;
            afterHour = false;
            break;
        case 'h':
            parser.ReadNumber(hour);
            afterHour = true;
            break;
        case 'n':
            parser.ReadNumber(minute);
            afterHour = false;
            break;
        case 's':
            parser.ReadNumber(second);
            afterHour = false;
            break;
        case 'z':
            parser.ReadNumber(msec);
            afterHour = false;
            break;
        case 't':
            if (run == 1) {
                if (ContainsNoCase(locale.ShortTimeFormat, "t"))
                    SelfReference("ShortTimeFormat", "T");
                expand(i, run, locale.ShortTimeFormat);
            } else {
                if (ContainsNoCase(locale.LongTimeFormat, "tt"))
                    SelfReference("LongTimeFormat", "TT");
                expand(i, run, locale.LongTimeFormat);
            }
            continue;
        case 'a': {
            afterHour = false;
            const bool amPm = StartsWithNoCase(picture, i, "am/pm");
            if (amPm || StartsWithNoCase(picture, i, "ampm")) {
                parser.SkipSeparators();
                if (StartsWithNoCase(text, parser.pos_, am)) {
                    isAm = true;
                    parser.pos_ += am.size();
                } else if (StartsWithNoCase(text, parser.pos_, pm)) {
                    isPm = true;
                    parser.pos_ += pm.size();
                }
                i += amPm ? 5 : 4;
                continue;
            }
            if (StartsWithNoCase(picture, i, "a/p")) {
                parser.SkipSeparators();
                if (parser.pos_ < text.size()) {
                    const char mark = Lower(text[parser.pos_]);
                    if (mark == 'a' || mark == 'p') {
                        (mark == 'a' ? isAm : isPm) = true;
                        ++parser.pos_;
                    }
                }
                i += 3;
                continue;
            }
            i += 1;
            continue;
        }
        case '\'':
        case '"': {
            const char quote = picture[i];
            size_t k = i;
            do {
                if (parser.pos_ < text.size() && picture[k] == text[parser.pos_])
                    ++parser.pos_;
                ++k;
            } while (k < picture.size() && picture[k] != quote);
            i = k < picture.size() ? k + 1 : k;
            continue;
        }
        default:
            if (!IsAsciiLetter(static_cast<unsigned char>(picture[i]))) {
                // Separators between an hour and "m" keep the minute reading.
                i += 1;
                parser.SkipSeparators();
                continue;
            }
            afterHour = false;
            break;
        }
        i += run;
    }

    if (year < 0)
        year = 1900;
    else if (twoDigitYear && year <= 99)
        year += year < 51 ? 2000 : 1900;
    if (month < 0)
        month = 1;
    if (day < 0)
        day = 1;
    if (hour < 0)
        hour = 0;
    if (minute < 0)
        minute = 0;
    if (second < 0)
        second = 0;
    if (msec < 0)
        msec = 0;

    if (isAm && hour >= 12)
        throw rt::EConvertError("Hour value is higher than 12 and AM is found in time expression");
    if (isPm && hour < 12)
        hour += 12;
    if (isAm && isPm)
        throw rt::EConvertError("Both AM and Pm seems to be found in expression");
    int dayMove = 0;
    // 24 is the start of the day it is written on; a later hour belongs to the next day.
    if (hour == 24) {
        hour = 0;
    } else if (hour > 24) {
        hour -= 24;
        dayMove = 1;
    }

    const rt::TDateTime date = rt::EncodeDate(year, month, day);
    const rt::TDateTime time = rt::EncodeTime(hour, minute, second, msec);
    int offsetMinutes = dayMove * 24 * 60;
    if (gmt && ContainsNoCase(text, "GMT")) {
        const TTimeZoneBiasHook bias = biasHook.Get();
        offsetMinutes -= bias ? bias() : SystemBias();
    }
    const double linear = ToLinear(date) + time + offsetMinutes / (24.0 * 60.0);
    return FromLinear(linear);
}

} // namespace toolbarlib
