// The property pages' commands in the main window: the caption list with the caption dialog for
// real, caption effects, sound files, samples and fades, textures, and applying style-sheet parts.

#include "DesignerTestWindow.h"
#include "designer/MixedStateControls.h"
#include "designer/PropertyTabs.h"
#include "designer/SlideCaptionForm.h"
#include "designer/SlideshowDesign.h"

#include "model/SlideList.h"
#include "player/Sound.h"
#include "support/SoundFixtures.h"
#include "support/TestSupport.h"
#include "widgets/DialogService.h"
#include "widgets/ListDrawGrid.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QSlider>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Colours as the model keeps them: red in the low byte.
constexpr TColor kRed = 0x0000FF;
// With red in the low byte, blue sits in the third byte. The colour dialog's answer QColor(0, 0,
// 255) is stored in a caption as exactly this value.
constexpr TColor kBlue = 0xFF0000;
constexpr TColor kLime = 0x00FF00;

// Builds a designer main window with quiet services for each test and scripts its message boxes
// and file, font and colour dialogs. Each test then drives controls on the property tabs or
// actions on the form, and checks the show's model and its Modified flag.
class PropertyTabCommandsTest : public testing::Test {
protected:
    // The message queue is emptied first, so answers or shown boxes from an earlier test cannot
    // leak into this one.
    PropertyTabCommandsTest() {
        lvtest::messages().Reset();
        // dir, settings, dialogs and dialogScope are members declared before form, so they already
        // exist when this body runs.
        TDesignerServices s = lvtest::quietDesignerServices(settings, dir.path());
        form = std::make_unique<TSlideshowDesignForm>(QStringList{"/s"}, s);
        tabs = form->PageControl1;
    }
    // Fails the test if a queued message answer was never used, if the dialog script is not done,
    // or if a dialog the script did not expect was requested.
    ~PropertyTabCommandsTest() override {
        EXPECT_EQ(lvtest::messages().PendingAnswers(), 0);
        EXPECT_TRUE(dialogs.Done());
        EXPECT_TRUE(dialogs.Unexpected.isEmpty());
    }

    // Blank slides get a duration of zero. ImageListBoxChange is then called, so the form handles
    // the new slides the way it handles any change to its slide list.
    void addSlides(int count) {
        lvtest::appendBlankSlides(*form->Show, count, 0);
        form->ImageListBoxChange();
    }
    // No bounds check: the index must name an existing slide.
    TSlide& slide(int index) { return *form->Show->Slides().Slide(index); }
    // The caption is owned by the slide through its unique_ptr. The returned reference lets a test
    // set more fields in one line, as in addCaption(0, "a").Font.Color = kRed.
    TSlideCaption& addCaption(int index, const QString& text) {
        auto caption = std::make_unique<TSlideCaption>();
        caption->Lines = QStringList{text};
        slide(index).Captions.push_back(std::move(caption));
        return *slide(index).Captions.back();
    }

    // Modified is cleared after selecting, so a true flag later can only come from the command
    // under test.
    void select(std::initializer_list<int> indexes) {
        lvtest::selectSlides(*form, indexes);
        form->Show->Modified = false;
    }

    // Looks up a child of the property tabs by object name. A missing name is recorded as a test
    // failure, and the result is then null.
    template <typename T> T* control(const char* name) const {
        T* widget = tabs->findChild<T*>(QLatin1String(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QComboBox* captionList() const { return control<QComboBox>("cbCaptions"); }
    // Actions are looked up on the whole form rather than on the tab pages.
    void trigger(const char* action) { form->findChild<QAction*>(QLatin1String(action))->trigger(); }

    // Answers the caption dialog once it is up: edit changes it, then OK (or Cancel).
    void answerCaptionDialog(bool ok, std::function<void(TSlideCaptionForm&)> edit = {}) {
        // A zero-time single shot runs from the event loop that the modal dialog starts. It must
        // be queued before the click, because the click does not return until the dialog closes.
        // Each call answers one dialog only.
        QTimer::singleShot(0, [this, ok, edit] {
            // If the active modal widget is not the caption dialog, the cast yields null and
            // nothing is counted. A test's dialog count then shows that the dialog never opened.
            auto* dialog = qobject_cast<TSlideCaptionForm*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            ++captionDialogs;
            if (edit)
                edit(*dialog);
            // OK is pressed through the dialog's own button, so its normal accept path runs.
            // Cancel goes through reject().
            if (ok)
                dialog->BitBtn1->click();
            else
                dialog->reject();
        });
    }

    // Declared first because settings builds its file paths from it, and members are built in
    // declaration order.
    QTemporaryDir dir;
    TSettings settings{dir.filePath(QStringLiteral("user.ini")), dir.filePath(QStringLiteral("system.ini"))};
    TScriptedDialogService dialogs;
    // Built after dialogs, which it takes, and destroyed before it.
    TDialogServiceScope dialogScope{dialogs};
    // Destroyed before the dialog scope and the settings, since members are destroyed in reverse
    // order.
    std::unique_ptr<TSlideshowDesignForm> form;
    TPropertyTabs* tabs = nullptr;
    int captionDialogs = 0;
};

// ---- The caption list ----

TEST_F(PropertyTabCommandsTest, AddedCaptionTakesItsTextsWidthAndIsChosen) {
    // The existing caption makes the added one the second entry, so a chosen index of 1 shows the
    // new caption was picked rather than the first.
    addSlides(2);
    addCaption(1, QStringLiteral("first"));
    select({1});
    answerCaptionDialog(
        true, [](TSlideCaptionForm& dialog) { dialog.Memo1->setPlainText(QStringLiteral("A new caption")); });
    control<QPushButton>("btnAdd_Caption")->click();
    EXPECT_EQ(captionDialogs, 1);
    ASSERT_EQ(slide(1).Captions.size(), 2u);
    const TSlideCaption& added = *slide(1).Captions.back();
    EXPECT_EQ(added.Lines.join(QString()), QStringLiteral("A new caption"));
    // The new caption's width is set from its own text, which is therefore more than zero for a
    // non-empty line.
    EXPECT_EQ(added.CaptionWidth, added.TextWidth());
    EXPECT_GT(added.CaptionWidth, 0);
    EXPECT_EQ(captionList()->count(), 2);
    EXPECT_EQ(captionList()->currentIndex(), 1);
    EXPECT_TRUE(form->Show->Modified);
    EXPECT_TRUE(control<QPushButton>("btnEdit_Caption")->isEnabled());
}

// Both the add and the edit dialog are cancelled. Because select cleared Modified, a false flag at
// the end means neither command touched the show.
TEST_F(PropertyTabCommandsTest, CancelledAddOrEditChangesNothing) {
    addSlides(1);
    addCaption(0, QStringLiteral("kept"));
    select({0});
    answerCaptionDialog(
        false, [](TSlideCaptionForm& dialog) { dialog.Memo1->setPlainText(QStringLiteral("lost")); });
    control<QPushButton>("btnAdd_Caption")->click();
    // A second answer is needed because each queued answer fires once and serves only the first
    // dialog.
    answerCaptionDialog(
        false, [](TSlideCaptionForm& dialog) { dialog.Memo1->setPlainText(QStringLiteral("lost")); });
    control<QPushButton>("btnEdit_Caption")->click();
    EXPECT_EQ(captionDialogs, 2);
    ASSERT_EQ(slide(0).Captions.size(), 1u);
    EXPECT_EQ(slide(0).Captions[0]->Lines, QStringList{QStringLiteral("kept")});
    EXPECT_EQ(captionList()->count(), 1);
    EXPECT_FALSE(form->Show->Modified);
}

// Only the chosen caption (index 1) may change. Its list entry must show the new text.
TEST_F(PropertyTabCommandsTest, EditChangesTheChosenCaptionAndItsEntry) {
    addSlides(1);
    addCaption(0, QStringLiteral("one"));
    addCaption(0, QStringLiteral("two"));
    select({0});
    captionList()->setCurrentIndex(1);
    answerCaptionDialog(
        true, [](TSlideCaptionForm& dialog) { dialog.Memo1->setPlainText(QStringLiteral("second")); });
    control<QPushButton>("btnEdit_Caption")->click();
    EXPECT_EQ(slide(0).Captions[1]->Lines.join(QString()), QStringLiteral("second"));
    EXPECT_EQ(slide(0).Captions[0]->Lines, QStringList{QStringLiteral("one")});
    EXPECT_EQ(captionList()->itemText(1), QStringLiteral("second"));
    EXPECT_TRUE(form->Show->Modified);
}

TEST_F(PropertyTabCommandsTest, DeletingChoosesTheEntryBeforeOrNoneAfterTheFirst) {
    // deleted is the caption index removed, and chosenAfter is the list's index afterwards.
    // Deleting 2 chooses 1 and deleting 1 chooses 0, i.e. the entry before it. Deleting 0 leaves
    // no entry chosen (-1).
    const struct {
        int deleted;
        int chosenAfter;
    } cases[] = {{0, -1}, {2, 1}, {1, 0}};
    for (const auto& c : cases) {
        // Each case starts over from one slide with captions zero, one and two.
        form->Show->Slides().Clear();
        addSlides(1);
        for (const char* text : {"zero", "one", "two"})
            addCaption(0, QLatin1String(text));
        select({0});
        captionList()->setCurrentIndex(c.deleted);
        // Reset drops the previous round's shown boxes, so Shown()[0] is this round's question.
        // Expect then answers the "Confirm delete" box with Yes.
        lvtest::messages().Reset();
        lvtest::messages().Expect(QStringLiteral("Confirm delete"), mrYes);
        control<QPushButton>("btnDelete_Caption")->click();
        ASSERT_EQ(lvtest::messages().Shown().size(), 1);
        const TMessageRequest& question = lvtest::messages().Shown()[0];
        // The question joins a fixed prefix, a \r and the deleted caption's text. Deleting index 2
        // asks "Do you really want to delete the caption:\rtwo".
        EXPECT_EQ(question.Text, QStringLiteral("Do you really want to delete the caption:\r") +
                                     QStringList({"zero", "one", "two"})[c.deleted]);
        EXPECT_EQ(question.Buttons, QList<TMsgDlgBtn>({mbYes, mbNo}));
        // No is the default button, so confirming takes a deliberate Yes.
        EXPECT_EQ(question.DefaultButton, mbNo);
        EXPECT_EQ(slide(0).Captions.size(), 2u);
        EXPECT_EQ(captionList()->count(), 2);
        EXPECT_EQ(captionList()->currentIndex(), c.chosenAfter) << "deleted " << c.deleted;
        EXPECT_TRUE(form->Show->Modified);
    }
}

TEST_F(PropertyTabCommandsTest, NoToTheDeleteQuestionKeepsTheCaption) {
    addSlides(1);
    addCaption(0, QStringLiteral("stays"));
    select({0});
    // With No as the answer, the caption, the chosen entry and the clean Modified flag all stay as
    // they were.
    lvtest::messages().Expect(QStringLiteral("Confirm delete"), mrNo);
    control<QPushButton>("btnDelete_Caption")->click();
    EXPECT_EQ(slide(0).Captions.size(), 1u);
    EXPECT_EQ(captionList()->currentIndex(), 0);
    EXPECT_FALSE(form->Show->Modified);
}

// The show box acts on the chosen caption only. After caption 1 is hidden, choosing caption 0
// makes the box show caption 0's own state, which is still visible.
TEST_F(PropertyTabCommandsTest, ShowBoxHidesAndShowsTheChosenCaption) {
    addSlides(1);
    addCaption(0, QStringLiteral("one"));
    addCaption(0, QStringLiteral("two"));
    select({0});
    captionList()->setCurrentIndex(1);
    auto* show = control<TMixedCheckBox>("cbxShow_Caption");
    EXPECT_TRUE(show->isChecked());
    show->click();
    EXPECT_FALSE(slide(0).Captions[1]->Visible);
    EXPECT_TRUE(slide(0).Captions[0]->Visible);
    EXPECT_TRUE(form->Show->Modified);
    captionList()->setCurrentIndex(0);
    EXPECT_TRUE(show->isChecked()) << "the box follows the chosen caption";
}

// ---- Caption effects ----

TEST_F(PropertyTabCommandsTest, MatchBackgroundGivesEachSlidesCaptionsThatSlidesColour) {
    // Each slide gets a different background and two captions. Selecting slides 0 and 1 tests that
    // every caption takes its own slide's colour, not one shared colour.
    addSlides(3);
    slide(0).Background.Color = kRed;
    slide(1).Background.Color = kBlue;
    slide(2).Background.Color = kLime;
    for (int i = 0; i < 3; ++i) {
        addCaption(i, QStringLiteral("a"));
        addCaption(i, QStringLiteral("b"));
    }
    select({0, 1});
    trigger("CaptionMatchBackground1");
    for (int i = 0; i < 2; ++i)
        for (const auto& caption : slide(i).Captions)
            EXPECT_EQ(caption->BackColor, slide(i).Background.Color) << i;
    // Slide 2 is outside the selection, so its caption keeps the default back colour.
    EXPECT_EQ(slide(2).Captions[0]->BackColor, clWhite) << "not selected";
    EXPECT_TRUE(form->Show->Modified);
}

// One action sets the font of all three captions across slides 0 and 1. The dialog opens with the
// font of the first caption in the selection.
TEST_F(PropertyTabCommandsTest, FontAndColourGoToEveryCaptionOfTheSelection) {
    addSlides(3);
    addCaption(0, QStringLiteral("a")).Font.Color = kRed;
    addCaption(1, QStringLiteral("b"));
    addCaption(1, QStringLiteral("c"));
    addCaption(2, QStringLiteral("untouched"));
    select({0, 1});
    QFont chosen(QStringLiteral("DejaVu Sans"), 14);
    chosen.setBold(true);
    dialogs.ExpectFont(chosen);
    trigger("CaptionFont2");
    ASSERT_EQ(dialogs.FontRequests.size(), 1);
    // The first caption only had its colour changed, so its family is the caption default.
    EXPECT_EQ(dialogs.FontRequests[0].Font.family(), QStringLiteral("Times New Roman"))
        << "starts with the first caption's font";
    for (int i = 0; i < 2; ++i)
        for (const auto& caption : slide(i).Captions) {
            EXPECT_EQ(caption->Font.Name, QStringLiteral("DejaVu Sans"));
            EXPECT_EQ(caption->Font.Size, 14);
            EXPECT_TRUE(caption->Font.Style.Contains(fsBold));
        }
    EXPECT_EQ(slide(2).Captions[0]->Font.Size, TSlideCaption().Font.Size);
    EXPECT_TRUE(form->Show->Modified);

    form->Show->Modified = false;
    // The colour dialog starts from the first caption's back colour, the default white. Answering
    // pure blue stores kBlue in every selected caption.
    dialogs.ExpectColor(QColor(0, 0, 255));
    trigger("CaptionColor1");
    EXPECT_EQ(dialogs.ColorRequests[0].Color, QColor(255, 255, 255)) << "the first caption's colour";
    EXPECT_EQ(slide(1).Captions[1]->BackColor, kBlue);
    EXPECT_EQ(slide(2).Captions[0]->BackColor, clWhite);
    EXPECT_TRUE(form->Show->Modified);

    form->Show->Modified = false;
    // The cancelled colour dialog must leave the kBlue set just before in place.
    dialogs.ExpectCancel(TScriptedDialogService::TKind::Color);
    trigger("CaptionColor2");
    EXPECT_EQ(slide(0).Captions[0]->BackColor, kBlue);
    EXPECT_FALSE(form->Show->Modified) << "a cancelled dialog changes nothing";
}

// ---- Style-sheet parts ----

TEST_F(PropertyTabCommandsTest, ApplyingAStyleSheetPartOnlyAddsIt) {
    // Slide 0 already uses the duration part. Applying the transition part to slides 0 and 1 must
    // add to each slide's options and never replace them.
    addSlides(3);
    slide(0).Style_Sheet_Options.Include(ssDuration);
    addCaption(0, QStringLiteral("a"));
    select({0, 1});
    trigger("pmTransition");
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(slide(i).Style_Sheet_Options.Contains(ssTransition)) << i;
    EXPECT_TRUE(slide(0).Style_Sheet_Options.Contains(ssDuration)) << "kept";
    EXPECT_FALSE(slide(2).Style_Sheet_Options.Contains(ssTransition)) << "not selected";
    EXPECT_FALSE(slide(0).Captions[0]->OwnStyleFlags.Contains(ssTransition)) << "a slide part";
    // Every selected slide now takes the transition, so the mixed box is fully checked rather than
    // partly.
    EXPECT_EQ(control<TMixedCheckBox>("cbxStyleSheetTransition")->checkState(), Qt::Checked);
    EXPECT_TRUE(form->Show->Modified);

    form->Show->Modified = false;
    // The second action for the same part finds nothing to add, so it must not mark the show
    // changed.
    trigger("miTransition");
    EXPECT_FALSE(form->Show->Modified) << "already taken from the style sheet";

    trigger("pmImageBorder");
    EXPECT_TRUE(slide(1).Style_Sheet_Options.Contains(ssImageBorder));
    EXPECT_EQ(control<TMixedCheckBox>("cbxStyleSheetImageBorder")->checkState(), Qt::Checked);
}

// A caption part goes into each caption's own flags, not the slide's options. Slide 1 has no
// captions, and the only selected caption already has the font part, so applying it changes
// nothing.
TEST_F(PropertyTabCommandsTest, ApplyingACaptionPartMarksOnlyRealChanges) {
    addSlides(3);
    addCaption(0, QStringLiteral("a")).OwnStyleFlags.Include(ssCaptionFont);
    select({0, 1}); // slide 1 has no captions
    trigger("miCaptionFont");
    EXPECT_FALSE(form->Show->Modified) << "the captions already take the font";
    EXPECT_FALSE(slide(0).Style_Sheet_Options.Contains(ssCaptionFont)) << "a caption part";

    addCaption(2, QStringLiteral("b"));
    // Slide 2 has one caption without the border part and one with it. Applying the part adds it
    // to the first, a real change, and leaves both flagged.
    addCaption(2, QStringLiteral("c")).OwnStyleFlags.Include(ssCaptionBorder);
    select({2});
    trigger("pmCaptionBorder");
    EXPECT_TRUE(form->Show->Modified);
    for (const auto& caption : slide(2).Captions)
        EXPECT_TRUE(caption->OwnStyleFlags.Contains(ssCaptionBorder));
}

// ---- Sound tracks ----

TEST_F(PropertyTabCommandsTest, PlayASoundWithoutAFileAsksForOneAndStaysOffWhenCancelled) {
    // Turning the sound on without a file opens a file dialog. A cancelled dialog must leave the
    // box unchecked and the show unchanged.
    addSlides(1);
    select({0});
    auto* box = control<TMixedCheckBox>("cbxPlayBackgroundSound");
    dialogs.ExpectCancel(TScriptedDialogService::TKind::OpenFiles);
    box->click();
    ASSERT_EQ(dialogs.FileRequests.size(), 1);
    EXPECT_EQ(dialogs.FileRequests[0].Title, QStringLiteral("Pick a Sound File"));
    EXPECT_TRUE(dialogs.FileRequests[0].Filter.contains(QStringLiteral("*.midi")));
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(slide(0).TrackB.Play_Sound);
    EXPECT_FALSE(form->Show->Modified);

    // The mixed-case path is checked to be stored exactly as chosen.
    const QString file = dir.filePath(QStringLiteral("Music/Theme.MP3"));
    dialogs.ExpectOpenFiles({file});
    box->click();
    EXPECT_TRUE(box->isChecked());
    EXPECT_TRUE(slide(0).TrackB.Play_Sound);
    EXPECT_EQ(slide(0).TrackB.FileName, file) << "stored as given";
    EXPECT_FALSE(slide(0).TrackA.Play_Sound);
    EXPECT_EQ(control<QLabel>("lblBackgroundSoundFileName")->text(), slide(0).TrackB.FileNamePart());
    for (const char* name : {"btnChangeBackgroundSound", "btnPlayBackgroundSound", "btnSetBackgroundStart"})
        EXPECT_TRUE(control<QPushButton>(name)->isEnabled()) << name;
    EXPECT_TRUE(form->Show->Modified);

    // Unchecking clears the file label and disables playing and setting the start.
    box->click();
    EXPECT_FALSE(slide(0).TrackB.Play_Sound);
    EXPECT_EQ(control<QLabel>("lblBackgroundSoundFileName")->text(), QString());
    for (const char* name : {"btnPlayBackgroundSound", "btnSetBackgroundStart"})
        EXPECT_FALSE(control<QPushButton>(name)->isEnabled()) << name;
}

// Each round first sets start 1500 and stop 4000 and clears Modified. Round one changes a.wav to
// b.wav and is a change. Round two picks b.wav again: the points are still reset to 0, but the
// show is not marked changed.
TEST_F(PropertyTabCommandsTest, AChosenSoundFileResetsTheStartAndStopPoints) {
    addSlides(1);
    TSlideSound& track = slide(0).TrackA;
    track.Play_Sound = true;
    track.FileName = dir.filePath(QStringLiteral("a.wav"));
    select({0});
    const struct {
        QString file;
        bool modified;
    } cases[] = {{dir.filePath(QStringLiteral("b.wav")), true},
                 {dir.filePath(QStringLiteral("b.wav")), false}};
    for (const auto& c : cases) {
        track.StartPoint = 1500;
        track.StopPoint = 4000;
        form->Show->Modified = false;
        dialogs.ExpectOpenFiles({c.file});
        control<QPushButton>("btnChangeForegroundSound")->click();
        EXPECT_EQ(track.FileName, c.file);
        EXPECT_EQ(track.StartPoint, 0);
        EXPECT_EQ(track.StopPoint, 0);
        EXPECT_EQ(form->Show->Modified, c.modified) << "the same file again is no change";
    }
    // After round one the track holds b.wav, so the last dialog opens at that file.
    EXPECT_EQ(dialogs.FileRequests.back().FileName, dir.filePath(QStringLiteral("b.wav")))
        << "the dialog starts at the track's file";
}

// The file does not exist. The error box names it, no sample is kept, and nothing in the show
// changes.
TEST_F(PropertyTabCommandsTest, SampleTellsAFileThatCannotBePlayed) {
    addSlides(1);
    slide(0).TrackA.Play_Sound = true;
    slide(0).TrackA.FileName = dir.filePath(QStringLiteral("gone.wav"));
    select({0});
    control<QPushButton>("btnPlayForegroundSound")->click();
    ASSERT_EQ(lvtest::messages().Shown().size(), 1);
    EXPECT_EQ(lvtest::messages().Shown()[0].Caption, QStringLiteral("Playback Error"));
    EXPECT_EQ(lvtest::messages().Shown()[0].Text,
              QStringLiteral("File ") + slide(0).TrackA.FileName +
                  QStringLiteral(" could not be played.\rThe file may not be on disk."));
    EXPECT_EQ(tabs->Sample(), nullptr);
    EXPECT_FALSE(form->Show->Modified);
}

// With no sound device (here: an output driver that does not exist) the box says so, with the
// file's name; a playable file is never called missing.
TEST_F(PropertyTabCommandsTest, SampleWithoutASoundDeviceSaysSo) {
    // A tenth as many samples as the one-second tone in the next test.
    std::vector<std::int16_t> samples(2 * 4410, 1000);
    const QString file = lvtest::writeWav(dir.filePath(QStringLiteral("tone.wav")), samples);
    // The sound system is closed so that the next sample opens it again and reads the changed
    // driver variable.
    CloseSoundSystem();
    const QByteArray driver = qgetenv("SDL_AUDIODRIVER");
    qputenv("SDL_AUDIODRIVER", "lumenvale-no-such-driver");
    addSlides(1);
    slide(0).TrackA.Play_Sound = true;
    slide(0).TrackA.FileName = file;
    select({0});
    control<QPushButton>("btnPlayForegroundSound")->click();
    // The driver variable is restored and the sound system closed again before any assertion. A
    // failing check therefore cannot leave later tests without their real driver.
    qputenv("SDL_AUDIODRIVER", driver);
    CloseSoundSystem();
    ASSERT_EQ(lvtest::messages().Shown().size(), 1);
    EXPECT_EQ(lvtest::messages().Shown()[0].Caption, QStringLiteral("Playback Error"));
    EXPECT_EQ(lvtest::messages().Shown()[0].Text,
              QStringLiteral("File ") + file +
                  QStringLiteral(" could not be played.\rNo sound device is available."));
    EXPECT_EQ(tabs->Sample(), nullptr);
}

// The sample keeps playing after the click returns, and the form stays enabled, so the window is
// not blocked while it plays.
TEST_F(PropertyTabCommandsTest, SamplePlaysTheStartOfTheFileWhileTheWindowStaysUsable) {
    std::vector<std::int16_t> samples(2 * 44100, 1000); // one second
    const QString file = lvtest::writeWav(dir.filePath(QStringLiteral("tone.wav")), samples);
    addSlides(1);
    slide(0).TrackB.Play_Sound = true;
    slide(0).TrackB.FileName = file;
    slide(0).TrackB.Volume = 128;
    select({0});
    control<QPushButton>("btnPlayBackgroundSound")->click();
    EXPECT_TRUE(lvtest::messages().Shown().isEmpty());
    ASSERT_NE(tabs->Sample(), nullptr);
    EXPECT_GE(tabs->Sample()->GetPosition(), 0) << "playing";
    EXPECT_EQ(tabs->Sample()->GetVolume(), 128);
    EXPECT_TRUE(form->isEnabled());
}

TEST_F(PropertyTabCommandsTest, FadeOptionsMoveTheVolumeAndGiveMissingFadeTimesADefault) {
    // option is the fade combo's index and volume the expected result. Option 2 sets 0, option 1
    // sets 256, and option 0 keeps the 100 set below.
    const struct {
        int option;
        int volume; // -1: the volume stays
    } cases[] = {{2, 0}, {1, 256}, {0, -1}};
    for (const auto& c : cases) {
        form->Show->Slides().Clear();
        addSlides(3);
        slide(0).TrackA.FadeTime = 0;
        slide(1).TrackA.FadeTime = 1500;
        slide(2).TrackA.FadeTime = 0;
        for (int i = 0; i < 3; ++i)
            slide(i).TrackA.Volume = 100;
        select({0, 1});
        lvtest::messages().Reset();
        auto* fade = control<QComboBox>("cbForegroundSoundFadeOption");
        // setCurrentIndex does not emit activated, which Qt sends only for user choices, so the
        // signal is emitted by hand.
        fade->setCurrentIndex(c.option);
        emit fade->activated(c.option);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(slide(i).TrackA.FadeOption, c.option) << i;
            EXPECT_EQ(slide(i).TrackA.Volume, c.volume < 0 ? 100 : c.volume) << "option " << c.option;
        }
        // Slide 0 had no fade time and receives the default 4000. Slide 1's own 1500 stays, and
        // the one warning reports the default.
        EXPECT_EQ(slide(0).TrackA.FadeTime, 4000);
        EXPECT_EQ(slide(1).TrackA.FadeTime, 1500) << "a fade time of its own stays";
        EXPECT_EQ(slide(2).TrackA.FadeTime, 0) << "not selected";
        EXPECT_EQ(slide(0).TrackB.FadeTime, 0) << "the other track";
        ASSERT_EQ(lvtest::messages().Shown().size(), 1) << "option " << c.option;
        EXPECT_EQ(lvtest::messages().Shown()[0].Caption, QStringLiteral("Warning"));
        EXPECT_EQ(lvtest::messages().Shown()[0].Text,
                  QStringLiteral("One or more fade times have been set to a default value"));
        EXPECT_TRUE(form->Show->Modified);
        // The volume slider must match the volume written to the selected slides.
        EXPECT_EQ(control<QSlider>("tbForegroundVolume")->value(), c.volume < 0 ? 100 : c.volume);
    }
}

// With every selected slide already having a fade time, no default is applied and no warning is
// shown.
TEST_F(PropertyTabCommandsTest, NoWarningWhenEverySelectedSlideHasAFadeTime) {
    addSlides(1);
    slide(0).TrackB.FadeTime = 700;
    select({0});
    auto* fade = control<QComboBox>("cbBackgroundSoundFadeOption");
    fade->setCurrentIndex(0);
    emit fade->activated(0);
    EXPECT_TRUE(lvtest::messages().Shown().isEmpty());
    EXPECT_EQ(slide(0).TrackB.FadeTime, 700);
}

// ---- Texture ----

TEST_F(PropertyTabCommandsTest, ATextureMustBeABitmap) {
    // A JPEG chosen as texture is refused with a message. The old texture and the clean Modified
    // flag stay.
    addSlides(1);
    slide(0).Background.Texture = dir.filePath(QStringLiteral("old.bmp"));
    slide(0).Background.Use_Texture = true;
    select({0});
    dialogs.ExpectOpenFiles({dir.filePath(QStringLiteral("photo.jpg"))});
    control<QPushButton>("btnChangeTexture")->click();
    ASSERT_EQ(lvtest::messages().Shown().size(), 1);
    EXPECT_EQ(lvtest::messages().Shown()[0].Caption, QStringLiteral("Please choose a bitmap"));
    EXPECT_EQ(lvtest::messages().Shown()[0].Text, QStringLiteral("The texture file must be a bitmap."));
    EXPECT_EQ(slide(0).Background.Texture, dir.filePath(QStringLiteral("old.bmp")));
    EXPECT_FALSE(form->Show->Modified);
    EXPECT_EQ(dialogs.FileRequests[0].Title, QStringLiteral("Choose an Image File for Texture"));

    // An upper-case BMP extension is accepted, and the label shows the file name without its
    // folder.
    const QString bitmap = dir.filePath(QStringLiteral("Stone.BMP"));
    dialogs.ExpectOpenFiles({bitmap});
    control<QPushButton>("btnChangeTexture")->click();
    EXPECT_EQ(slide(0).Background.Texture, bitmap);
    EXPECT_EQ(control<QLabel>("lbTexture")->text(), QStringLiteral("Stone.BMP"));
    EXPECT_TRUE(form->Show->Modified);
}

// As with the sound box, a cancelled file dialog leaves the texture box unchecked. A chosen bitmap
// turns it on and sets the file.
TEST_F(PropertyTabCommandsTest, UseATextureWithoutOneAsksAndStaysOffWhenNoneIsChosen) {
    addSlides(1);
    select({0});
    auto* box = control<TMixedCheckBox>("cbxUseTexture");
    dialogs.ExpectCancel(TScriptedDialogService::TKind::OpenFiles);
    box->click();
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(slide(0).Background.Use_Texture);

    const QString bitmap = dir.filePath(QStringLiteral("cloth.bmp"));
    dialogs.ExpectOpenFiles({bitmap});
    box->click();
    EXPECT_TRUE(slide(0).Background.Use_Texture);
    EXPECT_EQ(slide(0).Background.Texture, bitmap);
    EXPECT_TRUE(box->isChecked());
    EXPECT_TRUE(form->Show->Modified);
}

// ---- The owner-drawn lists ----

// What a delegate left unpainted.
constexpr QRgb kUnpainted = 0xFFFF00FF;

// Draws entry row of list through its delegate into a picture of the row's size.
QImage drawEntry(QComboBox* list, int row, QSize size) {
    // Filling with kUnpainted first makes any pixel the delegate skips keep that value.
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(kUnpainted);
    QPainter painter(&picture);
    QStyleOptionViewItem option;
    option.initFrom(list->view());
    option.rect = QRect(QPoint(0, 0), size);
    // The selected state is cleared, so the entry is drawn in its normal colours rather than as
    // highlighted.
    option.state &= ~QStyle::State_Selected;
    list->itemDelegate()->paint(&painter, option, list->model()->index(row, 0));
    return picture;
}

// The loops include bottom and right. For QRect(3, 3, 54, 12) that is x 3 to 56 and y 3 to 14,
// i.e. 54 by 12 pixels. Masking off the top byte compares plain RGB.
QSet<QRgb> coloursOf(const QImage& picture, const QRect& inside) {
    QSet<QRgb> colours;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            colours.insert(picture.pixel(x, y) & 0xFFFFFF);
    return colours;
}

// The inner rectangle leaves 3 pixels on each side of the 60 by 18 row. This skips any frame, so
// only the pattern area is checked.
TEST_F(PropertyTabCommandsTest, BrushEntriesShowTheirPatternInBlackOnTheSlidesBackground) {
    addSlides(1);
    slide(0).Background.Color = kBlue;
    select({0});
    auto* brushes = control<QComboBox>("cbBrushStyle");
    const QSize size(60, 18);
    const QRect inside(3, 3, 54, 12);
    // In QRgb order blue is the low byte, the same colour as kBlue in the model's order.
    const QRgb blue = 0x0000FF, black = 0x000000;
    // The clear brush shows only the slide's background. The cross brush adds black lines to it.
    EXPECT_EQ(coloursOf(drawEntry(brushes, brushes->findData(bsClear), size), inside), QSet<QRgb>{blue});
    EXPECT_EQ(coloursOf(drawEntry(brushes, brushes->findData(bsCross), size), inside),
              QSet<QRgb>({blue, black}));
}

// The size hint gives 32 pixels of height even though the option's rect is only 10 high. Drawing
// into that height must paint text and leave no pixel unpainted.
TEST_F(PropertyTabCommandsTest, CaptionEntriesAreTwoTextLinesHigh) {
    addSlides(1);
    addCaption(0, QStringLiteral("A caption long enough to need more than one line in the list"));
    select({0});
    QComboBox* list = captionList();
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 200, 10);
    EXPECT_EQ(list->itemDelegate()->sizeHint(option, list->model()->index(0, 0)).height(), 32);
    const QImage picture = drawEntry(list, 0, QSize(200, 32));
    EXPECT_GT(coloursOf(picture, QRect(0, 0, 200, 32)).size(), 1) << "the text is drawn";
    EXPECT_FALSE(coloursOf(picture, QRect(0, 0, 200, 32)).contains(kUnpainted & 0xFFFFFF))
        << "the whole row is filled";
}

} // namespace
