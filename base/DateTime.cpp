/*
 * Converts between the double day count and Qt dates and times through TTimeStamp, a day number
 * plus milliseconds. Every conversion passes through it, so rounding to the millisecond and the
 * carry at midnight happen in one place. The Julian-day offset maps day 0 to 30 December 1899.
 */
#include "base/DateTime.h"

#include <cmath>
#include <limits>

namespace {

// Day number of 30 December 1899 as a Julian day.
constexpr std::int64_t kEpochJulianDay = 2415019;

} // namespace

double Frac(double value) {
    return value - std::trunc(value);
}

double Int(double value) {
    return std::trunc(value);
}

TTimeStamp DateTimeToTimeStamp(TDateTime value) {
    // Non-finite values and values beyond 1e15 days give the sentinel day INT64_MIN, which DateOf
    // tests for.
    if (!std::isfinite(value) || std::fabs(value) > 1e15)
        return {std::numeric_limits<std::int64_t>::min(), 0};
    auto day = static_cast<std::int64_t>(std::trunc(value));
    // The sign is dropped here, so for a negative value the time still counts forward. For -1.25,
    // day is -1 and msec is 0.25 × 86400000 = 21600000, which is 06:00 on 29 December 1899.
    auto msec = static_cast<std::int64_t>(std::nearbyint(std::fabs(Frac(value)) * MSecsPerDay));
    if (msec >= MSecsPerDay) {
        // Rounded up to midnight: the next day at 00:00. Day numbers count forward in time on
        // both sides of the epoch, so the carry is always +1.
        msec -= MSecsPerDay;
        day += 1;
    }
    return {day, static_cast<std::int32_t>(msec)};
}

TDateTime TimeStampToDateTime(TTimeStamp stamp) {
    const double time = static_cast<double>(stamp.Msec) / static_cast<double>(MSecsPerDay);
    const double day = static_cast<double>(stamp.Day);
    // This reverses the split: {-1, 21600000} gives -1 - 0.25 = -1.25.
    return stamp.Day < 0 ? day - time : day + time;
}

std::int32_t TimeOfDayMsec(TTime value) {
    if (!std::isfinite(value))
        return 0;
    const double msec = std::nearbyint(std::fabs(Frac(value)) * MSecsPerDay);
    // With no date to carry into, a time that rounds up to midnight is held at the last
    // millisecond: 0.99999999999 gives 86399999.
    return static_cast<std::int32_t>(std::min(msec, static_cast<double>(MSecsPerDay - 1)));
}

TDateTime EncodeDateTime(const QDate& date, const QTime& time) {
    if (!date.isValid() || !time.isValid())
        return 0;
    // 30 December 1899 gives day 0, with the time of day added as a fraction.
    return TimeStampToDateTime({date.toJulianDay() - kEpochJulianDay, time.msecsSinceStartOfDay()});
}

QDate DateOf(TDateTime value) {
    const TTimeStamp stamp = DateTimeToTimeStamp(value);
    if (stamp.Day == std::numeric_limits<std::int64_t>::min())
        return {};
    const QDate date = QDate::fromJulianDay(stamp.Day + kEpochJulianDay);
    if (!date.isValid() || date.year() < 1 || date.year() > 9999)
        return {};
    return date;
}

QTime TimeOf(TDateTime value) {
    if (!std::isfinite(value))
        return {};
    // This reads the same stamp as DateOf, so a time that rounds up to midnight gives 00:00 here
    // and the next day there.
    return QTime::fromMSecsSinceStartOfDay(DateTimeToTimeStamp(value).Msec);
}

TDateTime QDateTimeToDateTime(const QDateTime& dt) {
    return EncodeDateTime(dt.date(), dt.time());
}

QDateTime DateTimeToQDateTime(TDateTime value, Qt::TimeSpec timeSpec) {
    const QDate date = DateOf(value);
    if (!date.isValid())
        return {};
    return QDateTime(date, TimeOf(value), timeSpec);
}

TDateTime Now() {
    return QDateTimeToDateTime(QDateTime::currentDateTime());
}
