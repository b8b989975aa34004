#pragma once

// Shows built in code for the player's tests, and a recorder of what the player window did on
// a fake clock.

#include "FakePlayerClock.h"

#include "model/SlideShow.h"
#include "player/SlidePrep.h"

#include <QColor>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TSlide;

namespace playertest {

// One slide of a test show: a picture of one colour filling the screen (or none), its rule and
// time, and a flicker-free cut unless a catalogue row is given.
struct SlideSetup {
    TSlideDurationType duration = sdTimeElapsed;
    int ms = 1000;
    QColor colour = Qt::red;
    bool picture = true;
    int transitionRow = -1; // -1: the flicker-free cut
    int transitionMs = 0;
};

// The size of the test shows: small, so that composing a slide costs little (the sound tests run
// in real time, also in the slow sanitizer build). The window scales it to the screen.
inline constexpr QSize kTestShowSize{160, 120};

// A show of the given slides with their pictures written into folder (PNG files named
// "slide<i>.png").
std::unique_ptr<TSlideShow> makeShow(const QString& folder, const std::vector<SlideSetup>& slides,
                                     QSize size = kTestShowSize);

// Adds one slide with the setup to show.
TSlide* addSlide(TSlideShow& show, const QString& folder, const SlideSetup& setup);

// What the window told about its phases.
struct StateEvent {
    TPlayerState state;
    int shownIndex;
    std::int64_t tick; // relative to the recorder's start
};

// A fake clock with services that record every phase. The window found by the watchdog is
// closed when a test hangs, and the test fails.
class PlayerRecorder {
public:
    PlayerRecorder();
    ~PlayerRecorder();

    FakePlayerClock clock;
    std::vector<StateEvent> events;
    TPlayerServices services;
    std::int64_t start = 0;

    // Times (relative) at which slides came on screen, with their indexes.
    std::vector<std::pair<int, std::int64_t>> shown() const;
    // The relative time of the first event with this state; -1 when there is none.
    std::int64_t timeOf(TPlayerState state) const;
    std::int64_t now() const { return const_cast<FakePlayerClock&>(clock).TickCount() - start; }

    // Runs action at the relative time ms.
    void at(std::int64_t ms, std::function<void()> action);

private:
    struct Watchdog;
    std::unique_ptr<Watchdog> watchdog_;
};

// The player window open now (null when none).
TSlidePrepForm* currentForm();

// A private folder for a test's files.
QString testFolder();

} // namespace playertest
