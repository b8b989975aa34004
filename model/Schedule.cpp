/*
 * Splits each of a schedule's two moments into a date part and a time part, and decides whether a
 * moment falls inside the schedule. Each setter rebuilds its moment from the new part and the part
 * it keeps. MayPlayAt rejects in order: an invalid date, a day missing from DayMask, a moment
 * outside the two bounds, and a time outside the daily window. The published table exposes the
 * parts through these accessors and the daily times and mask as plain fields.
 */
#include "model/Schedule.h"

#include "base/AsmTrunc.h"

namespace {

// The date part the way the model truncates measurements: toward zero, never raising.
double truncated(double value) {
    return static_cast<double>(AsmTrunc(value));
}

} // namespace

// DlyStartTime keeps its in-class 0 and DayMask all seven days, so a new schedule forbids nothing
// between its two moments.
TSchedule::TSchedule()
    : StartMoment(EncodeDateTime(QDate(1901, 1, 1), QTime(0, 0))),
      EndMoment(EncodeDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999))),
      DlyEndTime(EncodeDateTime(QDate(1899, 12, 30), QTime(23, 59, 59, 999))) {}

// Copy and assignment are deleted, so Assign is how a schedule's settings move between slides, as
// TSlide::copyAllParts does.
void TSchedule::Assign(const TSchedule& source) {
    StartMoment = source.StartMoment;
    EndMoment = source.EndMoment;
    DlyStartTime = source.DlyStartTime;
    DlyEndTime = source.DlyEndTime;
    DayMask = source.DayMask;
}

TDate TSchedule::StartDate() const {
    return truncated(StartMoment);
}

void TSchedule::SetStartDate(TDate value) {
    // StartTime() reads the old moment before the assignment, so the time of day survives.
    // Example: moment 45000.75 with SetStartDate(45010.3) gives 45010.75; the fraction of value is
    // dropped.
    StartMoment = truncated(value) + StartTime();
}

TTime TSchedule::StartTime() const {
    return Frac(StartMoment);
}

void TSchedule::SetStartTime(TTime value) {
    // Likewise the date stays: SetStartTime(0.25) on 45000.75 gives 45000.25, and any date part in
    // value is dropped.
    StartMoment = Frac(value) + StartDate();
}

TDate TSchedule::EndDate() const {
    return truncated(EndMoment);
}

void TSchedule::SetEndDate(TDate value) {
    EndMoment = truncated(value) + EndTime();
}

TTime TSchedule::EndTime() const {
    return Frac(EndMoment);
}

void TSchedule::SetEndTime(TTime value) {
    EndMoment = Frac(value) + EndDate();
}

bool TSchedule::MayPlayNow() const {
    return MayPlayAt(Now());
}

bool TSchedule::MayPlayAt(TDateTime now) const {
    const QDate today = DateOf(now);
    if (!today.isValid())
        return false;
    // Qt counts Monday as 1 and Sunday as 7; the mask has Sunday in bit 0.
    const auto weekDay = static_cast<TDayOfWeek>(today.dayOfWeek() % 7);
    if (!DayMask.Contains(weekDay))
        return false;

    const TTimeStamp moment = DateTimeToTimeStamp(now);
    if (moment < DateTimeToTimeStamp(StartMoment) || moment > DateTimeToTimeStamp(EndMoment))
        return false;

    const std::int32_t time = TimeOfDayMsec(now);
    const std::int32_t from = TimeOfDayMsec(DlyStartTime);
    const std::int32_t to = TimeOfDayMsec(DlyEndTime);
    // Example: a window from 22:00 to 02:00 lets 23:30 and 01:00 pass and fails 12:00. When from
    // equals to, only that one millisecond passes.
    if (from > to) // the window spans midnight
        return time >= from || time <= to;
    return from <= time && time <= to;
}

const TPropertyTable& TSchedule::Properties() {
    using namespace lvprops;
    using S = TSchedule;
    // Dates and times are published through the accessors, so setting one part through the binding
    // keeps the other.
    static const TPropertyTable table{
        accessor<S>(
            "StartDate", lvtypes::Date, [](const S& s) { return s.StartDate(); },
            [](S& s, double v) { s.SetStartDate(v); }),
        accessor<S>(
            "EndDate", lvtypes::Date, [](const S& s) { return s.EndDate(); },
            [](S& s, double v) { s.SetEndDate(v); }),
        accessor<S>(
            "StartTime", lvtypes::Time, [](const S& s) { return s.StartTime(); },
            [](S& s, double v) { s.SetStartTime(v); }),
        accessor<S>(
            "EndTime", lvtypes::Time, [](const S& s) { return s.EndTime(); },
            [](S& s, double v) { s.SetEndTime(v); }),
        field("DlyStartTime", lvtypes::Time, &S::DlyStartTime),
        field("DlyEndTime", lvtypes::Time, &S::DlyEndTime),
        field("DayMask", lvtypes::DayOfWeekSet, &S::DayMask),
    };
    return table;
}
