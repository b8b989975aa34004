// On-screen runs under the offscreen platform: the overlay, pacing on a fake clock, aborting by Esc
// and by click, and input and player messages that arrive during a run.

#include "FakeClock.h"
#include "StepProbeTransition.h"

#include "base/Messages.h"
#include "transitions/TransEff.h"
#include "transitions/TransEffInput.h"
#include "transitions/teRender.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// Every colour is opaque (alpha 0xFF), so it compares equal to pixel() read back from RGB32
// pictures, and each look is one solid colour, so a single pixel shows which look is on screen.
constexpr QRgb kOld = 0xFF0000FFu;
constexpr QRgb kNew = 0xFFFF0000u;
constexpr QRgb kMiddle = 0xFF00FF00u;

// The slide canvas of a player: shows a picture and records the input it receives.
class PictureControl : public QWidget, public TransitionPictureSource {
public:
    // The widget is resized before setPicture because setPicture sizes the picture from size();
    // strong focus lets QTest key clicks land on it.
    explicit PictureControl(QSize size, QRgb color) {
        resize(size);
        setPicture(color);
        setFocusPolicy(Qt::StrongFocus);
    }
    // Replaces the picture with a solid fill at the current size and schedules a repaint; tests
    // call it after Prepare to stand for the player drawing the next slide.
    void setPicture(QRgb color) {
        picture_ = QImage(size(), QImage::Format_RGB32);
        picture_.fill(color);
        update();
    }
    const QImage& transitionPicture() const override { return picture_; }

    // Records, in arrival order, each key press, key release and click as text such as "press A"
    // or "click 2 at 13,10", so tests can tell what reached the control during a run from what
    // reached it after.
    std::vector<std::string> input;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).drawImage(0, 0, picture_); }
    void keyPressEvent(QKeyEvent* e) override {
        input.push_back("press " + QKeySequence(e->key()).toString().toStdString());
    }
    void keyReleaseEvent(QKeyEvent* e) override {
        input.push_back("release " + QKeySequence(e->key()).toString().toStdString());
    }
    // The button is stored as its integer value (Qt::RightButton gives 2) and the position in the
    // control's own coordinates.
    void mousePressEvent(QMouseEvent* e) override {
        input.push_back("click " + std::to_string(int(e->button())) + " at " +
                        std::to_string(e->position().toPoint().x()) + "," +
                        std::to_string(e->position().toPoint().y()));
    }

private:
    QImage picture_;
};

// Receives the messages a player posts to itself.
class MessageSink : public QObject {
public:
    std::vector<int> received;
    bool event(QEvent* e) override {
        // Any event type at or above QEvent::User counts as a message: its number is recovered
        // with lvmsg::messageOf and the event is consumed; all other events go to QObject's
        // default handling.
        if (e->type() >= QEvent::User) {
            received.push_back(lvmsg::messageOf(e->type()));
            return true;
        }
        return QObject::event(e);
    }
};

// Each test starts with a shown 64 x 32 control in the old colour, and a probe effect of 100 steps
// over 1000 ms that reads the fake clock and costs 5 ms of fake time per draw.
struct OnScreenRun : ::testing::Test {
    // Declared before clock and effect, so it is destroyed after both.
    PictureControl control{QSize(64, 32), kOld};
    FakeClock clock;
    TStepProbeTransition effect;

    void SetUp() override {
        // Shown first: Prepare returns false when nothing visible holds the area, as
        // AHiddenControlGivesWayToItsParent checks.
        control.show();
        effect.setClock(&clock);
        effect.totalSteps = 100;
        effect.setMilliseconds(1000);
        effect.drawCost = [this](int) { clock.advanceMs(5); };
    }

    // Prepare over `rect`, draw the new look, run.
    void run(QRect rect = QRect(0, 0, 64, 32)) {
        // Prepare takes the old look, so the picture changes to kNew only after it succeeds;
        // Execute then runs with the control already showing the new one.
        ASSERT_TRUE(effect.Prepare(&control, rect));
        control.setPicture(kNew);
        effect.Execute();
    }

    // Delivers what waited for the end of the run.
    static void deliverPosted() { QCoreApplication::sendPostedEvents(); }

    // Runs f once, the first time the fake clock reaches `ms`.
    void at(double ms, std::function<void()> f) {
        // Every call installs the same onAdvance hook over the whole list, so setting it again is
        // harmless. Due actions run inside the clock's advance, in the order they were added; with
        // 5 ms draws, actions at 100 and 150 ms fire on the advances that reach those times.
        actions_.push_back({ms, std::move(f), false});
        clock.onAdvance = [this](double now) {
            for (auto& a : actions_)
                if (!a.done && now >= a.ms) {
                    // Marked done before f runs, so an action that advances the clock itself is
                    // not run a second time by the nested hook.
                    a.done = true;
                    a.f();
                }
        };
    }

private:
    struct Action {
        double ms;
        std::function<void()> f;
        bool done;
    };
    std::vector<Action> actions_;
};

// ---- The overlay ----------------------------------------------------------------------------------

TEST_F(OnScreenRun, OverlayIsAChildOverTheAreaShowingTheOldLook) {
    // Prepares over a part of the control, offset from its corner, so the overlay's geometry and
    // the screen rectangle can be checked against it.
    ASSERT_TRUE(effect.Prepare(&control, QRect(8, 4, 40, 20)));
    TTERenderWindow* overlay = effect.RenderWindow();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->parentWidget(), &control);
    EXPECT_FALSE(overlay->isWindow());
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_EQ(overlay->geometry(), QRect(8, 4, 40, 20));
    EXPECT_EQ(overlay->objectName(), "teRenderWindow");
    EXPECT_EQ(overlay->grab().toImage().pixel(0, 0), kOld);
    // ScreenRect is the prepared rectangle with its top-left mapped to global coordinates and its
    // size unchanged.
    EXPECT_EQ(effect.ScreenRect(), QRect(control.mapToGlobal(QPoint(8, 4)), QSize(40, 20)));
    EXPECT_EQ(*effect.SourceImage(), effect.SourceImage()->copy()); // exists
    EXPECT_EQ(effect.SourceImage()->pixel(39, 19), kOld);

    // The new look is taken without the overlay, which still shows the old one.
    control.setPicture(kNew);
    // The overlay still covers this area, so finding kNew here shows RenderControl leaves the
    // overlay out when asked to.
    const QImage newLook = RenderControl(&control, QRect(8, 4, 40, 20), overlay);
    EXPECT_EQ(newLook.pixel(0, 0), kNew);
    effect.Execute();
    // After Execute the overlay is gone, nothing is busy and the effect is no longer prepared, so
    // another run needs a new Prepare.
    EXPECT_EQ(effect.RenderWindow(), nullptr);
    EXPECT_TRUE(control.findChildren<TTERenderWindow*>().isEmpty());
    EXPECT_FALSE(TransitionBusy());
    EXPECT_FALSE(effect.Prepared());
}

TEST_F(OnScreenRun, RenderingLeavesOutTheOverlayAndKeepsChildWidgets) {
    // A plain widget tree (no picture of its own): rendered through QWidget::render.
    QWidget parent;
    parent.resize(30, 20);
    parent.setAutoFillBackground(true);
    QPalette pal = parent.palette();
    pal.setColor(QPalette::Window, QColor(kOld));
    parent.setPalette(pal);
    QWidget child(&parent);
    child.setGeometry(10, 5, 4, 4);
    child.setAutoFillBackground(true);
    pal.setColor(QPalette::Window, QColor(kMiddle));
    child.setPalette(pal);
    parent.show();
    // The overlay covers the whole parent; the colours checked below are the parent's and child's,
    // so it is left out.
    TTERenderWindow overlay(&parent);
    overlay.setGeometry(0, 0, 30, 20);
    overlay.show();
    // Target pixel (x, y) is parent pixel (x + 5, y): (5, 5) is the child's top-left at (10, 5),
    // and (9, 9) is parent (14, 9), just right of the child's columns 10 to 13.
    const QImage look = RenderControl(&parent, QRect(5, 0, 20, 20), &overlay);
    EXPECT_EQ(look.size(), QSize(20, 20));
    EXPECT_EQ(look.pixel(0, 0), kOld);
    EXPECT_EQ(look.pixel(5, 5), kMiddle); // the child at (10, 5) of the parent
    EXPECT_EQ(look.pixel(9, 9), kOld);
}

TEST_F(OnScreenRun, AHiddenControlGivesWayToItsParent) {
    QWidget inner(&control);
    inner.setGeometry(10, 10, 20, 10);
    inner.hide();
    // The hidden inner widget gives way to its visible parent, and the rectangle moves by inner's
    // position: (0, 0, 20, 10) becomes (10, 10, 20, 10).
    ASSERT_TRUE(effect.Prepare(&inner, QRect(0, 0, 20, 10)));
    EXPECT_EQ(effect.Control(), &control);
    EXPECT_EQ(effect.ControlRect(), QRect(10, 10, 20, 10));
    // Unprepared before the next Prepare; with the control hidden too, no visible widget holds the
    // area.
    effect.Unprepare();
    control.hide();
    EXPECT_FALSE(effect.Prepare(&control, QRect(0, 0, 20, 10))); // nothing visible holds the area
}

TEST_F(OnScreenRun, EventOrderOnScreenAndTheFinalLook) {
    std::vector<std::string> log;
    effect.OnBeforeTransition = [&](TTransitionEffect&) { log.push_back("before"); };
    effect.OnStartTransition = [&](TTransitionEffect&) { log.push_back("start"); };
    effect.OnEndTransition = [&](TTransitionEffect&) { log.push_back("end"); };
    // By the time finalize runs, both the target canvas and the drawing canvas already hold the
    // new look.
    effect.OnFinalizeTransition = [&](TTETransitionData& data) {
        log.push_back("finalize");
        EXPECT_EQ(data.TargetCanvas().pixel(0, 0), kNew);
        EXPECT_EQ(data.Canvas->pixel(63, 31), kNew);
    };
    effect.OnAfterTransition = [&](TTransitionEffect&) { log.push_back("after"); };
    run();
    EXPECT_EQ(log, (std::vector<std::string>{"before", "start", "end", "finalize", "after"}));
}

TEST_F(OnScreenRun, TwoPassesOnScreenStartTheSecondFromTheMiddleLook) {
    effect.setPassSetting(teTwoPasses);
    effect.Pass2Options().SolidColor = QColor(kMiddle);
    // With four steps per pass, onDraw records the canvas corner at step 1 of each pass: the first
    // starts from the old look, the second from the solid middle colour set as pass 2's option.
    effect.totalSteps = 4;
    std::vector<QRgb> canvasAtFirstStep;
    effect.onDraw = [&](const TTETransitionData& data, int step) {
        if (step == 1)
            canvasAtFirstStep.push_back(data.Canvas->pixel(63, 31));
    };
    run();
    EXPECT_EQ(canvasAtFirstStep, (std::vector<QRgb>{kOld, kMiddle}));
}

TEST_F(OnScreenRun, DisabledButFlickerFreeSwitchesInOnePaint) {
    effect.setEnabled(false);
    effect.setFlickerFreeWhenDisabled(true);
    // Watch what the overlay paints.
    struct PaintSpy : QObject {
        std::vector<QRgb> painted;
        // Records pixel (0, 0) of every overlay with a surface as it paints, and returns false so
        // each paint still happens.
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() == QEvent::Paint)
                if (auto* w = qobject_cast<TTERenderWindow*>(o); w && w->surface())
                    painted.push_back(w->surface()->pixel(0, 0));
            return false;
        }
    } spy;
    qApp->installEventFilter(&spy);
    run();
    qApp->removeEventFilter(&spy);
    // No step is drawn, and exactly one paint, already showing the new look, reaches the screen.
    EXPECT_TRUE(effect.calls.empty());
    EXPECT_EQ(spy.painted, (std::vector<QRgb>{kNew}));
}

// ---- Pacing on a fake clock ---------------------------------------------------------------------

TEST_F(OnScreenRun, InstantDrawingShowsEveryStepAtEvenIntervals) {
    // 255 steps with free drawing give 254 recorded calls, for steps 1 to 254, spaced 1000 / 255 ≈
    // 3.92 ms apart.
    effect.totalSteps = 255;
    effect.drawCost = nullptr;
    run();
    ASSERT_EQ(effect.calls.size(), 254u);
    for (std::size_t i = 0; i < effect.calls.size(); ++i) {
        ASSERT_EQ(effect.calls[i].step, static_cast<int>(i) + 1);
        if (i > 0) {
            ASSERT_NEAR(effect.calls[i].timeMs - effect.calls[i - 1].timeMs, 1000.0 / 255.0, 0.01) << i;
        }
    }
    // The clock stops at the last drawn step's time: 254 × 3.92 ≈ 996.08 ms.
    EXPECT_NEAR(clock.nowMs(), 1000.0 - 1000.0 / 255.0, 0.05);
}

TEST_F(OnScreenRun, SlowDrawingSkipsStepsToEndOnTime) {
    effect.totalSteps = 255;
    // At 20 ms a draw, 1000 ms holds about 50 draws, hence the bounds of 40 and 60; the clock may
    // pass 1000 ms by at most one draw.
    effect.drawCost = [this](int) { clock.advanceMs(20); };
    run();
    EXPECT_LT(effect.calls.size(), 60u);
    EXPECT_GT(effect.calls.size(), 40u);
    EXPECT_LE(clock.nowMs(), 1000.0 + 20.0);
}

TEST_F(OnScreenRun, AFrameLongerThanTheRunJumpsToTheEnd) {
    // One draw of 1500 ms already outlasts the 1000 ms run, so only step 1 is drawn.
    effect.drawCost = [this](int) { clock.advanceMs(1500); };
    run();
    ASSERT_EQ(effect.calls.size(), 1u);
    EXPECT_EQ(effect.calls[0].step, 1);
}

// ---- Aborting ------------------------------------------------------------------------------------

TEST_F(OnScreenRun, EscapeAbortsAndOtherKeysArriveAfterTheRun) {
    effect.setAbortOnEscape(true);
    // The A key arrives at 100 ms, before the Escape at 150 ms; both are held during the run and
    // only A is delivered afterwards.
    at(100, [&] { QTest::keyClick(&control, Qt::Key_A); });
    at(150, [&] { QTest::keyClick(&control, Qt::Key_Escape); });
    run();
    // The abort check runs every 300 ms: the loop ends at the first check after the key.
    ASSERT_FALSE(effect.calls.empty());
    EXPECT_TRUE(effect.Aborted());
    EXPECT_LT(effect.calls.back().timeMs, 400.0);
    EXPECT_GE(effect.calls.back().timeMs, 290.0);
    EXPECT_TRUE(control.input.empty()); // nothing reached the control during the run
    deliverPosted();
    EXPECT_EQ(control.input, (std::vector<std::string>{"press A", "release A"}));
}

TEST_F(OnScreenRun, EscapeWithoutAbortOnEscapeIsKept) {
    at(100, [&] { QTest::keyClick(&control, Qt::Key_Escape); });
    run();
    EXPECT_FALSE(effect.Aborted());
    // Without abort on Escape the run draws to step 99 of 100, as the full runs above end one step
    // short, and Escape reaches the control afterwards.
    EXPECT_EQ(effect.calls.back().step, 99);
    deliverPosted();
    EXPECT_EQ(control.input, (std::vector<std::string>{"press Esc", "release Esc"}));
}

TEST_F(OnScreenRun, ALeftClickOnTheOverlayAbortsOtherClicksReachTheControl) {
    effect.setAbortOnClick(true);
    // The overlay sits at (10, 6) in the control, so the right click at overlay point (3, 4) is
    // expected at control point (13, 10); the left click at 100 ms aborts and reaches nobody.
    at(50, [&] { QTest::mouseClick(effect.RenderWindow(), Qt::RightButton, {}, QPoint(3, 4)); });
    at(100, [&] { QTest::mouseClick(effect.RenderWindow(), Qt::LeftButton, {}, QPoint(5, 5)); });
    run(QRect(10, 6, 40, 20));
    EXPECT_TRUE(effect.Aborted());
    EXPECT_LT(effect.calls.back().timeMs, 400.0);
    deliverPosted();
    // The right click, made on the overlay, arrives at the control where it was made.
    EXPECT_EQ(control.input, (std::vector<std::string>{"click 2 at 13,10"}));
}

TEST_F(OnScreenRun, AnAbortQueryPeeksAtWaitingKeysAndLeavesThemQueued) {
    std::vector<int> seen;
    // Each waiting key press sets abort by its own key, so the last press seen decides; the query
    // only reads the waiting input, which still reaches the control after the run.
    effect.OnAbortQuery = [&](TTransitionEffect& t, bool& abort) {
        for (const lvfx::WaitingInput& w : t.WaitingInput())
            if (w.type == QEvent::KeyPress) {
                seen.push_back(w.key);
                abort = w.key == Qt::Key_Space;
            }
    };
    at(100, [&] { QTest::keyClick(&control, Qt::Key_Space); });
    run();
    EXPECT_TRUE(effect.Aborted());
    EXPECT_EQ(seen, (std::vector<int>{Qt::Key_Space}));
    deliverPosted();
    EXPECT_EQ(control.input, (std::vector<std::string>{"press Space", "release Space"}));
}

TEST_F(OnScreenRun, NoShortcutFiresDuringARun) {
    QShortcut shortcut(QKeySequence(Qt::Key_F5), &control);
    int fired = 0;
    QObject::connect(&shortcut, &QShortcut::activated, [&] { ++fired; });
    // Held during the run, the F5 press triggers the shortcut once it is delivered, so the control
    // itself records only the release.
    at(100, [&] { QTest::keyClick(&control, Qt::Key_F5); });
    at(200, [&] { EXPECT_EQ(fired, 0); });
    run();
    EXPECT_EQ(fired, 0);
    // After the run the key is handled as it would have been: its shortcut fires.
    deliverPosted();
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(control.input, (std::vector<std::string>{"release F5"}));
}

// ---- Player messages ---------------------------------------------------------------------------

TEST_F(OnScreenRun, PlayerMessagesWaitForTheEndAndKeepTheirOrder) {
    MessageSink sink;
    std::vector<std::string> order;
    // At 990 ms the sink has received only the 0x10 event; the NextSlide message waits until the
    // run ends.
    at(100, [&] {
        QCoreApplication::postEvent(&sink, new QEvent(lvmsg::eventType(lvmsg::NextSlide)));
        QCoreApplication::postEvent(&sink, new QEvent(lvmsg::eventType(0x10))); // not a player message
    });
    at(990, [&] { order.push_back("sink had " + std::to_string(sink.received.size())); });
    // Posted after the last frame: still queued when the run ends, behind the one held since 100 ms.
    effect.OnEndTransition = [&](TTransitionEffect&) {
        QCoreApplication::postEvent(&sink, new QEvent(lvmsg::eventType(lvmsg::SoundSync)));
    };
    run();
    // Only the message that is not the player's arrived during the run.
    EXPECT_EQ(order, (std::vector<std::string>{"sink had 1"}));
    EXPECT_EQ(sink.received, (std::vector<int>{0x10}));
    QCoreApplication::postEvent(&sink, new QEvent(lvmsg::eventType(lvmsg::StartShow))); // after the run
    deliverPosted();
    // Held messages arrive in posting order, ahead of anything posted after the run.
    EXPECT_EQ(sink.received, (std::vector<int>{0x10, lvmsg::NextSlide, lvmsg::SoundSync, lvmsg::StartShow}));
}

TEST_F(OnScreenRun, TimersWaitForTheEndOfTheRun) {
    // The run lets input and paint events through, but a timer must not start the next slide inside
    // it: timers fire when the run is over.
    int fired = 0;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&] { ++fired; });
    timer.start(1);
    // Sleeping 5 ms of real time makes the 1 ms single-shot timer due while the run is still
    // going.
    at(100, [] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); }); // the timer is due
    at(500, [&] { EXPECT_EQ(fired, 0); });
    run();
    EXPECT_EQ(fired, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(fired, 1);
}

TEST_F(OnScreenRun, MessagesToObjectsDestroyedDuringTheRunAreDropped) {
    auto sink = std::make_unique<MessageSink>();
    at(100, [&] { QCoreApplication::postEvent(sink.get(), new QEvent(lvmsg::eventType(lvmsg::NextSlide))); });
    // The sink is destroyed while its NextSlide message is still held.
    at(300, [&] { sink.reset(); });
    run();
    deliverPosted(); // must not crash
    SUCCEED();
}

// ---- Window geometry --------------------------------------------------------------------------------

TEST(WindowGeometry, AreaObscuredBySiblingsAboveOrOutsideTheParent) {
    QWidget top;
    top.resize(100, 100);
    QWidget target(&top);
    target.setGeometry(10, 10, 50, 50);
    QWidget above(&top);
    // Created after target, this sibling lies above it; target rect (35, 35, 10, 10) is (45, 45)
    // to (54, 54) in top, inside above's (40, 40) to (69, 69).
    above.setGeometry(40, 40, 30, 30);
    top.show();
    auto screenRect = [&](QRect r) { return QRect(target.mapToGlobal(r.topLeft()), r.size()); };
    EXPECT_TRUE(IsWindowAreaObscured(&target, nullptr, screenRect(QRect(35, 35, 10, 10))));
    EXPECT_FALSE(IsWindowAreaObscured(&target, nullptr, screenRect(QRect(0, 0, 10, 10))));
    // Passing above as the second argument leaves it out of the check.
    EXPECT_FALSE(IsWindowAreaObscured(&target, &above, screenRect(QRect(35, 35, 10, 10))));
    above.hide();
    EXPECT_FALSE(IsWindowAreaObscured(&target, nullptr, screenRect(QRect(35, 35, 10, 10))));
    // Half outside the parent.
    EXPECT_TRUE(IsWindowAreaObscured(&target, nullptr, screenRect(QRect(80, 0, 30, 10))));
}

TEST(WindowGeometry, RowBytesAreWholeWords) {
    for (int w = 1; w <= 64; ++w) {
        // One-bit rows round up to whole 32-bit words (1 to 32 pixels take 4 bytes, 33 to 64 take
        // 8); 8-bit rows round up to a multiple of 4, so width 5 takes 8 bytes.
        EXPECT_EQ(RowBytes(w, 1), w <= 32 ? 4 : 8) << w;
        EXPECT_EQ(RowBytes(w, 8), (w + 3) / 4 * 4) << w;
        EXPECT_EQ(RowBytes(w, 32), 4 * w) << w;
    }
    EXPECT_EQ(RowBytes(0, 32), 0);
}

TEST(WindowGeometry, SolidBitmapTakesTheControlsColourForNone) {
    QWidget w;
    QPalette pal = w.palette();
    pal.setColor(w.backgroundRole(), QColor(kMiddle));
    w.setPalette(pal);
    // An invalid QColor takes the widget's background-role colour; with no widget it gives opaque
    // black, and a valid colour is used as given.
    EXPECT_EQ(CreateSolidBitmap(&w, 3, 2, QColor()).pixel(2, 1), kMiddle);
    EXPECT_EQ(CreateSolidBitmap(nullptr, 3, 2, QColor()).pixel(0, 0), 0xFF000000u);
    EXPECT_EQ(CreateSolidBitmap(&w, 3, 2, QColor(kOld)).pixel(0, 0), kOld);
}

} // namespace
