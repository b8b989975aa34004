#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cstdint>

// Dates and times as the show model keeps them: days since 30 December 1899 as a double, the
// fraction being the time of day. For a day before that date the time of day is subtracted
// (-1.25 is 29 December 1899, 06:00). Conversions are exact to the millisecond.
using TDateTime = double;
using TDate = double;
using TTime = double;

inline constexpr std::int64_t MSecsPerDay = 86400000;

// A moment split into its day number and the milliseconds of that day (0 .. MSecsPerDay - 1).
struct TTimeStamp {
    std::int64_t Day = 0;
    std::int32_t Msec = 0;
    friend auto operator<=>(const TTimeStamp&, const TTimeStamp&) = default;
};

// The fraction is rounded to the nearest millisecond; a time that rounds up to midnight belongs
// to the next day. NaN and infinities give day INT64_MIN.
TTimeStamp DateTimeToTimeStamp(TDateTime value);
TDateTime TimeStampToDateTime(TTimeStamp stamp);

// The fractional part with the sign of the value, and the integral part (truncated toward zero).
double Frac(double value);
double Int(double value);

// The milliseconds of the time of day of a value, 0 .. MSecsPerDay - 1; the date part is ignored.
std::int32_t TimeOfDayMsec(TTime value);

// Wall-clock conversions. An invalid date or time gives 0; a value outside the years 1..9999 or
// not finite gives an invalid QDate/QDateTime.
TDateTime EncodeDateTime(const QDate& date, const QTime& time);
QDate DateOf(TDateTime value);
QTime TimeOf(TDateTime value);

// The date and time shown by the QDateTime (in its own time zone); the reverse builds a
// QDateTime in the given time zone. Wall-clock times that do not exist in local time (a daylight
// saving gap) are moved by Qt; use UTC for a lossless round trip.
TDateTime QDateTimeToDateTime(const QDateTime& dt);
QDateTime DateTimeToQDateTime(TDateTime value, Qt::TimeSpec timeSpec = Qt::LocalTime);

// The local clock, as the schedule reads it.
TDateTime Now();
