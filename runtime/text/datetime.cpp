#include "runtime/text/datetime.h"

#include "runtime/core/exceptions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace rt {

namespace {

// Day numbers relative to 1899-12-30 of the first and last day the calendar functions accept.
constexpr int64_t MinDay = -693593;  // 0001-01-01
constexpr int64_t MaxDay = 2958465;  // 9999-12-31
constexpr int64_t DaysFrom1970 = 25569;

// Proleptic Gregorian calendar, counted from 1970-01-01.
int64_t DaysFromCivil(int64_t year, int month, int day)
{
    year -= month <= 2;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

void CivilFromDays(int64_t days, int& year, int& month, int& day)
{
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    const int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    year = static_cast<int>(yearOfEra + era * 400 + (month <= 2));
}

// A value as a day number and the milliseconds of its time of day. The time is rounded to the
// millisecond; rounding up to a whole day moves to the next day.
struct DayAndTime {
    int64_t day = 0;
    int msec = 0;
    bool valid = false;
};

DayAndTime Split(TDateTime value)
{
    DayAndTime result;
    if (!std::isfinite(value) || std::fabs(value) > 1e9)
        return result;
    const double whole = std::trunc(value);
    auto msec = static_cast<int64_t>(std::llround(std::fabs(value - whole) * MSecsPerDay));
    result.day = static_cast<int64_t>(whole);
    if (msec >= MSecsPerDay) {
        msec -= MSecsPerDay;
        ++result.day;
    }
    result.msec = static_cast<int>(msec);
    result.valid = true;
    return result;
}

// Before 1899-12-30 the time of day is subtracted: the fraction counts forward from midnight.
TDateTime Compose(int64_t day, int msec)
{
    const double time = static_cast<double>(msec) / MSecsPerDay;
    return day >= 0 ? static_cast<double>(day) + time : static_cast<double>(day) - time;
}

struct Fields {
    int year = 0, month = 0, day = 0, dayOfWeek = 0;
    int hour = 0, minute = 0, second = 0, msec = 0;
};

Fields Decode(TDateTime value)
{
    Fields f;
    const DayAndTime split = Split(value);
    if (!split.valid)
        return f;
    if (split.day >= MinDay && split.day <= MaxDay) {
        CivilFromDays(split.day - DaysFrom1970, f.year, f.month, f.day);
        // 1899-12-30 was a Saturday.
        f.dayOfWeek = static_cast<int>(((split.day + 6) % 7 + 7) % 7) + 1;
    }
    f.hour = split.msec / 3600000;
    f.minute = split.msec / 60000 % 60;
    f.second = split.msec / 1000 % 60;
    f.msec = split.msec % 1000;
    return f;
}

TDateTime ReplaceDate(int64_t day, TDateTime timeOf)
{
    return Compose(day, Split(timeOf).msec);
}

[[noreturn]] void RaiseSystemCall(const char* name)
{
    throw EConvertError(std::string("Failed call to system call '") + name + "'");
}

}  // namespace

// ---- Calendar ----------------------------------------------------------------------------

bool IsLeapYear(int year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInAMonth(int year, int month)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

int DaysInMonth(TDateTime value)
{
    const Fields f = Decode(value);
    return DaysInAMonth(f.year, f.month);
}

bool TryEncodeDate(int year, int month, int day, TDateTime& result)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > DaysInAMonth(year, month))
        return false;
    result = static_cast<double>(DaysFromCivil(year, month, day) + DaysFrom1970);
    return true;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& result)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
        msec < 0 || msec > 999)
        return false;
    result = static_cast<double>(((hour * 60 + minute) * 60 + second) * 1000 + msec) / MSecsPerDay;
    return true;
}

TDateTime EncodeDate(int year, int month, int day)
{
    TDateTime result;
    if (!TryEncodeDate(year, month, day, result))
        throw EConvertError("Invalid argument to date encode");
    return result;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec)
{
    TDateTime result;
    if (!TryEncodeTime(hour, minute, second, msec, result))
        throw EConvertError("Invalid argument to time encode");
    return result;
}

void DecodeDate(TDateTime value, int& year, int& month, int& day)
{
    const Fields f = Decode(value);
    year = f.year;
    month = f.month;
    day = f.day;
}

void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec)
{
    const Fields f = Decode(value);
    hour = f.hour;
    minute = f.minute;
    second = f.second;
    msec = f.msec;
}

void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& minute,
                    int& second, int& msec)
{
    DecodeDate(value, year, month, day);
    DecodeTime(value, hour, minute, second, msec);
}

int DayOfWeek(TDateTime value)
{
    return Decode(value).dayOfWeek;
}

TDateTime IncMonth(TDateTime value, int months)
{
    const Fields f = Decode(value);
    const int64_t index = int64_t(f.year) * 12 + (f.month - 1) + months;
    const int64_t year = index >= 0 ? index / 12 : -((-index + 11) / 12);
    const int month = static_cast<int>(index - year * 12) + 1;
    if (year < 1 || year > 9999)
        throw EConvertError("Invalid argument to date encode");
    const int day = std::min(f.day, DaysInAMonth(static_cast<int>(year), month));
    const TDateTime date = EncodeDate(static_cast<int>(year), month, day);
    return ReplaceDate(static_cast<int64_t>(date), value);
}

// ---- Clock -------------------------------------------------------------------------------

TDateTime Now()
{
    SYSTEMTIME time;
    GetLocalTime(&time);
    return SystemTimeToDateTime(time);
}

TDateTime Date()
{
    return std::trunc(Now());
}

TDateTime Time()
{
    SYSTEMTIME time;
    GetLocalTime(&time);
    return EncodeTime(time.wHour, time.wMinute, time.wSecond, time.wMilliseconds);
}

TDateTime NowUTC()
{
    SYSTEMTIME time;
    GetSystemTime(&time);
    return SystemTimeToDateTime(time);
}

// ---- Platform forms ----------------------------------------------------------------------

TDateTime SystemTimeToDateTime(const SYSTEMTIME& time)
{
    const TDateTime date = EncodeDate(time.wYear, time.wMonth, time.wDay);
    const TDateTime timeOfDay =
        EncodeTime(time.wHour, time.wMinute, time.wSecond, time.wMilliseconds);
    return date >= 0 ? date + timeOfDay : date - timeOfDay;
}

void DateTimeToSystemTime(TDateTime value, SYSTEMTIME& time)
{
    const Fields f = Decode(value);
    time.wYear = static_cast<WORD>(f.year);
    time.wMonth = static_cast<WORD>(f.month);
    time.wDay = static_cast<WORD>(f.day);
    time.wDayOfWeek = static_cast<WORD>(f.dayOfWeek > 0 ? f.dayOfWeek - 1 : 0);
    time.wHour = static_cast<WORD>(f.hour);
    time.wMinute = static_cast<WORD>(f.minute);
    time.wSecond = static_cast<WORD>(f.second);
    time.wMilliseconds = static_cast<WORD>(f.msec);
}

int DateTimeToFileDate(TDateTime value)
{
    const Fields f = Decode(value);
    if (f.year < 1980 || f.year > 2107)
        return 0;
    const unsigned date = unsigned(f.day) | unsigned(f.month) << 5 | unsigned(f.year - 1980) << 9;
    const unsigned time = unsigned(f.second) / 2 | unsigned(f.minute) << 5 | unsigned(f.hour) << 11;
    return static_cast<int>(date << 16 | time);
}

TDateTime FileDateToDateTime(int fileDate)
{
    const auto packed = static_cast<unsigned>(fileDate);
    const unsigned date = packed >> 16;
    const unsigned time = packed & 0xFFFF;
    const TDateTime day = EncodeDate(static_cast<int>(date >> 9) + 1980,
                                     static_cast<int>(date >> 5 & 15), static_cast<int>(date & 31));
    return day + EncodeTime(static_cast<int>(time >> 11), static_cast<int>(time >> 5 & 63),
                            static_cast<int>(time & 31) * 2, 0);
}

TDateTime FileTimeToDateTime(const FILETIME& time)
{
    SYSTEMTIME system;
    if (!FileTimeToSystemTime(&time, &system))
        RaiseSystemCall("FileTimeToSystemTime");
    return SystemTimeToDateTime(system);
}

FILETIME DateTimeToFileTime(TDateTime value)
{
    SYSTEMTIME system;
    DateTimeToSystemTime(value, system);
    FILETIME result;
    if (!SystemTimeToFileTime(&system, &result))
        RaiseSystemCall("SystemTimeToFileTime");
    return result;
}

// ---- Texts -------------------------------------------------------------------------------

namespace {

char Upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool IsLead(char c)
{
    return IsDBCSLeadByte(static_cast<BYTE>(c)) != FALSE;
}

// Case-insensitive comparison of the text at a position with an ASCII word.
bool StartsWithWord(std::string_view text, size_t at, std::string_view word)
{
    if (text.size() - at < word.size())
        return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (Upper(text[at + i]) != word[i])
            return false;
    return true;
}

class DateTimeWriter {
public:
    DateTimeWriter(TDateTime value, const TFormatSettings& settings)
        : settings_(settings), f_(Decode(value))
    {
    }

    void Append(std::string_view format);
    std::string Take() { return std::move(out_); }

private:
    void Number(int value, int digits)
    {
        std::string text = std::to_string(value);
        if (static_cast<int>(text.size()) < digits)
            out_.append(digits - text.size(), '0');
        out_ += text;
    }
    void Name(const std::string* names, int count, int index)
    {
        if (index >= 1 && index <= count)
            out_ += names[index - 1];
    }
    static bool TwelveHourClockFollows(std::string_view format, size_t from);

    const TFormatSettings& settings_;
    const Fields f_;
    std::string out_;
    int depth_ = 0;
};

// An hour token shows the 12-hour clock when an AM/PM marker follows before the next hour token.
bool DateTimeWriter::TwelveHourClockFollows(std::string_view format, size_t from)
{
    bool quoted = false;
    for (size_t i = from; i < format.size(); ++i) {
        const char c = format[i];
        if (IsLead(c)) {
            ++i;
            continue;
        }
        if (c == '\'' || c == '"') {
            quoted = !quoted;
        } else if (c == 'h' || c == 'H') {
            return false;
        } else if ((c == 'a' || c == 'A') && !quoted) {
            return StartsWithWord(format, i, "AM/PM") || StartsWithWord(format, i, "A/P") ||
                   StartsWithWord(format, i, "AMPM");
        }
    }
    return false;
}

void DateTimeWriter::Append(std::string_view format)
{
    // Pictures may name other pictures ("c", "ddddd"); two levels are enough and stop loops.
    if (depth_ >= 2)
        return;
    ++depth_;
    char lastToken = ' ';
    size_t i = 0;
    while (i < format.size()) {
        const char starter = format[i];
        if (IsLead(starter)) {
            out_.append(format.substr(i, 2));
            i += 2;
            lastToken = ' ';
            continue;
        }
        ++i;
        const size_t runStart = i;
        while (i < format.size() && format[i] == starter && starter != '\'' && starter != '"')
            ++i;
        int count = static_cast<int>(i - runStart) + 1;
        char token = Upper(starter);
        if (token >= 'A' && token <= 'Z') {
            // "m" right after an hour means minutes.
            if (token == 'M' && lastToken == 'H')
                token = 'N';
            lastToken = token;
        }
        switch (token) {
        case 'Y':
            if (count <= 2)
                Number(f_.year % 100, 2);
            else
                Number(f_.year, 4);
            break;
        case 'M':
            if (count <= 2)
                Number(f_.month, count);
            else if (count == 3)
                Name(settings_.ShortMonthNames.data(), 12, f_.month);
            else
                Name(settings_.LongMonthNames.data(), 12, f_.month);
            break;
        case 'D':
            if (count <= 2)
                Number(f_.day, count);
            else if (count == 3)
                Name(settings_.ShortDayNames.data(), 7, f_.dayOfWeek);
            else if (count == 4)
                Name(settings_.LongDayNames.data(), 7, f_.dayOfWeek);
            else if (count == 5)
                Append(settings_.ShortDateFormat);
            else
                Append(settings_.LongDateFormat);
            break;
        case 'H': {
            int hour = f_.hour;
            if (TwelveHourClockFollows(format, i)) {
                if (hour == 0)
                    hour = 12;
                else if (hour > 12)
                    hour -= 12;
            }
            Number(hour, std::min(count, 2));
            break;
        }
        case 'N':
            Number(f_.minute, std::min(count, 2));
            break;
        case 'S':
            Number(f_.second, std::min(count, 2));
            break;
        case 'Z':
            Number(f_.msec, std::min(count, 3));
            break;
        case 'T':
            Append(count == 1 ? settings_.ShortTimeFormat : settings_.LongTimeFormat);
            break;
        case 'C':
            Append(settings_.ShortDateFormat);
            if (f_.hour != 0 || f_.minute != 0 || f_.second != 0) {
                out_ += ' ';
                Append(settings_.LongTimeFormat);
            }
            break;
        case 'A': {
            // The run counted above only holds repeated letters; the markers are matched here.
            const size_t at = runStart - 1;
            i = at + 1;
            const bool pm = f_.hour >= 12;
            if (StartsWithWord(format, at, "AM/PM")) {
                out_.append(format.substr(at + (pm ? 3 : 0), 2));
                i = at + 5;
            } else if (StartsWithWord(format, at, "A/P")) {
                out_ += format[at + (pm ? 2 : 0)];
                i = at + 3;
            } else if (StartsWithWord(format, at, "AMPM")) {
                out_ += pm ? settings_.TimePMString : settings_.TimeAMString;
                i = at + 4;
            } else {
                out_ += starter;
            }
            break;
        }
        case '/':
            if (settings_.DateSeparator != '\0')
                out_.append(static_cast<size_t>(count), settings_.DateSeparator);
            break;
        case ':':
            if (settings_.TimeSeparator != '\0')
                out_.append(static_cast<size_t>(count), settings_.TimeSeparator);
            break;
        case '\'':
        case '"': {
            const size_t close = format.find(starter, i);
            const size_t end = close == std::string_view::npos ? format.size() : close;
            out_.append(format.substr(i, end - i));
            i = close == std::string_view::npos ? format.size() : close + 1;
            break;
        }
        default:
            out_.append(static_cast<size_t>(count), starter);
            break;
        }
    }
    --depth_;
}

}  // namespace

std::string FormatDateTime(const std::string& format, TDateTime value,
                           const TFormatSettings& settings)
{
    DateTimeWriter writer(value, settings);
    writer.Append(format.empty() ? std::string_view("c") : std::string_view(format));
    return writer.Take();
}

std::string FormatDateTime(const std::string& format, TDateTime value)
{
    return FormatDateTime(format, value, FormatSettings());
}

std::string DateTimeToStr(TDateTime value, const TFormatSettings& settings)
{
    return FormatDateTime("c", value, settings);
}

std::string DateTimeToStr(TDateTime value)
{
    return DateTimeToStr(value, FormatSettings());
}

std::string DateToStr(TDateTime value, const TFormatSettings& settings)
{
    return FormatDateTime("ddddd", value, settings);
}

std::string DateToStr(TDateTime value)
{
    return DateToStr(value, FormatSettings());
}

std::string TimeToStr(TDateTime value, const TFormatSettings& settings)
{
    return FormatDateTime("tt", value, settings);
}

std::string TimeToStr(TDateTime value)
{
    return TimeToStr(value, FormatSettings());
}

}  // namespace rt
