// The Video Center: its modes and remembered choices, the two lists (shows with a video are never
// offered again), video creation from the bottom of the list with Stop, Delete and Regenerate,
// and the burn flow's questions over a fake burner. Shows are one blank slide of 200 ms, so each
// video is a few seconds of Video CD.

#include "distribution/VideoCtrForm.h"

#include "FakeDiscBurner.h"
#include "LvToolRun.h"
#include "base/ProgramTitle.h"
#include "distribution/CDWrite.h"
#include "distribution/TransFormUnit.h"
#include "distribution/VideoIni.h"
#include "model/ImageList.h"
#include "model/Slide.h"
#include "model/SlideList.h"
#include "model/SlideShow.h"
#include "model/TransitionUnit.h"
#include "platform/App_Common.h"
#include "platform/TerminationSignals.h"
#include "support/DvdImage.h"
#include "support/Leftovers.h"
#include "support/ScopedToolPath.h"
#include "support/ScreenSaverService.h"
#include "support/TestSupport.h"
#include "support/VideoProbe.h"
#include "widgets/DialogService.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDBusConnection>
#include <QDateTime>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>

namespace {

using TState = TFakeDiscBurner::TState;

constexpr int kMonitorIndex = 0; // the sorted list's positions
// Positions 1 and 2, the two Full Screen modes, have no constant here; the frame size test and the
// memory test use those numbers directly.
constexpr int kNtscDvdIndex = 3;
constexpr int kNtscSvcdIndex = 4;
constexpr int kNtscVcdIndex = 5;
constexpr int kPalDvdIndex = 6;
constexpr int kPalSvcdIndex = 7;
constexpr int kPalVcdIndex = 8;
// The ids of the two buttons in rgVideoFormatItems, which selectFormat clicks by id; the same
// numbers pick a catalogue section in TVideoList::Load and the file extension in catalogued (kAvi
// gives .avi, anything else .mpg).
constexpr int kAvi = 0, kMpeg = 1;

// Returns the items' texts in the list's own order, so comparing against a QStringList also checks
// how the form sorted the list.
QStringList texts(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out.append(list->item(i)->text());
    return out;
}

// Only fully checked items count; an unchecked or partially checked item is left out, and the
// order is the list's.
QStringList ticked(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->checkState() == Qt::Checked)
            out.append(list->item(i)->text());
    }
    return out;
}

// Each test gets a fresh temporary documents folder holding the settings files and "My Slide
// Shows", plus a fake burner state, so no choice, catalogue or video carries over from one test to
// the next.
class VideoCtrForm : public testing::Test {
protected:
    void SetUp() override {
        // Clears the boxes recorded and the answers queued by an earlier test, so Shown() and
        // PendingAnswers() concern this test alone.
        lvtest::messages().Reset();
        // Every path below is built inside docs, so without a valid temporary folder the test
        // cannot go on.
        ASSERT_TRUE(docs.isValid());
        shows = docs.filePath(QStringLiteral("My Slide Shows"));
        QDir().mkpath(shows);
        // One writer at /dev/sr0 and a blank disc are the default drive state; burn tests clear or
        // replace Drives through the shared state between clicks.
        state->Drives = {TFakeDiscBurner::Writer(QStringLiteral("/dev/sr0"), true, true)};
        state->Disc.Status = TDiscStatus::Blank;
    }
    void TearDown() override {
        // The form is destroyed first, so any question it asks while closing is matched against
        // the queued answers before they are counted.
        form.reset();
        // Every answer queued with Expect must have been used; a test that queues a box the form
        // never shows fails here.
        EXPECT_EQ(lvtest::messages().PendingAnswers(), 0);
    }

    // A show of one slide of ms (200 by default) at the size of a Video CD's picture: blank, or a
    // picture (from which a DVD video takes its thumbnail).
    QString saveShow(const QString& relative, bool withPicture = false, int ms = 200) {
        // relative may hold a subfolder ("old/garden.sho"), which mkpath creates, so a show can
        // sit below My Slide Shows.
        const QString path = QDir(shows).filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        TImageList thumbnails;
        TSlideShow show(nullptr, &thumbnails);
        // 352 x 288 is the PAL Video CD frame, the mode most tests pick, so a video needs no
        // scaling of the show.
        show.CurrentSize = QSize(352, 288);
        auto slide = std::make_unique<TSlide>(&show);
        slide->Style_Sheet_Options = SStyleSheetOptions();
        // With sdTimeElapsed the slide lasts Additional_Time milliseconds; ms is 60000 where a run
        // must still be under way when it is stopped or killed.
        slide->Duration = sdTimeElapsed;
        slide->Additional_Time = ms;
        slide->Transition.Milliseconds = 100;
        if (withPicture) {
            QImage picture(352, 288, QImage::Format_RGB32);
            picture.fill(0xFF3060C0u);
            // The picture gets the show's own base name and folder: "trip.sho" gives "trip.png"
            // beside it.
            slide->FileName = QFileInfo(path).path() + QLatin1Char('/') + QFileInfo(path).completeBaseName() +
                              QStringLiteral(".png");
            EXPECT_TRUE(picture.save(slide->FileName));
            // The placement gives the height first and then the width, as the large show in the
            // memory test also does.
            slide->Placement = TPlacement{288, 352, 0, 0};
        }
        TSlide::AddToShow(std::move(slide), show, 0);
        show.FileName = path;
        // The first argument is true exactly for a ".bld" path, so "party.bld" and "gamma.bld" are
        // written in that form and the rest in the other.
        EXPECT_TRUE(show.SaveToFile(path.endsWith(QLatin1String(".bld")), false));
        return path;
    }

    // A catalogue entry (and a stand-in video file) for show in the section of mode folder and format.
    QString catalogued(const QString& modeFolder, int format, const QString& show, bool selected) {
        // The video goes in the mode's folder under My Slide Shows with the show's base name: mode
        // "Video VCD PAL", kMpeg and ".../trip.sho" give "My Slide Shows/Video VCD PAL/trip.mpg".
        const QString video =
            QDir(shows).filePath(modeFolder + QLatin1Char('/') + QFileInfo(show).completeBaseName() +
                                 (format == kAvi ? QStringLiteral(".avi") : QStringLiteral(".mpg")));
        // Five bytes that are no video; the DVD tests overwrite this file with ffmpegVideo when
        // they need real content.
        lvtest::writeFile(video, "video");
        TVideoList list(docs.path());
        // The entry goes in the section of this mode folder and format; the tests that open the
        // form afterwards find it in lbAvailable, and its show is no longer offered for
        // conversion.
        list.Load(modeFolder, format);
        // The record holds, in order, whether it is ticked for burning, the video's path, the
        // show's path and false.
        list.Add(std::make_unique<TVideoRecord>(TVideoRecord{selected, video, show, false}));
        return video;
    }

    void writeChoice(const char* name, int value) {
        // Choices live in the PROCESS section; they must be written before open(), since the
        // reopened form in the remembered-choices test shows they are read when the form is built.
        settings.RegWriteInteger(QStringLiteral("PROCESS"), QLatin1String(name), value);
    }

    // realBurner: the writer the settings name, burning for real; else the fake burner and a
    // recorded burn.
    void open(bool realBurner = false) {
        TVideoCtrServices s;
        s.Settings = settings;
        s.DocumentsFolder = docs.path();
        // 1280 x 1024 fixes the monitor mode's frame: 352 x 1024 / 1280 = 281.6, which rounds to
        // 282.
        s.ScreenSize = QSize(1280, 1024);
        if (!realBurner) {
            // Each writer wraps a new fake burner over the one shared state, so the drives a test
            // sets reach the next burn and every call, Shutdown included, is recorded in
            // state->Calls.
            s.MakeWriter = [this] {
                return std::make_unique<TCDWrite>(std::make_unique<TFakeDiscBurner>(state));
            };
            // The burn is only recorded and answers burnSucceeds, so no disc tool runs; with
            // realBurner both services are left unset and the form burns with its own writer,
            // which the DVD image test points at a file.
            s.BurnDisc = [this](TCDWrite&, const TVideoDiscBurn& burn) {
                burns.push_back(burn);
                return burnSucceeds;
            };
        }
        // Called for each generator the form prepares, for a show's video and for a DVD menu
        // alike; the fixed seed makes runs repeat, and the thumbnail's base name ("trip", "menu")
        // records which one ran.
        s.PrepareGenerator = [this](TTransitionForm& generator) {
            generator.Seed = 3;
            generated.append(QFileInfo(generator.ThumbnailPath()).completeBaseName());
            if (onGenerator)
                onGenerator(generator);
        };
        // Empty unless a Locate File test connects to a private bus.
        s.Bus = busFor;
        s.OpenFolder = openFolder;
        form = std::make_unique<TVideoCtrForm>(nullptr, s);
        form->show();
    }
    void selectMode(int index) {
        // The change handler is called right after the index is set, so FrameSize, ModeFolder,
        // MaxDiscItems and the lists read afterwards belong to the new mode.
        form->cbOutputFormat->setCurrentIndex(index);
        form->cbOutputFormatChange();
    }
    // Clicking the button goes through the button group as a user's click does, so the form's
    // reaction to a format change runs.
    void selectFormat(int format) { form->rgVideoFormatItems->button(format)->click(); }
    void tick(QListWidget* list, const QString& text, bool on = true) {
        // Exactly one item must carry the text; on a miss the assertion ends only this helper, and
        // the message names the text sought.
        const QList<QListWidgetItem*> items = list->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << text.toStdString();
        // Changing the check state alone is enough for the form to update its buttons, as the
        // tests that check btnBurn and btnCreateVideos right after a tick show.
        items.first()->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
    void selectVideo(const QString& text) {
        const QList<QListWidgetItem*> items = form->lbAvailable->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << text.toStdString();
        // Makes the item current, which Delete, Regenerate, Locate File and the tooltip act on;
        // its tick is not changed.
        form->lbAvailable->setCurrentItem(items.first());
    }
    QStringList shownCaptions() const {
        // The captions of every box shown since the last Reset, in the order they appeared.
        QStringList out;
        for (const TMessageRequest& request : lvtest::messages().Shown())
            out.append(request.Caption);
        return out;
    }
    bool controlsUnlocked() const {
        // The state every run, burn or failure must end in: Close, the mode list and the video
        // list usable again and Stop off.
        return form->btnCancel->isEnabled() && form->cbOutputFormat->isEnabled() &&
               form->lbAvailable->isEnabled() && !form->btnStop->isEnabled();
    }

    QTemporaryDir docs;
    QString shows;
    // Both files sit in the temporary folder, so the choices a test writes vanish with it.
    TSettings settings{docs.filePath(QStringLiteral("user.ini")),
                       docs.filePath(QStringLiteral("system.ini"))};
    // Shared with every fake burner the form makes, so it outlives each burner and still holds
    // Drives, Disc and Calls after the form has shut one down.
    std::shared_ptr<TState> state = std::make_shared<TState>();
    std::vector<TVideoDiscBurn> burns;
    // Set to false before a click to make the recorded burn fail.
    bool burnSucceeds = true;
    QStringList generated; // the videos' names in the order they were generated
    // Set by a test before it starts a run; it usually wraps the generator's OnProgress to stop or
    // signal at a chosen moment.
    std::function<void(TTransitionForm&)> onGenerator;
    std::optional<QDBusConnection> busFor;
    // Empty unless a test stands in for the desktop's program that opens folders.
    std::function<bool(const QString& folder)> openFolder;
    // Resetting it destroys the dialog, which is how tests reach what the form writes when it goes
    // away.
    std::unique_ptr<TVideoCtrForm> form;
};

// ---- Modes and remembered choices ----

TEST_F(VideoCtrForm, TheModeListIsSortedByTextAndTheDefaultsAreTheMonitorShapeInMpeg) {
    open();
    QStringList modeTexts;
    for (int i = 0; i < form->cbOutputFormat->count(); ++i)
        modeTexts.append(form->cbOutputFormat->itemText(i));
    // The texts are in alphabetical order, so the position constants above follow this order.
    EXPECT_EQ(modeTexts,
              (QStringList{"Current Monitor Aspect Ratio", "Full Screen MPEG-1", "Full Screen MPEG-2",
                           "NTSC DVD  (US/Japan)", "NTSC SuperVCD  (US/Japan)", "NTSC VCD  (US/Japan)",
                           "PAL DVD  (Europe)", "PAL SuperVCD  (Europe)", "PAL VCD  (Europe)"}));
    EXPECT_EQ(form->cbOutputFormat->currentIndex(), kMonitorIndex);
    // Without stored choices the first mode and MPEG are chosen.
    EXPECT_EQ(form->rgVideoFormatItems->checkedId(), kMpeg);
    EXPECT_TRUE(form->MpegFormat());
    EXPECT_EQ(form->ModeFolder(), QStringLiteral("Video MONITOR"));
    EXPECT_EQ(form->FrameSize(), QSize(352, 282)) << "352 x 1024 / 1280 = 281.6";
    EXPECT_TRUE(form->edDiscLabel->isVisibleTo(form.get()));
    EXPECT_TRUE(form->cbBurnMode->isVisibleTo(form.get()));
    EXPECT_FALSE(form->cbCodecs->isVisibleTo(form.get()));
    EXPECT_EQ(form->MaxDiscItems(), 0) << "no disc takes this mode";
    // The codec list is filled even while it is hidden in MPEG.
    ASSERT_GT(form->cbCodecs->count(), 0);
    EXPECT_EQ(form->cbCodecs->itemText(0), QStringLiteral("MPEG-4 Part 2"));
}

TEST_F(VideoCtrForm, EachModeHasItsFrameSizeFolderAndDiscSize) {
    // One row per mode position, with the frame size, the folder its videos go to and how many
    // MPEG videos its disc takes.
    const struct {
        int index;
        QSize frame;
        const char* folder;
        int discItems; // in MPEG
    } cases[] = {
        {0, {352, 282}, "Video MONITOR", 0},         {1, {1280, 1024}, "Video FullScr", 0},
        {2, {1280, 1024}, "Video FullScr MPEG2", 0}, {3, {720, 480}, "Video DVD NTSC", 8},
        {4, {480, 480}, "Video SVCD NTSC", 1},       {5, {352, 240}, "Video VCD NTSC", 1},
        {6, {720, 576}, "Video DVD PAL", 10},        {7, {480, 576}, "Video SVCD PAL", 1},
        {8, {352, 288}, "Video VCD PAL", 1},
    };
    open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        selectMode(c.index);
        EXPECT_EQ(form->FrameSize(), c.frame);
        EXPECT_EQ(form->ModeFolder(), QLatin1String(c.folder));
        EXPECT_EQ(form->MaxDiscItems(), c.discItems);
    }
    selectFormat(kAvi);
    EXPECT_EQ(form->MaxDiscItems(), 0) << "only MPEG goes on a video disc";
    // The monitor's shape rounds half to even and may be odd.
    EXPECT_EQ(VideoModeFrameSize(2, QSize(1360, 768)), QSize(352, 199));
    EXPECT_EQ(VideoModeFrameSize(2, QSize(1408, 1002)), QSize(352, 250)) << "250.5 rounds to 250";
}

TEST_F(VideoCtrForm, TheChoicesAreRememberedInProcess) {
    // With 99 stored the form shows index 0, and on closing it stores 0, not 99.
    writeChoice("AviCodec", 99); // out of range: the first codec
    open();
    EXPECT_EQ(form->cbCodecs->currentIndex(), 0);
    selectMode(kPalSvcdIndex);
    form->cbBurnMode->setCurrentIndex(1);
    form->edDiscLabel->setText(QStringLiteral("HOLIDAY"));
    form->cbxCloseGOP->setChecked(true);
    selectFormat(kAvi);
    form->close();
    // Closing and destroying the form first, so the choices are on disk before they are read back.
    form.reset();
    // Read through a const reference, so only the reading side of TSettings is used.
    const TSettings& s = settings;
    EXPECT_EQ(s.RegReadInteger("PROCESS", "VideoCtrOutput", -1), kPalSvcdIndex);
    EXPECT_EQ(s.RegReadInteger("PROCESS", "VideoCtrFormat", -1), kAvi);
    EXPECT_EQ(s.RegReadInteger("PROCESS", "VCD Burn Mode", -1), 1);
    EXPECT_EQ(s.RegReadInteger("PROCESS", "AviCodec", -1), 0);
    EXPECT_EQ(s.RegReadString("PROCESS", "Video Disc Label", {}), QStringLiteral("HOLIDAY"));
    EXPECT_TRUE(s.RegReadBool("PROCESS", "CloseGOP", false));

    // A new form built over the same settings must show every choice again.
    open();
    EXPECT_EQ(form->cbOutputFormat->currentText(), QStringLiteral("PAL SuperVCD  (Europe)"));
    EXPECT_EQ(form->rgVideoFormatItems->checkedId(), kAvi);
    EXPECT_EQ(form->cbBurnMode->currentIndex(), 1);
    EXPECT_EQ(form->edDiscLabel->text(), QStringLiteral("HOLIDAY"));
    EXPECT_TRUE(form->cbxCloseGOP->isChecked());
    // In AVI the codec list shows and the disc label hides, the other way round from MPEG.
    EXPECT_TRUE(form->cbCodecs->isVisibleTo(form.get()));
    EXPECT_FALSE(form->edDiscLabel->isVisibleTo(form.get()));
}

// ---- The lists ----

TEST_F(VideoCtrForm, ShowsWithAVideoAreNotOfferedAlsoWhenBrowsedOrDropped) {
    const QString trip = saveShow(QStringLiteral("trip.sho"));
    // A ".bld" show is offered just as a ".sho" one.
    saveShow(QStringLiteral("party.bld"));
    saveShow(QStringLiteral("old/garden.sho"));
    // A file that is no show lies in the same folder and must not be offered.
    lvtest::writeFile(QDir(shows).filePath(QStringLiteral("notes.txt")));
    // trip has an MPEG video for PAL Video CD, so in that mode it is listed among the videos and
    // not among the shows.
    catalogued(QStringLiteral("Video VCD PAL"), kMpeg, trip, false);
    const QString elsewhere = docs.filePath(QStringLiteral("Elsewhere/beach.sho"));
    lvtest::writeFile(elsewhere);
    writeChoice("VideoCtrOutput", kPalVcdIndex);
    open();
    EXPECT_EQ(texts(form->lbAvailable), QStringList{"trip"});
    // garden comes from the subfolder "old", so the shows below My Slide Shows are found too; none
    // is ticked when the form opens.
    EXPECT_EQ(texts(form->lbShowsToConvert), (QStringList{"garden", "party"}));

    // The same show in other letter case, and one from elsewhere: only the new one comes, ticked.
    TScriptedDialogService dialogs;
    const TDialogServiceScope scope(dialogs);
    // "TRIP.sho" names trip's show in other letter case and must be refused like trip itself,
    // while beach is new.
    dialogs.ExpectOpenFiles({QFileInfo(trip).path() + QStringLiteral("/TRIP.sho"), elsewhere});
    form->btnAddSlideShow->click();
    ASSERT_EQ(dialogs.FileRequests.size(), 1);
    EXPECT_EQ(dialogs.FileRequests[0].Folder, shows) << "the first browse starts in My Slide Shows";
    EXPECT_EQ(dialogs.FileRequests[0].Filter, QStringLiteral("Slide Shows (*.sho *.bld)"));
    // Only beach is added: the other-case name of a show with a video is treated as that show.
    EXPECT_EQ(texts(form->lbShowsToConvert), (QStringList{"beach", "garden", "party"}));
    EXPECT_EQ(ticked(form->lbShowsToConvert), QStringList{"beach"});
    EXPECT_TRUE(form->btnCreateVideos->isEnabled());
    EXPECT_TRUE(form->btnBurn->isEnabled()) << "one ticked show fills a Video CD";

    // Dropped from the file manager: a video's show, a listed show, a file that is no show, and a
    // new show in other letter case.
    const QString sea = lvtest::writeFile(docs.filePath(QStringLiteral("Elsewhere/Sea.BLD")));
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(trip), QUrl::fromLocalFile(elsewhere),
                   QUrl::fromLocalFile(QDir(shows).filePath(QStringLiteral("notes.txt"))),
                   QUrl::fromLocalFile(sea)});
    // The drag events go to the list's viewport, the widget inside the list that receives drags.
    QWidget* target = form->lbShowsToConvert->viewport();
    QDragEnterEvent enter(target->rect().center(), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    // The enter event has to be accepted, or no drop would follow it.
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(target->rect().center(), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    EXPECT_TRUE(drop.isAccepted());
    // beach is not listed twice, notes.txt and trip are refused, and Sea keeps its capitals; the
    // order ignores letter case, so "Sea" comes after "party".
    EXPECT_EQ(texts(form->lbShowsToConvert), (QStringList{"beach", "garden", "party", "Sea"}));
    // A dropped show comes in ticked, as a browsed one does, and beach keeps its tick.
    EXPECT_EQ(ticked(form->lbShowsToConvert), (QStringList{"beach", "Sea"}));
    EXPECT_EQ(texts(form->lbAvailable), QStringList{"trip"});

    // The next browse starts where the last one ended.
    form->close();
    // Both the browsed beach and the dropped Sea lie in Elsewhere; the folder is written when the
    // form closes.
    EXPECT_EQ(settings.RegReadString("PROCESS", "VideoAddDir", {}),
              docs.filePath(QStringLiteral("Elsewhere")));
}

TEST_F(VideoCtrForm, SwitchingFromMpegToAviKeepsTheMpegTicks) {
    const QString trip = saveShow(QStringLiteral("trip.sho"));
    const QString party = saveShow(QStringLiteral("party.sho"));
    catalogued(QStringLiteral("Video VCD PAL"), kMpeg, trip, false);
    catalogued(QStringLiteral("Video VCD PAL"), kMpeg, party, false);
    // party alone also has an AVI video, so in AVI the two shows swap lists.
    catalogued(QStringLiteral("Video VCD PAL"), kAvi, party, false);
    writeChoice("VideoCtrOutput", kPalVcdIndex);
    open();
    tick(form->lbAvailable, QStringLiteral("trip"));
    EXPECT_TRUE(form->btnBurn->isEnabled());
    // One ticked Video CD video turns on both Burn and Test Burn.
    EXPECT_TRUE(form->btnTestBurn->isEnabled());
    tick(form->lbAvailable, QStringLiteral("party"));
    EXPECT_FALSE(form->btnBurn->isEnabled()) << "a Video CD takes one video";
    // party's tick is taken back, so the only tick left to keep through the format switch is
    // trip's.
    tick(form->lbAvailable, QStringLiteral("party"), false);

    selectFormat(kAvi);
    EXPECT_EQ(texts(form->lbAvailable), QStringList{"party"});
    EXPECT_EQ(texts(form->lbShowsToConvert), QStringList{"trip"});
    // Nothing is ticked in the AVI list, and AVI takes no disc in any case.
    EXPECT_FALSE(form->btnBurn->isEnabled());
    EXPECT_FALSE(form->edDiscLabel->isVisibleTo(form.get()));
    EXPECT_FALSE(form->cbBurnMode->isVisibleTo(form.get()));
    EXPECT_FALSE(form->cbxCloseGOP->isVisibleTo(form.get()));

    selectFormat(kMpeg);
    // Back in MPEG the tick on trip comes back from the catalogue.
    EXPECT_EQ(ticked(form->lbAvailable), QStringList{"trip"});
    TVideoList stored(docs.path());
    stored.Load(QStringLiteral("Video VCD PAL"), kMpeg);
    // The catalogue keeps its entries in the order they were added: trip first, then party.
    ASSERT_EQ(stored.Count(), 2);
    EXPECT_TRUE(stored.Item(0)->Selected) << "the catalogue keeps the tick";
    EXPECT_FALSE(stored.Item(1)->Selected);
}

TEST_F(VideoCtrForm, AVideoOlderThanItsShowIsRedAndItsHintNamesTheShow) {
    const QString trip = saveShow(QStringLiteral("trip.sho"));
    const QString party = saveShow(QStringLiteral("party.sho"));
    const QString tripVideo = catalogued(QStringLiteral("Video VCD PAL"), kMpeg, trip, false);
    catalogued(QStringLiteral("Video VCD PAL"), kMpeg, party, false);
    QFile video(tripVideo);
    ASSERT_TRUE(video.open(QIODevice::ReadWrite));
    // The video is made an hour older than the show saved just now, so it is older than its show.
    ASSERT_TRUE(
        video.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    video.close();
    writeChoice("VideoCtrOutput", kPalVcdIndex);
    open();
    const QListWidgetItem* old =
        form->lbAvailable->findItems(QStringLiteral("trip"), Qt::MatchExactly).first();
    const QListWidgetItem* fresh =
        form->lbAvailable->findItems(QStringLiteral("party"), Qt::MatchExactly).first();
    // The video older than its show is painted red; the one made after its show is not.
    EXPECT_EQ(old->foreground().color(), QColor(Qt::red));
    EXPECT_NE(fresh->foreground().color(), QColor(Qt::red));

    // Delete needs a current video; ticks and colours alone do not turn it on.
    EXPECT_FALSE(form->btnDeleteVideo->isEnabled());
    selectVideo(QStringLiteral("trip"));
    EXPECT_TRUE(form->btnDeleteVideo->isEnabled());
    EXPECT_TRUE(form->btnRegenerate->isEnabled());
    // The list's tooltip ends with the path of the show the current video was made from.
    EXPECT_TRUE(form->lbAvailable->toolTip().endsWith(QStringLiteral("\n\nVideo generated from ") + trip));
}

// ---- Making videos ----

TEST_F(VideoCtrForm, CreateVideosWorksFromTheLastShowToTheFirstIntoTheModesFolder) {
    // The three shows list as alpha, beta, gamma, one of them a ".bld".
    saveShow(QStringLiteral("alpha.sho"));
    saveShow(QStringLiteral("beta.sho"));
    saveShow(QStringLiteral("gamma.bld"));
    writeChoice("VideoCtrOutput", kPalVcdIndex);
    open();
    EXPECT_FALSE(form->Panel2->isVisibleTo(form.get())) << "the idle dialog keeps no room for the preview";
    for (const char* name : {"alpha", "beta", "gamma"})
        tick(form->lbShowsToConvert, QLatin1String(name));
    // Each video starts on an empty bar, with the preview's panel in sight.
    QList<int> barAtStart;
    QList<int> previewHeights;
    // Captures the bar's value and the preview panel's height each time a video begins.
    onGenerator = [&](TTransitionForm&) {
        barAtStart << form->ProgressBar1->value();
        previewHeights << (form->Panel2->isVisible() ? form->Panel2->height() : 0);
    };
    form->btnCreateVideos->click();

    // The run starts at the bottom of the list, gamma, and works upwards to alpha.
    EXPECT_EQ(generated, (QStringList{"gamma", "beta", "alpha"}));
    EXPECT_EQ(shownCaptions(), QStringList{"Done"});
    // The single box is the "Done" box with this text.
    EXPECT_EQ(lvtest::messages().Shown().value(0).Text, QStringLiteral("Video generation is complete."));
    EXPECT_EQ(barAtStart, (QList<int>{0, 0, 0}));
    for (int height : previewHeights)
        EXPECT_GE(height, 160);
    EXPECT_FALSE(form->Panel2->isVisibleTo(form.get()));
    // The work done, the bar stays full, also when the lists change, until the next job.
    EXPECT_EQ(form->ProgressBar1->value(), form->ProgressBar1->maximum());
    EXPECT_GT(form->ProgressBar1->maximum(), 0);
    // An empty drop refreshes the lists, yet the bar stays full.
    form->DragDropFiles1ProcessDropped({});
    EXPECT_EQ(form->ProgressBar1->value(), form->ProgressBar1->maximum());
    // Each video exists in the mode's folder and has content.
    for (const char* name : {"alpha", "beta", "gamma"})
        EXPECT_TRUE(QFileInfo(shows + QStringLiteral("/Video VCD PAL/") + QLatin1String(name) +
                              QStringLiteral(".mpg"))
                        .size() > 0)
            << name;
    EXPECT_EQ(texts(form->lbAvailable), (QStringList{"alpha", "beta", "gamma"}));
    EXPECT_EQ(ticked(form->lbAvailable), QStringList()) << "made by Create Videos: not ticked for burning";
    // Every show that became a video has left the list of shows to convert.
    EXPECT_EQ(form->lbShowsToConvert->count(), 0);
    EXPECT_EQ(form->Catalogue().Count(), 3);
    EXPECT_TRUE(controlsUnlocked());
    // No show is ticked any more, so Create Videos is off.
    EXPECT_FALSE(form->btnCreateVideos->isEnabled());
}

// The process's resident memory in MB, as /proc/self/status gives it.
double residentMegabytes() {
    // The file exists on Linux only; elsewhere this returns 0, and the test that uses it then
    // fails its check that memory rose.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// A video of a large show takes hundreds of megabytes while it is made (pictures loaded
// ahead, transitions run on several cores, frames converted and encoded in segments); once the
// Video Center has made it, the designer holds no more than 50 MB above what it held before.
TEST_F(VideoCtrForm, MakingAVideoGivesItsMemoryBack) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' allocators keep freed memory on purpose (quarantine, shadow)";
#endif
    // Twelve photographs of 2560 x 1440 with a transition each make a show heavy enough to reach
    // the rise the test requires.
    const QString path = QDir(shows).filePath(QStringLiteral("holiday.sho"));
    {
        TImageList thumbnails;
        TSlideShow show(nullptr, &thumbnails);
        const QSize hd(2560, 1440);
        show.CurrentSize = hd;
        // Noisy photographs, each brought in by another kind of transition.
        const TTransitionType types[] = {ttBlend, ttWipe, ttCircle, ttBlock, ttRadial, ttSlide};
        for (int i = 0; i < 12; ++i) {
            QImage picture(hd, QImage::Format_RGB32);
            for (int y = 0; y < hd.height(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
                for (int x = 0; x < hd.width(); ++x)
                    line[x] = qRgb((x + i * 300) % 256, (y * 3 + x * 7 * i) % 256, (x * y + i) % 251);
            }
            const QString file = QDir(shows).filePath(QStringLiteral("photo%1.jpg").arg(i));
            ASSERT_TRUE(picture.save(file, "JPG", 90));
            auto slide = std::make_unique<TSlide>(&show);
            slide->FileName = file;
            // Height first, then width, as in saveShow's placement, so the picture fills the 2560
            // x 1440 frame.
            slide->Placement = TPlacement{std::int16_t(hd.height()), std::int16_t(hd.width()), 0, 0};
            slide->BorderWidth = 0;
            slide->Style_Sheet_Options = SStyleSheetOptions();
            slide->Duration = sdTimeElapsed;
            slide->Additional_Time = 400;
            // The transition number is the first row of that kind's transitions, stored as a byte.
            slide->Transition.TransitionNumber = static_cast<std::uint8_t>(FirstRowOfType(types[i % 6]));
            slide->Transition.Milliseconds = 1000;
            TSlide::AddToShow(std::move(slide), show, i);
        }
        show.FileName = path;
        // The block ends here, so the show, its slides and thumbnails are freed before memory is
        // measured.
        ASSERT_TRUE(show.SaveToFile(false, false));
    }
    writeChoice("VideoCtrOutput", 2); // Full Screen MPEG-2: the show's own size
    open();
    tick(form->lbShowsToConvert, QStringLiteral("holiday"));
    // Measured once the form is open and the show ticked, so only the video's own work counts.
    const double before = residentMegabytes();
    std::atomic<double> during{before};
    std::atomic<bool> made{false};
    // Samples the resident size every 5 ms while the click runs on this thread and keeps the
    // largest.
    std::thread watch([&] {
        while (!made) {
            during = std::max(during.load(), residentMegabytes());
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    form->btnCreateVideos->click();
    // The click returns only when the video is done (the "Done" box is checked right after), so
    // the sampling stops then.
    made = true;
    watch.join();
    const double after = residentMegabytes();
    ASSERT_EQ(shownCaptions(), QStringList{"Done"});
    EXPECT_GT(QFileInfo(shows + QStringLiteral("/Video FullScr MPEG2/holiday.mpg")).size(), 0);
    // A peak at least 80 MB above the start proves the video took enough memory for the check on
    // what was given back to mean something.
    EXPECT_GT(during, before + 80) << "the video took little memory: the check below shows nothing";
    EXPECT_LT(after, before + 50) << "before " << before << " MB, while making it " << during << " MB, after "
                                  << after << " MB";
}

TEST_F(VideoCtrForm, StopDuringTheSecondOfThreeKeepsTheFirstAndLeavesTheThirdTicked) {
    saveShow(QStringLiteral("alpha.sho"));
    saveShow(QStringLiteral("beta.sho"));
    saveShow(QStringLiteral("gamma.sho"));
    writeChoice("VideoCtrOutput", kPalVcdIndex);
    open();
    for (const char* name : {"alpha", "beta", "gamma"})
        tick(form->lbShowsToConvert, QLatin1String(name));
    bool stopped = false;
    onGenerator = [&](TTransitionForm& generator) {
        // Only the second generator, beta's, is wrapped; gamma runs to its end.
        if (generated.size() != 2)
            return;
        // Stop is clicked, and confirmed, while the second video is being written.
        auto inner = generator.OnProgress;
        generator.OnProgress = [&, inner](const TVideoProgress& progress) {
            // The stop comes while frames are written, once only, though progress keeps arriving.
            if (!stopped && progress.Label.startsWith(QStringLiteral("Writing Frame"))) {
                stopped = true;
                EXPECT_FALSE(form->close()) << "no closing while a video is made";
                // The Stop button asks a question captioned with a single space; Yes confirms it.
                lvtest::messages().Expect(QStringLiteral(" "), mrYes);
                form->btnStop->click();
            }
            // The form's own progress handling still runs for this report, after Stop was clicked.
            inner(progress);
        };
    };
    form->btnCreateVideosClick();

    EXPECT_TRUE(stopped);
    EXPECT_EQ(generated, (QStringList{"gamma", "beta"}));
    const QString folder = shows + QStringLiteral("/Video VCD PAL/");
    // The finished gamma video stays, while beta's half-made video is removed.
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("gamma.mpg")));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("beta.mpg")));
    EXPECT_EQ(texts(form->lbAvailable), QStringList{"gamma"});
    // beta returns to the shows, unticked; alpha, never reached, keeps its tick for another run.
    EXPECT_EQ(texts(form->lbShowsToConvert), (QStringList{"alpha", "beta"}));
    EXPECT_EQ(ticked(form->lbShowsToConvert), QStringList{"alpha"});
    EXPECT_FALSE(shownCaptions().contains(QStringLiteral("Done")));
    EXPECT_TRUE(controlsUnlocked());
    // Once the run has ended, closing is allowed again.
    EXPECT_TRUE(form->close());
}

// The videos made stay in the catalogue when the dialog is closed with its Close button: opened
// again, it lists them ready to burn and no longer offers their shows.
TEST_F(VideoCtrForm, VideosMadeAreStillListedWhenTheDialogOpensAgain) {
    const struct {
        // With -1 no mode is written, so the form keeps the mode a fresh settings file gives, the
        // monitor's.
        int index; // -1: the defaults
        const char* section;
        const char* folder;
    } cases[] = {
        {-1, "[Video MONITOR MPEG]", "Video MONITOR"},
        {kPalVcdIndex, "[Video VCD PAL MPEG]", "Video VCD PAL"},
    };
    saveShow(QStringLiteral("Trip.sho"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.section);
        if (c.index >= 0)
            writeChoice("VideoCtrOutput", c.index);
        open();
        tick(form->lbShowsToConvert, QStringLiteral("Trip"));
        form->btnCreateVideos->click();
        ASSERT_EQ(shownCaptions(), QStringList{"Done"});
        // The "Done" box has been checked; clearing it lets the second open and the next case
        // start with no box recorded.
        lvtest::messages().Reset();
        const QString video =
            shows + QLatin1Char('/') + QLatin1String(c.folder) + QStringLiteral("/Trip.mpg");
        // Close must hide the dialog and leave the catalogue on disk.
        form->btnCancel->click();
        EXPECT_FALSE(form->isVisible());
        form.reset();
        // The catalogue file sits in My Slide Shows and names the section and the video's full
        // path.
        const QByteArray ini = lvtest::readFile(shows + QStringLiteral("/videos.ini"));
        EXPECT_TRUE(ini.contains(c.section)) << ini.toStdString();
        EXPECT_TRUE(ini.contains(video.toUtf8())) << ini.toStdString();

        open();
        EXPECT_EQ(texts(form->lbAvailable), QStringList{"Trip"});
        // The show of a video made earlier is not offered again.
        EXPECT_EQ(texts(form->lbShowsToConvert), QStringList());
        EXPECT_TRUE(QFileInfo::exists(video));
        form->btnCancel->click();
        form.reset();
    }
}

// Another mode or format lists its own shows, none of them ticked: Create Videos has nothing to
// do and is not offered, and clicked all the same it makes nothing and says nothing.
TEST_F(VideoCtrForm, AfterAModeChangeNothingIsTickedAndCreateVideosIsOff) {
    saveShow(QStringLiteral("alpha.sho"));
    saveShow(QStringLiteral("beta.sho"));
    writeChoice("VideoCtrOutput", kPalVcdIndex);
    open();
    EXPECT_FALSE(form->btnCreateVideos->isEnabled());
    tick(form->lbShowsToConvert, QStringLiteral("alpha"));
    EXPECT_TRUE(form->btnCreateVideos->isEnabled());
    selectMode(kPalSvcdIndex);
    // A mode change leaves no show ticked, so neither button is offered.
    EXPECT_EQ(ticked(form->lbShowsToConvert), QStringList());
    EXPECT_FALSE(form->btnCreateVideos->isEnabled());
    EXPECT_FALSE(form->btnBurn->isEnabled());

    tick(form->lbShowsToConvert, QStringLiteral("beta"));
    EXPECT_TRUE(form->btnCreateVideos->isEnabled());
    selectFormat(kAvi);
    // A format change clears the ticks just as a mode change does.
    EXPECT_EQ(ticked(form->lbShowsToConvert), QStringList());
    EXPECT_FALSE(form->btnCreateVideos->isEnabled());

    // Called directly, as Create Videos is off; with nothing ticked it must return without a
    // generator or a box.
    form->btnCreateVideosClick();
    EXPECT_TRUE(generated.isEmpty());
    EXPECT_TRUE(shownCaptions().isEmpty()) << shownCaptions().join(' ').toStdString();
    EXPECT_TRUE(controlsUnlocked());
}

// Stopped while the sound is made (the progress bar runs without a known end then), the bar
// comes back to its empty 0 to 100.
TEST_F(VideoCtrForm, AfterStopTheProgressBarIsNoLongerBusy) {
    saveShow(QStringLiteral("alpha.sho"));
    writeChoice("VideoCtrOutput", kPalVcdIndex);
    open();
    tick(form->lbShowsToConvert, QStringLiteral("alpha"));
    bool stopped = false;
    // Every progress report passes to the form first, so the check below sees the bar as the form
    // left it.
    onGenerator = [&](TTransitionForm& generator) {
        auto inner = generator.OnProgress;
        generator.OnProgress = [&, inner](const TVideoProgress& progress) {
            inner(progress);
            // A report with no maximum and a label marks the sound's work, during which the bar is
            // busy (minimum and maximum both 0).
            if (!stopped && progress.Maximum == 0 && !progress.Label.isEmpty()) {
                stopped = true;
                EXPECT_EQ(form->ProgressBar1->maximum(), 0) << "busy while the sound is made";
                lvtest::messages().Expect(QStringLiteral(" "), mrYes);
                form->btnStop->click();
            }
        };
    };
    form->btnCreateVideos->click();
    ASSERT_TRUE(stopped);
    EXPECT_FALSE(shownCaptions().contains(QStringLiteral("Done")));
    EXPECT_EQ(form->ProgressBar1->minimum(), 0);
    EXPECT_EQ(form->ProgressBar1->maximum(), 100);
    // After Stop the bar is back to 0 to 100 at 0, no longer busy.
    EXPECT_EQ(form->ProgressBar1->value(), 0);
    EXPECT_TRUE(controlsUnlocked());
}

TEST_F(VideoCtrForm, AShowThatDoesNotLoadMakesNoVideoAndStopsTheRun) {
    saveShow(QStringLiteral("alpha.sho"));
    // Text that is no show, listed under the name "broken".
    lvtest::writeFile(QDir(shows).filePath(QStringLiteral("broken.sho")), "not a show at all");
    writeChoice("VideoCtrOutput", kPalVcdIndex);
    open();
    tick(form->lbShowsToConvert, QStringLiteral("alpha"));
    tick(form->lbShowsToConvert, QStringLiteral("broken"));
    form->btnCreateVideos->click();
    // "broken" sorts below "alpha", so it is taken first; it fails before any generator is
    // prepared and alpha is never begun.
    EXPECT_TRUE(generated.isEmpty()) << "broken comes first and ends the run";
    EXPECT_FALSE(shownCaptions().contains(QStringLiteral("Done")));
    EXPECT_FALSE(QFileInfo::exists(shows + QStringLiteral("/Video VCD PAL/broken.mpg")));
    EXPECT_EQ(form->lbAvailable->count(), 0);
    // alpha keeps its tick for another run.
    EXPECT_EQ(ticked(form->lbShowsToConvert), QStringList{"alpha"});
}

// A video made again under the name of an earlier one (a show of the same name, or a video the
// catalogue no longer lists): a run that is stopped or fails leaves the earlier video and its
// thumbnail as they were, and nothing of its own beside them.
TEST_F(VideoCtrForm, AStoppedOrFailedRunKeepsTheEarlierVideoOfItsName) {
    struct Case {
        const char* name;
        bool loads; // false: the show does not load, which fails its video
    };
    // One case stops a run that is writing frames, the other fails because its show does not load.
    const Case cases[] = {{"stopped while writing", true}, {"the show does not load", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = c.loads ? QStringLiteral("trip") : QStringLiteral("broken");
        if (c.loads)
            saveShow(name + QStringLiteral(".sho"));
        else
            lvtest::writeFile(QDir(shows).filePath(name + QStringLiteral(".sho")), "not a show at all");
        const QString folder = shows + QStringLiteral("/Video VCD PAL/");
        const QByteArray earlierVideo = "the earlier video of " + name.toUtf8();
        const QByteArray earlierThumbnail = "its thumbnail";
        // An earlier video and thumbnail of the same name that the catalogue does not list, so the
        // show is still offered and its new video would take the same file names.
        lvtest::writeFile(folder + name + QStringLiteral(".mpg"), earlierVideo);
        lvtest::writeFile(folder + name + QStringLiteral(".bmp"), earlierThumbnail);
        writeChoice("VideoCtrOutput", kPalVcdIndex);
        open();
        tick(form->lbShowsToConvert, name);
        bool stopped = false;
        onGenerator = [&](TTransitionForm& generator) {
            auto inner = generator.OnProgress;
            generator.OnProgress = [&, inner](const TVideoProgress& progress) {
                // In the failing case no generator runs, so this is never reached and stopped
                // stays false.
                if (!stopped && progress.Label.startsWith(QStringLiteral("Writing Frame"))) {
                    stopped = true;
                    lvtest::messages().Expect(QStringLiteral(" "), mrYes);
                    form->btnStop->click();
                }
                inner(progress);
            };
        };
        form->btnCreateVideosClick();

        EXPECT_EQ(stopped, c.loads);
        EXPECT_EQ(lvtest::readFile(folder + name + QStringLiteral(".mpg")).toStdString(),
                  earlierVideo.toStdString());
        EXPECT_EQ(lvtest::readFile(folder + name + QStringLiteral(".bmp")).toStdString(),
                  earlierThumbnail.toStdString());
        // The folder holds just the two earlier files, hidden entries included: the run left no
        // temporary file of its own.
        EXPECT_EQ(QDir(folder)
                      .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                      .join(' ')
                      .toStdString(),
                  (name + QStringLiteral(".bmp ") + name + QStringLiteral(".mpg")).toStdString());
        EXPECT_EQ(form->lbAvailable->count(), 0);
        EXPECT_TRUE(form->close());
        form.reset();
        // The folder and the recorded boxes are cleared, so the next case starts from nothing.
        QDir(folder).removeRecursively();
        lvtest::messages().Reset();
    }
}

// A video run killed outright leaves its temporary file beside the video and its sound's work
// folder (here a killed `lvtool video` of the same show into the same file: the Video Center
// makes videos with the same generator). The Video Center's next video clears both away.
TEST_F(VideoCtrForm, WhatAKilledVideoRunLeftIsClearedByTheNextVideo) {
    // A show of one minute keeps the killed run still at work when it is killed.
    const QString trip = saveShow(QStringLiteral("trip.sho"), false, 60000);
    const QString folder = shows + QStringLiteral("/Video VCD PAL/");
    QDir().mkpath(folder);
    // The temporary folder's entries before any run, to compare against at the end.
    const QStringList workBefore = lvtest::entriesBelow(GetTempFolder());
    {
        QProcess killed;
        // lvtool is started with the same show and target file, and the call returns once anything
        // appears in the video folder, that is once the run is under way.
        ASSERT_TRUE(lvtest::startLvToolUnderWay(
            killed,
            {QStringLiteral("video"), trip, folder + QStringLiteral("trip.mpg"), QStringLiteral("--mode"),
             QStringLiteral("1"), QStringLiteral("--format"), QStringLiteral("mpeg")},
            [&] { return !lvtest::entriesBelow(folder).isEmpty(); }))
            << killed.readAllStandardError().toStdString();
        // SIGKILL gives the process no chance to clean up, so its temporary file and sound work
        // stay behind.
        ASSERT_EQ(::kill(static_cast<pid_t>(killed.processId()), SIGKILL), 0);
        ASSERT_TRUE(killed.waitForFinished(60000));
    }
    ASSERT_FALSE(lvtest::entriesBelow(folder).isEmpty());
    // The killed run must have left work in the temporary folder, or the end check proves nothing.
    ASSERT_NE(lvtest::entriesBelow(GetTempFolder()), workBefore) << "the killed run left no work";

    // The same path is saved again as a 200 ms show, so the Video Center's run is short.
    saveShow(QStringLiteral("trip.sho"));
    writeChoice("VideoCtrOutput", kPalVcdIndex);
    open();
    tick(form->lbShowsToConvert, QStringLiteral("trip"));
    form->btnCreateVideos->click();
    EXPECT_EQ(shownCaptions(), QStringList{"Done"});
    // Only the finished video remains; the killed run's temporary file beside it is gone.
    EXPECT_EQ(lvtest::entriesBelow(folder), QStringList{"trip.mpg"});
    EXPECT_GT(QFileInfo(folder + QStringLiteral("trip.mpg")).size(), 0);
    // The killed run's sound work has gone from the temporary folder too.
    EXPECT_EQ(lvtest::entriesBelow(GetTempFolder()), workBefore);
}

// ---- Delete and Regenerate ----

TEST_F(VideoCtrForm, DeleteAsksThenReturnsTheShowUnticked) {
    const QString trip = saveShow(QStringLiteral("trip.sho"));
    // This video is ticked for burning, yet its show returns unticked.
    const QString video = catalogued(QStringLiteral("Video VCD PAL"), kMpeg, trip, true);
    lvtest::writeFile(QFileInfo(video).path() + QStringLiteral("/trip.bmp"));
    writeChoice("VideoCtrOutput", kPalVcdIndex);
    open();
    selectVideo(QStringLiteral("trip"));
    // No keeps the video and the question is asked again below; both boxes are captioned "Delete
    // the video?".
    lvtest::messages().Expect(QStringLiteral("Delete the video?"), mrNo);
    form->btnDeleteVideo->click();
    EXPECT_TRUE(QFileInfo::exists(video));
    EXPECT_EQ(lvtest::messages().Shown().value(0).Text,
              QStringLiteral("Do you want to delete trip.mpg and return the slide show to the \"Shows to "
                             "Generate\" list?"));

    lvtest::messages().Expect(QStringLiteral("Delete the video?"), mrYes);
    form->btnDeleteVideo->click();
    EXPECT_FALSE(QFileInfo::exists(video));
    // The thumbnail beside the video goes with it.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(video).path() + QStringLiteral("/trip.bmp")));
    EXPECT_EQ(form->lbAvailable->count(), 0);
    EXPECT_EQ(form->Catalogue().Count(), 0);
    // The show returns to the shows to convert, unticked.
    EXPECT_EQ(texts(form->lbShowsToConvert), QStringList{"trip"});
    EXPECT_EQ(ticked(form->lbShowsToConvert), QStringList());
}

TEST_F(VideoCtrForm, RegenerateReturnsTheShowTickedWithoutASecondQuestion) {
    const QString trip = saveShow(QStringLiteral("trip.sho"));
    const QString video = catalogued(QStringLiteral("Video VCD PAL"), kMpeg, trip, false);
    writeChoice("VideoCtrOutput", kPalVcdIndex);
    open();
    selectVideo(QStringLiteral("trip"));
    lvtest::messages().Expect(QStringLiteral("Regenerate the video?"), mrYes);
    form->btnRegenerate->click();
    // One box only: Regenerate deletes without asking a second time.
    EXPECT_EQ(shownCaptions(), QStringList{"Regenerate the video?"});
    EXPECT_EQ(lvtest::messages().Shown().value(0).Text,
              QStringLiteral("Do you want to regenerate trip.mpg?"));
    EXPECT_FALSE(QFileInfo::exists(video));
    // The show returns ticked, ready for Create Videos.
    EXPECT_EQ(ticked(form->lbShowsToConvert), QStringList{"trip"});
    EXPECT_TRUE(form->btnCreateVideos->isEnabled());
}

TEST_F(VideoCtrForm, AVideoWhoseShowIsGoneCannotBeRegeneratedButCanBeDeleted) {
    // A show path that is never saved, so the video's show is gone.
    const QString gone = docs.filePath(QStringLiteral("gone.sho"));
    const QString video = catalogued(QStringLiteral("Video VCD PAL"), kMpeg, gone, false);
    writeChoice("VideoCtrOutput", kPalVcdIndex);
    open();
    selectVideo(QStringLiteral("gone"));
    form->btnRegenerate->click();
    // Regenerate refuses at once, with no question, and keeps the video.
    ASSERT_EQ(shownCaptions(), QStringList{"Cannot Regenerate"});
    EXPECT_EQ(lvtest::messages().Shown()[0].Text,
              QStringLiteral("The slide show file for this video \ris no longer on disk."));
    EXPECT_TRUE(QFileInfo::exists(video));

    selectVideo(QStringLiteral("gone"));
    lvtest::messages().Expect(QStringLiteral("Delete the video?"), mrYes);
    form->btnDeleteVideo->click();
    // After the confirmation a second box of the error type follows, yet the video is deleted.
    EXPECT_EQ(lvtest::messages().Shown()[1].Type, mtError);
    EXPECT_FALSE(QFileInfo::exists(video));
    // No show file exists, so nothing is returned to the shows.
    EXPECT_EQ(form->lbShowsToConvert->count(), 0) << "no show to return";
}

// ---- Locate File ----

// The file manager's service on a private bus, on a thread of its own (the dialog waits for the
// answer): it records the items it is asked to show.
class RecordingFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    // record receives the item URIs of each ShowItems call; ShowItems' second argument is ignored.
    explicit RecordingFileManager(std::function<void(const QStringList&)> record)
        : record_(std::move(record)) {}

public slots:
    void ShowItems(const QStringList& uris, const QString&) { record_(uris); }

private:
    std::function<void(const QStringList&)> record_;
};

class FileManagerService : public QThread {
public:
    // address is a private bus's address, on which the service registers under the file manager's
    // name.
    explicit FileManagerService(QString address) : address_(std::move(address)) {}
    ~FileManagerService() override {
        // Leaves the thread's event loop and waits for run to unregister and disconnect.
        quit();
        wait();
    }
    QStringList shown() const {
        // shown_ is written on the service's thread and read on the test's, hence the lock.
        std::lock_guard lock(mutex_);
        return shown_;
    }
    // Released once registration has been tried; registered is written before the release, so the
    // test may read it after acquire.
    QSemaphore ready;
    bool registered = false;

protected:
    void run() override {
        const QString name = QStringLiteral("recording-file-manager");
        {
            // Made on this thread, so that its calls are answered here.
            RecordingFileManager service([this](const QStringList& uris) {
                std::lock_guard lock(mutex_);
                shown_ << uris;
            });
            // A named connection made on this thread, so its calls are answered on this thread's
            // event loop.
            QDBusConnection bus = QDBusConnection::connectToBus(address_, name);
            // Registration stops at the first step that fails and leaves registered false.
            registered = bus.isConnected() &&
                         bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &service,
                                            QDBusConnection::ExportAllSlots) &&
                         bus.registerService(QStringLiteral("org.freedesktop.FileManager1"));
            ready.release();
            // Serves calls until the destructor's quit().
            exec();
            bus.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
        }
        // The connection is dropped after the block, once the service object no longer exists.
        QDBusConnection::disconnectFromBus(name);
    }

private:
    QString address_;
    mutable std::mutex mutex_;
    QStringList shown_; // guarded by mutex_
};

TEST_F(VideoCtrForm, LocateFileAsksTheFileManagerToShowTheFile) {
    // A private bus daemon for this test alone, so the desktop's own bus is not touched.
    const lvtest::PrivateBus bus;
    ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon did not start";
    FileManagerService fileManager(bus.address);
    fileManager.start();
    fileManager.ready.acquire();
    ASSERT_TRUE(fileManager.registered);
    // The Video Center's side of the bus, handed to the form through busFor.
    const QDBusConnection caller = QDBusConnection::connectToBus(bus.address, QStringLiteral("video-center"));
    busFor = caller;

    // A name with a space, which QUrl::fromLocalFile writes as %20 in the URI sent.
    const QString trip = saveShow(QStringLiteral("my trip.sho"));
    const QString party = saveShow(QStringLiteral("party.sho"));
    const QString video = catalogued(QStringLiteral("Video VCD PAL"), kMpeg, party, false);
    writeChoice("VideoCtrOutput", kPalVcdIndex);
    open();
    // Row 0 is "my trip", which sorts before "party".
    form->lbShowsToConvert->setCurrentRow(0);
    // The first action of each list's menu is Locate File.
    form->pmShowsToConvert->actions().first()->trigger();
    selectVideo(QStringLiteral("party"));
    form->pmAvailable->actions().first()->trigger();
    // Two calls in order, the show and then the video, each as a file URL.
    EXPECT_EQ(fileManager.shown().join(QLatin1Char('|')).toStdString(),
              QUrl::fromLocalFile(trip).toString().toStdString() + "|" +
                  QUrl::fromLocalFile(video).toString().toStdString());
    // With the file manager answering, no box is shown.
    EXPECT_TRUE(lvtest::messages().Shown().isEmpty());
    form.reset();
    // The form goes first, so its copy of the connection is released before the connection is
    // dropped.
    QDBusConnection::disconnectFromBus(QStringLiteral("video-center"));
}

// Without a file manager on the bus the folder opens in the desktop's program for folders; when
// none starts either, the box says what could not be shown and why.
TEST_F(VideoCtrForm, LocateFileWithoutAFileManagerOpensTheFolderElseSaysWhy) {
    const lvtest::PrivateBus bus;
    ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon did not start";
    // No service is registered on this bus, so the file manager call fails.
    const QDBusConnection caller = QDBusConnection::connectToBus(bus.address, QStringLiteral("video-center"));
    busFor = caller;
    QStringList folders;
    bool opens = true;
    openFolder = [&](const QString& folder) {
        folders << folder;
        return opens;
    };
    const QString trip = saveShow(QStringLiteral("my trip.sho"));
    open();
    form->lbShowsToConvert->setCurrentRow(0);
    form->pmShowsToConvert->actions().first()->trigger();
    EXPECT_EQ(folders, QStringList{QFileInfo(trip).absolutePath()});
    EXPECT_TRUE(lvtest::messages().Shown().isEmpty());

    // From now on the desktop's program fails to open the folder as well.
    opens = false;
    form->pmShowsToConvert->actions().first()->trigger();
    ASSERT_EQ(lvtest::messages().Shown().size(), 1);
    const TMessageRequest& box = lvtest::messages().Shown().first();
    EXPECT_EQ(box.Caption, kProgramTitle);
    EXPECT_EQ(box.Type, mtError);
    // The box names the show, the bus's reason, which mentions the interface, and the folder that
    // could not be opened.
    EXPECT_TRUE(
        box.Text.startsWith(QStringLiteral("Unable to show ") + trip + QStringLiteral(" in a file manager.")))
        << box.Text.toStdString();
    EXPECT_TRUE(box.Text.contains(QStringLiteral("org.freedesktop.FileManager1"))) << "the bus's reason";
    EXPECT_TRUE(box.Text.contains(QStringLiteral("the folder ") + QFileInfo(trip).absolutePath()));
    form.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("video-center"));
}

// ---- Burning ----

class VideoCtrBurn : public VideoCtrForm {
protected:
    // One ticked Video CD video of the mode at `index`.
    void openWithVideo(int index, const QString& folder) {
        trip = saveShow(QStringLiteral("trip.sho"));
        // The video is ticked in the catalogue, so Burn is on as soon as the form opens.
        video = catalogued(folder, kMpeg, trip, true);
        writeChoice("VideoCtrOutput", index);
        open();
        ASSERT_TRUE(form->btnBurn->isEnabled());
    }
    // A copy of the fake burner's recorded calls.
    QStringList burnerCalls() const { return state->Calls; }

    QString trip, video;
};

TEST_F(VideoCtrBurn, AnEmptyLabelAndNoBurnsWithAnEmptyLabel) {
    openWithVideo(kPalVcdIndex, QStringLiteral("Video VCD PAL"));
    auto& messages = lvtest::messages();
    // With an empty label the first box asks, under the program's title, whether to give one; No
    // burns without a label.
    messages.Expect(kProgramTitle, mrNo);                 // a disc label?
    messages.Expect(QStringLiteral("Insert a CD"), mrOk); // the disc
    messages.Expect(QStringLiteral("Burn another?"), mrNo);
    form->btnBurn->click();
    ASSERT_EQ(burns.size(), 1u);
    // The burn takes the empty label, the ticked video's path and a real, not a test, Video CD
    // burn.
    EXPECT_EQ(burns[0].Label, QString());
    EXPECT_EQ(burns[0].Path, video);
    EXPECT_FALSE(burns[0].Dvd);
    EXPECT_FALSE(burns[0].Test);
    EXPECT_EQ(messages.Shown()[1].Text,
              QStringLiteral("Insert a blank CD and click Ok.\rClicking cancel will cancel burning."));
    // The burner is shut down exactly once at the end.
    EXPECT_EQ(burnerCalls().count(QStringLiteral("Shutdown")), 1);
    EXPECT_TRUE(controlsUnlocked());
    EXPECT_EQ(form->ProgressBar1->value(), form->ProgressBar1->maximum()) << "the disc is written";
}

// A disc written leaves the bar full; a burn that fails leaves it empty.
TEST_F(VideoCtrBurn, TheBarIsFullAfterADiscIsWrittenAndEmptyAfterAFailedBurn) {
    openWithVideo(kPalVcdIndex, QStringLiteral("Video VCD PAL"));
    // A label is set, so no label question is asked here.
    form->edDiscLabel->setText(QStringLiteral("TRIP"));
    auto& messages = lvtest::messages();
    messages.Expect(QStringLiteral("Insert a CD"), mrOk);
    messages.Expect(QStringLiteral("Burn another?"), mrNo);
    form->btnBurn->click();
    // 100 is the bar's maximum once a disc is written.
    EXPECT_EQ(form->ProgressBar1->value(), 100);
    burnSucceeds = false;
    messages.Expect(QStringLiteral("Insert a CD"), mrOk);
    form->btnBurn->click();
    ASSERT_EQ(burns.size(), 2u);
    // The failed burn left the bar at 0; Burn another? is not asked, so none is queued.
    EXPECT_EQ(form->ProgressBar1->value(), 0);
    EXPECT_TRUE(controlsUnlocked());
}

TEST_F(VideoCtrBurn, YesToTheLabelQuestionGoesToTheLabelWithoutTouchingTheBurner) {
    openWithVideo(kPalVcdIndex, QStringLiteral("Video VCD PAL"));
    // Yes sends the user to the label: no disc question, no burn, and the burner never made.
    lvtest::messages().Expect(kProgramTitle, mrYes);
    form->btnBurn->click();
    EXPECT_TRUE(burns.empty());
    EXPECT_TRUE(burnerCalls().isEmpty());
    EXPECT_TRUE(form->btnBurn->isEnabled());
}

TEST_F(VideoCtrBurn, ATestBurnThenYesAsksForADiscAgainAndBurnsForReal) {
    openWithVideo(kPalVcdIndex, QStringLiteral("Video VCD PAL"));
    form->edDiscLabel->setText(QStringLiteral("TRIP"));
    auto& messages = lvtest::messages();
    messages.Expect(QStringLiteral("Insert a CD"), mrOk);
    // After a test burn that succeeds the form offers the real burn, which needs a disc again.
    messages.Expect(QStringLiteral("Burn the disc?"), mrYes);
    messages.Expect(QStringLiteral("Insert a CD"), mrOk);
    messages.Expect(QStringLiteral("Burn another?"), mrNo);
    form->btnTestBurn->click();
    ASSERT_EQ(burns.size(), 2u);
    EXPECT_TRUE(burns[0].Test);
    EXPECT_FALSE(burns[1].Test);
    // The real burn takes the label typed in.
    EXPECT_EQ(burns[1].Label, QStringLiteral("TRIP"));
    EXPECT_EQ(messages.Shown()[1].Text,
              QStringLiteral("Successful test burn.\rWould you like to burn the disc now?"));
}

TEST_F(VideoCtrBurn, BurnAnotherAsksForADiscEachTimeAndCancelEnds) {
    openWithVideo(kPalVcdIndex, QStringLiteral("Video VCD PAL"));
    form->edDiscLabel->setText(QStringLiteral("TRIP"));
    auto& messages = lvtest::messages();
    messages.Expect(QStringLiteral("Insert a CD"), mrOk);
    messages.Expect(QStringLiteral("Burn another?"), mrYes);
    messages.Expect(QStringLiteral("Insert a CD"), mrOk);
    messages.Expect(QStringLiteral("Burn another?"), mrYes);
    // Cancel at the third disc question ends the run after two burns.
    messages.Expect(QStringLiteral("Insert a CD"), mrCancel);
    form->btnBurn->click();
    EXPECT_EQ(burns.size(), 2u);
    // The question whether to burn another has No as its default button.
    EXPECT_EQ(messages.Shown()[1].DefaultButton, mbNo);
}

TEST_F(VideoCtrBurn, TheBurnModeAndTheSuperVideoCdFlagReachTheBurn) {
    const struct {
        int index;
        const char* folder;
        // The burn mode index set in cbBurnMode, and the flag the burn must carry: 1 for a
        // SuperVCD, 0 for a Video CD.
        int burnMode;
        int super;
    } cases[] = {
        {kPalVcdIndex, "Video VCD PAL", 1, 0},
        {kNtscVcdIndex, "Video VCD NTSC", 0, 0},
        {kNtscSvcdIndex, "Video SVCD NTSC", 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        // Each case makes its video in its own mode folder and opens a new form over it.
        openWithVideo(c.index, QLatin1String(c.folder));
        form->cbBurnMode->setCurrentIndex(c.burnMode);
        form->edDiscLabel->setText(QStringLiteral("TRIP"));
        lvtest::messages().Expect(QStringLiteral("Insert a CD"), mrOk);
        lvtest::messages().Expect(QStringLiteral("Burn another?"), mrNo);
        burns.clear();
        form->btnBurn->click();
        ASSERT_EQ(burns.size(), 1u);
        EXPECT_EQ(burns[0].BurnMode, c.burnMode);
        EXPECT_EQ(burns[0].Super, c.super);
        // The form is destroyed before the next case opens one.
        form.reset();
    }
}

TEST_F(VideoCtrBurn, ABurnThatFailsEndsWithoutFurtherQuestions) {
    openWithVideo(kPalVcdIndex, QStringLiteral("Video VCD PAL"));
    form->edDiscLabel->setText(QStringLiteral("TRIP"));
    burnSucceeds = false;
    // Only the disc question is queued: after a failed test burn no question about burning for
    // real may follow.
    lvtest::messages().Expect(QStringLiteral("Insert a CD"), mrOk);
    form->btnTestBurn->click();
    EXPECT_EQ(burns.size(), 1u);
    EXPECT_EQ(burnerCalls().count(QStringLiteral("Shutdown")), 1);
    EXPECT_TRUE(controlsUnlocked());
}

TEST_F(VideoCtrBurn, WithoutAWriterOrADiscNothingIsBurntAndTheBurnerIsShutDown) {
    openWithVideo(kPalVcdIndex, QStringLiteral("Video VCD PAL"));
    form->edDiscLabel->setText(QStringLiteral("TRIP"));
    // Without drives the form shows an error instead of asking for a disc.
    state->Drives.clear();
    form->btnBurn->click();
    ASSERT_EQ(shownCaptions(), QStringList{"Error"});
    EXPECT_EQ(
        lvtest::messages().Shown()[0].Text,
        QStringLiteral("No suitable CD drive is available on this computer\r\"Burn video disc\" option is "
                       "cancelled."));
    EXPECT_TRUE(burns.empty());

    state->Drives = {TFakeDiscBurner::Writer(QStringLiteral("/dev/sr0"), true, true)};
    // The earlier calls are dropped, so Shutdown below comes from this click.
    state->Calls.clear();
    // Cancelling the disc question still shuts the burner down.
    lvtest::messages().Expect(QStringLiteral("Insert a CD"), mrCancel);
    form->btnBurn->click();
    EXPECT_TRUE(burns.empty());
    EXPECT_TRUE(burnerCalls().contains(QStringLiteral("Shutdown")));
    EXPECT_TRUE(controlsUnlocked());
}

TEST_F(VideoCtrBurn, ATickedShowBecomesATickedVideoBeforeTheBurnAndAFailureBurnsNothing) {
    saveShow(QStringLiteral("trip.sho"));
    lvtest::writeFile(QDir(shows).filePath(QStringLiteral("broken.sho")), "not a show at all");
    writeChoice("VideoCtrOutput", kPalVcdIndex);
    open();
    form->edDiscLabel->setText(QStringLiteral("TRIP"));
    tick(form->lbShowsToConvert, QStringLiteral("trip"));
    lvtest::messages().Expect(QStringLiteral("Insert a CD"), mrOk);
    lvtest::messages().Expect(QStringLiteral("Burn another?"), mrNo);
    form->btnBurn->click();
    ASSERT_EQ(burns.size(), 1u);
    // The ticked show is made into a video in the mode's folder first, and that video is burnt.
    EXPECT_EQ(burns[0].Path, shows + QStringLiteral("/Video VCD PAL/trip.mpg"));
    // The video made for the disc is ticked, unlike one made by Create Videos.
    EXPECT_EQ(ticked(form->lbAvailable), QStringList{"trip"}) << "made for the disc: ticked";

    tick(form->lbAvailable, QStringLiteral("trip"), false);
    tick(form->lbShowsToConvert, QStringLiteral("broken"));
    burns.clear();
    lvtest::messages().Expect(QStringLiteral("Insert a CD"), mrOk);
    // The disc question is answered first; then broken fails to become a video and nothing is
    // burnt.
    form->btnBurn->click();
    EXPECT_TRUE(burns.empty());
    EXPECT_TRUE(state->Calls.contains(QStringLiteral("Shutdown")));
    EXPECT_TRUE(controlsUnlocked());
}

// ---- The DVD ----

TEST_F(VideoCtrForm, DvdMenuButtonsSitInTwoColumnsCentredOnTheFrame) {
    writeChoice("VideoCtrOutput", kNtscDvdIndex);
    open();
    // The edges run top, left, right, bottom: a button at (41, 44) of 315 x 90 gives {44, 41, 356,
    // 134}; the next column starts at 360, ending at 675, and the next row at 142.
    EXPECT_EQ(form->MenuButtons(3),
              (QList<TMenuButtonEdges>{{44, 41, 356, 134}, {44, 360, 675, 134}, {142, 41, 356, 232}}))
        << "(41, 44), (360, 44), (41, 142), each 315 x 90";
    selectMode(kPalDvdIndex);
    // In PAL one button sits one line higher, from 43 to 133.
    EXPECT_EQ(form->MenuButtons(1), (QList<TMenuButtonEdges>{{43, 41, 356, 133}}));
}

// A short video made by ffmpeg over path: a DVD video of the standard (frame size and rate), or
// with avi an MPEG-4 video in AVI of that frame size and rate, which no DVD authoring takes.
void ffmpegVideo(const QString& path, bool ntsc, bool avi = false) {
    // ffmpeg's test pattern, 720 x 480 at 30000/1001 frames for NTSC, 720 x 576 at 25 for PAL.
    const char* source = ntsc ? "testsrc=size=720x480:rate=30000/1001" : "testsrc=size=720x576:rate=25";
    QStringList args{"-v", "error", "-y", "-f", "lavfi", "-i", source, "-t", "0.4"};
    args << (avi ? QStringList{"-c:v", "mpeg4", "-f", "avi"}
                 : QStringList{"-target", ntsc ? "ntsc-dvd" : "pal-dvd"});
    bool ok = false;
    // The last argument is the output path; ok is false when ffmpeg could not run or failed.
    lvtest::runProgram(QStringLiteral("ffmpeg"), args << path, &ok);
    ASSERT_TRUE(ok) << "ffmpeg could not make " << path.toStdString();
}

// The DVD's work folders in the temporary folder are gone after every burn click.
bool dvdWorkFoldersGone() {
    return !QFileInfo::exists(GetTempFolder() + QStringLiteral("DVDAuth")) &&
           !QFileInfo::exists(GetTempFolder() + QStringLiteral("DVD"));
}

TEST_F(VideoCtrForm, ADvdThatCannotBeAuthoredIsNotBurnt) {
    // A PAL video that is no MPEG program stream: the authoring tools refuse it.
    const QString trip = saveShow(QStringLiteral("trip.sho"));
    // An MPEG-4 AVI under the catalogued ".mpg" name: it passes the standard check but authoring
    // refuses it.
    ffmpegVideo(catalogued(QStringLiteral("Video DVD PAL"), kMpeg, trip, true), false, true);
    writeChoice("VideoCtrOutput", kPalDvdIndex);
    open();
    form->edDiscLabel->setText(QStringLiteral("TRIP"));
    lvtest::messages().Expect(QStringLiteral("Insert a DVD"), mrOk);
    form->btnBurn->click();
    // The menu is made before authoring fails.
    EXPECT_EQ(generated, QStringList{"menu"});
    EXPECT_EQ(shownCaptions(), (QStringList{"Insert a DVD", "Error"}));
    EXPECT_FALSE(lvtest::messages().Shown().value(1).Text.isEmpty());
    EXPECT_TRUE(burns.empty());
    EXPECT_TRUE(state->Calls.contains(QStringLiteral("Shutdown")));
    EXPECT_TRUE(dvdWorkFoldersGone());
    EXPECT_TRUE(controlsUnlocked());
}

TEST_F(VideoCtrForm, StopWhileTheDvdIsBuiltBurnsNothing) {
    const QString trip = saveShow(QStringLiteral("trip.sho"));
    ffmpegVideo(catalogued(QStringLiteral("Video DVD NTSC"), kMpeg, trip, true), true);
    writeChoice("VideoCtrOutput", kNtscDvdIndex);
    open();
    form->edDiscLabel->setText(QStringLiteral("TRIP"));
    bool stopped = false;
    onGenerator = [&](TTransitionForm& generator) {
        auto inner = generator.OnProgress;
        generator.OnProgress = [&, inner](const TVideoProgress& progress) {
            // Stops at the first progress report given while the form builds the DVD.
            if (!stopped && form->BuildingDvd()) {
                stopped = true;
                lvtest::messages().Expect(QStringLiteral(" "), mrYes);
                form->btnStop->click();
            }
            inner(progress);
        };
    };
    lvtest::messages().Expect(QStringLiteral("Insert a DVD"), mrOk);
    form->btnBurn->click();
    EXPECT_TRUE(stopped);
    EXPECT_EQ(generated, QStringList{"menu"});
    // The only boxes are the disc question and the Stop question.
    EXPECT_EQ(shownCaptions(), (QStringList{"Insert a DVD", " "})) << "no error for a build that was stopped";
    EXPECT_TRUE(burns.empty());
    EXPECT_TRUE(dvdWorkFoldersGone());
    EXPECT_TRUE(controlsUnlocked());
}

// A video of the other television standard (or none: a file that is no video) is refused before
// the menu is made, naming the video and both standards.
TEST_F(VideoCtrForm, ADvdVideoOfAnotherStandardIsRefusedBeforeAnythingIsBuilt) {
    const QString trip = saveShow(QStringLiteral("trip.sho"));
    const QString party = saveShow(QStringLiteral("party.sho"));
    // The NTSC video in a PAL catalogue section is the one the form must refuse.
    const QString ntsc = catalogued(QStringLiteral("Video DVD PAL"), kMpeg, trip, true);
    ffmpegVideo(ntsc, true);
    const QString pal = catalogued(QStringLiteral("Video DVD PAL"), kMpeg, party, true);
    ffmpegVideo(pal, false);
    writeChoice("VideoCtrOutput", kPalDvdIndex);
    open();
    form->edDiscLabel->setText(QStringLiteral("TRIP"));
    lvtest::messages().Expect(QStringLiteral("Insert a DVD"), mrOk);
    form->btnBurn->click();
    // Refused before the menu generator is prepared, so generated stays empty.
    EXPECT_TRUE(generated.isEmpty()) << "no menu is made";
    ASSERT_EQ(shownCaptions(), (QStringList{"Insert a DVD", "Error"}));
    const QString text = lvtest::messages().Shown().value(1).Text;
    EXPECT_TRUE(text.contains(ntsc)) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("NTSC"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("PAL"))) << text.toStdString();
    EXPECT_TRUE(burns.empty());
    EXPECT_TRUE(dvdWorkFoldersGone());
    EXPECT_TRUE(controlsUnlocked());

    // The file now holds text that is no video; the refusal must still name it.
    lvtest::writeFile(ntsc, "no video at all");
    lvtest::messages().Reset();
    lvtest::messages().Expect(QStringLiteral("Insert a DVD"), mrOk);
    form->btnBurn->click();
    EXPECT_TRUE(generated.isEmpty());
    ASSERT_EQ(shownCaptions(), (QStringList{"Insert a DVD", "Error"}));
    EXPECT_TRUE(lvtest::messages().Shown().value(1).Text.contains(ntsc));
    EXPECT_TRUE(burns.empty());
}

// Two shows become PAL DVD videos and go on a DVD image with a menu, written to a file drive with
// the real tools.
TEST_F(VideoCtrForm, TwoShowsBecomeADvdWithOneTitleEach) {
    saveShow(QStringLiteral("trip.sho"), true);
    saveShow(QStringLiteral("party.sho"), true);
    const QString image = docs.filePath(QStringLiteral("disc.iso"));
    // The burn drive is written through a default-constructed TSettings; "stdio:" and a path make
    // the drive an image file.
    TSettings().RegWriteString(QStringLiteral("PROCESS"), QStringLiteral("Burn Drive"),
                               QStringLiteral("stdio:") + image);
    writeChoice("VideoCtrOutput", kPalDvdIndex);
    // With realBurner the form's own writer and burn run, so the tools write the image.
    open(true);
    form->edDiscLabel->setText(QStringLiteral("HOLIDAY"));
    tick(form->lbShowsToConvert, QStringLiteral("trip"));
    tick(form->lbShowsToConvert, QStringLiteral("party"));
    ASSERT_TRUE(form->btnBurn->isEnabled());
    // The first burn makes the videos and is stopped while it makes the menu, so that the second
    // finds its buttons alone.
    onGenerator = [this](TTransitionForm& generator) {
        // The list sorts party above trip, so trip is made first, party second and the menu third;
        // only that third generator is wrapped.
        if (generated.size() != 3)
            return;
        auto inner = generator.OnProgress;
        // stopped lives in this lambda, so the stop happens once for this generator.
        generator.OnProgress = [this, inner, stopped = false](const TVideoProgress& progress) mutable {
            if (!stopped && form->BuildingDvd()) {
                stopped = true;
                lvtest::messages().Expect(QStringLiteral(" "), mrYes);
                form->btnStop->click();
            }
            inner(progress);
        };
    };
    lvtest::messages().Expect(QStringLiteral("Insert a DVD"), mrOk);
    form->btnBurn->click();
    EXPECT_EQ(generated, (QStringList{"trip", "party", "menu"}));
    // The first burn stopped while it made the menu, so no image was written.
    EXPECT_FALSE(QFileInfo::exists(image));

    lvtest::messages().Reset();
    lvtest::messages().Expect(QStringLiteral("Insert a DVD"), mrOk);
    lvtest::messages().Expect(QStringLiteral("Burn another?"), mrNo);
    form->btnBurn->click();
    // The videos exist now, so the second burn makes only the menu; it is the fourth generator and
    // is not wrapped.
    EXPECT_EQ(generated, (QStringList{"trip", "party", "menu", "menu"}));
    EXPECT_EQ(shownCaptions(), (QStringList{"Insert a DVD", "Burn another?"}));
    const QString folder = shows + QStringLiteral("/Video DVD PAL/");
    for (const char* name : {"trip", "party"}) {
        EXPECT_TRUE(QFileInfo(folder + QLatin1String(name) + QStringLiteral(".mpg")).size() > 0) << name;
        EXPECT_TRUE(QFileInfo::exists(folder + QLatin1String(name) + QStringLiteral(".bmp"))) << name;
    }
    // Both videos made for the disc are ticked.
    EXPECT_EQ(ticked(form->lbAvailable), (QStringList{"party", "trip"}));
    // The disc: the label, a menu, one title set with one title for each video.
    EXPECT_EQ(lvtest::isoVolumeId(image), QStringLiteral("HOLIDAY"));
    const QStringList files = lvtest::isoFilesInDiscOrder(image);
    EXPECT_TRUE(files.contains(QStringLiteral("/VIDEO_TS/VIDEO_TS.VOB"))) << files.join(' ').toStdString();
    const QString ifo = docs.filePath(QStringLiteral("VIDEO_TS.IFO"));
    ASSERT_TRUE(lvtest::extractIsoFile(image, QStringLiteral("/VIDEO_TS/VIDEO_TS.IFO"), ifo));
    // The titles are read from the image's VIDEO_TS.IFO; there must be one for each video.
    const std::vector<lvtest::DvdTitle> titles = lvtest::dvdTitles(lvtest::readFile(ifo));
    ASSERT_EQ(titles.size(), 2u);
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        const QString vob = docs.filePath(QStringLiteral("title.vob"));
        ASSERT_TRUE(lvtest::extractIsoFile(
            image, QStringLiteral("/VIDEO_TS/VTS_%1_1.VOB").arg(titles[k].titleSet, 2, 10, QLatin1Char('0')),
            vob));
        const lvtest::ProbedVideo probe = lvtest::probeVideo(vob);
        ASSERT_TRUE(probe.ok) << probe.error.toStdString();
        ASSERT_TRUE(probe.first(QStringLiteral("video")));
        // Each title is MPEG-2 at the PAL DVD frame, 720 x 576.
        EXPECT_EQ(probe.first(QStringLiteral("video"))->codec, QStringLiteral("mpeg2video"));
        EXPECT_EQ(probe.first(QStringLiteral("video"))->width, 720);
        EXPECT_EQ(probe.first(QStringLiteral("video"))->height, 576);
    }
    EXPECT_TRUE(dvdWorkFoldersGone());
    EXPECT_TRUE(controlsUnlocked());
}

// ---- A termination signal to the designer ----

// The designer ends at once on SIGTERM, SIGINT or SIGHUP: every event loop is left, and the
// process ends by itself when a grace time is over at the latest. The Video Center's work under
// way stops as Stop stops it (without the question), so that the dialog's loop returns and the
// program reaches its end by itself, with nothing of the work left. Each test runs in a process
// of its own, as the loops are left for good; the child says on stderr what it found wrong and
// ends with kReachedTheEnd when all was well (the grace's end would end it with 0).
class VideoCtrFormDeathTest : public VideoCtrForm {
protected:
    static constexpr int kReachedTheEnd = 42;

    // Clicks button in the dialog's own loop, as the designer runs it, under the designer's
    // termination handling (with a grace longer than its own, for a loaded machine).
    void runToTheSignal(QPushButton* button) {
        // The termination handling is installed for this call only, with a grace of 20 seconds.
        TTerminationSignals termination(false);
        termination.EndAtOnce(std::chrono::seconds(20));
        // Fires once exec's loop runs, so the click happens inside the dialog's own loop.
        QTimer::singleShot(0, button, &QPushButton::click);
        // Returns only when the signal has made every event loop end.
        form->exec();
    }

    [[noreturn]] static void endChild(const QStringList& wrong) {
        for (const QString& line : wrong)
            std::fprintf(stderr, "%s\n", qPrintable(line));
        // _Exit ends the child at once, with no destructors or exit handlers, so the parent sees
        // exactly this code, 42 when all was well, 1 otherwise.
        std::_Exit(wrong.isEmpty() ? kReachedTheEnd : 1);
    }

    // The entries below the temporary folder, compared before and after to find work left behind.
    QStringList work() const { return lvtest::entriesBelow(GetTempFolder()); }

    [[noreturn]] void signalWhileAVideoIsMade();
    [[noreturn]] void signalWhileTheDvdIsAuthored();
};

// The child's part of each test below.
void VideoCtrFormDeathTest::signalWhileAVideoIsMade() {
    // A show of one minute, still writing frames when the signal comes.
    saveShow(QStringLiteral("long.sho"), false, 60000);
    writeChoice("VideoCtrOutput", kPalVcdIndex);
    open();
    tick(form->lbShowsToConvert, QStringLiteral("long"));
    const QStringList workBefore = work();
    onGenerator = [](TTransitionForm& generator) {
        auto inner = generator.OnProgress;
        // raised lives in the lambda, so SIGTERM is raised once, at the first frame written.
        generator.OnProgress = [inner, raised = false](const TVideoProgress& progress) mutable {
            if (!raised && progress.Label.startsWith(QStringLiteral("Writing Frame"))) {
                raised = true;
                ::raise(SIGTERM);
            }
            inner(progress);
        };
    };
    runToTheSignal(form->btnCreateVideos);

    QStringList wrong;
    // One video begun, and only that one.
    if (generated != QStringList{"long"})
        wrong << "videos begun: " + generated.join(' ');
    // The video's folder must be empty: no half-made video or temporary file.
    if (const QStringList left = lvtest::entriesBelow(shows + "/Video VCD PAL"); !left.isEmpty())
        wrong << "left of the video: " + left.join(' ');
    if (work() != workBefore)
        wrong << "work left: " + work().join(' ');
    // No box: neither the Stop question nor "Done".
    if (!shownCaptions().isEmpty())
        wrong << "boxes shown: " + shownCaptions().join(", ");
    endChild(wrong);
}

void VideoCtrFormDeathTest::signalWhileTheDvdIsAuthored() {
    const QString trip = saveShow(QStringLiteral("trip.sho"));
    ffmpegVideo(catalogued(QStringLiteral("Video DVD PAL"), kMpeg, trip, true), false);
    writeChoice("VideoCtrOutput", kPalDvdIndex);
    open();
    form->edDiscLabel->setText(QStringLiteral("TRIP"));
    const QString pidFile = docs.filePath(QStringLiteral("dvdauthor.pid"));
    lvtest::ScopedToolPath tools;
    // spumux is linked in as it is, while dvdauthor is replaced by a script that writes its
    // process id and waits a minute.
    tools.link("spumux");
    // exec keeps the same process id, so the id written is that of the sleeping process.
    tools.script("dvdauthor", "echo $$ > '" + QFile::encodeName(pidFile) + "'\nexec sleep 60");
    lvtest::messages().Expect(QStringLiteral("Insert a DVD"), mrOk);
    // The signal comes once the stand-in is at work.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (lvtest::pidIn(pidFile) > 0) {
            watch.stop();
            ::raise(SIGTERM);
        }
    });
    watch.start(10);
    const QStringList workBefore = work();
    runToTheSignal(form->btnBurn);

    QStringList wrong;
    // 0 or less means the id file was never written, so dvdauthor never ran.
    const pid_t tool = lvtest::pidIn(pidFile);
    if (tool <= 0)
        wrong << "dvdauthor never ran";
    else if (!lvtest::processGone(tool))
        wrong << "dvdauthor still runs";
    if (!burns.empty())
        wrong << "a disc was burnt";
    // Only the disc question was shown: no error for the stopped build.
    if (shownCaptions() != QStringList{"Insert a DVD"})
        wrong << "boxes shown: " + shownCaptions().join(", ");
    if (work() != workBefore)
        wrong << "work left: " + work().join(' ');
    endChild(wrong);
}

TEST_F(VideoCtrFormDeathTest, ASignalWhileAVideoIsMadeStopsItAndLeavesNothing) {
    // The threadsafe style runs the test program again for this test alone instead of forking a
    // process that already has threads running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child must end with code 42; the empty pattern accepts whatever it wrote to stderr.
    EXPECT_EXIT(signalWhileAVideoIsMade(), testing::ExitedWithCode(kReachedTheEnd), "");
}

// The DVD's authoring tool (a stand-in that waits) is stopped with the program, the work folders
// go, no error is told and nothing is burnt.
TEST_F(VideoCtrFormDeathTest, ASignalWhileTheDvdIsAuthoredStopsTheToolAndLeavesNothing) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(signalWhileTheDvdIsAuthored(), testing::ExitedWithCode(kReachedTheEnd), "");
}

} // namespace

#include "VideoCtrFormTest.moc"
