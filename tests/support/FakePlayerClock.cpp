/*
 * Moves the fake time with a two-step posted event. Each scheduling change calls requestAdvance,
 * which posts one low-priority AdvanceEvent. event posts it again as confirmed, and only the
 * confirmed arrival calls advance. advance takes the earliest item, which is either a scripted
 * action from actions_ or the timer with the lowest deadline, moves now_ to it, posts the next
 * advance when more is waiting, and then runs that item. Timers enter timers_ through schedule
 * when started and leave through unschedule when stopped or destroyed, while advancePending_ keeps
 * a single advance chain in flight.
 */
#include "FakePlayerClock.h"

#include "base/Messages.h"

#include <QCoreApplication>
#include <QEvent>

#include <limits>

namespace {

// In the range of messages a transition run holds back (lvmsg::isDeferredDuringTransition).
constexpr int kAdvanceMessage = lvmsg::WM_APP + 0x3F00;

class AdvanceEvent final : public QEvent {
public:
    explicit AdvanceEvent(bool confirmed) : QEvent(lvmsg::eventType(kAdvanceMessage)), confirmed(confirmed) {}
    AdvanceEvent* clone() const override { return new AdvanceEvent(*this); }
    const bool confirmed;
};

} // namespace

// A countdown kept as a deadline on the fake time; sequence, taken from the clock's counter at
// each start, orders timers that fall due on the same millisecond.
class FakePlayerClock::Timer final : public TPlayerTimer {
public:
    explicit Timer(FakePlayerClock& clock) : clock_(clock) {}
    ~Timer() override { clock_.unschedule(this); }

    std::int64_t deadline = 0;
    std::uint64_t sequence = 0;

    // Fires, then starts the next countdown unless the handler stopped or restarted the timer
    // (or freed it: the clock then no longer knows it).
    void due() {
        const std::uint64_t before = sequence;
        fire();
        if (!clock_.timers_.count(this))
            return;
        // Example: an interval of 500 started at 1000000 fires at 1000500 and, if left running,
        // gets the new deadline 1001000.
        if (Enabled() && sequence == before)
            restart();
    }

protected:
    void restart() override {
        deadline = clock_.now_ + Interval();
        sequence = ++clock_.sequence_;
        // timers_ is a set, so restarting a running timer only changes the deadline that the next
        // scan reads.
        clock_.schedule(this);
    }
    void stop() override { clock_.unschedule(this); }

private:
    FakePlayerClock& clock_;
};

FakePlayerClock::FakePlayerClock() = default;
FakePlayerClock::~FakePlayerClock() = default;

std::unique_ptr<TPlayerTimer> FakePlayerClock::CreateTimer() {
    return std::make_unique<Timer>(*this);
}

void FakePlayerClock::At(std::int64_t ms, std::function<void()> action) {
    actions_.emplace(ms, std::move(action));
    requestAdvance();
}

void FakePlayerClock::Hold(bool held) {
    held_ = held;
    // An advance that arrived while held was used up without moving the time, so releasing posts a
    // new one.
    if (!held_)
        requestAdvance();
}

void FakePlayerClock::schedule(Timer* timer) {
    timers_.insert(timer);
    requestAdvance();
}

void FakePlayerClock::unschedule(Timer* timer) {
    timers_.erase(timer);
}

void FakePlayerClock::requestAdvance() {
    if (advancePending_)
        return;
    advancePending_ = true;
    QCoreApplication::postEvent(this, new AdvanceEvent(false), Qt::LowEventPriority);
}

bool FakePlayerClock::event(QEvent* e) {
    if (lvmsg::messageOf(e->type()) != kAdvanceMessage)
        return QObject::event(e);
    if (!static_cast<AdvanceEvent*>(e)->confirmed) {
        // Once more behind whatever the handlers of the messages before this one posted.
        QCoreApplication::postEvent(this, new AdvanceEvent(true), Qt::LowEventPriority);
        return true;
    }
    // Cleared first so that requestAdvance calls made inside advance can post the next chain.
    advancePending_ = false;
    if (!held_)
        advance();
    return true;
}

void FakePlayerClock::advance() {
    std::int64_t next = std::numeric_limits<std::int64_t>::max();
    Timer* timer = nullptr;
    for (Timer* t : timers_)
        if (t->deadline < next || (t->deadline == next && timer && t->sequence < timer->sequence)) {
            next = t->deadline;
            timer = t;
        }
    const bool actionFirst = !actions_.empty() && actions_.begin()->first <= next;
    if (!actionFirst && !timer)
        return; // nothing scheduled: wait for the next timer or action
    const std::int64_t when = actionFirst ? actions_.begin()->first : next;
    // Overdue items (after Spend, or At with a past time) run at the current time, and OnAdvance
    // is not called for them.
    if (when > now_) {
        now_ = when;
        if (OnAdvance)
            OnAdvance(now_);
    }
    if (actionFirst) {
        std::function<void()> action = std::move(actions_.begin()->second);
        actions_.erase(actions_.begin());
        if (!actions_.empty() || !timers_.empty())
            requestAdvance();
        action();
    } else {
        if (timers_.size() > 1 || !actions_.empty())
            requestAdvance();
        timer->due();
    }
}
