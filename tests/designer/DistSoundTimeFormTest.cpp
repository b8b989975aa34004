// The distribute sound time dialog over a real show and real sound files: the playing time, the
// shares Distribute proposes, editing the times with the last slide taking the difference, what
// OK writes into the slides, and sounds too short or unreadable.

#include "designer/DistSoundTimeForm.h"

#include "model/ImageList.h"
#include "model/Slide.h"
#include "model/SlideList.h"
#include "model/SlideShow.h"
#include "player/Sound.h"
#include "support/SoundFixtures.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// The exact text every refused sound must produce; the refusal test compares it word for word, so
// any change to the dialog's wording fails that test.
const QString kInsufficient =
    QStringLiteral("The sound file duration is insufficient to distribute the selected slides.");

// Each test builds a fresh show with makeShow, then opens the dialog on a range with open, and
// drives it through the grid helpers below; loops inside a test call makeShow and open again to
// start over.
class DistSoundTimeFormTest : public testing::Test {
public:
    DistSoundTimeFormTest() {
        // Clears the recorded message boxes and queued answers left by any earlier test, so the
        // checks on Shown() count only this test's messages.
        lvtest::messages().Reset();
        // Loads the sound library before any dialog opens, so the dialog can read the lengths of
        // the tone files.
        LoadSoundLibrary(true);
    }
    // Every answer queued for a message box must have been taken; one left over means a prompt the
    // test counted on never appeared.
    ~DistSoundTimeFormTest() override { EXPECT_EQ(lvtest::messages().PendingAnswers(), 0); }

    // A 440 Hz tone of ms milliseconds, written by ffmpeg.
    QString tone(int ms) {
        // Uses the first tone format and names the file tone<ms>; the grid test expects
        // "tone4000.wav" in the header, so that format writes a .wav file.
        const QString path =
            lvtest::makeTone(dir.path(), QStringLiteral("tone%1").arg(ms), lvtest::toneFormats().front(), ms);
        // EXPECT rather than ASSERT, because a helper that returns a value cannot use ASSERT; the
        // test then goes on with an empty path.
        EXPECT_FALSE(path.isEmpty()) << "ffmpeg wrote no tone";
        return path;
    }

    // A show of count blank slides that take their duration from the style sheet, each with a
    // 3000 ms transition and its own background colour.
    void makeShow(int count) {
        // Replaces any earlier show, so each pass of a loop starts from the same untouched slides.
        show = std::make_unique<TSlideShow>();
        for (int i = 0; i < count; ++i) {
            auto slide = std::make_unique<TSlide>(show.get());
            // Clears the options and then includes only ssDuration, so the OK tests can see OK
            // remove it and the Cancel test can see it kept.
            slide->Style_Sheet_Options = SStyleSheetOptions();
            slide->Style_Sheet_Options.Include(ssDuration);
            // Slide 0 gets 1000, slide 1 gets 2000 and so on, so a range of slides 1..3 starts as
            // 2000,3000,4000, and an unchanged 1000 on slide 0 shows the slide was left alone.
            slide->Additional_Time = 1000 * (i + 1);
            // A different colour per slide; slide 1 gets 0x102031, whose low byte is red, so it is
            // drawn as QColor(0x31, 0x20, 0x10).
            slide->Background.Color = static_cast<TColor>(0x102030 + i);
            TSlide::AddToShow(std::move(slide), *show, i);
        }
        // Cleared so that only the dialog can set Modified again.
        show->Modified = false;
    }
    // Index counts from 0 over the whole show, not from the first slide of the dialog's range.
    TSlide& slide(int index) { return *show->Slides().Slide(index); }

    // Opens the dialog on slides first..last with the first slide's track A (or B) playing file.
    TDistSoundTimeForm& open(const QString& file, int first, int last, int trackNumber = 0,
                             int startPoint = 0, int stopPoint = 0) {
        // Track number 0 picks track A and any other number picks track B; the OK test checks that
        // this choice decides which kind of sound-ended duration the last slide gets.
        TSlideSound& track = trackNumber == 0 ? slide(first).TrackA : slide(first).TrackB;
        track.Play_Sound = true;
        track.FileName = file;
        track.StartPoint = startPoint;
        track.StopPoint = stopPoint;
        // Cleared again because setting up the track above counts as a change to the show.
        show->Modified = false;
        // A new dialog on every call; assigning it destroys the one from any earlier pass.
        form = std::make_unique<TDistSoundTimeForm>(nullptr, settings);
        // The show, the range and the track are all set before show(); the refusal cases see the
        // dialog close itself after it has been shown.
        form->SetShow(show.get());
        form->SetFirst(first);
        form->SetLast(last);
        form->SetTrack(&track);
        form->show();
        form->activateWindow();
        // A dialog that refuses its sound closes meanwhile; the others take the keys.
        lvtest::waitFor([this] { return form->isActiveWindow() || !form->isVisible(); }, 5000);
        return *form;
    }

    QTableWidget* grid() const { return form->StringGrid1; }
    QRect cellRect(int column, int row) const {
        // The form counts rows from 1 for the first slide, with row 0 as the header (Cell(0,0) is
        // "   Slide"), but the table model has no header row, hence row - 1.
        return grid()->visualRect(grid()->model()->index(row - 1, column));
    }
    void clickCell(int column, int row) {
        // Clicks the centre of the cell in viewport coordinates, where the table takes its mouse
        // input.
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, cellRect(column, row).center());
    }
    // The editor of the time cell being edited (it opens again shortly after the grid regains
    // the focus); null when none opens within a second.
    QLineEdit* editor() const {
        // Polls for up to a second, because the cell editor reopens only some time after the grid
        // gets the focus back.
        lvtest::waitFor([] { return qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr; },
                        1000);
        // Reads the focus widget again after the wait; this is null when the focus is not a line
        // edit.
        return qobject_cast<QLineEdit*>(QApplication::focusWidget());
    }
    // Replaces the edited cell's text as the user types it.
    void type(const QString& text) {
        QLineEdit* edit = editor();
        // Inside a void helper, ASSERT returns from the helper only; the calling test goes on.
        ASSERT_NE(edit, nullptr) << "no time cell is being edited";
        // Selects all the text so the typed text replaces it; for empty text, Backspace deletes
        // the selection and leaves an empty cell.
        edit->selectAll();
        if (text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Backspace);
        else
            QTest::keyClicks(edit, text);
    }
    // The time cells, top to bottom, between commas.
    std::string times() const {
        QStringList list;
        // Reads the form's own Cell text for rows 1..SlideCount, not the table items, and joins
        // the times as a string so a failed EXPECT_EQ prints the whole list.
        for (int row = 1; row <= form->SlideCount(); ++row)
            list.append(form->Cell(1, row));
        return list.join(QLatin1Char(',')).toStdString();
    }

    // Declared first so that settings can use its paths; members are destroyed in reverse order,
    // so the directory outlives everything that writes to it.
    QTemporaryDir dir;
    TSettings settings{dir.filePath(QStringLiteral("user.ini")), dir.filePath(QStringLiteral("system.ini"))};
    // Thumbnails of 60 by 60 pixels; only the grid test attaches them to a show.
    TImageList thumbnails{60, 60};
    std::unique_ptr<TSlideShow> show;
    // Declared after show, so the dialog is destroyed before the show it points to.
    std::unique_ptr<TDistSoundTimeForm> form;
};

// ---- The grid ----

TEST_F(DistSoundTimeFormTest, TheGridListsTheRangeWithItsTimes) {
    // Five slides, with a range of 1..3, so slides outside the range exist on both sides.
    makeShow(5);
    // Upper-case name in a folder; the grid shows only the file name, in lower case: "beach.jpg".
    slide(2).FileName = dir.filePath(QStringLiteral("Holiday/Beach.JPG"));
    QImage blue(60, 60, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    slide(2).ThumbnailIndex = static_cast<std::int16_t>(thumbnails.Add(blue));
    show->Thumbnails = &thumbnails;
    // With no stop point set, the whole 4000 ms tone plays.
    open(tone(4000), 1, 3);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Distribute Sound Time"));
    EXPECT_EQ(form->size(), QSize(507, 450));
    EXPECT_EQ(form->property("HelpContext").toInt(), 2007);
    EXPECT_EQ(form->Cell(0, 0), QStringLiteral("   Slide"));
    EXPECT_EQ(form->Cell(1, 0), QStringLiteral("Time (ms)"));
    EXPECT_EQ(form->SlideCount(), 3);
    EXPECT_EQ(grid()->rowCount(), 3);
    EXPECT_EQ(form->Cell(0, 1), QStringLiteral("(blank)"));
    EXPECT_EQ(form->Cell(0, 2), QStringLiteral("beach.jpg"));
    // Before Distribute is pressed, the grid shows each slide's own Additional_Time.
    EXPECT_EQ(times(), "2000,3000,4000");
    EXPECT_EQ(form->lbHeader->text(), QStringLiteral("File tone4000.wav: 4000 msec."));
    // The dialog starts editing row 1, column 1, and remembers its value of 2000 so it can restore
    // or compare it later.
    EXPECT_EQ(form->Row(), 1);
    EXPECT_EQ(form->Col(), 1);
    EXPECT_EQ(form->RememberedValue(), 2000);
    EXPECT_EQ(form->RememberedRow(), 1);
    EXPECT_TRUE(form->Memo1->toPlainText().startsWith(
        QStringLiteral("The grid at the right shows the timings for the slides you've selected.")));
    // The thumbnail panel: the thumbnail size and a frame, under the memo; a slide without a
    // thumbnail shows its background.
    EXPECT_EQ(form->Panel1->size(), QSize(show->ThumbnailSize + 4, show->ThumbnailSize + 4));
    EXPECT_GT(form->Panel1->y(), form->Memo1->geometry().bottom());
    const QImage shown = form->Image1->pixmap().toImage();
    ASSERT_FALSE(shown.isNull());
    // Slide 1 has no thumbnail, so the panel shows its background colour, 0x102031.
    EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(0x31, 0x20, 0x10));
    EXPECT_TRUE(form->btnOk->isDefault());
    EXPECT_TRUE(lvtest::messages().Shown().isEmpty());

    // A slide with a thumbnail shows it.
    clickCell(1, 2);
    EXPECT_EQ(form->Image1->pixmap().toImage().pixelColor(5, 5), QColor(Qt::blue));
}

// Only column 1 can be selected, and only for rows 1 up to SlideCount - 1; row 0 is the header and
// the last row takes whatever difference is left over.
TEST_F(DistSoundTimeFormTest, OnlyTheTimesOfSlidesBeforeTheLastCanBeSelected) {
    makeShow(3);
    open(tone(4000), 0, 2);
    const struct {
        int column;
        int row;
        bool selectable;
    } cases[] = {{1, 0, false}, {0, 1, false}, {1, 1, true}, {1, 2, true}, {0, 3, false}, {1, 3, false}};
    for (const auto& c : cases)
        EXPECT_EQ(form->CanSelect(c.column, c.row), c.selectable) << c.column << "," << c.row;

    clickCell(1, 2);
    EXPECT_EQ(form->Row(), 2);
    clickCell(1, 3);
    EXPECT_EQ(form->Row(), 2) << "the last row is never selected";
    clickCell(0, 1);
    EXPECT_EQ(form->Row(), 2);
    ASSERT_NE(editor(), nullptr);
    // Down from row 2 would enter the last row, so the selection stays where it is.
    QTest::keyClick(editor(), Qt::Key_Down);
    EXPECT_EQ(form->Row(), 2);

    // The last slide's time is drawn on red, the others on the window colour.
    const QImage picture = grid()->viewport()->grab().toImage();
    const QRect last = cellRect(1, 3);
    // Sampled 3 pixels inside the left edge, past the grid line but before the text.
    EXPECT_EQ(picture.pixelColor(last.left() + 3, last.center().y()), QColor(Qt::red));
    clickCell(1, 1);
    const QImage again = grid()->viewport()->grab().toImage();
    const QRect middle = cellRect(1, 2);
    EXPECT_EQ(again.pixelColor(middle.left() + 3, middle.center().y()),
              grid()->palette().color(QPalette::Active, QPalette::Base));
}

// ---- Distribute ----

TEST_F(DistSoundTimeFormTest, DistributeGivesEqualSharesWithTheFirstTransitionAndTheRemainderAtTheEnd) {
    // 12 s of tone cut at 10,001 ms: three shares of 3,333 ms and 2 ms over.
    const QString file = tone(12000);
    const struct {
        int transition;
        const char* expected;
    } cases[] = {
        {3000, "6333,3333,3335"},
        {250, "3583,3333,3335"},
    };
    for (const auto& c : cases) {
        makeShow(3);
        slide(0).Transition.Milliseconds = c.transition;
        // Stop point 10001 cuts the 12000 ms tone, so the playing time is 10001.
        open(file, 0, 2, 0, 0, 10001);
        ASSERT_EQ(form->PlayingTime(), 10001);
        QTest::mouseClick(form->btnDistribute, Qt::LeftButton);
        EXPECT_EQ(times(), c.expected) << c.transition;
        EXPECT_EQ(form->Row(), 1);
        // Distribute updates the remembered value too, so leaving row 1 right away is not taken as
        // an edit.
        EXPECT_EQ(form->RememberedValue(), form->Cell(1, 1).toInt()) << "row 1 holds its new value";
        EXPECT_TRUE(grid()->isAncestorOf(editor())) << "row 1 is being edited";
        // Leaving row 1 and coming back leaves every time as it is.
        clickCell(1, 2);
        clickCell(1, 1);
        EXPECT_EQ(times(), c.expected) << c.transition;
        // A second Distribute computes the same shares again instead of adding to them.
        QTest::mouseClick(form->btnDistribute, Qt::LeftButton);
        EXPECT_EQ(times(), c.expected) << c.transition << ", twice";
    }
}

TEST_F(DistSoundTimeFormTest, RaisingATimeLowersTheLastOneByTheSameAmount) {
    const QString file = tone(12000);
    // Each way of leaving the edited cell must commit the edit: typing 7333 over 6333 adds 1000,
    // and the last time drops from 3335 to 2335.
    const struct {
        const char* name;
        std::function<void(DistSoundTimeFormTest&)> leave;
    } ways[] = {
        {"Tab", [](DistSoundTimeFormTest& t) { QTest::keyClick(t.editor(), Qt::Key_Tab); }},
        {"Enter, then Tab",
         [](DistSoundTimeFormTest& t) {
             QTest::keyClick(t.editor(), Qt::Key_Return);
             // ASSERT inside the lambda returns from the lambda only.
             ASSERT_TRUE(t.form->isVisible()) << "Enter does not close the dialog";
             QTest::keyClick(t.editor(), Qt::Key_Tab);
         }},
        {"a click on the next time", [](DistSoundTimeFormTest& t) { t.clickCell(1, 2); }},
        {"a click on the last time", [](DistSoundTimeFormTest& t) { t.clickCell(1, 3); }},
        {"the focus leaving the grid", [](DistSoundTimeFormTest& t) { t.form->Memo1->setFocus(); }},
    };
    for (const auto& way : ways) {
        makeShow(3);
        open(file, 0, 2, 0, 0, 10001);
        QTest::mouseClick(form->btnDistribute, Qt::LeftButton);
        type(QStringLiteral("7333"));
        EXPECT_EQ(times(), "7333,3333,3335") << way.name << ": nothing moves while typing";
        way.leave(*this);
        EXPECT_EQ(times(), "7333,3333,2335") << way.name;
    }
}

TEST_F(DistSoundTimeFormTest, AnEmptiedTimeGetsItsValueBackWhenLeftAndEscPutsItBack) {
    const QString file = tone(12000);
    // An emptied cell gets its earlier value back when left with Tab or Enter, and Esc undoes even
    // a typed value such as 42; in every case, clicking another cell afterwards changes nothing.
    const struct {
        const char* name;
        QString typed;
        Qt::Key key;
    } cases[] = {
        {"emptied, Tab", QString(), Qt::Key_Tab},
        {"emptied, Enter", QString(), Qt::Key_Return},
        {"changed, Esc", QStringLiteral("42"), Qt::Key_Escape},
        {"emptied, Esc", QString(), Qt::Key_Escape},
    };
    for (const auto& c : cases) {
        makeShow(3);
        open(file, 0, 2, 0, 0, 10001);
        QTest::mouseClick(form->btnDistribute, Qt::LeftButton);
        type(c.typed);
        QTest::keyClick(editor(), c.key);
        EXPECT_TRUE(form->isVisible()) << c.name;
        EXPECT_EQ(times(), "6333,3333,3335") << c.name;
        clickCell(1, 2);
        EXPECT_EQ(times(), "6333,3333,3335") << c.name;
    }
    // An emptied cell never reaches the slides: OK puts the value back first.
    makeShow(3);
    open(file, 0, 2, 0, 0, 10001);
    QTest::mouseClick(form->btnDistribute, Qt::LeftButton);
    type(QString());
    form->btnOk->click();
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(slide(0).Additional_Time, 6333);
}

TEST_F(DistSoundTimeFormTest, TimesHoldAtMostSixDigits) {
    makeShow(3);
    open(tone(4000), 0, 2);
    // Letters and the minus sign are dropped and only the first six digits are kept, which leaves
    // 123456.
    type(QStringLiteral("12a34567-8"));
    EXPECT_EQ(editor()->text(), QStringLiteral("123456"));
}

// ---- OK and Cancel ----

TEST_F(DistSoundTimeFormTest, OkTimesEverySlideButTheLastWhichWaitsForTheSound) {
    const QString file = tone(4000);
    const struct {
        int time;
        int transition;
        int expectedTransition;
    } slides[] = {
        {2000, 3000, 1500},                     // the transition leaves the slide 500 ms
        {400, 3000, 1},                         // too short for any: 1 ms
        {500, 3000, 1},     {5000, 3000, 3000}, // long enough: unchanged
        {777, 100, 100},                        // the last slide
    };
    // Runs once per track; the last slide's Duration must name the ended state of the track that
    // was chosen.
    for (int trackNumber = 0; trackNumber < 2; ++trackNumber) {
        makeShow(6);
        // Slides 1..5 take the table's values; slide 0 stays outside the range with its 1000 and
        // its ssDuration.
        for (int i = 0; i < 5; ++i) {
            slide(i + 1).Additional_Time = slides[i].time;
            slide(i + 1).Transition.Milliseconds = slides[i].transition;
            slide(i + 1).Duration = sdTimeElapsed;
        }
        slide(5).Duration = sdTimeElapsed;
        open(file, 1, 5, trackNumber);
        form->btnOk->click();
        EXPECT_EQ(form->result(), QDialog::Accepted);
        EXPECT_TRUE(show->Modified);
        // Only the first four slides keep their times; the last is checked on its own below.
        for (int i = 0; i < 4; ++i) {
            const TSlide& s = slide(i + 1);
            EXPECT_EQ(s.Duration, sdTimeElapsed) << i;
            EXPECT_EQ(s.Additional_Time, slides[i].time) << i;
            EXPECT_EQ(s.Transition.Milliseconds, slides[i].expectedTransition) << i;
            EXPECT_FALSE(s.Style_Sheet_Options.Contains(ssDuration)) << i;
        }
        const TSlide& last = slide(5);
        EXPECT_EQ(last.Duration, trackNumber == 0 ? sdForeSoundEnded : sdBackSoundEnded);
        // The last slide's time of 777 is dropped to 0, while its transition of 100 is kept.
        EXPECT_EQ(last.Additional_Time, 0);
        EXPECT_EQ(last.Transition.Milliseconds, 100);
        EXPECT_FALSE(last.Style_Sheet_Options.Contains(ssDuration));
        // Slides outside the range are left alone.
        EXPECT_EQ(slide(0).Additional_Time, 1000);
        EXPECT_TRUE(slide(0).Style_Sheet_Options.Contains(ssDuration));
    }
}

TEST_F(DistSoundTimeFormTest, OkWritesTheEditedTimes) {
    makeShow(3);
    open(tone(12000), 0, 2, 0, 0, 10001);
    QTest::mouseClick(form->btnDistribute, Qt::LeftButton);
    // Tab after Distribute moves to row 2 without changing any time.
    QTest::keyClick(editor(), Qt::Key_Tab);
    type(QStringLiteral("2000"));
    QTest::mouseClick(form->btnOk, Qt::LeftButton);
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(slide(0).Additional_Time, 6333);
    EXPECT_EQ(slide(1).Additional_Time, 2000);
    // A time of 2000 with a 3000 ms transition gets a transition of 1500, as in the OK table
    // above.
    EXPECT_EQ(slide(1).Transition.Milliseconds, 1500);
    // The grid's time for the last slide is not written; the slide waits for the sound to end
    // instead.
    EXPECT_EQ(slide(2).Additional_Time, 0);
    EXPECT_EQ(slide(2).Duration, sdForeSoundEnded);
}

TEST_F(DistSoundTimeFormTest, CancelChangesNothing) {
    makeShow(3);
    open(tone(12000), 0, 2, 0, 0, 10001);
    QTest::mouseClick(form->btnDistribute, Qt::LeftButton);
    type(QStringLiteral("9999"));
    // Tab commits 9999 to the grid, so Cancel is thrown away with a changed grid, not an untouched
    // one.
    QTest::keyClick(editor(), Qt::Key_Tab);
    QTest::mouseClick(form->btnCancel, Qt::LeftButton);
    EXPECT_EQ(form->result(), QDialog::Rejected);
    EXPECT_FALSE(show->Modified);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(slide(i).Additional_Time, 1000 * (i + 1)) << i;
        EXPECT_EQ(slide(i).Transition.Milliseconds, 3000) << i;
        EXPECT_TRUE(slide(i).Style_Sheet_Options.Contains(ssDuration)) << i;
    }
}

// ---- The playing time ----

TEST_F(DistSoundTimeFormTest, ThePlayingTimeIsCutAtTheStopPointAndLessTheStartPoint) {
    const QString file = tone(3000);
    const struct {
        int start;
        int stop;
        int playing;
    } cases[] = {{0, 0, 3000},      {500, 0, 2500},    {0, 9000, 3000},
                 {200, 9000, 2800}, {100, 2000, 1900}, {0, 3000, 3000}};
    for (const auto& c : cases) {
        makeShow(2);
        // Uses track B with two slides, so the playing time is read from whichever track was
        // given.
        open(file, 0, 1, 1, c.start, c.stop);
        EXPECT_EQ(form->PlayingTime(), c.playing) << c.start << "-" << c.stop;
        EXPECT_EQ(form->lbHeader->text(), QStringLiteral("File tone3000.wav: %1 msec.").arg(c.playing));
    }
}

TEST_F(DistSoundTimeFormTest, ASoundTooShortOrUnreadableIsToldAndTheDialogCloses) {
    const QString shortTone = tone(1400);
    // Three slides need 1500 ms; 1400 ms falls short, and so does 1600 ms less a start of 200, a
    // start beyond the end, a missing file, a damaged file or a file that is not a sound.
    const struct {
        const char* name;
        QString file;
        QByteArray content; // written to file when not null
        int start;
    } cases[] = {
        {"1400 ms for 3 slides", shortTone, {}, 0},
        {"1600 ms less a start of 200", tone(1600), {}, 200},
        {"a start beyond the end", shortTone, {}, 5000},
        {"missing", dir.filePath(QStringLiteral("gone.wav")), {}, 0},
        {"damaged", dir.filePath(QStringLiteral("damaged.wav")),
         QByteArray("RIFF") + QByteArray(4, '\x40') + QByteArray("WAVEfmt ") + QByteArray(20, '\xFF'), 0},
        {"not a sound", dir.filePath(QStringLiteral("text.mp3")), QByteArray("only a line of text\n"), 0},
    };
    for (const auto& c : cases) {
        lvtest::messages().Reset();
        // A default QByteArray is null, so files are written only for the cases that give content.
        if (!c.content.isNull())
            lvtest::writeFile(c.file, c.content);
        makeShow(3);
        open(c.file, 0, 2, 0, c.start, 0);
        ASSERT_TRUE(lvtest::waitFor([&] { return !form->isVisible(); }, 5000)) << c.name;
        EXPECT_EQ(form->result(), QDialog::Rejected) << c.name;
        ASSERT_EQ(lvtest::messages().Shown().size(), 1) << c.name;
        EXPECT_EQ(lvtest::messages().Shown()[0].Caption, QStringLiteral("Error"));
        EXPECT_EQ(lvtest::messages().Shown()[0].Text, kInsufficient);
        EXPECT_EQ(lvtest::messages().Shown()[0].Type, mtError);
        EXPECT_FALSE(show->Modified) << c.name;
        // Slide 0 keeps the 1000 that makeShow gave it, so nothing reached the slides.
        EXPECT_EQ(slide(0).Additional_Time, 1000) << c.name;
    }
    // Exactly 500 ms a slide is enough.
    lvtest::messages().Reset();
    makeShow(3);
    // 1500 ms over three slides is exactly 500 ms each, which the dialog accepts.
    open(tone(1500), 0, 2);
    // Gives the dialog time to close itself before checking that it stayed open.
    QTest::qWait(50);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(lvtest::messages().Shown().isEmpty());
}

TEST_F(DistSoundTimeFormTest, TheOpenerChangesNothingWhenTheSoundIsTooShort) {
    makeShow(2);
    TSlideSound& track = slide(0).TrackA;
    track.FileName = dir.filePath(QStringLiteral("missing.ogg"));
    // The opener returns false and shows one message when the sound cannot serve the range, here a
    // file that does not exist, and leaves the show unmodified.
    EXPECT_FALSE(DistributeSoundTime(nullptr, *show, 0, 1, track, settings));
    EXPECT_EQ(lvtest::messages().Shown().size(), 1);
    EXPECT_FALSE(show->Modified);
}

} // namespace
