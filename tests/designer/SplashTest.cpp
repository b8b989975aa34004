// The splash window: its release text, the waterfall that brings it on screen from the white
// client area onto its picture (on a fake clock), and when clicks and the timer close it.

#include "../transitions/FakeClock.h"

#include "designer/Splash.h"
#include "platform/App_Common.h"
#include "transitions/TransEff.h"
#include "widgets/HelpAbout.h"

#include <QApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

namespace {

QImage grabOf(QWidget& widget) {
    // Converting to RGB32 gives every pixel an opaque 0xFFRRGGBB value, so pure white compares
    // equal to 0xFFFFFFFF whatever format the grab came in.
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The pixels of `area` that are pure white.
int whitePixels(const QImage& picture, const QRect& area) {
    int count = 0;
    // QRect's bottom and right are inclusive, so both loops use <=. For example, an area with top
    // 0 and height 10 has bottom 9.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += picture.pixel(x, y) == 0xFFFFFFFFu;
    return count;
}

// Where the picture lies in the window.
QRect pictureArea(const TSplashForm& form) {
    // Maps the picture's origin into the form's coordinates, which are the coordinates of the
    // form's grab.
    return QRect(form.Image1()->mapTo(&form, QPoint(0, 0)), form.Image1()->size());
}

struct SplashWindow : testing::Test {
    FakeClock clock;
    TSplashForm form;

    // The fake clock is installed before any show, so the waterfall advances only when the clock
    // does.
    SplashWindow() { form.setEntranceClock(&clock); }
    ~SplashWindow() override {
        // onAdvance callbacks capture test-body locals by reference. Clearing the callback before
        // hide() stops a late advance from touching them after the body has ended.
        clock.onAdvance = nullptr;
        form.hide();
    }

    // Shows the window and lets its showing run to the end (the waterfall runs on the fake clock).
    void showAndRun() {
        form.show();
        // Allows up to 20 event-loop passes for the showing to finish. The ASSERT then ends the
        // test if it has not.
        for (int i = 0; i < 20 && !form.Shown(); ++i)
            QCoreApplication::processEvents();
        ASSERT_TRUE(form.Shown());
    }

    // Delivers what was posted (the close the window posts to itself).
    static void deliverPosted() {
        // Posted events are sent first and then the queue is processed, so a close that the window
        // posts to itself takes effect before the next check.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
};

TEST_F(SplashWindow, ReleaseTextJoinsVersionAndDateWithTwoBlanks) {
    // The timer must still be idle before show. The window's centre may sit at most 2 pixels
    // (Manhattan distance) from the screen's available centre.
    EXPECT_EQ(form.lblCurrent_Release()->text(), ExeVersionText() + QStringLiteral("  ") + ExeFileDateText());
    EXPECT_FALSE(form.Timer1()->isActive()) << "the timer waits for the window to be shown";
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QPoint offCentre = form.geometry().center() - screen->availableGeometry().center();
    EXPECT_LE(offCentre.manhattanLength(), 2) << "centred on the screen";
}

TEST_F(SplashWindow, TheWaterfallRunsFromTheWhiteAreaOntoThePicture) {
    std::optional<QImage> early, middle;
    bool cursorBusyDuringRun = false;
    // Called on each advance of the fake clock with its current time. It grabs the first frame at
    // or after 100 ms and the first at or after half the entrance time, and notes whether a wait
    // cursor was active.
    clock.onAdvance = [&](double now) {
        if (!early && now >= 100)
            early = grabOf(form);
        if (!middle && now >= TSplashForm::kEntranceMilliseconds / 2)
            middle = grabOf(form);
        if (QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor)
            cursorBusyDuringRun = true;
    };
    showAndRun();
    // The last frame is due a frame's time before the end.
    EXPECT_GE(clock.nowMs(), TSplashForm::kEntranceMilliseconds * 0.95) << "the waterfall takes its time";
    EXPECT_LE(clock.nowMs(), TSplashForm::kEntranceMilliseconds * 1.05);
    EXPECT_TRUE(cursorBusyDuringRun);
    ASSERT_TRUE(early && middle);

    const QRect area = pictureArea(form);
    const int all = area.width() * area.height();
    const QImage final = grabOf(form);
    const QImage picture = TSplashForm::SplashPicture();
    ASSERT_EQ(picture.size(), area.size());
    EXPECT_EQ(final.copy(area), picture.convertToFormat(QImage::Format_RGB32))
        << "the window ends showing its picture";
    EXPECT_EQ(whitePixels(final, area), 0) << "the picture has no pure white";
    // More than 90% of the picture area must be white at the early frame. For a 100 x 100 area,
    // that means more than 9000 pixels.
    EXPECT_GT(whitePixels(*early, area), all * 9 / 10) << "the run starts from the white client area";
    const int halfway = whitePixels(*middle, area);
    EXPECT_GT(halfway, 0) << "halfway the lower part is still white";
    EXPECT_LT(halfway, all) << "halfway the picture has run part of the way down";
    // The streaks run from the top: the top row is further along than the bottom row.
    EXPECT_LT(whitePixels(*middle, QRect(area.left(), area.top(), area.width(), 1)),
              whitePixels(*middle, QRect(area.left(), area.bottom(), area.width(), 1)));
    EXPECT_EQ(form.lblWorking()->text(), QStringLiteral("Initializing..."));
    EXPECT_FALSE(TransitionBusy());
}

TEST_F(SplashWindow, ShownItWaitsFiveSecondsThenCloses) {
    showAndRun();
    EXPECT_TRUE(form.Timer1()->isActive());
    EXPECT_EQ(form.Timer1()->interval(), 5000);
    EXPECT_FALSE(form.Expired());
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    deliverPosted();
    EXPECT_TRUE(form.isVisible()) << "nothing closes it before its time";

    // Calling the timeout handler directly stands in for the five seconds passing. The window only
    // closes once the posted close is delivered.
    form.Timer1Timer(); // the timer's end
    EXPECT_TRUE(form.Expired());
    EXPECT_FALSE(form.Timer1()->isActive());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the normal cursor is back";
    deliverPosted();
    EXPECT_FALSE(form.isVisible());
}

TEST_F(SplashWindow, ClicksAfterTheShowingCloseAtOnce) {
    const struct {
        const char* what;
        std::function<QWidget*(TSplashForm&)> target;
        bool pressOnly;
    } cases[] = {
        {"click on the release label", [](TSplashForm& f) { return f.lblCurrent_Release(); }, false},
        {"click on the inner panel", [](TSplashForm& f) { return f.Panel2(); }, false},
        {"press on the picture", [](TSplashForm& f) { return f.Image1(); }, true},
    };
    // Each case builds its own splash with its own fake clock, so the fixture's form stays
    // untouched and every case starts from a fresh window.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TSplashForm splash;
        FakeClock own;
        splash.setEntranceClock(&own);
        splash.show();
        for (int i = 0; i < 20 && !splash.Shown(); ++i)
            QCoreApplication::processEvents();
        ASSERT_TRUE(splash.Shown());
        // The picture closes the window on the press alone. The release is sent afterwards only to
        // balance the mouse state.
        if (c.pressOnly)
            QTest::mousePress(c.target(splash), Qt::LeftButton);
        else
            QTest::mouseClick(c.target(splash), Qt::LeftButton);
        EXPECT_TRUE(splash.Expired());
        EXPECT_FALSE(splash.Timer1()->isActive());
        if (c.pressOnly)
            QTest::mouseRelease(c.target(splash), Qt::LeftButton);
        deliverPosted();
        EXPECT_FALSE(splash.isVisible());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

TEST_F(SplashWindow, AClickDuringTheShowingClosesItWhenTheShowingEnds) {
    bool clicked = false;
    clock.onAdvance = [&](double now) {
        // The click lands at 500 ms of fake time, in the middle of the waterfall. Expired is set
        // at once, but the close waits for the end of the showing.
        if (!clicked && now >= 500) {
            clicked = true;
            QTest::mouseClick(form.lblWorking(), Qt::LeftButton);
        }
    };
    showAndRun();
    ASSERT_TRUE(clicked);
    EXPECT_TRUE(form.Expired()) << "the click came while the window was being shown";
    EXPECT_FALSE(form.Timer1()->isActive());
    deliverPosted();
    EXPECT_FALSE(form.isVisible()) << "closed as soon as the showing ended, not after five seconds";
}

TEST_F(SplashWindow, EscDoesNotCloseIt) {
    showAndRun();
    // Escape must neither hide the window nor mark it expired.
    QTest::keyClick(&form, Qt::Key_Escape);
    deliverPosted();
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.Expired());
}

TEST(SplashRelease, NoVersionInformation) {
    // With an empty version, the placeholder text is joined to the date with two blanks, just like
    // a real version.
    EXPECT_EQ(ReleaseText(QString(), QStringLiteral("5 Mar, 2004"), 2),
              QStringLiteral("No version information found  5 Mar, 2004"));
}

} // namespace
