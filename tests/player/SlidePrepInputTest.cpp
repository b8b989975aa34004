// The player window's input on a fake clock, driven with Qt Test's key and mouse helpers: the
// keys and their two passes, the mouse, the popup menu, pause, the slide picker, transitions cut
// short, screen-saver mode, help, and the desktop's screen saver kept away over D-Bus.

#include "PlayerFixtures.h"
#include "SoundFixtures.h"

#include "compose/ImageControl.h"
#include "model/Slide.h"
#include "model/SlideList.h"
#include "platform/Settings.h"
#include "player/ClipPlayer.h"
#include "player/GoToSlide.h"
#include "player/PlayerKeys.h"
#include "player/Sound.h"
#include "transitions/TransEffInput.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace playertest;

namespace {

using Shown = std::vector<std::pair<int, std::int64_t>>;

// A key press of the test, at a time of the show.
struct Press {
    // Time in ms of the fake clock, relative to the recorder's start.
    std::int64_t at;
    Qt::Key key;
    // Keypad keys carry KeypadModifier, which tells the keypad's Enter and 1 apart from the main
    // keys.
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

// Ends whatever is left of a show at the given time: the pause banner's abort, or Esc.
void finishAt(PlayerRecorder& recorder, std::int64_t at) {
    // Looks the window up when the action runs. If the show has already closed, nothing happens. A
    // paused show ignores Esc, so it must be ended with the banner's abort.
    recorder.at(at, [] {
        if (TSlidePrepForm* form = currentForm()) {
            if (form->Paused())
                QTest::mouseClick(form->AbortButton(), Qt::LeftButton);
            else
                QTest::keyClick(form, Qt::Key_Escape);
        }
    });
}

// Defaults mark what never happened: `closedAt` stays -1 when no Closed event came, and `result`
// stays -1 until Play returns.
struct Outcome {
    Shown shown;
    std::int64_t closedAt = -1;
    int result = -1;
    bool paused = false; // the pause banner came up
};

// Three slides of 10 s each; the keys are pressed at their times.
Outcome pressKeys(const std::vector<Press>& presses) {
    // With 10 s slides, an untouched show puts slides on at 250, 10250 and 20250 and closes at
    // 30250. Any other time in a case comes from a key.
    auto show =
        makeShow(testFolder(), {{sdTimeElapsed, 10000}, {sdTimeElapsed, 10000}, {sdTimeElapsed, 10000}});
    PlayerRecorder recorder;
    Outcome outcome;
    // `p` is captured by value because the action runs long after this loop has ended.
    for (const Press& p : presses)
        recorder.at(p.at, [p] { QTest::keyClick(currentForm(), p.key, p.modifiers); });
    // 50000 lies past the natural end at 30250. Only cases that leave the show paused still have a
    // window to end then.
    finishAt(recorder, 50000);
    // A copy of the recorder's services whose state callback forwards every event to the recorder,
    // so `shown` and `timeOf` still work, and also notes whether a pause came.
    TPlayerServices services = recorder.services;
    services.OnStateChanged = [&](TPlayerState state, int shown, std::int64_t tick) {
        recorder.services.OnStateChanged(state, shown, tick);
        if (state == TPlayerState::Paused)
            outcome.paused = true;
    };
    // Play's return value is compared with the case. Esc on a shown slide gives 1, and every other
    // ending here gives 0.
    outcome.result = show->Play(0, true, false, false, 0, nullptr, &services);
    outcome.shown = recorder.shown();
    outcome.closedAt = recorder.timeOf(TPlayerState::Closed);
    return outcome;
}

} // namespace

TEST(SlidePrepInput, KeySequences) {
    struct Case {
        const char* name;
        std::vector<Press> presses;
        Shown shown;
        std::int64_t closedAt;
        int result;
        bool paused;
    };
    // Worked example, "Left goes back one slide": Right at 1000 shows slide 1. Left at 2000 brings
    // slide 0 back with a fresh 10 s, so slide 1 comes at 12000, slide 2 at 22000, and the show
    // closes at 32000. Keys pressed before 250 act on no slide. Esc then closes at 100 with
    // nothing shown and result 0.
    const Case cases[] = {
        {"Right moves on; on the last slide it ends the show",
         {{1000, Qt::Key_Right}, {2000, Qt::Key_Right}, {3000, Qt::Key_Right}},
         {{0, 250}, {1, 1000}, {2, 2000}},
         3000,
         0,
         false},
        {"Return and the keypad's Enter are Right",
         {{1000, Qt::Key_Return}, {2000, Qt::Key_Enter, Qt::KeypadModifier}},
         {{0, 250}, {1, 1000}, {2, 2000}},
         12000,
         0,
         false},
        {"Backspace on slide 0 goes to the last slide of a show that does not loop",
         {{1000, Qt::Key_Backspace}},
         {{0, 250}, {2, 1000}},
         11000,
         0,
         false},
        {"Left goes back one slide",
         {{1000, Qt::Key_Right}, {2000, Qt::Key_Left}},
         {{0, 250}, {1, 1000}, {0, 2000}, {1, 12000}, {2, 22000}},
         32000,
         0,
         false},
        {"on the last slide the viewer can still step back",
         {{1000, Qt::Key_Right},
          {2000, Qt::Key_Right},
          {3000, Qt::Key_Left},
          {4000, Qt::Key_Right},
          {5000, Qt::Key_Right}},
         {{0, 250}, {1, 1000}, {2, 2000}, {1, 3000}, {2, 4000}},
         5000,
         0,
         false},
        {"on the last slide other keys and help leave the show to its time",
         {{1000, Qt::Key_Right}, {2000, Qt::Key_Right}, {3000, Qt::Key_Q}, {4000, Qt::Key_F1}},
         {{0, 250}, {1, 1000}, {2, 2000}},
         12000,
         0,
         false},
        {"Esc stops on the slide on screen",
         {{1000, Qt::Key_Right}, {1500, Qt::Key_Escape}},
         {{0, 250}, {1, 1000}},
         1500,
         1,
         false},
        {"Space pauses until the banner's abort", {{1000, Qt::Key_Space}}, {{0, 250}}, 50000, 0, true},
        {"P pauses", {{1000, Qt::Key_P}}, {{0, 250}}, 50000, 0, true},
        {"Pause pauses", {{1000, Qt::Key_Pause}}, {{0, 250}}, 50000, 0, true},
        {"while paused Right is Enter again: the pause stays",
         {{1000, Qt::Key_Space}, {2000, Qt::Key_Right}, {3000, Qt::Key_Left}},
         {{0, 250}},
         50000,
         0,
         true},
        {"Esc while paused waits for the banner",
         {{1000, Qt::Key_Space}, {2000, Qt::Key_Escape}},
         {{0, 250}},
         50000,
         0,
         true},
        {"the keypad's 1 and other keys do nothing",
         {{1000, Qt::Key_1, Qt::KeypadModifier}, {2000, Qt::Key_Q}, {3000, Qt::Key_1}},
         {{0, 250}, {1, 10250}, {2, 20250}},
         30250,
         0,
         false},
        {"keys before the first slide wait for nothing",
         {{100, Qt::Key_Right}, {200, Qt::Key_Space}},
         {{0, 250}, {1, 10250}, {2, 20250}},
         30250,
         0,
         false},
        {"Esc before the first slide ends the show", {{100, Qt::Key_Escape}}, {}, 100, 0, false},
    };
    // `pressKeys` builds a fresh show and recorder for every case, so no case inherits another's
    // window or clock.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = pressKeys(c.presses);
        EXPECT_EQ(outcome.shown, c.shown);
        EXPECT_EQ(outcome.closedAt, c.closedAt);
        EXPECT_EQ(outcome.result, c.result);
        EXPECT_EQ(outcome.paused, c.paused);
    }
}

// Esc ends a queue of shows; the banner's abort ends only the show playing.
TEST(SlidePrepInput, EscEndsTheQueueTheBannerEndsTheShow) {
    // Show `a` is still on its 10 s slide when the key comes at 1000. Show `b` has one 1 s slide
    // and only plays if the queue goes on.
    auto a = makeShow(testFolder(), {{sdTimeElapsed, 10000}});
    auto b = makeShow(testFolder(), {{sdTimeElapsed, 1000}});
    for (bool useEsc : {true, false}) {
        SCOPED_TRACE(useEsc ? "Esc" : "abort");
        PlayerRecorder recorder;
        // The abort pass pauses with Space first, because the abort button belongs to the pause
        // banner.
        recorder.at(1000, [useEsc] {
            if (useEsc) {
                QTest::keyClick(currentForm(), Qt::Key_Escape);
            } else {
                QTest::keyClick(currentForm(), Qt::Key_Space);
                QTest::mouseClick(currentForm()->AbortButton(), Qt::LeftButton);
            }
        });
        // The window is built directly with a queue of two shows rather than through Play.
        // ShowModal returns 2 when Esc ends the queue and 1 when the abort ends only show `a`,
        // after which `b` puts its slide on.
        TSlidePrepForm form({.StartIndex = 0}, {a.get(), b.get()}, recorder.services);
        EXPECT_EQ(form.ShowModal(), useEsc ? 2 : 1);
        // One slide shown means show `b` never started; two means it did.
        EXPECT_EQ(recorder.shown().size(), useEsc ? 1u : 2u);
    }
}

TEST(SlidePrepInput, PauseAndResumeATimedSlide) {
    auto show = makeShow(testFolder(), {{sdTimeElapsed, 1000}, {sdTimeElapsed, 1000}});
    PlayerRecorder recorder;
    QString banner;
    bool bannerShown = false, bannerGone = false;
    // Space at 500 pauses slide 0, which has been on since 250.
    recorder.at(500, [] { QTest::keyClick(currentForm(), Qt::Key_Space); });
    recorder.at(4000, [&] {
        TSlidePrepForm* form = currentForm();
        banner = form->ResumeButton()->text();
        // The resume part of the banner must span the whole window's width.
        bannerShown = form->ResumeButton()->isVisible() && form->AbortButton()->isVisible() &&
                      form->ResumeButton()->width() == form->width();
        QTest::mouseClick(form->ResumeButton(), Qt::LeftButton);
        // Checked straight after the synchronous click: both buttons hide at once on resume.
        bannerGone = !form->ResumeButton()->isVisible() && !form->AbortButton()->isVisible();
    });
    show->Play(0, true, false, false, 0, nullptr, &recorder.services);
    // The banner counts slides from 1 and names the picture file `makeShow` wrote for slide 0.
    EXPECT_EQ(banner, QStringLiteral("Slide Show paused at Slide no. 1 slide0.png. Click here to resume."));
    EXPECT_TRUE(bannerShown);
    EXPECT_TRUE(bannerGone);
    // Nothing moves while paused; the next slide comes as soon as the show resumes.
    EXPECT_EQ(recorder.shown(), (Shown{{0, 250}, {1, 4000}}));
    // Resumed at 4000, slide 1 appears at once and stays its 1000 ms, so the show closes at 5000.
    EXPECT_EQ(recorder.timeOf(TPlayerState::Closed), 5000);
}

TEST(SlidePrepInput, ClicksAndThePopupMenu) {
    // Three slides of 10 s; a right click at 1000 opens the menu. The menu runs its own loop: the choice is
    // made by an action due a moment later.
    const auto menuChoice = [](PlayerRecorder& recorder, QString item) {
        // The right click goes to the slide canvas, where the window opens its popup menu.
        recorder.at(1000, [] { QTest::mouseClick(currentForm()->SlideCanvas(), Qt::RightButton); });
        recorder.at(1001, [item] {
            // The open menu is found as the application's active popup. The ASSERT only ends this
            // action, not the test body.
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            if (item.isEmpty()) {
                // An empty item means dismissing the menu with Esc, which must not end the show.
                QTest::keyClick(menu, Qt::Key_Escape);
                return;
            }
            // Clicks the centre of the action whose text matches. If no action matches, nothing is
            // clicked.
            for (QAction* action : menu->actions())
                if (action->text() == item)
                    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        });
    };
    struct MenuCase {
        QString item;
        Shown shown;
        std::int64_t closedAt;
    };
    // With the choice made at 1001: Forward shows slide 1 at 1001 and then runs 10 s per slide.
    // Back from slide 0 goes to slide 2 and closes 10 s later. Stop closes at once. Pause lasts
    // until `finishAt` at 50000.
    const MenuCase menuCases[] = {
        {QStringLiteral("Forward"), {{0, 250}, {1, 1001}, {2, 11001}}, 21001},
        {QStringLiteral("Back"), {{0, 250}, {2, 1001}}, 11001},
        {QStringLiteral("Stop"), {{0, 250}}, 1001},
        {QStringLiteral("Pause"), {{0, 250}}, 50000},
        // Dismissed: the slide stays until the next key (Right at 40000).
        {QString(), {{0, 250}, {1, 40000}, {2, 50000}}, 60000},
    };
    for (const MenuCase& c : menuCases) {
        SCOPED_TRACE(c.item.isEmpty() ? "dismissed" : c.item.toStdString());
        auto show =
            makeShow(testFolder(), {{sdTimeElapsed, 10000}, {sdTimeElapsed, 10000}, {sdTimeElapsed, 10000}});
        PlayerRecorder recorder;
        menuChoice(recorder, c.item);
        // After a dismissal the test advances with Right instead of `finishAt`. Slide 2 then runs
        // its 10 s from 50000 and the show closes at 60000.
        if (c.item.isEmpty())
            recorder.at(40000, [] { QTest::keyClick(currentForm(), Qt::Key_Right); });
        else
            finishAt(recorder, 50000);
        show->Play(0, true, false, false, 0, nullptr, &recorder.services);
        EXPECT_EQ(recorder.shown(), c.shown);
        EXPECT_EQ(recorder.timeOf(TPlayerState::Closed), c.closedAt);
    }

    // A left click is Right.
    auto show = makeShow(testFolder(), {{sdTimeElapsed, 10000}, {sdTimeElapsed, 10000}});
    PlayerRecorder recorder;
    // A left click at 1000 shows slide 1 at once, as Right would.
    recorder.at(1000, [] { QTest::mouseClick(currentForm()->SlideCanvas(), Qt::LeftButton); });
    show->Play(0, true, false, false, 0, nullptr, &recorder.services);
    EXPECT_EQ(recorder.shown(), (Shown{{0, 250}, {1, 1000}}));
}

namespace {

// Opens the slide picker through the popup menu at `at` and answers it a moment later: pick
// the slide (or Cancel with -1).
void goTo(PlayerRecorder& recorder, std::int64_t at, int slide) {
    // Three chained actions, each running inside the nested loop the previous one opened: the
    // popup menu at `at`, its "Go To Slide..." item at `at + 1`, and the picker's answer at `at +
    // 2`.
    recorder.at(at, [] { QTest::mouseClick(currentForm()->SlideCanvas(), Qt::RightButton); });
    recorder.at(at + 1, [] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction* action : menu->actions())
            if (action->text() == QStringLiteral("Go To Slide..."))
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    });
    recorder.at(at + 2, [slide] {
        // The picker is modal, so it is found as the active modal widget and must be a
        // TGoToSlideForm.
        auto* picker = dynamic_cast<TGoToSlideForm*>(QApplication::activeModalWidget());
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(picker->windowTitle(), QStringLiteral("Go To Slide..."));
        if (slide < 0) {
            QTest::mouseClick(picker->CancelButton(), Qt::LeftButton);
            return;
        }
        QListWidget* list = picker->ImageListBox();
        // One row per slide, matching the three-slide shows of the callers.
        ASSERT_EQ(list->count(), 3);
        // Selects the row by clicking its centre in the viewport, then confirms with Go.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(slide)).center());
        QTest::mouseClick(picker->GoButton(), Qt::LeftButton);
    });
}

} // namespace

TEST(SlidePrepInput, TheSlidePickerGoesToTheChosenSlide) {
    struct Case {
        const char* name;
        std::vector<std::int64_t> rightAt; // Right presses before the picker
        int pick;
        Shown shown;
        std::int64_t closedAt;
    };
    // The picker is answered at 1002. Example: Right at 500 and 700 reach slide 2; picking slide 1
    // shows it at 1002, slide 2 follows at 11002, and the show closes at 21002. Cancel moves on to
    // the slide that was next, or ends the show when none is next.
    const Case cases[] = {
        {"a later slide", {}, 2, {{0, 250}, {2, 1002}}, 11002},
        {"an earlier slide from the last slide of a show that does not loop",
         {500, 700},
         1,
         {{0, 250}, {1, 500}, {2, 700}, {1, 1002}, {2, 11002}},
         21002},
        {"Cancel goes on with the slide that was next", {}, -1, {{0, 250}, {1, 1002}, {2, 11002}}, 21002},
        {"Cancel on the last slide ends the show", {500, 700}, -1, {{0, 250}, {1, 500}, {2, 700}}, 1002},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto show =
            makeShow(testFolder(), {{sdTimeElapsed, 10000}, {sdTimeElapsed, 10000}, {sdTimeElapsed, 10000}});
        PlayerRecorder recorder;
        // Right presses are scheduled before the picker so that it can open on the last slide.
        for (std::int64_t t : c.rightAt)
            recorder.at(t, [] { QTest::keyClick(currentForm(), Qt::Key_Right); });
        goTo(recorder, 1000, c.pick);
        show->Play(0, true, false, false, 0, nullptr, &recorder.services);
        EXPECT_EQ(recorder.shown(), c.shown);
        EXPECT_EQ(recorder.timeOf(TPlayerState::Closed), c.closedAt);
    }
}

TEST(SlidePrepInput, WaitingInputCutsATransitionShort) {
    using lvfx::WaitingInput;
    // Builds a waiting key event. The button is none and the last field is null.
    const auto key = [](Qt::Key k, QEvent::Type type = QEvent::KeyPress) {
        return WaitingInput{type, k, Qt::NoButton, nullptr};
    };
    // Builds a waiting mouse press with no key code.
    const auto click = [](Qt::MouseButton b) {
        return WaitingInput{QEvent::MouseButtonPress, 0, b, nullptr};
    };
    struct Case {
        const char* name;
        std::vector<WaitingInput> waiting;
        bool screenSaver;
        bool aborts;
    };
    // Outside screen-saver mode only the first waiting input counts. A press of Space, Backspace,
    // Esc or P, or a left or right click, cuts the transition short. A release or a middle click
    // does not. In screen-saver mode any key event, releases included, and any click cut it short.
    const Case cases[] = {
        {"nothing waits", {}, false, false},
        {"Space", {key(Qt::Key_Space)}, false, true},
        {"Backspace", {key(Qt::Key_Backspace)}, false, true},
        {"Esc", {key(Qt::Key_Escape)}, false, true},
        {"P", {key(Qt::Key_P)}, false, true},
        {"a key of no use", {key(Qt::Key_Q)}, false, false},
        {"the first key decides", {key(Qt::Key_Q), key(Qt::Key_Space)}, false, false},
        {"a key of no use hides a click", {key(Qt::Key_Q), click(Qt::LeftButton)}, false, false},
        {"a left click", {click(Qt::LeftButton)}, false, true},
        {"a right click", {click(Qt::RightButton)}, false, true},
        {"a middle click", {click(Qt::MiddleButton)}, false, false},
        {"a key's release alone", {key(Qt::Key_Space, QEvent::KeyRelease)}, false, false},
        {"a screen saver: any key", {key(Qt::Key_Q)}, true, true},
        {"a screen saver: a key's release", {key(Qt::Key_Shift, QEvent::KeyRelease)}, true, true},
        {"a screen saver: a click", {click(Qt::LeftButton)}, true, true},
    };
    // The checks call `abortsTransition` directly, with no window, and the case name goes into the
    // failure message.
    for (const Case& c : cases)
        EXPECT_EQ(abortsTransition(c.waiting, c.screenSaver), c.aborts) << c.name;
}

// Space pressed while a transition runs cuts it short; the show then pauses on the slide that
// transition brought.
TEST(SlidePrepInput, SpaceDuringATransitionPausesOnTheNewSlide) {
    // Three 1 s slides. Only the change to the third slide gets a long transition.
    auto show = makeShow(testFolder(), {{sdTimeElapsed, 1000}, {sdTimeElapsed, 1000}, {sdTimeElapsed, 1000}});
    TSlide* third = show->Slides().Slide(2);
    third->Transition.TransitionNumber = 0; // a dissolve
    third->Transition.Milliseconds = 5000;
    PlayerRecorder recorder;
    int changes = 0;
    QElapsedTimer run;
    qint64 runMs = -1;
    QString banner;
    TPlayerServices services = recorder.services;
    services.OnStateChanged = [&](TPlayerState state, int shown, std::int64_t tick) {
        recorder.services.OnStateChanged(state, shown, tick);
        // The third Changing event is the change to slide index 2, the only one with the 5 s
        // dissolve.
        if (state == TPlayerState::Changing && ++changes == 3) {
            // Arrives while the dissolve runs: the engine holds it for the abort query.
            QCoreApplication::postEvent(currentForm(),
                                        new QKeyEvent(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier));
            QCoreApplication::postEvent(currentForm(),
                                        new QKeyEvent(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier));
            // Real time is measured from the posted key to the pause, because the dissolve runs in
            // real time rather than on the fake clock.
            run.start();
        }
        if (state == TPlayerState::Paused) {
            // A non-negative `runMs` also proves the pause came after the key was posted.
            runMs = run.elapsed();
            banner = currentForm()->ResumeButton()->text();
        }
    };
    finishAt(recorder, 50000);
    show->Play(0, true, false, false, 0, nullptr, &services);
    EXPECT_GE(runMs, 0);
    // Well under the dissolve's 5000 ms, so the transition cannot have run to its end.
    EXPECT_LT(runMs, 2500) << "the 5 s dissolve was cut short";
    // The pause lands on the slide the cut-short transition brought: number 3.
    EXPECT_EQ(banner, QStringLiteral("Slide Show paused at Slide no. 3 slide2.png. Click here to resume."));
}

TEST(SlidePrepInput, AScreenSaverEndsOnAKeyOrARealMouseMove) {
    struct Case {
        const char* name;
        std::function<void(PlayerRecorder&)> act;
        std::int64_t closedAt;
    };
    // Builds an action that moves the mouse to `p` in the window's native window.
    const auto move = [](QPoint p) { return [p] { QTest::mouseMove(currentForm()->windowHandle(), p); }; };
    const Case cases[] = {
        {"the first move only tells where the mouse is; staying there is no move",
         [&](PlayerRecorder& r) {
             // Example: the move at 1000 only records (10,10), the same point at 1500 changes
             // nothing, and the move to (40,30) at 2000 ends the show.
             r.at(1000, move(QPoint(10, 10)));
             r.at(1500, move(QPoint(10, 10)));
             r.at(2000, move(QPoint(40, 30)));
         },
         2000},
        {"any key", [](PlayerRecorder& r) { r.at(1000, [] { QTest::keyClick(currentForm(), Qt::Key_Q); }); },
         1000},
        {"the keypad's 1 as well",
         [](PlayerRecorder& r) {
             r.at(1000, [] { QTest::keyClick(currentForm(), Qt::Key_1, Qt::KeypadModifier); });
         },
         1000},
        {"a menu item goes through the password check and ends it",
         [](PlayerRecorder& r) {
             r.at(1000, [] { QTest::mouseClick(currentForm()->SlideCanvas(), Qt::RightButton); });
             r.at(1001, [] {
                 auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                 ASSERT_NE(menu, nullptr);
                 // Clicks the menu's second action, whatever its text. The case expects it to pass
                 // the password check and close the window.
                 QTest::mouseClick(menu, Qt::LeftButton, {},
                                   menu->actionGeometry(menu->actions()[1]).center());
             });
         },
         1001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto show = makeShow(testFolder(), {{sdTimeElapsed, 10000}, {sdTimeElapsed, 10000}});
        PlayerRecorder recorder;
        const QString settings = testFolder() + QStringLiteral("/saver.ini");
        // Settings are read from a file in the test folder.
        TSettings quiet(settings, settings + QStringLiteral(".system"));
        recorder.services.Settings = &quiet;
        c.act(recorder);
        // Esc at 60000 ends any case whose input failed to, so the run cannot hang and the closing
        // time shows the failure.
        recorder.at(60000, [] { QTest::keyClick(currentForm(), Qt::Key_Escape); });
        // PasswordVerified is global; it is reset before each run so the check after Play sees
        // only this run.
        PasswordVerified = false;
        // Screen-saver mode is the fourth flag of Play. Every case ends with 0 even though input
        // ended it.
        EXPECT_EQ(show->Play(0, true, false, true, 0, nullptr, &recorder.services), 0);
        EXPECT_EQ(recorder.timeOf(TPlayerState::Closed), c.closedAt);
        EXPECT_TRUE(PasswordVerified);
    }
}

TEST(SlidePrepInput, F1OpensThePlayersHelpPageWhenThereIsOne) {
    for (bool withPage : {true, false}) {
        SCOPED_TRACE(withPage ? "with a page" : "without");
        // Each pass gets its own program folder, so the page written in the first pass is absent
        // in the second.
        const QString folder =
            testFolder() + (withPage ? QStringLiteral("/with") : QStringLiteral("/without"));
        // The help folder exists in both passes; only the page file differs.
        QDir().mkpath(folder + QStringLiteral("/help"));
        if (withPage) {
            ASSERT_TRUE(lvtest::writeBytes(folder + QStringLiteral("/help/2009.html"), "<html></html>"));
        }
        // The show's pictures go to the shared test folder; only ProgramFolder points at the
        // pass's folder.
        auto show = makeShow(testFolder(), {{sdTimeElapsed, 1000}});
        PlayerRecorder recorder;
        QStringList opened;
        recorder.services.ProgramFolder = folder;
        // Replaces opening the page with recording the path and reporting success.
        recorder.services.OpenHelpPage = [&](const QString& page) {
            opened << page;
            return true;
        };
        recorder.at(500, [] { QTest::keyClick(currentForm(), Qt::Key_F1); });
        show->Play(0, true, false, false, 0, nullptr, &recorder.services);
        // F1 asks for the full path of help/2009.html under ProgramFolder, and asks for nothing
        // when that file is missing.
        EXPECT_EQ(opened, withPage ? QStringList{folder + QStringLiteral("/help/2009.html")} : QStringList{});
        // Help does not move the show.
        EXPECT_EQ(recorder.timeOf(TPlayerState::Closed), 1250);
    }
}

// A clip paused with its slide stays open and plays on when the show resumes; its end then
// moves the show on as usual.
TEST(SlidePrepInput, PausingDuringAClipPausesTheClip) {
    const QString clip = testFolder() + QStringLiteral("/pause.avi");
    ASSERT_TRUE(lvtest::runFfmpeg(
        {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=1", "-c:v", "mjpeg", clip}));
    auto show = makeShow(testFolder(), {});
    // The first slide has no picture; its clip gives the picture and it has a 500 ms time of its
    // own.
    TSlide* slide = addSlide(*show, testFolder(), {sdTimeElapsed, 500, Qt::blue, false});
    slide->FileName = clip;
    slide->Placement = TPlacement{48, 64, 0, 0};
    // A plain second slide, so the test can see when the clip's slide hands over.
    addSlide(*show, testFolder(), {sdTimeElapsed, 1000});
    PlayerRecorder recorder;
    bool clipPausedWithTheShow = false;
    // Space at 260 comes 10 ms after the clip's slide came on at 250, so the clip is playing.
    recorder.at(260, [] { QTest::keyClick(currentForm(), Qt::Key_Space); });
    recorder.at(5000, [&] {
        // Read while the show is paused, just before the resume click.
        clipPausedWithTheShow = currentForm()->Animate1()->IsPaused();
        QTest::mouseClick(currentForm()->ResumeButton(), Qt::LeftButton);
    });
    show->Play(0, true, false, false, 0, nullptr, &recorder.services);
    EXPECT_TRUE(clipPausedWithTheShow);
    std::vector<TPlayerState> states;
    // Repeated states are collapsed so only changes of phase are compared.
    for (const StateEvent& e : recorder.events)
        if (states.empty() || states.back() != e.state)
            states.push_back(e.state);
    using S = TPlayerState;
    // After the pause the clip plays again (PlayingClip), then its slide shows for its own time
    // (Showing) before the change to slide 1.
    EXPECT_EQ(states,
              (std::vector<TPlayerState>{S::Starting, S::Changing, S::PlayingClip, S::Paused, S::PlayingClip,
                                         S::Showing, S::Changing, S::Showing, S::Closing, S::Closed}));
    // The clip went on after the pause: its slide ends its 500 ms after the clip did.
    const Shown shown = recorder.shown();
    ASSERT_EQ(shown.size(), 2u);
    // Resumed at 5000, the clip still has to finish and then the slide's 500 ms pass, so slide 1
    // cannot appear before 5500.
    EXPECT_GE(shown[1].second, 5000 + 500);
}
