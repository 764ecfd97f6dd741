#include "runtime/text/datetime.h"

#include "runtime/core/exceptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace datetime_test {

using namespace rt;

namespace {

// Written out rather than read from the machine, so the cases do not depend on its locale.
TFormatSettings UsSettings()
{
    TFormatSettings s;
    s.DateSeparator = '/';
    s.TimeSeparator = ':';
    s.ShortDateFormat = "m/d/yyyy";
    s.LongDateFormat = "dddd, mmmm d, yyyy";
    s.ShortTimeFormat = "h:mm AMPM";
    s.LongTimeFormat = "h:mm:ss AMPM";
    s.TimeAMString = "AM";
    s.TimePMString = "PM";
    const char* shortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const char* longMonths[] = {"January",   "February", "March",    "April",
                                "May",       "June",     "July",     "August",
                                "September", "October",  "November", "December"};
    const char* shortDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    const char* longDays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                              "Thursday", "Friday", "Saturday"};
    for (int i = 0; i < 12; ++i) {
        s.ShortMonthNames[i] = shortMonths[i];
        s.LongMonthNames[i] = longMonths[i];
    }
    for (int i = 0; i < 7; ++i) {
        s.ShortDayNames[i] = shortDays[i];
        s.LongDayNames[i] = longDays[i];
    }
    return s;
}

const LCID German = MAKELCID(MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), SORT_DEFAULT);

// Thursday 2 January 2020, 13:05:09.007.
TDateTime Sample()
{
    return EncodeDate(2020, 1, 2) + EncodeTime(13, 5, 9, 7);
}

}  // namespace

TEST(DateTime, FormatDateTimePatterns)
{
    const TDateTime midnight = EncodeDate(2020, 1, 2);
    const TDateTime noon = midnight + EncodeTime(12, 0, 0, 0);
    const struct {
        TDateTime value;
        const char* format;
        const char* expected;
    } cases[] = {
        {Sample(), "yyyy-mm-dd hh:nn:ss.zzz", "2020-01-02 13:05:09.007"},
        {Sample(), "yy yyyy m mm d dd", "20 2020 1 01 2 02"},
        {Sample(), "ddd dddd mmm mmmm", "Thu Thursday Jan January"},
        {Sample(), "h:n:s z", "13:5:9 7"},
        // "m" right after an hour is minutes, before it a month.
        {Sample(), "hh:mm:ss", "13:05:09"},
        {Sample(), "h m", "13 5"},
        {Sample(), "mm/dd hh", "01/02 13"},
        // Markers switch the hour to the 12-hour clock and keep the case they are written in.
        {Sample(), "hh:mm:ss AM/PM", "01:05:09 PM"},
        {Sample(), "h:nn am/pm", "1:05 pm"},
        {Sample(), "h:nn a/p", "1:05 p"},
        {Sample(), "h:nn ampm", "1:05 PM"},
        {midnight, "hh:nn AM/PM", "12:00 AM"},
        {noon, "h AM/PM", "12 PM"},
        {Sample(), "'AM/PM' h", "AM/PM 13"},
        // Quoted text is copied; an unclosed quote runs to the end.
        {Sample(), "'yyyy' yyyy \"hh\"hh", "yyyy 2020 hh13"},
        {Sample(), "dd 'of mmmm", "02 of mmmm"},
        {Sample(), "c", "1/2/2020 1:05:09 PM"},
        {Sample(), "", "1/2/2020 1:05:09 PM"},
        {Sample(), "ddddd", "1/2/2020"},
        {Sample(), "dddddd", "Thursday, January 2, 2020"},
        {Sample(), "t|tt", "1:05 PM|1:05:09 PM"},
        {Sample(), "hh'h'nn", "13h05"},
    };
    const TFormatSettings us = UsSettings();
    for (const auto& c : cases)
        EXPECT_EQ(FormatDateTime(c.format, c.value, us), c.expected) << c.format;
}

TEST(DateTime, SeparatorsComeFromTheSettings)
{
    TFormatSettings settings = UsSettings();
    settings.DateSeparator = '.';
    settings.TimeSeparator = '.';
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn", Sample(), settings), "02.01.2020 13.05");
    EXPECT_EQ(FormatDateTime("dd'/'mm\":\"yy", Sample(), settings), "02/01:20");
    // A picture that names itself stops instead of looping.
    settings.ShortDateFormat = "ddddd";
    EXPECT_EQ(FormatDateTime("ddddd", Sample(), settings), "");
}

TEST(DateTime, LocaleSettings)
{
    // The test environment runs with the US English locale.
    const TFormatSettings& user = FormatSettings();
    EXPECT_EQ(user.ShortDateFormat, "m/d/yyyy");
    EXPECT_EQ(user.LongTimeFormat, "h:mm:ss AMPM");
    EXPECT_EQ(DateTimeToStr(Sample()), "1/2/2020 1:05:09 PM");

    // Windows pictures are turned into lower-case pictures with "/" for the separator.
    const TFormatSettings german = GetLocaleFormatSettings(German);
    EXPECT_EQ(german.DateSeparator, '.');
    EXPECT_EQ(german.ShortDateFormat, "d/m/yyyy");
    EXPECT_EQ(german.LongTimeFormat, "hh:mm:ss");
    EXPECT_EQ(german.LongDayNames[0], "Sonntag");
    EXPECT_EQ(german.ShortMonthNames[2].substr(0, 2), "M\xE4");
    EXPECT_EQ(DateTimeToStr(Sample(), german), "2.1.2020 13:05:09");
    EXPECT_EQ(FormatDateTime("dddd d. mmmm", Sample(), german), "Donnerstag 2. Januar");
}

TEST(DateTime, DateTimeToStrLeavesOutMidnight)
{
    const TFormatSettings us = UsSettings();
    const TDateTime day = EncodeDate(2020, 1, 2);
    EXPECT_EQ(DateTimeToStr(day, us), "1/2/2020");
    EXPECT_EQ(DateTimeToStr(day + EncodeTime(0, 0, 1, 0), us), "1/2/2020 12:00:01 AM");
    EXPECT_EQ(DateToStr(Sample(), us), "1/2/2020");
    EXPECT_EQ(TimeToStr(day, us), "12:00:00 AM");
}

TEST(DateTime, EncodeAndDecode)
{
    const struct {
        int year, month, day;
        double expected;
    } dates[] = {
        {1899, 12, 30, 0},  {1900, 1, 1, 2},         {2000, 1, 1, 36526}, {2000, 2, 29, 36585},
        {1, 1, 1, -693593}, {9999, 12, 31, 2958465}, {1899, 12, 29, -1},
    };
    for (const auto& d : dates) {
        EXPECT_EQ(EncodeDate(d.year, d.month, d.day), d.expected) << d.year << "-" << d.month;
        int y, m, day;
        DecodeDate(d.expected, y, m, day);
        EXPECT_EQ(y * 10000 + m * 100 + day, d.year * 10000 + d.month * 100 + d.day);
    }

    int y, mo, d, h, mi, s, ms;
    // Before 1899-12-30 the fraction still counts forward from midnight.
    DecodeDateTime(-1.25, y, mo, d, h, mi, s, ms);
    EXPECT_EQ(std::vector<int>({y, mo, d, h, mi, s, ms}),
              std::vector<int>({1899, 12, 29, 6, 0, 0, 0}));
    // A time that rounds up to a whole day belongs to the next day.
    DecodeDateTime(0.99999999999, y, mo, d, h, mi, s, ms);
    EXPECT_EQ(std::vector<int>({y, mo, d, h, mi, s, ms}),
              std::vector<int>({1899, 12, 31, 0, 0, 0, 0}));
    DecodeTime(Sample(), h, mi, s, ms);
    EXPECT_EQ(std::vector<int>({h, mi, s, ms}), std::vector<int>({13, 5, 9, 7}));
}

TEST(DateTime, EncodeRejectsFieldsOutOfRange)
{
    const int badDates[][3] = {{2019, 2, 29}, {1900, 2, 29}, {2020, 4, 31}, {2020, 13, 1},
                               {2020, 0, 1},  {2020, 1, 0},  {0, 1, 1},     {10000, 1, 1}};
    for (const auto& d : badDates) {
        TDateTime result = 42;
        EXPECT_FALSE(TryEncodeDate(d[0], d[1], d[2], result));
        EXPECT_EQ(result, 42);
        try {
            EncodeDate(d[0], d[1], d[2]);
            ADD_FAILURE() << d[0] << "-" << d[1] << "-" << d[2];
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), "Invalid argument to date encode");
        }
    }
    const int badTimes[][4] = {
        {24, 0, 0, 0}, {0, 60, 0, 0}, {0, 0, 60, 0}, {0, 0, 0, 1000}, {-1, 0, 0, 0}};
    for (const auto& t : badTimes) {
        TDateTime result;
        EXPECT_FALSE(TryEncodeTime(t[0], t[1], t[2], t[3], result));
        try {
            EncodeTime(t[0], t[1], t[2], t[3]);
            ADD_FAILURE() << t[0] << ":" << t[1] << ":" << t[2] << "." << t[3];
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), "Invalid argument to time encode");
        }
    }
}

TEST(DateTime, CalendarQuestions)
{
    const struct {
        int year, month, day, dayOfWeek;
    } weekdays[] = {
        {1899, 12, 30, 7}, {2020, 1, 2, 5}, {2024, 3, 3, 1}, {1, 1, 1, 2}, {1899, 12, 24, 1}};
    for (const auto& w : weekdays) {
        // Late in the day, to show the time does not move the day.
        const TDateTime date = EncodeDate(w.year, w.month, w.day);
        EXPECT_EQ(DayOfWeek(date >= 0 ? date + 0.75 : date - 0.75), w.dayOfWeek)
            << w.year << "-" << w.month << "-" << w.day;
    }

    const struct {
        int year, month, days;
    } months[] = {{1900, 2, 28}, {2000, 2, 29}, {2024, 2, 29},
                  {2023, 2, 28}, {2023, 4, 30}, {2023, 12, 31}};
    for (const auto& m : months) {
        EXPECT_EQ(DaysInAMonth(m.year, m.month), m.days) << m.year << "-" << m.month;
        EXPECT_EQ(DaysInMonth(EncodeDate(m.year, m.month, 1)), m.days);
        EXPECT_EQ(IsLeapYear(m.year), m.month == 2 && m.days == 29) << m.year;
    }
}

TEST(DateTime, IncMonthClampsTheDayAndKeepsTheTime)
{
    const TDateTime time = EncodeTime(13, 5, 0, 0);
    const struct {
        int year, month, day, months, toYear, toMonth, toDay;
    } cases[] = {
        {2020, 1, 31, 1, 2020, 2, 29},    {2019, 1, 31, 1, 2019, 2, 28},
        {2020, 3, 31, -1, 2020, 2, 29},   {2020, 12, 15, 1, 2021, 1, 15},
        {2020, 1, 15, -13, 2018, 12, 15}, {2020, 5, 31, 0, 2020, 5, 31},
        {2020, 1, 31, 25, 2022, 2, 28},
    };
    for (const auto& c : cases) {
        const TDateTime result = IncMonth(EncodeDate(c.year, c.month, c.day) + time, c.months);
        EXPECT_DOUBLE_EQ(result, EncodeDate(c.toYear, c.toMonth, c.toDay) + time)
            << c.year << "-" << c.month << "-" << c.day << " + " << c.months;
    }
    // Before 1899-12-30 the time is kept in the same sense.
    EXPECT_DOUBLE_EQ(IncMonth(-1.25), EncodeDate(1900, 1, 29) + 0.25);
    EXPECT_THROW(IncMonth(EncodeDate(9999, 12, 1)), EConvertError);
}

TEST(DateTime, DosFileDates)
{
    // The packed form agrees with the system's own conversion.
    const TDateTime value = EncodeDate(2020, 1, 2) + EncodeTime(13, 5, 9, 0);
    const FILETIME fileTime = DateTimeToFileTime(value);
    WORD date, time;
    ASSERT_TRUE(FileTimeToDosDateTime(&fileTime, &date, &time));
    const int packed = DateTimeToFileDate(value);
    EXPECT_EQ(packed, static_cast<int>(static_cast<DWORD>(date) << 16 | time));
    // Seconds are kept in steps of two.
    EXPECT_DOUBLE_EQ(FileDateToDateTime(packed), EncodeDate(2020, 1, 2) + EncodeTime(13, 5, 8, 0));

    EXPECT_EQ(DateTimeToFileDate(EncodeDate(1979, 12, 31)), 0);
    EXPECT_EQ(DateTimeToFileDate(EncodeDate(2108, 1, 1)), 0);
    EXPECT_NE(DateTimeToFileDate(EncodeDate(2107, 12, 31)), 0);
    EXPECT_THROW(FileDateToDateTime(0), EConvertError);
}

TEST(DateTime, FileTimesAndSystemTimes)
{
    const auto ticks = [](const FILETIME& t) {
        return static_cast<uint64_t>(t.dwHighDateTime) << 32 | t.dwLowDateTime;
    };
    // 100-nanosecond steps since 1601-01-01.
    const uint64_t unixEpoch = 116444736000000000ULL;
    EXPECT_EQ(ticks(DateTimeToFileTime(EncodeDate(1601, 1, 1))), 0u);
    EXPECT_EQ(ticks(DateTimeToFileTime(EncodeDate(1970, 1, 1) + EncodeTime(0, 0, 0, 7))),
              unixEpoch + 70000);
    FILETIME epoch{static_cast<DWORD>(unixEpoch), static_cast<DWORD>(unixEpoch >> 32)};
    EXPECT_EQ(FileTimeToDateTime(epoch), EncodeDate(1970, 1, 1));
    EXPECT_DOUBLE_EQ(FileTimeToDateTime(DateTimeToFileTime(Sample())), Sample());

    try {
        DateTimeToFileTime(EncodeDate(1600, 12, 31));
        ADD_FAILURE();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "Failed call to system call 'SystemTimeToFileTime'");
    }
    FILETIME tooLarge{0, 0x80000000u};
    EXPECT_THROW(FileTimeToDateTime(tooLarge), EConvertError);

    SYSTEMTIME system;
    DateTimeToSystemTime(Sample(), system);
    EXPECT_EQ(system.wYear, 2020);
    EXPECT_EQ(system.wDayOfWeek, 4);  // Thursday, counted from Sunday = 0
    EXPECT_EQ(system.wMilliseconds, 7);
    EXPECT_DOUBLE_EQ(SystemTimeToDateTime(system), Sample());
    SYSTEMTIME early{1899, 12, 0, 29, 6, 0, 0, 0};
    EXPECT_DOUBLE_EQ(SystemTimeToDateTime(early), -1.25);
}

TEST(DateTime, ClockValuesAgree)
{
    const TDateTime now = Now();
    const TDateTime date = Date();
    if (date != std::trunc(now))
        GTEST_SKIP() << "the day changed between the two readings";
    EXPECT_NEAR(Time(), now - date, 2.0 / 86400);
    TIME_ZONE_INFORMATION zone;
    const DWORD kind = GetTimeZoneInformation(&zone);
    const LONG bias = zone.Bias + (kind == TIME_ZONE_ID_DAYLIGHT ? zone.DaylightBias : 0);
    EXPECT_NEAR(NowUTC(), now + bias / 1440.0, 2.0 / 86400);
}

}  // namespace datetime_test
