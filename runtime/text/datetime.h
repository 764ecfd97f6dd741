// Dates and times as the rest of the system handles them: a TDateTime is a double counting days
// since 1899-12-30, its fraction the time of day. Values before that day are negative; their
// fraction still counts forward from midnight (-1.25 is 1899-12-29 06:00).
#pragma once

#include "runtime/text/sysutils.h"

#include <windows.h>

#include <string>

namespace rt {

using TDateTime = double;

constexpr int MSecsPerDay = 24 * 60 * 60 * 1000;

// Locale settings come from the runtime's TFormatSettings (runtime/text/sysutils.h): every text
// function has a form that takes an explicit record and one that uses FormatSettings().

// The clock.
TDateTime Now();
TDateTime Date();
TDateTime Time();
TDateTime NowUTC();

// Building and taking apart. Encode raises EConvertError on a field out of range.
bool IsLeapYear(int year);
int DaysInAMonth(int year, int month);
int DaysInMonth(TDateTime value);
// False for parts out of range; result is left as it was then.
[[nodiscard]] bool TryEncodeDate(int year, int month, int day, TDateTime& result);
[[nodiscard]] bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& result);
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int msec);
void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec);
void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& minute,
                    int& second, int& msec);
// 1 = Sunday ... 7 = Saturday.
int DayOfWeek(TDateTime value);
// Moves by whole months, keeping the time of day; the day is clamped to the target month.
TDateTime IncMonth(TDateTime value, int months = 1);

// Texts.
std::string FormatDateTime(const std::string& format, TDateTime value);
std::string FormatDateTime(const std::string& format, TDateTime value,
                           const TFormatSettings& settings);
// Short date and long time; the time is left out at midnight.
std::string DateTimeToStr(TDateTime value);
std::string DateTimeToStr(TDateTime value, const TFormatSettings& settings);
std::string DateToStr(TDateTime value);
std::string DateToStr(TDateTime value, const TFormatSettings& settings);
std::string TimeToStr(TDateTime value);
std::string TimeToStr(TDateTime value, const TFormatSettings& settings);

// Platform forms. None of them converts between time zones.
TDateTime SystemTimeToDateTime(const SYSTEMTIME& time);
void DateTimeToSystemTime(TDateTime value, SYSTEMTIME& time);
// DOS date and time packed into 32 bits (2-second steps, years 1980..2107); 0 outside that.
int DateTimeToFileDate(TDateTime value);
TDateTime FileDateToDateTime(int fileDate);
// FILETIME in its own time base; failures raise EConvertError.
TDateTime FileTimeToDateTime(const FILETIME& time);
FILETIME DateTimeToFileTime(TDateTime value);

}  // namespace rt
