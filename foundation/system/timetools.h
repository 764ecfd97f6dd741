// Date-time conversions for what leaves the program: HTTP dates in GMT, the UTC clock, file times
// and local-to-UTC conversion under the daylight-saving rules of the current time zone. The
// zone's rules are applied to the year of the value being converted.
#pragma once

#include "runtime/text/datetime.h"

#include <windows.h>

#include <string>

// "Sun, 06 Nov 1994 08:49:37 GMT" for a local date-time; English names whatever the locale.
// Raises what LocalTimeToUtc raises.
std::string DateTimeToRfc1123(rt::TDateTime localDateTime);

// The system clock in UTC.
rt::TDateTime NowUtc();

// localDateTime + Bias, plus DaylightBias when the value lies in daylight time. Raises
// rt::EOSError when the time zone cannot be read: without a bias there is no UTC value to give.
rt::TDateTime LocalTimeToUtc(rt::TDateTime localDateTime);

// True when the value lies in the zone's daylight time; daylightBias is then the zone's
// DaylightBias in minutes, else 0. False as well when the time zone cannot be read.
bool IsDaylightTime(rt::TDateTime localDateTime, int& daylightBias);

// The file time in its own time base (no zone conversion). Raises rt::EConvertError
// "Failed call to system call 'FileTimeToSystemTime'" when the system cannot convert it.
rt::TDateTime FileTimeToDateTime(const FILETIME& fileTime);
// FileTimeToDateTime, or defaultValue when it raises rt::EConvertError.
rt::TDateTime FileTimeToDateTimeDef(const FILETIME& fileTime, rt::TDateTime defaultValue);

// When a zone's transition record takes effect in the year: 0 for no transition (month 0, or a
// one-off record of another year). A record with year 0 repeats yearly: its day field is the week
// of the month (5 = last) and its weekday field 0 = Sunday.
rt::TDateTime TransitionDateTime(const SYSTEMTIME& transition, int year);

// The date of the week-th weekday (1 = Sunday ... 7 = Saturday) of the month; week 5 is the last
// one in the month; any week outside 1..5 gives 0. Raises rt::EConvertError for a month or
// weekday that gives no valid date.
rt::TDateTime NthWeekdayOfMonth(int year, int month, int week, int weekday);

// Where the zone record comes from: GetTimeZoneInformation unless a reader is set. A reader
// returns false when the record cannot be read. Passing nullptr restores the system's reader;
// the previous reader is returned. Meant for tests of zones other than the machine's.
using TTimeZoneReader = bool (*)(TIME_ZONE_INFORMATION& zone);
TTimeZoneReader SetTimeZoneReader(TTimeZoneReader reader);
