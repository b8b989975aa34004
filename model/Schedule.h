#pragma once

#include "base/DateTime.h"
#include "model/ModelTypes.h"
#include "model/Published.h"

// When a slide may play: between two moments (both included), within a daily window of time
// (which may span midnight) and on the week days of DayMask. The player skips a slide whose
// schedule forbids it.
class TSchedule : public TPersistent {
public:
    TSchedule();
    TSchedule(const TSchedule&) = delete;
    TSchedule& operator=(const TSchedule&) = delete;

    // Copies the four times and the day mask.
    void Assign(const TSchedule& source);

    // Date and time parts of the two moments: the date is the moment truncated toward zero,
    // the time its fractional part. Setting one part keeps the other.
    TDate StartDate() const;
    void SetStartDate(TDate value);
    TTime StartTime() const;
    void SetStartTime(TTime value);
    TDate EndDate() const;
    void SetEndDate(TDate value);
    TTime EndTime() const;
    void SetEndTime(TTime value);

    // True when the slide may play at the local clock's current moment (read once).
    bool MayPlayNow() const;
    // The same test at a given moment. Moments and times of day are compared to the
    // millisecond, so a bound given to the millisecond is met exactly.
    bool MayPlayAt(TDateTime now) const;

    TDateTime StartMoment;    // 1 January 1901 00:00:00.000
    TDateTime EndMoment;      // 31 December 9999 23:59:59.999
    TTime DlyStartTime = 0;   // 00:00:00.000
    TTime DlyEndTime;         // 23:59:59.999
    SDayOfWeek DayMask{0x7F}; // all seven days

    static const TPropertyTable& Properties();
    const TPropertyTable& PublishedProperties() const override { return Properties(); }
};
