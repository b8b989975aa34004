#pragma once

#include "player/PlayerClock.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <map>
#include <set>

// A player clock that moves only when the player has nothing else to do: when every message the
// player posted so far has been handled, the time jumps to the next deadline (a timer's or a
// scripted action's) and that one thing happens. A show with minutes of slide time so runs in
// milliseconds, in a fixed order, and a test can act at chosen moments (press a key at 1500 ms).
//
// How it knows the player is idle: it posts itself a low-priority message and, when that
// arrives, posts it once more; only the second arrival moves the time, so everything posted
// before it (and by the handlers of those) has been handled. The message lies in the range the
// transition engine holds back during a run, so time never moves inside a transition.
//
// Deadlines that fall on the same millisecond: scripted actions first, in the order given, then
// timers in the order they were started. GUI thread only.
class FakePlayerClock final : public QObject, public TPlayerClock {
public:
    FakePlayerClock();
    ~FakePlayerClock() override;

    std::int64_t TickCount() override { return now_; }
    std::unique_ptr<TPlayerTimer> CreateTimer() override;

    // Runs action when the time reaches ms (at once, in turn, when it already has).
    void At(std::int64_t ms, std::function<void()> action);
    // Runs action after ms more milliseconds.
    void After(std::int64_t ms, std::function<void()> action) { At(now_ + ms, std::move(action)); }

    // Moves the time forward without firing anything (as if the GUI thread had been busy).
    void Spend(std::int64_t ms) { now_ += ms; }

    // While held the time stands still, whatever is due (a test waits for something real, a
    // sound, with the player's time stopped). Releasing lets it move on.
    void Hold(bool held);

    // Called every time the time moves, with the new time.
    std::function<void(std::int64_t nowMs)> OnAdvance;

    class Timer;

protected:
    bool event(QEvent* e) override;

private:
    friend class Timer;
    void schedule(Timer* timer);
    void unschedule(Timer* timer);
    void requestAdvance();
    void advance();

    std::int64_t now_ = 1000000; // far from 0, so that nothing relies on a zero origin
    std::uint64_t sequence_ = 0;
    std::multimap<std::int64_t, std::function<void()>> actions_;
    std::set<Timer*> timers_;
    bool advancePending_ = false;
    bool held_ = false;
};
