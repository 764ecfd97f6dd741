#include "foundation/system/timetools.h"

#include "runtime/core/exceptions.h"
#include "runtime/text/sysutils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace timetools_test {

namespace {

constexpr double OneSecond = 1.0 / 86400;

rt::TDateTime At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                 int msec = 0)
{
    return rt::EncodeDate(year, month, day) + rt::EncodeTime(hour, minute, second, msec);
}

std::string Text(rt::TDateTime value)
{
    int year, month, day, hour, minute, second, msec;
    rt::DecodeDateTime(value, year, month, day, hour, minute, second, msec);
    return rt::Format("%.4d-%.2d-%.2d %.2d:%.2d:%.2d.%.3d",
                      {year, month, day, hour, minute, second, msec});
}

FILETIME FileTimeOf(unsigned long long ticks)
{
    return {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

// A yearly transition: the week-th (5 = last) weekday (0 = Sunday) of the month at the hour.
SYSTEMTIME Rule(WORD month, WORD week, WORD weekday, WORD hour)
{
    SYSTEMTIME rule{};
    rule.wMonth = month;
    rule.wDay = week;
    rule.wDayOfWeek = weekday;
    rule.wHour = hour;
    return rule;
}

TIME_ZONE_INFORMATION Zone(LONG bias, SYSTEMTIME standardDate = {}, SYSTEMTIME daylightDate = {})
{
    TIME_ZONE_INFORMATION zone{};
    zone.Bias = bias;
    zone.StandardDate = standardDate;
    zone.DaylightDate = daylightDate;
    // Windows keeps a daylight bias even for zones without daylight rules.
    zone.DaylightBias = -60;
    return zone;
}

const TIME_ZONE_INFORMATION CentralEurope = Zone(-60, Rule(10, 5, 0, 3), Rule(3, 5, 0, 2));
const TIME_ZONE_INFORMATION EasternAustralia = Zone(-600, Rule(4, 1, 0, 3), Rule(10, 1, 0, 2));
const TIME_ZONE_INFORMATION FixedMinusFive = Zone(300);
const TIME_ZONE_INFORMATION Greenwich = Zone(0);

// Puts a made-up zone record in place of the machine's for the length of a test.
class TimeZoneTest : public ::testing::Test {
protected:
    void SetUp() override { previous_ = SetTimeZoneReader(&Reader); }
    void TearDown() override { SetTimeZoneReader(previous_); }

    static void Use(const TIME_ZONE_INFORMATION& zone)
    {
        zone_ = zone;
        readable_ = true;
    }
    static void MakeUnreadable() { readable_ = false; }

private:
    static bool Reader(TIME_ZONE_INFORMATION& zone)
    {
        if (!readable_) {
            SetLastError(ERROR_INVALID_DATA);
            return false;
        }
        zone = zone_;
        return true;
    }

    static inline TIME_ZONE_INFORMATION zone_{};
    static inline bool readable_ = true;
    TTimeZoneReader previous_ = nullptr;
};

} // namespace

TEST_F(TimeZoneTest, LocalTimesConvertByTheZonesDaylightRules)
{
    struct Case {
        const TIME_ZONE_INFORMATION& zone;
        rt::TDateTime local;
        bool daylight;
        const char* utc;
    };
    const Case cases[] = {
        {CentralEurope, At(2008, 7, 15, 12), true, "2008-07-15 10:00:00.000"},
        {CentralEurope, At(2008, 1, 15, 12), false, "2008-01-15 11:00:00.000"},
        {CentralEurope, At(2008, 3, 30, 1, 59, 59), false, "2008-03-30 00:59:59.000"},
        {CentralEurope, At(2008, 3, 30, 2), true, "2008-03-30 00:00:00.000"},
        {CentralEurope, At(2008, 10, 26, 2, 59, 59), true, "2008-10-26 00:59:59.000"},
        {CentralEurope, At(2008, 10, 26, 3), false, "2008-10-26 02:00:00.000"},
        {CentralEurope, At(2008, 1, 1, 0, 30), false, "2007-12-31 23:30:00.000"},
        // Southern hemisphere: daylight time spans the turn of the year.
        {EasternAustralia, At(2008, 1, 15, 12), true, "2008-01-15 01:00:00.000"},
        {EasternAustralia, At(2008, 7, 15, 12), false, "2008-07-15 02:00:00.000"},
        {EasternAustralia, At(2008, 12, 31, 23, 30), true, "2008-12-31 12:30:00.000"},
        {EasternAustralia, At(2008, 4, 6, 2, 59, 59), true, "2008-04-05 15:59:59.000"},
        {EasternAustralia, At(2008, 4, 6, 3), false, "2008-04-05 17:00:00.000"},
        {EasternAustralia, At(2008, 10, 5, 2), true, "2008-10-04 15:00:00.000"},
        // No daylight rules: only the bias applies, whatever the daylight bias says.
        {FixedMinusFive, At(2008, 7, 15, 12), false, "2008-07-15 17:00:00.000"},
        {FixedMinusFive, At(2008, 1, 15, 12, 0, 0, 250), false, "2008-01-15 17:00:00.250"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Text(c.local) + " bias " + std::to_string(c.zone.Bias));
        Use(c.zone);
        int daylightBias = 99;
        EXPECT_EQ(IsDaylightTime(c.local, daylightBias), c.daylight);
        EXPECT_EQ(daylightBias, c.daylight ? -60 : 0);
        EXPECT_EQ(Text(LocalTimeToUtc(c.local)), c.utc);
    }
}

TEST_F(TimeZoneTest, AnUnreadableZoneIsReportedNotTakenForUtc)
{
    MakeUnreadable();
    try {
        LocalTimeToUtc(At(2008, 7, 15, 12));
        ADD_FAILURE() << "no error raised";
    } catch (const rt::EOSError& error) {
        EXPECT_EQ(error.ErrorCode(), static_cast<DWORD>(ERROR_INVALID_DATA));
    }
    EXPECT_THROW(DateTimeToRfc1123(At(2008, 7, 15, 12)), rt::EOSError);
    int daylightBias = 99;
    EXPECT_FALSE(IsDaylightTime(At(2008, 7, 15, 12), daylightBias));
    EXPECT_EQ(daylightBias, 0);
}

TEST_F(TimeZoneTest, Rfc1123DatesAreInGmtWithEnglishNames)
{
    struct Case {
        const TIME_ZONE_INFORMATION& zone;
        rt::TDateTime local;
        const char* text;
    };
    const Case cases[] = {
        {CentralEurope, At(2008, 7, 6, 10, 49, 37), "Sun, 06 Jul 2008 08:49:37 GMT"},
        {CentralEurope, At(1994, 11, 6, 9, 49, 37), "Sun, 06 Nov 1994 08:49:37 GMT"},
        {CentralEurope, At(2008, 1, 1, 0, 30), "Mon, 31 Dec 2007 23:30:00 GMT"},
        {FixedMinusFive, At(2009, 2, 13, 19, 2, 3, 999), "Sat, 14 Feb 2009 00:02:03 GMT"},
        // Every day and month name once.
        {Greenwich, At(2008, 1, 6), "Sun, 06 Jan 2008 00:00:00 GMT"},
        {Greenwich, At(2008, 2, 4), "Mon, 04 Feb 2008 00:00:00 GMT"},
        {Greenwich, At(2008, 3, 4), "Tue, 04 Mar 2008 00:00:00 GMT"},
        {Greenwich, At(2008, 4, 2), "Wed, 02 Apr 2008 00:00:00 GMT"},
        {Greenwich, At(2008, 5, 1), "Thu, 01 May 2008 00:00:00 GMT"},
        {Greenwich, At(2008, 6, 6), "Fri, 06 Jun 2008 00:00:00 GMT"},
        {Greenwich, At(2008, 7, 5), "Sat, 05 Jul 2008 00:00:00 GMT"},
        {Greenwich, At(2008, 8, 3), "Sun, 03 Aug 2008 00:00:00 GMT"},
        {Greenwich, At(2008, 9, 1), "Mon, 01 Sep 2008 00:00:00 GMT"},
        {Greenwich, At(2008, 10, 7), "Tue, 07 Oct 2008 00:00:00 GMT"},
        {Greenwich, At(2008, 11, 5), "Wed, 05 Nov 2008 00:00:00 GMT"},
        {Greenwich, At(2008, 12, 4, 23, 59, 59), "Thu, 04 Dec 2008 23:59:59 GMT"},
    };
    for (const Case& c : cases) {
        Use(c.zone);
        EXPECT_EQ(DateTimeToRfc1123(c.local), c.text);
    }
}

TEST(TimeTools, NthWeekdayOfMonth)
{
    struct Case {
        int year, month, week, weekday;
        rt::TDateTime date;
    };
    const Case cases[] = {
        {2008, 3, 2, 1, At(2008, 3, 9)},  // second Sunday
        {2008, 3, 5, 1, At(2008, 3, 30)}, // last Sunday
        {2008, 3, 1, 7, At(2008, 3, 1)},  // the first is a Saturday
        {2008, 3, 1, 1, At(2008, 3, 2)},
        {2008, 3, 4, 6, At(2008, 3, 28)},
        {2008, 2, 5, 6, At(2008, 2, 29)}, // last Friday of a leap February
        {2009, 2, 5, 6, At(2009, 2, 27)},
        {2008, 8, 5, 1, At(2008, 8, 31)}, // the last day is a Sunday
        {2008, 3, 0, 1, 0.0},
        {2008, 3, 6, 1, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NthWeekdayOfMonth(c.year, c.month, c.week, c.weekday), c.date)
            << c.year << "-" << c.month << " week " << c.week << " weekday " << c.weekday;

    EXPECT_THROW(NthWeekdayOfMonth(2008, 13, 1, 1), rt::EConvertError);
    EXPECT_THROW(NthWeekdayOfMonth(2008, 0, 5, 1), rt::EConvertError);
    EXPECT_THROW(NthWeekdayOfMonth(2008, 2, 4, 15), rt::EConvertError);
}

TEST(TimeTools, TransitionDateTime)
{
    SYSTEMTIME once{};
    once.wYear = 2008;
    once.wMonth = 4;
    once.wDay = 6;
    once.wHour = 3;
    once.wMinute = 15;
    SYSTEMTIME yearly = Rule(3, 5, 0, 2);
    yearly.wMinute = 30;
    yearly.wSecond = 10;

    EXPECT_EQ(TransitionDateTime(SYSTEMTIME{}, 2008), 0.0);
    EXPECT_EQ(Text(TransitionDateTime(yearly, 2008)), "2008-03-30 02:30:10.000");
    EXPECT_EQ(Text(TransitionDateTime(yearly, 2009)), "2009-03-29 02:30:10.000");
    EXPECT_EQ(Text(TransitionDateTime(once, 2008)), "2008-04-06 03:15:00.000");
    EXPECT_EQ(TransitionDateTime(once, 2009), 0.0);
}

TEST(TimeTools, FileTimesKeepTheirOwnTimeBase)
{
    const unsigned long long unixEpoch = 116444736000000000ULL;
    const unsigned long long ticksPerSecond = 10000000ULL;
    EXPECT_EQ(Text(FileTimeToDateTime(FileTimeOf(0))), "1601-01-01 00:00:00.000");
    EXPECT_EQ(FileTimeToDateTime(FileTimeOf(unixEpoch)), 25569.0);
    EXPECT_EQ(Text(FileTimeToDateTime(FileTimeOf(unixEpoch + 90001 * ticksPerSecond + 2340000))),
              "1970-01-02 01:00:01.234");

    // Beyond what the system converts, and beyond the last date a date-time can hold.
    for (const unsigned long long ticks : {~0ULL, 0x7FFFFFFFFFFFFFFFULL}) {
        EXPECT_EQ(FileTimeToDateTimeDef(FileTimeOf(ticks), 42.5), 42.5);
        EXPECT_THROW(FileTimeToDateTime(FileTimeOf(ticks)), rt::EConvertError);
    }
    try {
        FileTimeToDateTime(FileTimeOf(~0ULL));
        ADD_FAILURE() << "no error raised";
    } catch (const rt::EConvertError& error) {
        EXPECT_EQ(error.Message(), "Failed call to system call 'FileTimeToSystemTime'");
    }
    EXPECT_EQ(FileTimeToDateTimeDef(FileTimeOf(unixEpoch), 42.5), 25569.0);
}

// The machine's own zone, for the runs started with TZ set (a Wine process takes its zone from
// TZ when it starts). Elsewhere the zone is whatever the host has, so these cases skip.
class LocalZone : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* zone = std::getenv("NEXORA_TEST_ZONE");
        if (!zone)
            GTEST_SKIP() << "runs in a process started with TZ and NEXORA_TEST_ZONE set";
        zone_ = zone;
    }

    std::string zone_;
};

TEST_F(LocalZone, ConversionsAcrossDaylightSavingChanges)
{
    struct Case {
        const char* zone;
        rt::TDateTime local;
        bool daylight;
        const char* text;
    };
    const Case cases[] = {
        {"Europe/Berlin", At(2008, 3, 30, 1, 30), false, "Sun, 30 Mar 2008 00:30:00 GMT"},
        {"Europe/Berlin", At(2008, 3, 30, 3, 30), true, "Sun, 30 Mar 2008 01:30:00 GMT"},
        {"Europe/Berlin", At(2008, 7, 6, 10, 49, 37), true, "Sun, 06 Jul 2008 08:49:37 GMT"},
        {"Europe/Berlin", At(2008, 10, 26, 3, 30), false, "Sun, 26 Oct 2008 02:30:00 GMT"},
        {"Europe/Berlin", At(2008, 12, 24, 18), false, "Wed, 24 Dec 2008 17:00:00 GMT"},
        {"Australia/Sydney", At(2008, 1, 1, 9), true, "Mon, 31 Dec 2007 22:00:00 GMT"},
        {"Australia/Sydney", At(2008, 4, 6, 2, 30), true, "Sat, 05 Apr 2008 15:30:00 GMT"},
        {"Australia/Sydney", At(2008, 4, 6, 3, 30), false, "Sat, 05 Apr 2008 17:30:00 GMT"},
        {"Australia/Sydney", At(2008, 7, 15, 12), false, "Tue, 15 Jul 2008 02:00:00 GMT"},
        {"Australia/Sydney", At(2008, 10, 5, 3, 30), true, "Sat, 04 Oct 2008 16:30:00 GMT"},
    };
    bool known = false;
    for (const Case& c : cases) {
        if (zone_ != c.zone)
            continue;
        known = true;
        SCOPED_TRACE(Text(c.local));
        int daylightBias = 99;
        EXPECT_EQ(IsDaylightTime(c.local, daylightBias), c.daylight);
        EXPECT_EQ(daylightBias, c.daylight ? -60 : 0);
        EXPECT_EQ(DateTimeToRfc1123(c.local), c.text);
    }
    EXPECT_TRUE(known) << "no cases for " << zone_;
}

TEST_F(LocalZone, TheUtcClockAndFileTimesAreNotShifted)
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    EXPECT_NEAR(NowUtc(), FileTimeToDateTime(now), 5 * OneSecond);
    EXPECT_EQ(FileTimeToDateTime(FileTimeOf(116444736000000000ULL)), 25569.0);
}

}  // namespace timetools_test
