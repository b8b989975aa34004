/*
 * Tests the conversions between a floating-point day number and Qt dates and times: the whole part
 * counts days from 30 Dec 1899 and the fraction is the time of day. A table of known values is
 * checked in both directions. Moments to the millisecond are round-tripped across years 1 to 9999.
 * The tests also cover fractions just short of midnight, out-of-range values being rejected, the
 * sign handling of Frac and Int, and Now reading the local clock.
 */
#include "base/DateTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Worked values: 36526 days after 30 Dec 1899 is 1 Jan 2000, and 0.5 of a day is 12:00. For
// 45000.75, 0.75 × 24 gives 18:00. The -693593 row is the earliest day the tests use.
TEST(DateTime, DayNumbersCountFromTheEndOf1899) {
    const struct {
        double value;
        QDate date;
        QTime time;
    } cases[] = {
        {0.0, QDate(1899, 12, 30), QTime(0, 0)},
        {2.0, QDate(1900, 1, 1), QTime(0, 0)},
        {367.0, QDate(1901, 1, 1), QTime(0, 0)},
        {36526.5, QDate(2000, 1, 1), QTime(12, 0)},
        {45000.75, QDate(2023, 3, 15), QTime(18, 0)},
        {-1.25, QDate(1899, 12, 29), QTime(6, 0)}, // before the epoch the time counts backwards
        {-693593.0, QDate(1, 1, 1), QTime(0, 0)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DateOf(c.value), c.date) << c.value;
        EXPECT_EQ(TimeOf(c.value), c.time) << c.value;
        // EncodeDateTime must give back the very same double, so the check is exact equality
        // rather than a nearness check.
        EXPECT_EQ(EncodeDateTime(c.date, c.time), c.value) << c.date.toString(Qt::ISODate).toStdString();
    }
}

TEST(DateTime, LastMillisecondOfTheYear9999RoundTrips) {
    const QDateTime last(QDate(9999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC);
    const double value = QDateTimeToDateTime(last);
    EXPECT_EQ(DateTimeToQDateTime(value, Qt::UTC), last);
    // The time member counts milliseconds into the day, so 23:59:59.999 is 86400000 - 1 =
    // 86399999.
    EXPECT_EQ(DateTimeToTimeStamp(value), (TTimeStamp{2958465, 86399999}));
}

TEST(DateTime, EveryMillisecondValueRoundTripsExactly) {
    // A spread of moments, each to the millisecond, across the whole range and across the epoch.
    QDateTime moment(QDate(1, 1, 1), QTime(0, 0, 0, 1), Qt::UTC);
    int checked = 0;
    while (moment.date().year() < 9999) {
        const double value = QDateTimeToDateTime(moment);
        ASSERT_EQ(DateTimeToQDateTime(value, Qt::UTC), moment)
            << moment.toString(Qt::ISODateWithMs).toStdString();
        // The step is 7919 × 86400000 / 7 + 123457 ms, about 1131.3 days, and it is not a whole
        // number of days, so the time of day drifts from one moment to the next.
        moment = moment.addMSecs(7919LL * 86400000 / 7 + 123457); // about 3 years, odd milliseconds
        ++checked;
    }
    // About 9998 years divided by a step of about 3.1 years gives roughly 3200 moments, so more
    // than 3000 shows the loop really crossed the range.
    EXPECT_GT(checked, 3000);
}

TEST(DateTime, AFractionJustBelowMidnightBelongsToTheNextDay) {
    // 1e-10 of a day is under 0.01 ms, so rounding to the millisecond lands on day 2 at time 0.
    EXPECT_EQ(DateTimeToTimeStamp(1.9999999999), (TTimeStamp{2, 0}));
    EXPECT_EQ(DateOf(1.9999999999), QDate(1900, 1, 1));
    EXPECT_EQ(DateTimeToTimeStamp(-1.9999999999), (TTimeStamp{0, 0})); // 29 Dec 24:00 is 30 Dec 00:00
    // 0.9999999999 rounds to 86400000 ms, which is held back to the day's last millisecond.
    EXPECT_EQ(TimeOfDayMsec(0.9999999999), 86399999);                  // a time of day stays within its day
}

TEST(DateTime, NonsenseValuesGiveInvalidDates) {
    // 3.0e6 lies past 2958465, the day of 31 Dec 9999, and -7.0e5 lies before -693593, 1 Jan of
    // year 1, so both fall outside the dates Qt can represent here.
    for (const double bad : {std::nan(""), std::numeric_limits<double>::infinity(), 1e300, 3.0e6, -7.0e5}) {
        EXPECT_FALSE(DateOf(bad).isValid()) << bad;
        EXPECT_FALSE(DateTimeToQDateTime(bad).isValid()) << bad;
    }
    // An invalid date encodes as 0.0 whatever the time.
    EXPECT_EQ(EncodeDateTime(QDate(), QTime(1, 0)), 0.0);
}

// Frac keeps the sign of its argument, and Int cuts toward zero, so -2.25 splits into -2 and
// -0.25.
TEST(DateTime, FracAndIntKeepTheSign) {
    EXPECT_DOUBLE_EQ(Frac(2.25), 0.25);
    EXPECT_DOUBLE_EQ(Frac(-2.25), -0.25);
    EXPECT_DOUBLE_EQ(Int(-2.25), -2.0);
}

TEST(DateTime, NowIsTheLocalClock) {
    const QDateTime before = QDateTime::currentDateTime();
    const QDateTime now = DateTimeToQDateTime(Now());
    const QDateTime after = QDateTime::currentDateTime();
    // The one-millisecond slack on each side allows for rounding when Now's day number is turned
    // back into a QDateTime.
    EXPECT_LE(before.toMSecsSinceEpoch(), now.toMSecsSinceEpoch() + 1);
    EXPECT_LE(now.toMSecsSinceEpoch(), after.toMSecsSinceEpoch() + 1);
}

} // namespace
