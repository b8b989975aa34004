/*
 * Shared helpers for the player tests: a scratch folder, shows built from lists of SlideSetup
 * values with optional solid-colour pictures saved as PNG files, a lookup of the open player
 * window, and PlayerRecorder. PlayerRecorder puts its own clock into the player services, logs
 * every state change with its time measured from the recorder's creation, and can run actions at
 * chosen times on that clock. Its watchdog is a single-shot timer: if a test runs longer than the
 * limit, it records a failure and closes the player, pressing the abort button first when the
 * player is paused.
 */
#include "PlayerFixtures.h"

#include "model/Slide.h"
#include "model/SlideList.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace playertest {

namespace {

// A test that would hang is stopped after this long (real time): generous, since a sanitizer build
// on a busy machine plays a show many times slower than real time.
constexpr int kWatchdogMs = 240000;

} // namespace

QString testFolder() {
    // Every call returns the same folder and creates it if it is missing, so files left by earlier
    // tests may still be there.
    const QString folder = QDir::tempPath() + QStringLiteral("/player");
    QDir().mkpath(folder);
    return folder;
}

TSlide* addSlide(TSlideShow& show, const QString& folder, const SlideSetup& setup) {
    // The index is the count before the slide is added. For example, the third slide gets index 2
    // and its picture is saved as "slide2.png".
    const int index = show.Slides().Count();
    auto slide = std::make_unique<TSlide>(&show);
    slide->Duration = setup.duration;
    slide->Additional_Time = setup.ms;
    // A negative transitionRow selects FirstFlickerFreeRow().
    slide->Transition.TransitionNumber =
        static_cast<std::uint8_t>(setup.transitionRow < 0 ? FirstFlickerFreeRow() : setup.transitionRow);
    slide->Transition.Milliseconds = setup.transitionMs;
    const QSize size = show.CurrentSize;
    // The picture has the show's CurrentSize and its placement matches it, so it fills the whole
    // screen.
    if (setup.picture) {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(setup.colour);
        const QString path = QDir(folder).filePath(QStringLiteral("slide%1.png").arg(index));
        picture.save(path);
        slide->FileName = path;
        slide->Placement.Width = static_cast<std::int16_t>(size.width());
        slide->Placement.Height = static_cast<std::int16_t>(size.height());
    }
    return TSlide::AddToShow(std::move(slide), show, index);
}

std::unique_ptr<TSlideShow> makeShow(const QString& folder, const std::vector<SlideSetup>& slides,
                                     QSize size) {
    auto show = std::make_unique<TSlideShow>();
    show->CurrentSize = size;
    show->DesignSize = size;
    for (const SlideSetup& setup : slides)
        addSlide(*show, folder, setup);
    return show;
}

// Returns the first top-level player form that is not Closed, or nullptr if there is none.
TSlidePrepForm* currentForm() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* form = dynamic_cast<TSlidePrepForm*>(widget); form && form->State() != TPlayerState::Closed)
            return form;
    return nullptr;
}

struct PlayerRecorder::Watchdog {
    QTimer timer;
    Watchdog() {
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, [] {
            ADD_FAILURE() << "the show did not end in time";
            if (TSlidePrepForm* form = currentForm()) {
                // A paused player is aborted through its button before the form is closed.
                if (form->Paused())
                    form->AbortButton()->click();
                form->close();
            }
        });
        timer.start(kWatchdogMs);
    }
};

PlayerRecorder::PlayerRecorder() : watchdog_(std::make_unique<Watchdog>()) {
    // Event ticks and the times given to at() both count from start. For example, at(300, f) runs
    // f when the clock reads start + 300.
    start = clock.TickCount();
    services.Clock = &clock;
    services.OnStateChanged = [this](TPlayerState state, int shownIndex, std::int64_t tick) {
        events.push_back(StateEvent{state, shownIndex, tick - start});
    };
}

PlayerRecorder::~PlayerRecorder() = default;

std::vector<std::pair<int, std::int64_t>> PlayerRecorder::shown() const {
    // A slide comes on screen where a slide change ends.
    std::vector<std::pair<int, std::int64_t>> result;
    // The loop starts at 1 because each match needs the event before it. For example, Changing
    // followed by Showing at tick 420 records the pair (shownIndex, 420).
    for (std::size_t i = 1; i < events.size(); ++i)
        if (events[i - 1].state == TPlayerState::Changing &&
            (events[i].state == TPlayerState::Showing || events[i].state == TPlayerState::PlayingClip))
            result.emplace_back(events[i].shownIndex, events[i].tick);
    return result;
}

// Returns the tick of the first event in that state, or -1 if the state was never reached.
std::int64_t PlayerRecorder::timeOf(TPlayerState state) const {
    for (const StateEvent& e : events)
        if (e.state == state)
            return e.tick;
    return -1;
}

void PlayerRecorder::at(std::int64_t ms, std::function<void()> action) {
    clock.At(start + ms, std::move(action));
}

} // namespace playertest
