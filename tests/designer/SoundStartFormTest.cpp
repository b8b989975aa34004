// The sound start and stop dialog with the sound library for real (SDL's dummy device): where
// the pointers stand, how drags and the Set buttons move them, listening, the sound's end, what
// OK and Cancel leave in the track, and files that cannot be played.

#include "designer/SoundStartForm.h"

#include "model/SlideSound.h"
#include "player/Sound.h"
#include "support/SoundFixtures.h"
#include "support/TestSupport.h"

#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QString kOpenError = QStringLiteral("Sound Open Error");

lvtest::SoundFormat wavFormat() {
    return lvtest::toneFormats().front();
}

// Runs the event loop until done holds, waking every 10 ms to look; false after timeoutMs.
bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
    QTimer tick;
    tick.start(10);
    return lvtest::waitFor(done, timeoutMs);
}

// Each test gets its own fixture, so the temporary folder, the track and the beep count start
// fresh. The constructor clears the recorded message boxes and loads the sound library before any
// dialog exists, because open() builds the form that opens the sound.
class SoundStartFormTest : public testing::Test {
protected:
    SoundStartFormTest() {
        lvtest::messages().Reset();
        LoadSoundLibrary(true);
    }
    // Every queued message-box answer must be used up by the end of the test. A leftover answer
    // means a box the test expected was never shown.
    ~SoundStartFormTest() override { EXPECT_EQ(lvtest::messages().PendingAnswers(), 0); }

    // A 440 Hz tone of ms milliseconds, written by ffmpeg.
    QString tone(int ms) {
        // The name carries the length, so tone(1000) gives "tone1000", which the first test
        // expects to see as "tone1000.wav". An empty path only records a failure (EXPECT, not
        // ASSERT), so the test goes on and fails later where the file is used.
        const QString path = lvtest::makeTone(dir.path(), QStringLiteral("tone%1").arg(ms), wavFormat(), ms);
        EXPECT_FALSE(path.isEmpty()) << "ffmpeg wrote no tone";
        return path;
    }

    // Opens the dialog on the track; the sound is open once the dialog is shown.
    TSoundStartForm& open(const QString& file, int startPoint = 0, int stopPoint = 0) {
        // The file and both points go into the track before SetTrack, because the form reads them
        // from there. Assigning a new unique_ptr destroys any earlier dialog, which is what lets
        // the looping tests reopen on the same track.
        track.FileName = file;
        track.StartPoint = startPoint;
        track.StopPoint = stopPoint;
        form = std::make_unique<TSoundStartForm>();
        form->SetTrack(&track);
        // Refusals are counted here instead of being sounded, so tests can compare the running
        // total in beeps.
        form->WarningBeep = [this] { ++beeps; };
        form->show();
        return *form;
    }

    // The dialog's width for a pointer travel of exactly travel pixels.
    void setTravel(int travel) {
        // The width changes by the difference between the wanted travel and the current travel.
        // This assumes the travel grows one for one with the width: a travel of 480 wanted as 500
        // widens the dialog by 20. The ASSERT checks that assumption.
        const int now = form->RightEnd() - form->LeftEnd();
        form->resize(form->width() + travel - now, form->height());
        ASSERT_EQ(form->RightEnd() - form->LeftEnd(), travel);
    }

    // Measured from LeftEnd, so 0 means the start of the travel and the travel width means the
    // right end.
    int left(const QLabel* mark) const { return mark->x() - form->LeftEnd(); }

    // Drags mark so that its left edge would come to newLeft, one pixel at a time.
    void drag(QLabel* mark, int newLeft) {
        // The press lands at the mark's horizontal middle, 2 px down. Each move is given in the
        // mark's own coordinates, so the point is worked out again from mark->x() after every
        // step. With the mark at 100, width 10 and at=101, the point is 101-100+5=6. If the mark
        // followed to 101, at=102 again gives 6.
        const int grab = mark->width() / 2;
        QTest::mousePress(mark, Qt::LeftButton, {}, QPoint(grab, 2));
        int at = mark->x();
        const int step = newLeft > at ? 1 : -1;
        // The loop stops when at reaches newLeft, whether or not the mark followed. A target
        // beyond the travel therefore still ends, with the mark clamped.
        while (at != newLeft) {
            at += step;
            QTest::mouseMove(mark, QPoint(at - mark->x() + grab, 2));
        }
        QTest::mouseRelease(mark, Qt::LeftButton, {}, QPoint(at - mark->x() + grab, 2));
    }

    // Moves the slider as the user does: playback waits at the new position.
    void moveSlider(int position) { form->tbPlayback->setValue(position); }

    // Holds the generated sound files for the fixture's lifetime.
    QTemporaryDir dir;
    TSlideSound track{0};
    // Null until open() runs; replaced on each open().
    std::unique_ptr<TSoundStartForm> form;
    int beeps = 0;
};

// ---- Opening ----

TEST_F(SoundStartFormTest, OpensWithTheTracksPointsAndWaitsAtTheStart) {
    const QString file = tone(1000);
    open(file, 250, 750);
    ASSERT_NE(form->Sound(), nullptr);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Select Sound Start"));
    // The dialog opens at a fixed 696 by 411 and carries its help context as a dynamic property.
    EXPECT_EQ(form->size(), QSize(696, 411));
    EXPECT_EQ(form->property("HelpContext").toInt(), 4003);
    EXPECT_EQ(form->lblFileName->text(), QStringLiteral("tone1000.wav"));
    EXPECT_EQ(form->Length(), 1000);
    EXPECT_EQ(form->tbPlayback->maximum(), 1000);
    EXPECT_EQ(form->tbPlayback->pageStep(), 1000);
    EXPECT_EQ(form->tbPlayback->value(), 0);
    EXPECT_EQ(form->lblStartPoint->text(), QStringLiteral("Start=250  Stop=750"));
    EXPECT_EQ(form->lblInstruction->text(), QStringLiteral("Press Play when you're ready to start."));
    EXPECT_EQ(form->btnPlay->text(), QStringLiteral("&Play"));
    EXPECT_TRUE(form->btnOk->isEnabled());
    EXPECT_FALSE(form->Timer1->isActive());
    EXPECT_EQ(form->imgStartMark->toolTip(), QStringLiteral("Start Point"));
    EXPECT_EQ(form->imgStopMark->toolTip(), QStringLiteral("Stop Point"));
    EXPECT_EQ(form->btnSetStart->toolTip(), QStringLiteral("Set the start point"));
    EXPECT_EQ(form->btnSetStop->toolTip(), QStringLiteral("Set the stop point"));
    // The pointers hang from the slider's bottom edge.
    EXPECT_EQ(form->imgStartMark->y(), form->tbPlayback->geometry().bottom() + 1);
    // IsPlaying is already true while the position stays 0, so the sound is started but held at
    // the very start.
    EXPECT_TRUE(form->Sound()->IsPlaying);
    EXPECT_EQ(form->Sound()->GetPosition(), 0);
    QTest::qWait(150);
    EXPECT_EQ(form->Sound()->GetPosition(), 0) << "the sound waits paused";
}

TEST_F(SoundStartFormTest, AStopPointOfZeroStandsAtTheRightEndAndIsStoredAsZero) {
    const QString file = tone(1000);
    const struct {
        int stopPoint;
        int shownStop;
        int storedStop;
    } cases[] = {{0, 1000, 0}, {600, 600, 600}, {1000, 1000, 0}};
    for (const auto& c : cases) {
        // open() sets both points again before each case, so what the previous OK stored does not
        // leak into the next case.
        open(file, 0, c.stopPoint);
        EXPECT_EQ(form->StopPoint(), c.shownStop) << c.stopPoint;
        if (c.stopPoint == 0) {
            EXPECT_EQ(form->imgStopMark->x(), form->RightEnd());
        }
        form->btnOk->click();
        EXPECT_EQ(form->result(), QDialog::Accepted);
        EXPECT_EQ(track.StartPoint, 0);
        EXPECT_EQ(track.StopPoint, c.storedStop) << c.stopPoint;
        // OK closes the dialog, and that releases the sound.
        EXPECT_EQ(form->Sound(), nullptr) << "the sound is freed when the dialog closes";
    }
}

// ---- Pointers ----

TEST_F(SoundStartFormTest, PointersArePlacedWithHalvesRoundedToEven) {
    // A 1000 ms sound over 500 pixels: an odd position in ms falls on half a pixel.
    const QString file = tone(1000);
    const struct {
        int start;
        int left;
    } cases[] = {{0, 0}, {1, 0}, {3, 2}, {5, 2}, {7, 4}, {9, 4}, {400, 200}, {999, 500}};
    for (const auto& c : cases) {
        open(file, c.start, 0);
        // The travel is changed after opening, so this also checks that the pointers are placed
        // again on resize.
        setTravel(500);
        EXPECT_EQ(left(form->imgStartMark), c.left) << "start " << c.start;
        EXPECT_EQ(left(form->imgStopMark), 500);
    }
}

TEST_F(SoundStartFormTest, DraggedPositionsAreRoundedToEven) {
    // A 300 ms sound over 600 pixels: every odd pixel falls on half a millisecond.
    const QString file = tone(300);
    const struct {
        int left;
        int start;
    } cases[] = {{1, 0}, {3, 2}, {5, 2}, {7, 4}, {200, 100}};
    for (const auto& c : cases) {
        open(file);
        ASSERT_EQ(form->Length(), 300);
        setTravel(600);
        drag(form->imgStartMark, form->LeftEnd() + c.left);
        EXPECT_EQ(form->StartPoint(), c.start) << "left " << c.left;
        // After the drag the pointer snaps to the pixel of its rounded time, so a drag to 5 leaves
        // it at 4.
        EXPECT_EQ(left(form->imgStartMark), 2 * c.start) << "the pointer stands at its position";
        EXPECT_EQ(form->lblStartPoint->text(), QStringLiteral("Start=%1  Stop=300").arg(c.start));
    }
}

TEST_F(SoundStartFormTest, APointerDraggedOntoTheOtherStopsBeforeIt) {
    // 300 ms over 600 pixels: the pixel before the stop pointer would round to the stop itself.
    const QString file = tone(300);
    const struct {
        bool startPointer;
        int startPoint;
        int stopPoint;
        int expectStart;
        int expectStop;
    } cases[] = {
        {true, 0, 150, 149, 150},    // green dragged right past red
        {false, 150, 300, 150, 151}, // red dragged left past green
    };
    for (const auto& c : cases) {
        open(file, c.startPoint, c.stopPoint);
        setTravel(600);
        QLabel* mark = c.startPointer ? form->imgStartMark : form->imgStopMark;
        // The target is the far end of the travel, past the other pointer.
        drag(mark, c.startPointer ? form->RightEnd() : form->LeftEnd());
        EXPECT_EQ(form->StartPoint(), c.expectStart);
        EXPECT_EQ(form->StopPoint(), c.expectStop);
        EXPECT_LT(form->imgStartMark->x(), form->imgStopMark->x());
        form->btnOk->click();
        EXPECT_EQ(track.StartPoint, c.expectStart);
        EXPECT_EQ(track.StopPoint, c.expectStop);
        EXPECT_LT(track.StartPoint, track.StopPoint);
    }
}

TEST_F(SoundStartFormTest, DragsStayWithinTheTravelAndTheStopAtTheEndIsStoredAsZero) {
    const QString file = tone(1000);
    open(file, 400, 600);
    // Both targets lie 30 px past the ends. The pointers clamp there, and the stop at the right
    // end reads 1000 but is stored as 0.
    drag(form->imgStartMark, form->LeftEnd() - 30);
    EXPECT_EQ(form->imgStartMark->x(), form->LeftEnd());
    EXPECT_EQ(form->StartPoint(), 0);
    drag(form->imgStopMark, form->RightEnd() + 30);
    EXPECT_EQ(form->imgStopMark->x(), form->RightEnd());
    EXPECT_EQ(form->StopPoint(), 1000);
    form->btnOk->click();
    EXPECT_EQ(track.StartPoint, 0);
    EXPECT_EQ(track.StopPoint, 0) << "a stop at the end plays to the end";
}

TEST_F(SoundStartFormTest, ASoundWithoutLengthOrASliderWithoutTravelKeepsThePointersAtTheLeft) {
    // Ten samples at 44100 Hz round down to 0 ms.
    const QString empty =
        lvtest::writeWav(dir.filePath(QStringLiteral("blip.wav")), std::vector<std::int16_t>(10, 100), 1);
    const QString file = tone(1000);
    const struct {
        const char* name;
        QString file;
        bool narrow;
    } cases[] = {{"no length", empty, false}, {"no travel", file, true}};
    for (const auto& c : cases) {
        open(c.file, 0, 0);
        ASSERT_NE(form->Sound(), nullptr) << c.name;
        if (c.narrow)
            form->resize(20, form->height());
        // The bound of 1000 for the no-length case only keeps the check loose; what matters is
        // that the pointers stay at LeftEnd.
        EXPECT_LE(form->RightEnd() - form->LeftEnd(), c.narrow ? 0 : 1000) << c.name;
        EXPECT_EQ(form->imgStartMark->x(), form->LeftEnd()) << c.name;
        EXPECT_EQ(form->imgStopMark->x(), form->LeftEnd()) << c.name;
        drag(form->imgStopMark, form->LeftEnd() + 40);
        drag(form->imgStartMark, form->LeftEnd() + 20);
        EXPECT_EQ(form->imgStartMark->x(), form->LeftEnd()) << c.name << ": drags are ignored";
        EXPECT_EQ(form->imgStopMark->x(), form->LeftEnd()) << c.name;
        form->btnOk->click();
        EXPECT_EQ(track.StartPoint, 0) << c.name;
        EXPECT_EQ(track.StopPoint, 0) << c.name;
    }
}

// ---- The Set buttons and Reset ----

TEST_F(SoundStartFormTest, SetStartAndSetStopTakeThePositionOrRefuseWithABeep) {
    const QString file = tone(1000);
    open(file, 0, 500);
    const struct {
        int position;
        // A pointer to member picks which Set button each step clicks; step 276 applies it to the
        // dialog.
        QPushButton* TSoundStartForm::*button;
        int start;
        int stop;
        int beeps;
    } steps[] = {
        {700, &TSoundStartForm::btnSetStart, 0, 500, 1}, // after the stop
        {500, &TSoundStartForm::btnSetStart, 0, 500, 2}, // at the stop
        {300, &TSoundStartForm::btnSetStart, 300, 500, 2},
        {200, &TSoundStartForm::btnSetStop, 300, 500, 3}, // before the start
        {300, &TSoundStartForm::btnSetStop, 300, 500, 4}, // at the start
        {800, &TSoundStartForm::btnSetStop, 300, 800, 4},
    };
    for (const auto& s : steps) {
        moveSlider(s.position);
        // The Set buttons read the sound's position, so the slider move must have reached the
        // sound first.
        ASSERT_EQ(form->Sound()->GetPosition(), s.position);
        (form.get()->*s.button)->click();
        EXPECT_EQ(form->StartPoint(), s.start) << "at " << s.position;
        EXPECT_EQ(form->StopPoint(), s.stop) << "at " << s.position;
        EXPECT_EQ(beeps, s.beeps) << "at " << s.position;
    }
    EXPECT_EQ(form->lblStartPoint->text(), QStringLiteral("Start=300  Stop=800"));
    // Reset puts the start at 0 and the stop at the full 1000 ms. That stop is then stored as 0.
    form->btnReset->click();
    EXPECT_EQ(form->StartPoint(), 0);
    EXPECT_EQ(form->StopPoint(), 1000);
    EXPECT_EQ(form->imgStartMark->x(), form->LeftEnd());
    EXPECT_EQ(form->imgStopMark->x(), form->RightEnd());
    form->btnOk->click();
    EXPECT_EQ(track.StartPoint, 0);
    EXPECT_EQ(track.StopPoint, 0);
}

TEST_F(SoundStartFormTest, CancelLeavesTheTrackAsItWas) {
    const QString file = tone(1000);
    open(file, 100, 900);
    // Set Stop at 400 and a start drag both change the dialog's points, yet Cancel must write
    // neither to the track.
    moveSlider(400);
    form->btnSetStop->click();
    drag(form->imgStartMark, form->LeftEnd() + 50);
    form->btnCancel->click();
    EXPECT_EQ(form->result(), QDialog::Rejected);
    EXPECT_EQ(track.StartPoint, 100);
    EXPECT_EQ(track.StopPoint, 900);
    EXPECT_EQ(form->Sound(), nullptr);
}

// ---- Listening ----

TEST_F(SoundStartFormTest, OkIsDisabledWhilePlayingUntilPausedOrTheSliderMoves) {
    // At 3000 ms the tone is long enough for the slider to pass 100 ms well before it ends.
    const QString file = tone(3000);
    open(file);
    form->btnPlay->click();
    EXPECT_EQ(form->btnPlay->text(), QStringLiteral("&Pause"));
    EXPECT_FALSE(form->btnOk->isEnabled());
    EXPECT_TRUE(form->Timer1->isActive());
    // Timer1 ticks every 50 ms while playing, and those ticks carry the slider along with the
    // sound.
    EXPECT_EQ(form->Timer1->interval(), 50);
    EXPECT_TRUE(form->lblInstruction->text().startsWith(QStringLiteral("Click on Set Start or drag")));
    ASSERT_TRUE(waitUntil([&] { return form->tbPlayback->value() > 100; }, 5000))
        << "the slider follows the sound";
    EXPECT_EQ(form->btnPlay->text(), QStringLiteral("&Pause")) << "the timer's moves are not the user's";

    form->btnPlay->click();
    EXPECT_EQ(form->btnPlay->text(), QStringLiteral("&Play"));
    EXPECT_TRUE(form->btnOk->isEnabled());
    EXPECT_FALSE(form->Timer1->isActive());
    EXPECT_TRUE(form->lblInstruction->text().startsWith(QStringLiteral("Click on Ok to set the start")));
    // The position is taken when paused and must not move over the next 150 ms.
    const int paused = form->Sound()->GetPosition();
    QTest::qWait(150);
    EXPECT_EQ(form->Sound()->GetPosition(), paused);

    form->btnPlay->click();
    EXPECT_FALSE(form->btnOk->isEnabled());
    // Moving the slider during playback pauses it: Play comes back, OK is enabled again, and the
    // sound holds at the new spot.
    moveSlider(1500);
    EXPECT_EQ(form->btnPlay->text(), QStringLiteral("&Play"));
    EXPECT_TRUE(form->btnOk->isEnabled());
    QTest::qWait(150);
    EXPECT_EQ(form->Sound()->GetPosition(), 1500) << "playback waits at the slider's position";
}

TEST_F(SoundStartFormTest, AtTheEndTheSliderReturnsToZeroAndTheSoundWaits) {
    // Two rounds show that Play works again from 0 after the sound has once reached its end.
    const QString file = tone(600);
    open(file);
    for (int round = 0; round < 2; ++round) {
        form->btnPlay->click();
        ASSERT_FALSE(form->btnOk->isEnabled());
        // OK being enabled again is the sign that playback reached the end.
        ASSERT_TRUE(waitUntil([&] { return form->btnOk->isEnabled(); }, 5000)) << "round " << round;
        EXPECT_EQ(form->tbPlayback->value(), 0) << "round " << round;
        EXPECT_EQ(form->btnPlay->text(), QStringLiteral("&Play"));
        EXPECT_TRUE(form->btnPlay->isEnabled());
        ASSERT_NE(form->Sound(), nullptr);
        QTest::qWait(150);
        EXPECT_EQ(form->Sound()->GetPosition(), 0) << "round " << round << ": the sound waits at the start";
    }
}

// ---- Files that cannot be played ----

TEST_F(SoundStartFormTest, AFileThatCannotBeOpenedIsToldAndTheDialogClosesWithCancel) {
    const struct {
        const char* name;
        // The default-constructed array is null, so no file is written. QByteArray("") is not
        // null, so that case writes a zero-byte file.
        QByteArray content; // empty: no file at all
    } cases[] = {
        {"gone.wav", {}},
        {"damaged.wav",
         QByteArray("RIFF") + QByteArray(4, '\x40') + QByteArray("WAVEfmt ") + QByteArray(20, '\xFF')},
        {"text.mp3", QByteArray("not a sound at all, only a line of text\n")},
        {"empty.ogg", QByteArray("")},
    };
    for (const auto& c : cases) {
        // Recorded boxes pile up across cases, so each case starts from none and expects exactly
        // one.
        lvtest::messages().Reset();
        const QString path = dir.filePath(QLatin1String(c.name));
        if (!c.content.isNull())
            lvtest::writeFile(path, c.content);
        open(path, 120, 340);
        // The dialog closes on its own after being shown, and the test waits up to 5 s for it to
        // hide.
        ASSERT_TRUE(waitUntil([&] { return !form->isVisible(); }, 5000)) << c.name;
        EXPECT_EQ(form->result(), QDialog::Rejected) << c.name;
        ASSERT_EQ(lvtest::messages().Shown().size(), 1) << c.name;
        const TMessageRequest& box = lvtest::messages().Shown()[0];
        EXPECT_EQ(box.Caption, kOpenError);
        EXPECT_EQ(box.Type, mtError);
        EXPECT_TRUE(
            box.Text.startsWith(QStringLiteral("File ") + path +
                                QStringLiteral(" could not be opened.\rThe file may not be on disk.\r")))
            << box.Text.toStdString();
        // More than 50 characters beyond "File <path>" shows that the library's reason is added
        // after the fixed sentences.
        EXPECT_GT(box.Text.size(), (QStringLiteral("File ") + path).size() + 50) << "the reason follows";
        // Closing with Cancel leaves the track's points as they were.
        EXPECT_EQ(track.StartPoint, 120) << c.name;
        EXPECT_EQ(track.StopPoint, 340) << c.name;
    }
}

TEST_F(SoundStartFormTest, TheOpenerStoresNothingWhenTheFileCannotBeOpened) {
    track.FileName = dir.filePath(QStringLiteral("missing.wav"));
    track.StartPoint = 5;
    track.StopPoint = 9;
    // With a null parent the opener still shows one error box and returns false for a missing
    // file.
    EXPECT_FALSE(SelectSoundStart(nullptr, track));
    EXPECT_EQ(lvtest::messages().Shown().size(), 1);
    EXPECT_EQ(track.StartPoint, 5);
    EXPECT_EQ(track.StopPoint, 9);
}

} // namespace
