#include "foundation/system/timetools.h"

#include "runtime/core/exceptions.h"
#include "runtime/text/sysutils.h"

#include <atomic>

namespace {

// HTTP wants these names, never the user's language.
constexpr const char* DayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* MonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

constexpr double MinutesPerDay = 24 * 60;

bool SystemTimeZoneReader(TIME_ZONE_INFORMATION& zone)
{
    return GetTimeZoneInformation(&zone) != TIME_ZONE_ID_INVALID;
}

std::atomic<TTimeZoneReader> timeZoneReader{&SystemTimeZoneReader};

bool ReadTimeZone(TIME_ZONE_INFORMATION& zone)
{
    zone = {};
    return timeZoneReader.load()(zone);
}

bool IsDaylightTimeIn(const TIME_ZONE_INFORMATION& zone, rt::TDateTime value)
{
    int year, month, day;
    rt::DecodeDate(value, year, month, day);
    const rt::TDateTime standardStart = TransitionDateTime(zone.StandardDate, year);
    const rt::TDateTime daylightStart = TransitionDateTime(zone.DaylightDate, year);
    // Without daylight rules both are 0 and the first branch finds no value between them.
    if (standardStart >= daylightStart)
        return daylightStart <= value && value < standardStart;
    // Southern zones: daylight time spans the turn of the year.
    return !(standardStart <= value && value < daylightStart);
}

} // namespace

std::string DateTimeToRfc1123(rt::TDateTime localDateTime)
{
    const rt::TDateTime utc = LocalTimeToUtc(localDateTime);
    int year, month, day, hour, minute, second, msec;
    rt::DecodeDateTime(utc, year, month, day, hour, minute, second, msec);
    const std::string time = rt::Format("%.2d:%.2d:%.2d", {hour, minute, second});
    return rt::Format("%s, %.2d %s %d %s %s", {DayNames[rt::DayOfWeek(utc) - 1], day,
                                               MonthNames[month - 1], year, time, "GMT"});
}

rt::TDateTime NowUtc()
{
    return rt::NowUTC();
}

rt::TDateTime LocalTimeToUtc(rt::TDateTime localDateTime)
{
    TIME_ZONE_INFORMATION zone;
    if (!ReadTimeZone(zone))
        rt::RaiseLastOSError("Reading the time zone");
    LONG bias = zone.Bias;
    if (IsDaylightTimeIn(zone, localDateTime))
        bias += zone.DaylightBias;
    // One addition of the whole bias keeps the rounding error to a single step.
    return localDateTime + bias / MinutesPerDay;
}

bool IsDaylightTime(rt::TDateTime localDateTime, int& daylightBias)
{
    daylightBias = 0;
    TIME_ZONE_INFORMATION zone;
    if (!ReadTimeZone(zone) || !IsDaylightTimeIn(zone, localDateTime))
        return false;
    daylightBias = zone.DaylightBias;
    return true;
}

rt::TDateTime FileTimeToDateTime(const FILETIME& fileTime)
{
    return rt::FileTimeToDateTime(fileTime);
}

rt::TDateTime FileTimeToDateTimeDef(const FILETIME& fileTime, rt::TDateTime defaultValue)
{
    try {
        return FileTimeToDateTime(fileTime);
    } catch (const rt::EConvertError&) {
        return defaultValue;
    }
}

rt::TDateTime TransitionDateTime(const SYSTEMTIME& transition, int year)
{
    if (transition.wMonth == 0)
        return 0;
    const rt::TDateTime timeOfDay = rt::EncodeTime(transition.wHour, transition.wMinute,
                                                   transition.wSecond, transition.wMilliseconds);
    if (transition.wYear == 0)
        return NthWeekdayOfMonth(year, transition.wMonth, transition.wDay,
                                 transition.wDayOfWeek + 1) +
               timeOfDay;
    if (transition.wYear == year)
        return rt::EncodeDate(transition.wYear, transition.wMonth, transition.wDay) + timeOfDay;
    return 0;
}

rt::TDateTime NthWeekdayOfMonth(int year, int month, int week, int weekday)
{
    int day;
    if (week >= 1 && week <= 4) {
        day = weekday - rt::DayOfWeek(rt::EncodeDate(year, month, 1)) + 1;
        if (day <= 0)
            day += 7;
        day += 7 * (week - 1);
    } else if (week == 5) {
        const int daysInMonth = rt::DaysInAMonth(year, month);
        day = weekday + daysInMonth - rt::DayOfWeek(rt::EncodeDate(year, month, daysInMonth));
        if (day > daysInMonth)
            day -= 7;
    } else {
        return 0;
    }
    return rt::EncodeDate(year, month, day);
}

TTimeZoneReader SetTimeZoneReader(TTimeZoneReader reader)
{
    return timeZoneReader.exchange(reader ? reader : &SystemTimeZoneReader);
}
