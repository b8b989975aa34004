// The main window opens the sound timing dialogs: the sound pages' Start/Stop buttons on the
// selected slide's track A or B, and the four Distribute items on the selected run of slides.

#include "DesignerTestWindow.h"
#include "designer/DistSoundTimeForm.h"
#include "designer/PropertyTabs.h"
#include "designer/SlideshowDesign.h"
#include "designer/SoundStartForm.h"

#include "model/SlideList.h"
#include "player/Sound.h"
#include "support/SoundFixtures.h"
#include "support/TestSupport.h"
#include "widgets/ListDrawGrid.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Fixture with a design form over a temporary folder and two generated tones. The first test
// expects the start dialog to report alpha as 3000 ms long and beta as 4000 ms.
class SoundTimingCommandsTest : public testing::Test {
protected:
    // The message recorder is reset before the form is built, so the destructor's check only
    // counts answers queued during this test.
    SoundTimingCommandsTest() {
        lvtest::messages().Reset();
        TDesignerServices s = lvtest::quietDesignerServices(settings, dir.path());
        form = std::make_unique<TSlideshowDesignForm>(QStringList{"/s"}, s);
        fileA = lvtest::makeTone(dir.path(), QStringLiteral("alpha"), lvtest::toneFormats().front(), 3000);
        fileB = lvtest::makeTone(dir.path(), QStringLiteral("beta"), lvtest::toneFormats().front(), 4000);
        // This is EXPECT rather than ASSERT because a constructor cannot return early. A missing
        // tone is recorded as a failure and the test body still runs.
        EXPECT_FALSE(fileA.isEmpty() || fileB.isEmpty()) << "ffmpeg wrote no tone";
    }
    // The check sits in the destructor so it runs after every test body, including the looping
    // ones.
    ~SoundTimingCommandsTest() override { EXPECT_EQ(lvtest::messages().PendingAnswers(), 0); }

    // count blank slides of 1 s each; the second plays fileA on track A and fileB on track B.
    void addSlides(int count) {
        lvtest::appendBlankSlides(*form->Show, count, 1000);
        // Slide 1 is the only slide with sound. Its start and stop points of 100 and 900 are the
        // values the first test expects on an untouched or cancelled track.
        for (TSlideSound* track : {&slide(1).TrackA, &slide(1).TrackB}) {
            track->Play_Sound = true;
            // The tests expect TrackA to carry alpha and TrackB to carry beta, so this relies on
            // TrackA's TrackNumber being 0.
            track->FileName = track->TrackNumber == 0 ? fileA : fileB;
            track->StartPoint = 100;
            track->StopPoint = 900;
        }
        // This is called only after both tracks are filled, so the form sees the finished slides.
        form->ImageListBoxChange();
    }
    // The index is not checked. It must be below the number of slides appended since the last
    // Clear.
    TSlide& slide(int index) { return *form->Show->Slides().Slide(index); }

    void select(std::initializer_list<int> indexes) {
        lvtest::selectSlides(*form, indexes);
        // Modified is cleared after selecting, so the Modified checks in the tests measure only
        // what the dialog did.
        form->Show->Modified = false;
    }
    // Looks the name up anywhere under the form and reads the enabled state of a widget or an
    // action. When no object has that name it records a failure and returns false, because
    // qobject_cast of a null pointer gives null.
    bool enabled(const char* name) const {
        const QObject* object = form->findChild<QObject*>(QLatin1String(name));
        EXPECT_NE(object, nullptr) << name;
        if (const auto* widget = qobject_cast<const QWidget*>(object))
            return widget->isEnabled();
        if (const auto* action = qobject_cast<const QAction*>(object))
            return action->isEnabled();
        return false;
    }

    // Runs answer on the dialog of type Dialog once it is up.
    template <typename Dialog> void whenUp(std::function<void(Dialog&)> answer) {
        // The single-shot timer is queued before the command opens its modal dialog. It fires
        // inside that dialog's own event loop, while the dialog is the active modal widget. If no
        // dialog of the given type is up, nothing runs and opened stays 0, which the tests check.
        // answer is captured by value because whenUp returns long before the timer fires.
        QTimer::singleShot(0, [this, answer] {
            auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            ++opened;
            answer(*dialog);
        });
    }

    // Members are built in declaration order, so the folder exists before settings and form use
    // it, and it outlives them both.
    QTemporaryDir dir;
    TSettings settings{dir.filePath(QStringLiteral("user.ini")), dir.filePath(QStringLiteral("system.ini"))};
    std::unique_ptr<TSlideshowDesignForm> form;
    QString fileA;
    QString fileB;
    // The number of times a whenUp callback found its dialog. Tests reset it to 0 after each case.
    int opened = 0;
};

TEST_F(SoundTimingCommandsTest, StartStopOpensTheDialogOnItsTrack) {
    const struct {
        const char* button;
        bool ok;
        const char* fileName;
        int length;
    } cases[] = {
        {"btnSetForegroundStart", true, "alpha.wav", 3000},
        {"btnSetBackgroundStart", true, "beta.wav", 4000},
        {"btnSetForegroundStart", false, "alpha.wav", 3000},
    };
    for (const auto& c : cases) {
        // Clearing the slides on each pass stops one case's edits from carrying into the next.
        form->Show->Slides().Clear();
        addSlides(3);
        select({1});
        ASSERT_TRUE(enabled(c.button)) << c.button;
        QString shownName;
        int shownLength = 0;
        const bool ok = c.ok;
        whenUp<TSoundStartForm>([&shownName, &shownLength, ok](TSoundStartForm& dialog) {
            shownName = dialog.lblFileName->text();
            shownLength = dialog.Length();
            // Reset runs before Ok or Cancel. With Ok, the edited track ends at start 0 and stop
            // 0. With Cancel, it keeps 100 and 900.
            dialog.btnReset->click();
            (ok ? dialog.btnOk : dialog.btnCancel)->click();
        });
        auto* button = form->PageControl1->findChild<QPushButton*>(QLatin1String(c.button));
        // The click returns only after the modal dialog started by the button has closed, so the
        // checks below see its outcome.
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(opened, 1) << c.button;
        opened = 0;
        EXPECT_EQ(shownName, QLatin1String(c.fileName));
        EXPECT_EQ(shownLength, c.length);
        // The button's name picks which track was edited and which one must stay at 100 and 900.
        const bool trackA = QLatin1String(c.button) == QLatin1String("btnSetForegroundStart");
        const TSlideSound& edited = trackA ? slide(1).TrackA : slide(1).TrackB;
        const TSlideSound& other = trackA ? slide(1).TrackB : slide(1).TrackA;
        EXPECT_EQ(edited.StartPoint, c.ok ? 0 : 100) << c.button;
        EXPECT_EQ(edited.StopPoint, c.ok ? 0 : 900) << c.button;
        EXPECT_EQ(other.StartPoint, 100);
        EXPECT_EQ(other.StopPoint, 900);
        EXPECT_EQ(form->Show->Modified, c.ok) << c.button;
        // The button must still be enabled once the dialog has closed.
        EXPECT_TRUE(enabled(c.button)) << "the rules run again";
    }
}

TEST_F(SoundTimingCommandsTest, StartStopFollowsItsTracksPlayBox) {
    addSlides(3);
    // With B's play box cleared, only the track A button may be enabled, and a two-slide selection
    // disables the track A button too.
    slide(1).TrackB.Play_Sound = false;
    select({1});
    EXPECT_TRUE(enabled("btnSetForegroundStart"));
    EXPECT_FALSE(enabled("btnSetBackgroundStart"));
    select({1, 2});
    EXPECT_FALSE(enabled("btnSetForegroundStart")) << "one slide only";
}

TEST_F(SoundTimingCommandsTest, TheDistributeItemsOpenTheDialogOnTheSelectedRun) {
    const struct {
        const char* item;
        const char* header;
    } cases[] = {
        {"DistributeForeSound1", "File alpha.wav: 1200 msec."},
        {"DistributeForeSound2", "File alpha.wav: 1200 msec."},
        {"DistributeBackSound1", "File beta.wav: 1200 msec."},
        {"DistributeBackSound2", "File beta.wav: 1200 msec."},
    };
    for (const auto& c : cases) {
        form->Show->Slides().Clear();
        addSlides(5);
        slide(1).TrackA.StartPoint = 100;
        slide(1).TrackA.StopPoint = 1300;
        slide(1).TrackB.StartPoint = 200;
        slide(1).TrackB.StopPoint = 1400;
        // Slides 1, 2 and 4 are not one run, so every Distribute item must be disabled. Edit1Click
        // follows each selection before the items are read.
        select({1, 2, 4});
        form->Edit1Click();
        EXPECT_FALSE(enabled(c.item)) << c.item << ": the selection is not one block";
        select({1, 2});
        form->Edit1Click();
        ASSERT_TRUE(enabled(c.item)) << c.item;
        QString header;
        int slides = 0;
        whenUp<TDistSoundTimeForm>([&header, &slides](TDistSoundTimeForm& dialog) {
            header = dialog.lbHeader->text();
            slides = dialog.SlideCount();
            dialog.btnCancel->click();
        });
        form->findChild<QAction*>(QLatin1String(c.item))->trigger();
        EXPECT_EQ(opened, 1) << c.item;
        opened = 0;
        EXPECT_EQ(header, QLatin1String(c.header)) << c.item;
        // The dialog counts the two slides of the run 1..2.
        EXPECT_EQ(slides, 2) << c.item;
        // Cancel must leave the show unmodified.
        EXPECT_FALSE(form->Show->Modified) << c.item;
    }
}

TEST_F(SoundTimingCommandsTest, DistributeOkTimesTheRunAndTheLastSlideWaitsForTheTrack) {
    addSlides(5);
    // A start and stop point of 0 makes track B's length the whole 4000 ms file rather than a
    // trimmed span.
    slide(1).TrackB.StartPoint = 0;
    slide(1).TrackB.StopPoint = 0;
    select({1, 2, 3});
    form->Edit1Click();
    ASSERT_TRUE(enabled("DistributeBackSound2"));
    whenUp<TDistSoundTimeForm>([](TDistSoundTimeForm& dialog) {
        dialog.btnDistribute->click();
        // Ok comes after Distribute, so the values checked below are the ones Distribute computed.
        dialog.btnOk->click();
    });
    form->findChild<QAction*>(QStringLiteral("DistributeBackSound2"))->trigger();
    ASSERT_EQ(opened, 1);
    // 4000 ms over three slides: 1333 + the 3000 ms transition, 1333, and the last waits.
    EXPECT_EQ(slide(1).Additional_Time, 4333);
    EXPECT_EQ(slide(2).Additional_Time, 1333);
    EXPECT_EQ(slide(2).Transition.Milliseconds, 833);
    EXPECT_EQ(slide(3).Duration, sdBackSoundEnded);
    EXPECT_EQ(slide(3).Additional_Time, 0);
    // Slide 4 lies outside the run and keeps the 1000 ms given to it by addSlides.
    EXPECT_EQ(slide(4).Additional_Time, 1000) << "past the run";
    EXPECT_TRUE(form->Show->Modified);
}

} // namespace
