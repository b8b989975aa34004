// The sound synchronisation dialog with the sound library for real. Most tests run the library
// in its non-real-time mode, where sound is mixed only when the test asks for it, so a track's
// position is exact when a button is pressed; the tests through the main window play on SDL's
// dummy device. Tracks are tones written by ffmpeg at test time.

#include "designer/SoundSyncForm.h"
#include "DesignerTestWindow.h"

#include "base/ColorToRGB.h"
#include "compose/ImageControl.h"
#include "designer/SlideshowDesign.h"
#include "model/SlideList.h"
#include "model/SlideShow.h"
#include "model/StyleSheet.h"
#include "model/TransitionUnit.h"
#include "platform/SoundLibrary.h"
#include "player/PlayerClock.h"
#include "player/SlidePrep.h"
#include "player/Sound.h"
#include "support/FakePlayerClock.h"
#include "support/SoundFixtures.h"
#include "support/TestSupport.h"
#include "widgets/CustomForms.h"
#include "widgets/ListDrawGrid.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using TSyncState = TSoundSyncForm::TSyncState;

// Length in milliseconds of the tone made for every fixture test; the progress bar's maximum is
// expected within 30 ms of it, and the stop-point test mixes up to it.
constexpr int kTrackMs = 3000;
// One mixing step of the non-real-time mode, in whole milliseconds rounded up.
constexpr int kMixStepMs = (lvsound::SoundLibrary::kUpdateFrames * 1000 + 44099) / 44100;

// Track 0 means TrackA and any other number TrackB; Loop defaults to true so the tests can check
// that the dialog clears it on its copy of the synchronised track only.
void playOn(TSlide& slide, int track, const QString& file, bool loop = true) {
    TSlideSound& sound = track == 0 ? slide.TrackA : slide.TrackB;
    sound.FileName = file;
    sound.Play_Sound = true;
    sound.Loop = loop;
}

// The blank slides of a show, each with a rule and a time of its own so a change shows.
void addSlides(TSlideShow& show, int count) {
    // Slides are appended after any already in the show, so a second call extends it (5 + 7 gives
    // 12 slides); slide i gets 4000 + i, so slide 3 shows as ".../4003".
    for (int i = 0; i < count; ++i) {
        auto slide = std::make_unique<TSlide>(&show);
        slide->Style_Sheet_Options = SStyleSheetOptions();
        slide->Duration = sdTimeElapsed;
        slide->Additional_Time = 4000 + i;
        TSlide::AddToShow(std::move(slide), show, show.Slides().Count());
    }
}

// Each slide's rule and time, "rule/time" joined by spaces, so a failure shows every slide.
QString durations(const TSlideShow& show) {
    // The rule is printed as its integer value, so expected strings compare one plain "rule/time"
    // entry per slide, in slide order.
    QStringList parts;
    for (int i = 0; i < show.Slides().Count(); ++i) {
        const TSlide& s = *show.Slides().Slide(i);
        parts.append(QStringLiteral("%1/%2").arg(int(s.Duration)).arg(s.Additional_Time));
    }
    return parts.join(QLatin1Char(' '));
}

// Builds one entry in the same format as durations(), so expected strings can be joined from rules
// and positions measured during the test.
QString durationOf(TSlideDurationType rule, int ms) {
    return QStringLiteral("%1/%2").arg(int(rule)).arg(ms);
}

// The dialog on a show of its own, over the library's non-real-time mode.
class SoundSyncFormTest : public testing::Test {
protected:
    // Messages are reset before anything can show a box, and the library is loaded and started in
    // non-real-time mode before any dialog exists, so the dialog finds it already running.
    void SetUp() override {
        lvtest::messages().Reset();
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(LoadSoundLibrary(true));
        // The dialog's own start keeps a library that is already started.
        InitSoundSystemNonRealtime(44100);
        ASSERT_TRUE(SoundSystemStarted);
        // The first tone format gives the "track.wav" that the opening test expects in the
        // file-name label.
        trackFile = lvtest::makeTone(dir.path(), QStringLiteral("track"), lvtest::toneFormats()[0], kTrackMs);
        ASSERT_FALSE(trackFile.isEmpty());
        addSlides(show, 5);
    }
    // The dialog is destroyed before the sound system closes, so it releases its sound while the
    // library is still loaded; any message box left waiting for an answer fails the test.
    void TearDown() override {
        form.reset();
        CloseSoundSystem();
        EXPECT_EQ(lvtest::messages().PendingAnswers(), 0);
    }

    // Reads the fixture's own show, which the dialog never changes because it works on a copy.
    TSlide& slide(int index) { return *show.Slides().Slide(index); }
    // Reads the dialog's working copy, so it is valid only after open().
    TSlide& work(int index) { return *form->WorkShow().Slides().Slide(index); }

    // Opens the dialog as the main window does: on a copy of the show, for the start slide's track.
    void open(int start, int track = 0) {
        // The dialog gets the fake clock, which lives in the fixture and outlives the dialog.
        form = std::make_unique<TSoundSyncForm>(nullptr, &clock);
        // The start index is set before the track, and show() comes last, after the work copy, the
        // start slide and the track are all in place.
        form->WorkShow().AssignShow(show, true);
        form->SetStartIndex(start);
        form->SetTrack(track == 0 ? slide(start).TrackA : slide(start).TrackB);
        // Records the catalogue row of each transition the canvas runs, so tests can count slides
        // shown with a transition and check which rows ran.
        form->OnShowTransition = [this](const TTransition& t) { transitions.append(t.TransitionNumber); };
        form->show();
    }

    // Mixes sound (and handles what it posts) until the track has reached ms; false when it
    // never gets there (it ended, or the dialog stopped it).
    bool mixTo(int ms) {
        // At most 1000 mixing steps; each step mixes one block and then handles the events that
        // block posted, such as the sound's end, which can move the dialog to Done.
        for (int i = 0; i < 1000; ++i) {
            TSound* sound = form->Sound();
            // A missing sound, a negative position or the Done state all mean the track can no
            // longer reach ms, so the caller gets false at once instead of spinning.
            if (!sound || sound->GetPosition() < 0 || form->State() == TSyncState::Done)
                return false;
            // Stops at the first step that reaches ms, so the position lies in [ms, ms +
            // kMixStepMs); the Advance tests rely on this bound.
            if (sound->GetPosition() >= ms)
                return true;
            LoadedSoundLibrary()->update();
            QCoreApplication::processEvents();
        }
        return false;
    }

    // Dereferences the sound without a check, so it is only called while the dialog holds one.
    int position() const { return form->Sound()->GetPosition(); }

    static void click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

    // The enabled buttons by caption, in the window's order.
    QString enabledButtons() const {
        // The order is fixed, so the joined string is stable; "&" mnemonic markers are removed, so
        // "&Pause" reads "Pause". "Back Up" holds a space, so "Back Up OK Cancel" names three
        // buttons.
        QStringList names;
        for (QPushButton* b : {form->btnPlay, form->btnPause, form->btnAdvance, form->btnBackup,
                               form->btnDone, form->btnOk, form->btnCancel})
            if (b->isEnabled())
                names.append(b->text().remove(QLatin1Char('&')));
        return names.join(QLatin1Char(' '));
    }

    // Line breaks are turned into '\r', so the label compares equal to the dialog's instruction
    // constants and to strings written with '\r'.
    QString instruction() const {
        return form->lblInstruction->text().replace(QLatin1Char('\n'), QLatin1Char('\r'));
    }

    // Members are destroyed in reverse order, so the dialog (form) goes before the show and before
    // the clock it points to.
    QTemporaryDir dir;
    QString trackFile;
    FakePlayerClock clock;
    TSlideShow show;
    std::unique_ptr<TSoundSyncForm> form;
    QList<int> transitions; // the catalogue rows run on the canvas, in order
};

// ---- Opening ----

TEST_F(SoundSyncFormTest, OpensReadyWithOnlyPlayAndCancel) {
    // On open the dialog is Ready: only Play and Cancel work, the canvas stays hidden until Play,
    // the timer is set to 50 ms but stopped, and the backup copy matches the show.
    playOn(slide(1), 0, trackFile);
    open(1);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Sound Synchronization"));
    EXPECT_EQ(form->property("HelpContext").toInt(), 2013);
    EXPECT_EQ(form->State(), TSyncState::Ready);
    EXPECT_EQ(enabledButtons(), QStringLiteral("Play Cancel"));
    EXPECT_EQ(form->btnPause->text(), QStringLiteral("&Pause"));
    EXPECT_EQ(instruction(), QStringLiteral("Press Play when you're ready to start."));
    EXPECT_EQ(form->lblFileName->text(), QStringLiteral("track.wav"));
    EXPECT_FALSE(form->SlideCanvas->isVisible());
    // The strip holds all five slides but is disabled, so a click on it cannot change the slide on
    // show.
    EXPECT_FALSE(form->ThumbnailStrip->isEnabled()) << "the strip only shows";
    EXPECT_EQ(form->ThumbnailStrip->count(), 5);
    EXPECT_EQ(form->CurrentIndex(), 1);
    EXPECT_NEAR(form->pbSoundPassed->maximum(), kTrackMs, 30);
    EXPECT_EQ(form->pbSoundPassed->value(), 0);
    EXPECT_EQ(form->Timer1->Interval(), 50);
    EXPECT_FALSE(form->Timer1->Enabled());
    ASSERT_NE(form->BackupShow(), nullptr);
    EXPECT_EQ(durations(*form->BackupShow()), durations(show));
    EXPECT_TRUE(lvtest::messages().Shown().isEmpty());
}

TEST_F(SoundSyncFormTest, TheStripAndTheWindowFollowTheThumbnailSize) {
    // Item heights depend on the height of an 8-point Arial font, so expectations are built from
    // the same metrics rather than fixed pixels.
    const int textHeight = QFontMetrics(QFont(QStringLiteral("Arial"), 8)).height();
    // Worked example for size 60: columns 76 wide, items 2 * textHeight + 82 high, a strip of 2 *
    // textHeight + 90, and the window at exactly kClientHeight.
    for (const int size : {60, 90, 120}) {
        // The size is set on the fixture's show before each open, so every case starts a new
        // dialog on a new copy; the dialog is reset at the end of each pass.
        show.ThumbnailSize = static_cast<std::uint8_t>(size);
        playOn(slide(0), 0, trackFile);
        open(0);
        TNoScrolllistbox& strip = *form->ThumbnailStrip;
        EXPECT_EQ(strip.visualItemRect(strip.item(1)).left(), size + 16) << size << ": one column per slide";
        EXPECT_EQ(strip.itemDelegate()->sizeHint(QStyleOptionViewItem(), strip.model()->index(0, 0)),
                  QSize(size + 16, 2 * textHeight + size + 22))
            << size;
        EXPECT_EQ(form->ThumbnailStrip->height(), 2 * textHeight + size + 30) << size;
        EXPECT_EQ(form->height(), TSoundSyncForm::kClientHeight + size - 60) << size;
        // Columns counts only whole cells; a partial cell at the right edge is not counted.
        EXPECT_EQ(form->Columns(), form->ThumbnailStrip->width() / (size + 16)) << size;
        EXPECT_EQ(form->pbSoundPassed->geometry().left(), form->ThumbnailStrip->geometry().left()) << size;
        EXPECT_EQ(form->pbSoundPassed->width(), form->ThumbnailStrip->width()) << size;
        form.reset();
    }
}

// The range ends before the next slide that starts a sound of its own on the same track.
TEST_F(SoundSyncFormTest, TheRangeEndsBeforeTheNextSlideStartingTheSameTrack) {
    // Case names count slides from 1 while the numbers are 0-based indexes: "slide 4 starts track
    // A" is index 3, so the range ends at index 2.
    const struct {
        const char* name;
        int track;
        int start;
        std::initializer_list<int> alsoA, alsoB; // slides that start a sound of their own
        int end;
    } cases[] = {
        {"no other sound: the last slide", 0, 0, {}, {}, 4},
        {"slide 4 starts track A", 0, 0, {3}, {}, 2},
        {"a sound on the other track does not count", 0, 0, {}, {1, 2}, 4},
        {"track B ends before the next track B", 1, 0, {2}, {3}, 2},
        {"the very next slide starts the track: one slide", 0, 1, {2}, {}, 1},
        {"the last slide", 0, 4, {}, {}, 4},
    };
    // Each case builds a fresh show so sounds from earlier cases do not shorten its range; the
    // start slide's own sound never ends the range.
    for (const auto& c : cases) {
        TSlideShow fresh;
        addSlides(fresh, 5);
        for (int i : c.alsoA)
            playOn(*fresh.Slides().Slide(i), 0, trackFile);
        for (int i : c.alsoB)
            playOn(*fresh.Slides().Slide(i), 1, trackFile);
        playOn(*fresh.Slides().Slide(c.start), c.track, trackFile);
        form = std::make_unique<TSoundSyncForm>(nullptr, &clock);
        form->WorkShow().AssignShow(fresh, true);
        form->SetStartIndex(c.start);
        const TSlide& start = *fresh.Slides().Slide(c.start);
        form->SetTrack(c.track == 0 ? start.TrackA : start.TrackB);
        form->show();
        EXPECT_EQ(form->EndIndex(), c.end) << c.name;
        form.reset();
    }
}

// ---- Advance and Done ----

TEST_F(SoundSyncFormTest, AdvanceWritesTheSyncRuleWithThePositionAndDoneTheEndRule) {
    // Track A (0) writes the fore-sound rules and track B (1) the back-sound rules; both passes
    // run the same steps.
    const struct {
        int track;
        TSlideDurationType sync, ended;
    } cases[] = {{0, sdForeSoundSync, sdForeSoundEnded}, {1, sdBackSoundSync, sdBackSoundEnded}};
    for (const auto& c : cases) {
        transitions.clear();
        playOn(slide(0), c.track, trackFile);
        open(0, c.track);
        // Play runs the start slide's transition, shows the canvas, starts the timer, and leaves
        // Advance focused with Cancel disabled.
        click(form->btnPlay);
        EXPECT_EQ(form->State(), TSyncState::Playing);
        EXPECT_TRUE(form->SlideCanvas->isVisible());
        EXPECT_EQ(enabledButtons(), QStringLiteral("Pause Advance Done"));
        EXPECT_TRUE(form->btnAdvance->hasFocus());
        EXPECT_EQ(instruction(), TSoundSyncForm::kAdvanceInstruction);
        EXPECT_TRUE(form->Timer1->Enabled());

        // The first Advance writes the sync rule with the current position into the slide on show
        // (index 0) and moves to index 1; the second does the same for index 1.
        ASSERT_TRUE(mixTo(500));
        const int first = position();
        click(form->btnAdvance);
        ASSERT_TRUE(mixTo(1200));
        const int second = position();
        click(form->btnAdvance);
        EXPECT_EQ(form->CurrentIndex(), 2);
        EXPECT_EQ(enabledButtons(), QStringLiteral("Pause Advance Done"));
        // Done writes the end rule with time 0 into the slide on show (index 2); slides 3 and 4
        // keep their own rule and time.
        click(form->btnDone);

        EXPECT_EQ(form->State(), TSyncState::Done);
        EXPECT_EQ(durations(form->WorkShow()), durationOf(c.sync, first) + QLatin1Char(' ') +
                                                   durationOf(c.sync, second) + QLatin1Char(' ') +
                                                   durationOf(c.ended, 0) + QStringLiteral(" 1/4003 1/4004"))
            << c.track;
        // mixTo stops at the first block past 500, so the recorded time is at least 500 and less
        // than one mixing step above it.
        EXPECT_GE(first, 500);
        EXPECT_LT(first, 500 + kMixStepMs);
        EXPECT_EQ(enabledButtons(), QStringLiteral("Back Up OK Cancel"));
        EXPECT_EQ(instruction(), TSoundSyncForm::kDoneInstruction);
        EXPECT_EQ(form->pbSoundPassed->value(), form->pbSoundPassed->maximum());
        EXPECT_FALSE(form->Timer1->Enabled());
        EXPECT_EQ(form->Sound()->Stream(), 0) << "Done closes the sound";
        // Three transitions: one from Play for the start slide and one from each Advance.
        EXPECT_EQ(transitions.size(), 3) << "slides 1, 2 and 3 came with their transitions";
        EXPECT_EQ(durations(show), QStringLiteral("1/4000 1/4001 1/4002 1/4003 1/4004"))
            << "the show is not touched";
        form.reset();
        // Both tracks are cleared so the next pass plays only its own track on the start slide,
        // not this pass's as well.
        slide(0).TrackA.Play_Sound = slide(0).TrackB.Play_Sound = false;
    }
}

TEST_F(SoundSyncFormTest, AdvancingOntoTheRangesLastSlideEndsAtOnce) {
    playOn(slide(0), 0, trackFile);
    // Index 3 starting track A ends the range at index 2, so the second Advance lands on the
    // range's last slide.
    playOn(slide(3), 0, trackFile); // the range is slides 1 to 3
    open(0);
    ASSERT_EQ(form->EndIndex(), 2);
    click(form->btnPlay);
    ASSERT_TRUE(mixTo(300));
    const int first = position();
    click(form->btnAdvance);
    ASSERT_TRUE(mixTo(900));
    const int second = position();
    click(form->btnAdvance);

    // Landing on the last slide of the range ends at once, as Done would: index 2 gets the end
    // rule with time 0, and no further transition runs.
    EXPECT_EQ(form->State(), TSyncState::Done);
    EXPECT_EQ(form->CurrentIndex(), 2);
    EXPECT_EQ(durations(form->WorkShow()), durationOf(sdForeSoundSync, first) + QLatin1Char(' ') +
                                               durationOf(sdForeSoundSync, second) +
                                               QStringLiteral(" 2/0 1/4003 1/4004"));
    EXPECT_EQ(transitions.size(), 2) << "the end slide is not shown";
    EXPECT_EQ(enabledButtons(), QStringLiteral("Back Up OK Cancel"));
}

// A range of one slide: the next slide starts the track itself (or there is none), so the only
// way on is Done; Advance would write into a slide outside the range.
TEST_F(SoundSyncFormTest, ARangeOfOneSlideOffersOnlyDone) {
    // In both cases EndIndex equals the start, either because the next slide starts track A itself
    // or because no slide follows.
    const struct {
        const char* name;
        int start;
        int next; // the slide after the range that starts the track, or -1
    } cases[] = {{"the next slide starts the track", 1, 2}, {"the show's last slide", 4, -1}};
    for (const auto& c : cases) {
        TSlideShow fresh;
        addSlides(fresh, 5);
        playOn(*fresh.Slides().Slide(c.start), 0, trackFile);
        if (c.next >= 0)
            playOn(*fresh.Slides().Slide(c.next), 0, trackFile);
        const QString before = durations(fresh);
        form = std::make_unique<TSoundSyncForm>(nullptr, &clock);
        form->WorkShow().AssignShow(fresh, true);
        form->SetStartIndex(c.start);
        form->SetTrack(fresh.Slides().Slide(c.start)->TrackA);
        form->show();
        ASSERT_EQ(form->EndIndex(), c.start) << c.name;

        click(form->btnPlay);
        EXPECT_EQ(enabledButtons(), QStringLiteral("Pause Done")) << c.name;
        ASSERT_TRUE(mixTo(200));
        // Alt+A, like the Advance button, must not move the slide, since Advance stays disabled
        // throughout.
        QTest::keyClick(form.get(), Qt::Key_A, Qt::AltModifier);
        click(form->btnPause);
        // The second press on the same button resumes; Resume must still leave Advance disabled.
        click(form->btnPause); // Resume
        EXPECT_EQ(enabledButtons(), QStringLiteral("Pause Done")) << c.name << ": after Resume";
        EXPECT_EQ(form->CurrentIndex(), c.start) << c.name;
        click(form->btnDone);

        // Only the start slide's entry changes, to the end rule with time 0; every other slide
        // stays as it was before the dialog opened.
        QStringList expected = before.split(QLatin1Char(' '));
        expected[c.start] = durationOf(sdForeSoundEnded, 0);
        EXPECT_EQ(durations(form->WorkShow()), expected.join(QLatin1Char(' '))) << c.name;
        form.reset();
    }
}

TEST_F(SoundSyncFormTest, TheSoundsEndIsDone) {
    // The stop point is set on the fixture's show before opening, so the dialog's copy carries it,
    // and playOn leaves it untouched.
    show.Slides().Slide(0)->TrackA.StopPoint = 800; // the track ends early at its stop point
    playOn(slide(0), 0, trackFile);
    open(0);
    click(form->btnPlay);
    ASSERT_TRUE(mixTo(300));
    const int first = position();
    click(form->btnAdvance);
    // Its result is ignored: the track stops at 800 ms long before kTrackMs, so mixTo returns
    // false when the sound ends.
    mixTo(kTrackMs);
    // The end of the sound is posted, so the state is awaited for up to five seconds instead of
    // being checked at once.
    ASSERT_TRUE(lvtest::waitFor([&] { return form->State() == TSyncState::Done; }, 5000));
    // Slide 0 keeps the Advance time and slide 1, on show when the sound ended, gets the end rule
    // with time 0.
    EXPECT_EQ(durations(form->WorkShow()),
              durationOf(sdForeSoundSync, first) + QStringLiteral(" 2/0 1/4002 1/4003 1/4004"));
    EXPECT_EQ(enabledButtons(), QStringLiteral("Back Up OK Cancel"));
    EXPECT_EQ(form->pbSoundPassed->value(), form->pbSoundPassed->maximum());
    EXPECT_EQ(form->CurrentIndex(), 1);
}

// ---- Pause, Resume and Back Up ----

// Resume takes the sound back to the moment the slide on show appeared (the previous slide's
// sync time, or the track's start point on the first slide) and shows the slide without a
// transition.
TEST_F(SoundSyncFormTest, ResumeRestartsWhereTheSlideAppearedWithoutATransition) {
    // With two Advances the times land near 900 and 1300, and the pause comes near 2000; with none
    // the pause comes near 1200, all inside the 3000 ms track.
    const struct {
        const char* name;
        int advances;
    } cases[] = {{"on the start slide: the start point", 0}, {"on the third slide: slide 2's time", 2}};
    for (const auto& c : cases) {
        transitions.clear();
        // StartPoint 700 is the position that Resume returns to while the start slide is still on
        // show.
        slide(0).TrackA.StartPoint = 700;
        playOn(slide(0), 0, trackFile);
        open(0);
        click(form->btnPlay);
        int target = 900;
        for (int i = 0; i < c.advances; ++i) {
            ASSERT_TRUE(mixTo(target));
            click(form->btnAdvance);
            target += 400;
        }
        ASSERT_TRUE(mixTo(target + 300));
        click(form->btnPause);
        EXPECT_EQ(form->State(), TSyncState::Paused) << c.name;
        EXPECT_EQ(form->btnPause->text(), QStringLiteral("&Resume"));
        // Back Up is offered only once a slide has been advanced past the start slide.
        EXPECT_EQ(enabledButtons(),
                  c.advances > 0 ? QStringLiteral("Resume Back Up Done") : QStringLiteral("Resume Done"))
            << c.name;
        EXPECT_EQ(instruction(), TSoundSyncForm::kResumeInstruction);
        EXPECT_FALSE(form->Timer1->Enabled());
        const int paused = position();
        // One more mixing step must not move a paused track.
        LoadedSoundLibrary()->update();
        EXPECT_EQ(position(), paused) << "a paused track stands still";

        const qsizetype shownBefore = transitions.size();
        click(form->btnPause);
        // Worked example: after two Advances, slide 1 is on show and appeared at slide 0's time
        // (about 900), so Resume seeks to exactly work(0).Additional_Time; with no Advance it
        // seeks to 700.
        const int expected = c.advances > 0 ? work(c.advances - 1).Additional_Time : 700;
        EXPECT_EQ(position(), expected) << c.name;
        // Resume sets the bar at once to the seek position, without waiting for the timer.
        EXPECT_EQ(form->pbSoundPassed->value(), expected) << c.name;
        EXPECT_EQ(transitions.size(), shownBefore) << c.name << ": no transition";
        EXPECT_EQ(form->State(), TSyncState::Playing);
        EXPECT_EQ(form->btnPause->text(), QStringLiteral("&Pause"));
        EXPECT_EQ(enabledButtons(), QStringLiteral("Pause Advance Done")) << c.name;
        EXPECT_TRUE(form->btnAdvance->hasFocus());
        EXPECT_TRUE(form->Timer1->Enabled());
        LoadedSoundLibrary()->update();
        EXPECT_GT(position(), expected) << "the track plays on";
        form.reset();
    }
}

TEST_F(SoundSyncFormTest, BackUpAfterDoneRestoresTheSlidesOneByOne) {
    // Slide 2 starts with a rule unlike the end rule, so restoring it after Done can be told apart
    // even though both times are 0.
    slide(2).Duration = sdEnterPressed;
    slide(2).Additional_Time = 0;
    playOn(slide(0), 0, trackFile);
    open(0);
    click(form->btnPlay);
    ASSERT_TRUE(mixTo(400));
    const int first = position();
    click(form->btnAdvance);
    ASSERT_TRUE(mixTo(800));
    click(form->btnAdvance);
    click(form->btnDone);
    ASSERT_EQ(form->CurrentIndex(), 2);

    // Each Back Up moves one slide back and puts the slide left behind back to its value from when
    // the dialog opened.
    click(form->btnBackup);
    EXPECT_EQ(form->CurrentIndex(), 1);
    EXPECT_EQ(work(2).Duration, sdEnterPressed);
    EXPECT_EQ(work(2).Additional_Time, 0);
    EXPECT_TRUE(form->btnBackup->isEnabled());
    click(form->btnBackup);
    EXPECT_EQ(form->CurrentIndex(), 0);
    // At the start slide nothing more can be backed up; the state stays Done, so only OK and
    // Cancel remain.
    EXPECT_FALSE(form->btnBackup->isEnabled()) << "the start slide is reached";
    // Slide 0 keeps the time written by its Advance; slide 1 is back at 4001 and slide 2 at its
    // EnterPressed rule with 0.
    EXPECT_EQ(durations(form->WorkShow()),
              durationOf(sdForeSoundSync, first) + QStringLiteral(" 1/4001 0/0 1/4003 1/4004"));
    EXPECT_EQ(enabledButtons(), QStringLiteral("OK Cancel"));
    EXPECT_EQ(form->State(), TSyncState::Done);
}

TEST_F(SoundSyncFormTest, BackUpWhilePausedThenResumeFromThePreviousSlide) {
    playOn(slide(0), 0, trackFile);
    open(0);
    click(form->btnPlay);
    ASSERT_TRUE(mixTo(400));
    const int first = position();
    click(form->btnAdvance);
    ASSERT_TRUE(mixTo(900));
    click(form->btnAdvance);
    ASSERT_TRUE(mixTo(1300));
    click(form->btnPause);
    // Back Up while paused moves from index 2 to index 1; it stays enabled because index 1 is
    // still after the start slide.
    click(form->btnBackup);
    EXPECT_EQ(form->CurrentIndex(), 1);
    EXPECT_TRUE(form->btnBackup->isEnabled());
    click(form->btnPause); // Resume on slide 2: the sound goes back to where it appeared
    // Slide 1 appeared at slide 0's Advance time, so Resume seeks exactly there.
    EXPECT_EQ(position(), first);
    ASSERT_TRUE(mixTo(1500));
    const int again = position();
    click(form->btnAdvance);
    // The replaced time comes from the second pass over slide 1, not the first Advance near 900.
    EXPECT_EQ(work(1).Additional_Time, again) << "the new press replaces the old time";
    EXPECT_EQ(form->CurrentIndex(), 2);
}

// ---- The strip, the progress bar and transitions ----

TEST_F(SoundSyncFormTest, TheStripScrollsAColumnWhenTheSlideReachesItsLastVisibleColumn) {
    // Twelve slides are more than fit in view, so the strip has to scroll once the current slide
    // reaches the last visible column.
    addSlides(show, 7); // 12 slides
    playOn(slide(0), 0, trackFile);
    open(0);
    const int columns = form->Columns();
    // At least three columns are needed for an Advance before the last column, and fewer than 11
    // so later slides are still out of view.
    ASSERT_GE(columns, 3);
    ASSERT_LT(columns, 11);
    click(form->btnPlay);
    int target = 100;
    // Advances columns - 2 times at 200, 300, ... ms, which ends on the column before the last
    // visible one without scrolling.
    for (int i = 1; i < columns - 1; ++i) {
        ASSERT_TRUE(mixTo(target += 100));
        click(form->btnAdvance);
    }
    EXPECT_EQ(form->TopIndex(), 0);
    ASSERT_TRUE(mixTo(target += 100));
    click(form->btnAdvance); // onto the last visible column
    EXPECT_EQ(form->CurrentIndex(), columns - 1);
    // Reaching the last visible column scrolls the strip by one column only.
    EXPECT_EQ(form->TopIndex(), 1);
    EXPECT_EQ(form->ThumbnailStrip->indexAt(QPoint(2, 2)).row(), 1) << "the strip shows slide 2 first";
}

TEST_F(SoundSyncFormTest, TheStripStartsAtTheStartSlide) {
    addSlides(show, 7); // 12 slides
    playOn(slide(3), 0, trackFile);
    open(3);
    // The strip starts scrolled to the start slide, with that slide current and selected.
    EXPECT_EQ(form->TopIndex(), 3);
    EXPECT_EQ(form->ThumbnailStrip->indexAt(QPoint(2, 2)).row(), 3);
    EXPECT_EQ(form->ThumbnailStrip->currentRow(), 3);
    EXPECT_TRUE(form->ThumbnailStrip->item(3)->isSelected());
}

// The slide on show is marked in the strip as the slide grid marks a selected slide (its cell in
// the highlight colour), and the mark moves on with each Advance.
TEST_F(SoundSyncFormTest, TheStripMarksTheSlideOnShow) {
    playOn(slide(0), 0, trackFile);
    open(0);
    // The test means something only if the two colours differ, so that is asserted first.
    const QColor highlight = toQColor(clSystemColor | 13);
    const QColor face = toQColor(clBtnFace);
    ASSERT_NE(highlight, face);
    // The colour inside each cell's frame, beside the thumbnail.
    const auto marks = [this] {
        QStringList colours;
        const QImage strip = form->ThumbnailStrip->viewport()->grab().toImage();
        for (int row = 0; row < 3; ++row) {
            const QRect cell = form->ThumbnailStrip->visualItemRect(form->ThumbnailStrip->item(row));
            // Samples 3 pixels in from each cell's top-left corner, inside the frame but beside
            // the thumbnail, for the first three cells.
            colours << QColor(strip.pixel(cell.left() + 3, cell.top() + 3)).name();
        }
        return colours;
    };
    EXPECT_EQ(marks(), QStringList({highlight.name(), face.name(), face.name()}));
    click(form->btnPlay);
    ASSERT_TRUE(mixTo(300));
    click(form->btnAdvance);
    EXPECT_EQ(form->CurrentIndex(), 1);
    EXPECT_EQ(marks(), QStringList({face.name(), highlight.name(), face.name()}));
}

TEST_F(SoundSyncFormTest, TheProgressBarFollowsTheSoundOnTheTimerAndDuringTransitions) {
    // Slide 2 comes with a Slide transition that runs for a moment.
    slide(1).Transition.TransitionNumber = slide(1).Transition.TtSlideIndex();
    slide(1).Transition.Milliseconds = 300;
    playOn(slide(0), 0, trackFile);
    open(0);
    click(form->btnPlay);
    ASSERT_TRUE(mixTo(600));
    // No mixing happens while waiting, so the position stands still and the 50 ms timer has to
    // bring the bar to it.
    ASSERT_TRUE(lvtest::waitFor([&] { return form->pbSoundPassed->value() == position(); }, 5000))
        << "the timer moves the bar";

    // Zeroing the bar means only an update made during the transition can bring it back to the
    // position.
    form->pbSoundPassed->setValue(0);
    click(form->btnAdvance);
    // The first row comes from Play showing the start slide, the second from the Advance onto
    // slide 1.
    EXPECT_EQ(transitions, QList<int>({FirstFlickerFreeRow(), slide(1).Transition.TtSlideIndex()}));
    EXPECT_EQ(form->pbSoundPassed->value(), position()) << "the transition's abort query moved the bar";
}

// A Pan travels across a picture larger than the screen; this small view shows it as the first
// Slide row, and the show keeps its Pan.
TEST_F(SoundSyncFormTest, APanIsShownAsASlideAndKeptInTheShow) {
    // Both Pans are shown on the canvas as the Slide row, yet the show's own transition numbers
    // stay Pan.
    const int pan = FirstRowOfType(ttPan);
    const int slideRow = TTransition().TtSlideIndex();
    show.StyleSheet.Transition.TransitionNumber = static_cast<std::uint8_t>(pan);
    show.StyleSheet.Transition.Milliseconds = 100;
    // Slide 1 uses the style sheet's transition, and slide 2 sets its own Pan.
    slide(1).Style_Sheet_Options.Include(ssTransition); // slide 2 takes the style sheet's Pan
    slide(2).Transition.TransitionNumber = static_cast<std::uint8_t>(pan); // slide 3 has its own
    slide(2).Transition.Milliseconds = 100;
    playOn(slide(0), 0, trackFile);
    open(0);
    click(form->btnPlay);
    ASSERT_TRUE(mixTo(300));
    click(form->btnAdvance);
    ASSERT_TRUE(mixTo(600));
    click(form->btnAdvance);
    click(form->btnDone);
    click(form->btnOk);
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(transitions, QList<int>({FirstFlickerFreeRow(), slideRow, slideRow}));

    // OK only accepts; it does not write back, so the test copies the work show itself before
    // checking what the show keeps.
    show.AssignShow(form->WorkShow(), true); // what the opener does on OK
    EXPECT_EQ(show.StyleSheet.Transition.TransitionNumber, pan);
    EXPECT_TRUE(slide(1).Style_Sheet_Options.Contains(ssTransition));
    EXPECT_EQ(slide(2).Transition.TransitionNumber, pan);
}

// Both tracks loop at the start slide, and track A also loops on slide 3, so the test can see that
// only one flag is cleared.
TEST_F(SoundSyncFormTest, TheStartSlidesCopyOfTheTrackNoLongerLoops) {
    playOn(slide(0), 0, trackFile, true);
    playOn(slide(0), 1, trackFile, true);
    playOn(slide(3), 0, trackFile, true);
    open(0);
    // Only the start slide's copy of the synchronised track is set to play once.
    EXPECT_FALSE(work(0).TrackA.Loop);
    EXPECT_TRUE(work(0).TrackB.Loop) << "the other track";
    EXPECT_TRUE(work(3).TrackA.Loop) << "another slide";
    EXPECT_TRUE(slide(0).TrackA.Loop) << "the open show until OK";
}

// ---- Keys and closing ----

TEST_F(SoundSyncFormTest, EscCancelsOnlyWhileCancelCanBePressed) {
    playOn(slide(0), 0, trackFile);
    open(0);
    click(form->btnPlay);
    // While the sound plays Cancel is disabled, and Escape is ignored with it.
    QTest::keyClick(form.get(), Qt::Key_Escape);
    EXPECT_TRUE(form->isVisible()) << "Cancel is disabled while the sound plays";
    click(form->btnDone);
    // After Done, Cancel is enabled, so Escape rejects and closes the dialog.
    QTest::keyClick(form.get(), Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->result(), QDialog::Rejected);
    EXPECT_EQ(form->Sound(), nullptr) << "closing frees the sound";
}

// ---- Sound files that cannot be played ----

TEST_F(SoundSyncFormTest, ASoundFileThatCannotBeOpenedIsToldAndTheDialogCloses) {
    // Five names that cannot be played: a missing file, a wav cut to 30 bytes, text named .mp3, a
    // PNG named .ogg, and an empty name.
    const QString missing = dir.filePath(QStringLiteral("gone.wav"));
    const QString damaged =
        lvtest::writeFile(dir.filePath(QStringLiteral("damaged.wav")), lvtest::readFile(trackFile).left(30));
    const QString text = lvtest::writeFile(dir.filePath(QStringLiteral("notes.mp3")),
                                           QByteArray("These are my notes, not a sound.\n").repeated(50));
    const QString picture = dir.filePath(QStringLiteral("picture.ogg"));
    // The format is given explicitly, so the file holds PNG data despite its .ogg name.
    QImage(16, 16, QImage::Format_RGB32).save(picture, "PNG");
    for (const QString& file : {missing, damaged, text, picture, QString()}) {
        // Messages are reset on every pass so each file must show exactly one box of its own.
        lvtest::messages().Reset();
        slide(0).TrackA.FileName = file;
        slide(0).TrackA.Play_Sound = true;
        open(0);
        // The dialog closes itself, so its visibility is awaited for up to five seconds instead of
        // being checked at once.
        ASSERT_TRUE(lvtest::waitFor([&] { return !form->isVisible(); }, 5000)) << file.toStdString();
        EXPECT_EQ(form->result(), QDialog::Rejected);
        ASSERT_EQ(lvtest::messages().Shown().size(), 1) << file.toStdString();
        const TMessageRequest& box = lvtest::messages().Shown().first();
        EXPECT_EQ(box.Caption, QStringLiteral("Sound Open Error"));
        EXPECT_EQ(box.Type, mtError);
        EXPECT_TRUE(
            box.Text.startsWith(QStringLiteral("File ") + file +
                                QStringLiteral(" could not be opened.\rThe file may not be on disk.")))
            << box.Text.toStdString();
        // The dialog never leaves Ready, and its copy of the show stays equal to the show.
        EXPECT_EQ(form->State(), TSyncState::Ready);
        EXPECT_EQ(durations(form->WorkShow()), durations(show));
        form.reset();
    }
}

// ---- Through the main window ----

class SoundSyncLauncherTest : public testing::Test {
protected:
    // Clock and settings are attached in the constructor so they are in place before SetUp builds
    // the main window; dir is declared before settings, so it exists when settings take their
    // paths from it.
    SoundSyncLauncherTest() {
        lvtest::messages().Reset();
        player.Clock = &clock;
        player.Settings = &settings;
    }
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The two tones use the first two formats, which the menu test expects as first.wav and
        // second.mp3; both are 2000 ms.
        trackA = lvtest::makeTone(dir.path(), QStringLiteral("first"), lvtest::toneFormats()[0], 2000);
        trackB = lvtest::makeTone(dir.path(), QStringLiteral("second"), lvtest::toneFormats()[1], 2000);
        ASSERT_FALSE(trackA.isEmpty());
        ASSERT_FALSE(trackB.isEmpty());
        TDesignerServices s = lvtest::quietDesignerServices(settings, dir.path());
        s.Player = &player;
        form = std::make_unique<TSlideshowDesignForm>(QStringList{"/s"}, s);
        // The slides are refreshed into the list box before slide 1 gets both tracks and is
        // selected.
        addSlides(*form->Show, 4);
        form->ImageListBoxChange();
        playOn(slide(1), 0, trackA);
        playOn(slide(1), 1, trackB);
        select({1});
        // Modified is cleared last, so any later change comes from the dialog.
        form->Show->Modified = false;
    }
    void TearDown() override {
        form.reset();
        CloseSoundSystem();
        EXPECT_EQ(lvtest::messages().PendingAnswers(), 0);
    }

    TSlide& slide(int index) { return *form->Show->Slides().Slide(index); }
    void select(std::initializer_list<int> indexes) { lvtest::selectSlides(*form, indexes); }
    QAction* item(const char* name) const { return form->findChild<QAction*>(QLatin1String(name)); }

    // Triggers the menu item and runs script on the dialog it opens; false when none opened.
    bool runDialog(const char* name, const std::function<void(TSoundSyncForm&)>& script) {
        // Menu item states are brought up to date first, as the menu test shows Edit1Click does.
        form->Edit1Click();
        bool opened = false;
        // The zero timer is queued before trigger() and fires inside the modal dialog's own event
        // loop, where the dialog is the active modal widget.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<TSoundSyncForm*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            opened = true;
            script(*dialog);
            // Rejecting a dialog left open ends its modal loop so trigger() can return.
            if (dialog->isVisible())
                dialog->reject();
        });
        item(name)->trigger();
        return opened;
    }

    // Plays, advances at a real position of the dummy device and ends: slides 2 and 3 change.
    static void synchronise(TSoundSyncForm& dialog) {
        QTest::mouseClick(dialog.btnPlay, Qt::LeftButton);
        ASSERT_TRUE(lvtest::waitFor([&] { return dialog.Sound()->GetPosition() >= 200; }, 5000));
        // Advance writes slide 1's sync time and Done writes slide 2's end rule.
        QTest::mouseClick(dialog.btnAdvance, Qt::LeftButton);
        QTest::mouseClick(dialog.btnDone, Qt::LeftButton);
    }

    QTemporaryDir dir;
    QString trackA, trackB;
    TSettings settings{dir.filePath(QStringLiteral("user.ini")), dir.filePath(QStringLiteral("system.ini"))};
    FakePlayerClock clock;
    TPlayerServices player;
    std::unique_ptr<TSlideshowDesignForm> form;
};

// Both fore items open track A and both back items open track B, each from the selected slide 1;
// runDialog rejects the dialog afterwards, so Modified stays false.
TEST_F(SoundSyncLauncherTest, EachMenuItemOpensTheDialogOnItsTrack) {
    const struct {
        const char* name;
        QString file;
    } cases[] = {{"SyncForeSound1", QStringLiteral("first.wav")},
                 {"SyncForeSound2", QStringLiteral("first.wav")},
                 {"SyncBackSound1", QStringLiteral("second.mp3")},
                 {"SyncBackSound2", QStringLiteral("second.mp3")}};
    for (const auto& c : cases) {
        QString shownFile;
        int start = -1;
        ASSERT_TRUE(runDialog(c.name, [&](TSoundSyncForm& dialog) {
            shownFile = dialog.lblFileName->text();
            start = dialog.StartIndex();
        })) << c.name;
        EXPECT_EQ(shownFile, c.file) << c.name;
        EXPECT_EQ(start, 1) << c.name;
        EXPECT_FALSE(form->Show->Modified) << c.name;
    }
}

TEST_F(SoundSyncLauncherTest, TheItemsFollowTheFirstSelectedSlidesTracks) {
    const struct {
        const char* name;
        std::initializer_list<int> selection;
        bool a, b;
    } cases[] = {
        {"nothing selected", {}, false, false},
        {"a slide playing both tracks", {1}, true, true},
        {"a slide playing track B only", {2}, false, true},
        {"a slide playing nothing first", {0, 1}, false, false},
    };
    // Slide 2 plays only track B, and slide 0 plays nothing.
    slide(2).TrackB.Play_Sound = true;
    for (const auto& c : cases) {
        // The items follow the first selected slide only: with slides 0 and 1 selected, slide 0
        // decides and both stay off.
        select(c.selection);
        form->Edit1Click();
        for (const char* name : {"SyncForeSound1", "SyncForeSound2"})
            EXPECT_EQ(item(name)->isEnabled(), c.a) << c.name << " " << name;
        for (const char* name : {"SyncBackSound1", "SyncBackSound2"})
            EXPECT_EQ(item(name)->isEnabled(), c.b) << c.name << " " << name;
    }
}

// OK replaces the show by the dialog's copy: slide 1 gets a sync time inside the 2000 ms track,
// slide 2 the end rule, and slide 3 is untouched.
TEST_F(SoundSyncLauncherTest, OkReplacesTheShowByTheSynchronisedCopy) {
    slide(1).TrackA.Loop = true;
    ASSERT_TRUE(runDialog("SyncForeSound2", [&](TSoundSyncForm& dialog) {
        synchronise(dialog);
        QTest::mouseClick(dialog.btnOk, Qt::LeftButton);
    }));
    EXPECT_EQ(slide(0).Duration, sdTimeElapsed);
    EXPECT_EQ(slide(1).Duration, sdForeSoundSync);
    EXPECT_GE(slide(1).Additional_Time, 200);
    EXPECT_LT(slide(1).Additional_Time, 2000);
    EXPECT_EQ(slide(2).Duration, sdForeSoundEnded);
    EXPECT_EQ(slide(2).Additional_Time, 0);
    EXPECT_EQ(slide(3).Additional_Time, 4003);
    // The loop flag is cleared only on the synchronised track A; track B keeps its own.
    EXPECT_FALSE(slide(1).TrackA.Loop) << "the synchronised track plays once";
    EXPECT_TRUE(slide(1).TrackB.Loop);
    EXPECT_TRUE(form->Show->Modified);
    EXPECT_EQ(form->ImageListBox->FirstSelected(), 1) << "the selection stays";
    EXPECT_EQ(form->ImageListBox->SelectedCount(), 1);
}

// Cancel after a full synchronisation keeps the rules, the loop flag and the Modified flag as they
// were.
TEST_F(SoundSyncLauncherTest, CancelLeavesTheShowUnchanged) {
    slide(1).TrackA.Loop = true;
    const QString before = durations(*form->Show);
    ASSERT_TRUE(runDialog("SyncForeSound1", [&](TSoundSyncForm& dialog) {
        synchronise(dialog);
        QTest::mouseClick(dialog.btnCancel, Qt::LeftButton);
    }));
    EXPECT_EQ(durations(*form->Show), before);
    EXPECT_TRUE(slide(1).TrackA.Loop);
    EXPECT_FALSE(form->Show->Modified);
}

TEST_F(SoundSyncLauncherTest, ASoundThatVanishedChangesNothing) {
    // The track is deleted before the dialog opens, so opening fails and the dialog closes itself.
    QFile::remove(trackA);
    const QString before = durations(*form->Show);
    ASSERT_TRUE(runDialog("SyncForeSound1", [&](TSoundSyncForm& dialog) {
        // Its result is not checked; the counts of messages and the unchanged durations below
        // carry the test.
        lvtest::waitFor([&] { return !dialog.isVisible(); }, 5000);
    }));
    ASSERT_EQ(lvtest::messages().Shown().size(), 1);
    EXPECT_EQ(lvtest::messages().Shown().first().Caption, QStringLiteral("Sound Open Error"));
    EXPECT_EQ(durations(*form->Show), before);
    EXPECT_FALSE(form->Show->Modified);
}

} // namespace
