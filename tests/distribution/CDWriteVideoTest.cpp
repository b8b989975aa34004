// Video discs: the MPEG check before any writer access, the steps and status texts of Video CD
// burns (test burns skip the calibration and the close but still eject), a failed close that
// does not fail the burn, the order of a DVD's files, a VIDEO_TS folder without its files, and
// the images themselves as vcd-info, isoinfo, the DVD's title table and ffprobe read them. Tools
// that fail or are missing are told in the box and leave no work folder.
//
// The videos are one-slide shows of 200 ms made by the generator in the disc's output mode when
// the suite starts; the DVD folder is authored from two of them with their menu.

#include "distribution/CDWrite.h"

#include "discvideo/DvdAuthor.h"
#include "distribution/DvdMenu.h"
#include "distribution/TransFormUnit.h"
#include "model/Slide.h"
#include "model/SlideList.h"
#include "model/SlideShow.h"
#include "platform/App_Common.h"

#include "FakeDiscBurner.h"
#include "support/DvdImage.h"
#include "support/ScopedToolPath.h"
#include "support/TestSupport.h"
#include "support/VideoProbe.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <optional>

namespace {

// What a window would show of a writer's report: the last status text (CRs as line feeds, as a
// label shows them) and the bar's position.
struct TShownProgress {
    QString text;
    int value = 0;
    explicit TShownProgress(TCDWrite& writer) {
        // Both callbacks capture this, so the object must stay where it was built: a copy or move
        // would keep feeding the original's fields.
        writer.Report = {[this](const QString& status) {
                             text = status;
                             // A carriage return inside a status, as in the close-session error,
                             // becomes a line feed, so the text reads here as it would on the
                             // label.
                             text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
                         },
                         [this](int position) { value = position; }};
    }
};

using TState = TFakeDiscBurner::TState;

// A video of one slide showing colour for 200 ms, in output mode `mode`; empty when the
// generator failed.
QString makeVideo(const QString& folder, const QString& name, int mode, QColor colour) {
    // A small solid PNG saved beside the video is the slide's only source.
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(colour);
    const QString picturePath = folder + name + QStringLiteral(".png");
    // An empty return makes SetUp stop every test of the suite rather than failing here.
    if (!picture.save(picturePath))
        return QString();
    TSlideShow show;
    // The show is 640×480 whatever the output mode; the mode is given to the generator below.
    show.CurrentSize = QSize(640, 480);
    auto slide = std::make_unique<TSlide>(&show);
    slide->FileName = picturePath;
    slide->Placement = TPlacement{480, 640, 0, 0};
    slide->Style_Sheet_Options = SStyleSheetOptions{};
    slide->Duration = sdTimeElapsed;
    slide->Additional_Time = 200;
    // The one slide goes in at index 0 under the video's own name.
    show.Slides().Insert(0, name, std::move(slide));
    const QString path = folder + name + QStringLiteral(".mpg");
    auto form = TTransitionForm::CreateForVideo(nullptr, false, 0, nullptr, nullptr, nullptr, mode, nullptr,
                                                path, show);
    form->Seed = 1;
    form->Threads = 2;
    // Errors are not shown in a box; a failure is recorded through ErrorText and the empty return.
    form->ShowErrors = false;
    if (!form->MakeVideo(false)) {
        ADD_FAILURE() << form->ErrorText().toStdString();
        return QString();
    }
    return path;
}

// The VIDEO_TS folder of an NTSC DVD of videos with its menu, authored in folder.
QString authorDvd(const QString& folder, const QStringList& videos) {
    // Mode 5 is the DVD mode the two title videos are made in, so menu and titles share a frame
    // size.
    const QSize frame = DvdMenu::DvdFrameSize(5);
    const QString page = folder + QStringLiteral("dvdmenu.bmp");
    const QString menu = folder + QStringLiteral("menu.mpg");
    // The menu page is drawn from the list of videos and saved as the BMP that MenuShow turns into
    // a show.
    if (!DvdMenu::MenuPage(frame, videos).save(page, "BMP"))
        return QString();
    const std::unique_ptr<TSlideShow> show = DvdMenu::MenuShow(page, frame);
    auto form = TTransitionForm::CreateForVideo(nullptr, false, 0, nullptr, nullptr, nullptr, 5, nullptr,
                                                menu, *show);
    form->ShowErrors = false;
    // Unlike makeVideo, a failed menu encode adds no failure here; only the empty path reports it.
    if (!form->MakeVideo(true))
        return QString();
    TDvdAuthor author;
    author.OutputDir = folder;
    author.MenuMPEGFile = menu;
    author.FrameSize = frame;
    for (int k = 0; k < videos.size(); ++k) {
        // Buttons are laid out for the DVD's maximum item count and passed as top, left, right,
        // bottom: a rect at left 40 with width 200 gives a right edge of 240.
        const QRect r = DvdMenu::ButtonRect(k, frame, DvdMenu::MaxDiscItems(5, true));
        if (!author.AddMenuButton(r.top(), r.left(), r.left() + r.width(), r.top() + r.height(), 1,
                                  videos[k]))
            return QString();
    }
    // Build writes under OutputDir, and the returned VIDEO_TS path inside its DVD folder is what
    // the tests burn.
    if (!author.Build()) {
        ADD_FAILURE() << author.ErrorText().toStdString();
        return QString();
    }
    return folder + QStringLiteral("DVD/VIDEO_TS");
}

// Work folders a burn makes in the temp folder match videodisc-*; an empty list means every one
// was removed, which TearDown and the failure cases check.
QStringList workFoldersLeft() {
    return QDir(GetTempFolder()).entryList({QStringLiteral("videodisc-*")}, QDir::Dirs);
}

class VideoDisc : public testing::Test {
protected:
    // The videos are made once for the whole suite: mode 0 for Video CD, 3 for Super Video CD, 5
    // for the two DVD titles. A failed one stays an empty string, which SetUp turns into a failure
    // of each test.
    static void SetUpTestSuite() {
        videos_ = new QTemporaryDir;
        const QString folder = videos_->path() + QLatin1Char('/');
        vcd_ = makeVideo(folder, QStringLiteral("vcd"), 0, Qt::darkGreen);
        svcd_ = makeVideo(folder, QStringLiteral("svcd"), 3, Qt::darkGreen);
        dvdOne_ = makeVideo(folder, QStringLiteral("Beach"), 5, Qt::darkGreen);
        dvdTwo_ = makeVideo(folder, QStringLiteral("Mountains"), 5, Qt::darkBlue);
        QDir().mkpath(folder + QStringLiteral("authored"));
        // The DVD is authored in its own subfolder so its files stay apart from the source videos.
        videoTs_ = authorDvd(folder + QStringLiteral("authored/"), {dvdOne_, dvdTwo_});
    }
    static void TearDownTestSuite() {
        // Deleting the temporary folder removes every video and the authored DVD with it.
        delete videos_;
        videos_ = nullptr;
    }

    void SetUp() override {
        lvtest::messages().Reset();
        ASSERT_TRUE(dir.isValid());
        // Every test depends on these videos, so a missing one stops the test before it runs.
        for (const QString* video : {&vcd_, &svcd_, &dvdOne_, &dvdTwo_, &videoTs_})
            ASSERT_FALSE(video->isEmpty()) << "a fixture video was not made";
        // The fake's only drive addresses disc.bin in this test's folder, which lets tests check
        // whether an image was written there.
        state->Drives = {TFakeDiscBurner::Writer(QStringLiteral("stdio:") + image(), true, true)};
        state->Disc.Status = TDiscStatus::Blank;
        // Every status text the writer sends is kept in order, for checks of which steps ran and
        // which came last.
        writer.OnStatus = [this](const QString& text) { statuses.append(text); };
    }
    void TearDown() override {
        // No message box may still be waiting for an answer, and no burn may leave a work folder
        // behind.
        EXPECT_EQ(lvtest::messages().PendingAnswers(), 0);
        EXPECT_TRUE(workFoldersLeft().isEmpty()) << workFoldersLeft().join(' ').toStdString();
    }

    // The writer over the fake, started, with its one drive chosen; calls and texts from here on.
    void found(bool dvd = false) {
        // The writer must be started before a drive is found; dvd chooses whether a DVD writer is
        // looked for.
        ASSERT_TRUE(writer.StartBurner());
        ASSERT_TRUE(writer.FindBurnerDevice(dvd));
        // Clearing here keeps start-up calls and texts out of what the test checks.
        state->Calls.clear();
        statuses.clear();
    }
    QStringList boxes() const {
        QStringList shown;
        // Each box becomes "Caption: Text", the form the tests compare against.
        for (const TMessageRequest& box : lvtest::messages().Shown())
            shown.append(box.Caption + QStringLiteral(": ") + box.Text);
        return shown;
    }
    QString image() const { return dir.filePath(QStringLiteral("disc.bin")); }
    QString cue() const { return dir.filePath(QStringLiteral("disc.cue")); }

    static QTemporaryDir* videos_;
    static QString vcd_, svcd_, dvdOne_, dvdTwo_, videoTs_;
    QTemporaryDir dir;
    // Members are built in declaration order: state must exist before writer takes it, and shown
    // needs writer built to hook its report.
    std::shared_ptr<TState> state = std::make_shared<TState>();
    TCDWrite writer{std::make_unique<TFakeDiscBurner>(state)};
    TShownProgress shown{writer};
    QStringList statuses;
};

QTemporaryDir* VideoDisc::videos_ = nullptr;
QString VideoDisc::vcd_, VideoDisc::svcd_, VideoDisc::dvdOne_, VideoDisc::dvdTwo_, VideoDisc::videoTs_;

// ---- Video CD ----------------------------------------------------------------------------------

TEST_F(VideoDisc, AnMpegThatCannotBeOpenedStopsTheBurnBeforeTheWriterIsTouched) {
    found();
    for (const QString& mpeg : {dir.filePath(QStringLiteral("gone.mpg")), dir.path()}) {
        SCOPED_TRACE(mpeg.toStdString());
        lvtest::messages().Reset();
        // The fourth argument is the test-burn flag and the fifth chooses Super Video CD, as the
        // next test passes them.
        EXPECT_FALSE(writer.BurnVideoCD(mpeg, QStringLiteral("TRIP"), 0, false, 0));
        // A missing file and a folder give the same box, and the writer's fake records no call at
        // all.
        EXPECT_EQ(boxes(), QStringList{QStringLiteral("Error: Unable to open file")});
        EXPECT_TRUE(state->Calls.isEmpty()) << state->Calls.join(", ").toStdString();
    }
}

TEST_F(VideoDisc, AVideoCdIsWrittenClosedAndEjectedAndATestBurnOnlyPretends) {
    struct Case {
        const char* name;
        bool test;
        int super;
        // Left null for the test burn, whose case continues before this is read.
        const char* detected; // what vcd-info recognises
    };
    const std::vector<Case> cases{
        {"Video CD test", true, 0, nullptr},
        {"Video CD", false, 0, "VCD 2.0 detected"},
        {"Super Video CD", false, 1, "SVCD detected"},
    };
    found();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state->Calls.clear();
        statuses.clear();
        // Files from an earlier case are removed so each case's checks see only its own image.
        QFile::remove(image());
        QFile::remove(cue());
        ASSERT_TRUE(
            writer.BurnVideoCD(c.super == 1 ? svcd_ : vcd_, QStringLiteral("Trip"), 1, c.test, c.super))
            << boxes().join('\n').toStdString();
        EXPECT_TRUE(boxes().isEmpty()) << boxes().join('\n').toStdString();
        // The calibration, the real write and the close appear only in a real burn; the test-mode
        // write only in a test burn.
        EXPECT_EQ(statuses.contains(QStringLiteral("Sending optimum power calibration....")), !c.test);
        EXPECT_EQ(statuses.contains(QStringLiteral("Writing disc in test mode...")), c.test);
        EXPECT_EQ(statuses.contains(QStringLiteral("Writing disc...")), !c.test);
        EXPECT_EQ(statuses.contains(QStringLiteral("Closing the session....")), !c.test);
        EXPECT_EQ(state->Calls.contains(QStringLiteral("CloseSession")), !c.test);
        // Both kinds of burn end with the eject, as the last status and the last call on the fake.
        EXPECT_EQ(statuses.last(), QStringLiteral("Disc will eject shortly... "));
        EXPECT_EQ(state->Calls.last(), QStringLiteral("Eject"));
        if (c.test) {
            // A test burn leaves no image on the file drive.
            EXPECT_FALSE(QFileInfo::exists(image()));
            continue;
        }
        bool ok = false;
        // vcd-info reads the image through the cue sheet written beside it.
        const QByteArray info = lvtest::runProgram(QStringLiteral("vcd-info"), {"--cue-file", cue()}, &ok);
        ASSERT_TRUE(ok) << "vcd-info cannot read the image";
        EXPECT_TRUE(info.contains(c.detected)) << info.toStdString();
        // The label was given as "Trip" and is read back as "TRIP", so the volume id is stored in
        // upper case.
        EXPECT_TRUE(info.contains("volume id: `TRIP'")) << info.toStdString();
        EXPECT_TRUE(info.contains("application id: `Lumenvale'")) << info.toStdString();
        EXPECT_TRUE(info.contains("AVSEQ01.")) << "the MPEG track is missing\n" << info.toStdString();
    }
}

TEST_F(VideoDisc, ASessionThatDoesNotCloseIsToldButTheBurnStillCounts) {
    found();
    // The fake's close fails while the write has succeeded, so the burn still returns true.
    state->CloseFails = true;
    EXPECT_TRUE(writer.BurnVideoCD(vcd_, QStringLiteral("TRIP"), 0, false, 0));
    // The box carries the failure's exception number, status and system text, with a carriage
    // return before the note that the disc may still be usable.
    EXPECT_EQ(boxes(), QStringList{QStringLiteral(
                           "Error: Unable to close session, exception 17 Operation could not be "
                           "performed, status 5, text \"Input/output error\"\rDisc may still "
                           "be useable.")});
    // A failed close does not skip the eject.
    EXPECT_EQ(state->Calls.last(), QStringLiteral("Eject"));
}

TEST_F(VideoDisc, AVideoTheImageMakerRefusesOrAMissingToolIsToldAndNothingIsWritten) {
    struct Case {
        const char* name;
        bool damaged;
        bool toolMissing;
        const char* text; // in the box
    };
    const std::vector<Case> cases{
        {"not an MPEG", true, false,
         "Unable to write the video CD, exception 17 Operation could not be performed, "
         "status 0, text \"vcdimager failed (exit status"},
        {"no vcdimager", false, true, "text \"The program vcdimager was not found."},
    };
    found();
    // 5000 bytes of 'x' are not an MPEG, so vcdimager itself refuses the file.
    const QString damaged =
        lvtest::writeFile(dir.filePath(QStringLiteral("damaged.mpg")), QByteArray(5000, 'x'));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lvtest::messages().Reset();
        state->Calls.clear();
        bool burned = true;
        {
            // Only the missing-tool case sets an empty tool path, so the burn finds no vcdimager;
            // the inner block ends its lifetime right after the burn.
            std::optional<lvtest::ScopedToolPath> path;
            if (c.toolMissing)
                path.emplace();
            // An empty label is passed in both cases; the failure comes from the image maker
            // either way.
            burned = writer.BurnVideoCD(c.damaged ? damaged : vcd_, QString(), 0, false, 0);
        }
        EXPECT_FALSE(burned);
        ASSERT_EQ(boxes().size(), 1);
        EXPECT_TRUE(boxes()[0].contains(QLatin1String(c.text))) << boxes()[0].toStdString();
        // The fake sees no eject, no image is written and no work folder is left.
        EXPECT_FALSE(state->Calls.contains(QStringLiteral("Eject")));
        EXPECT_FALSE(QFileInfo::exists(image()));
        EXPECT_TRUE(workFoldersLeft().isEmpty());
    }
}

// On an optical drive the library lets the drive go while cdrdao writes the image, and takes it
// again for the eject. A stand-in cdrdao records its arguments and tells its progress as the
// real one does, in lines ended by carriage returns.
TEST_F(VideoDisc, OnADriveCdrdaoWritesTheCueSheetWithTheDriveLetGo) {
    struct Case {
        const char* name;
        bool test;
        bool fails;
    };
    const QString argsFile = dir.filePath(QStringLiteral("cdrdao-args"));
    // A shell line that writes each argument cdrdao receives on its own line into argsFile.
    const QByteArray record = "printf '%s\\n' \"$@\" > '" + argsFile.toUtf8() + "'\n";
    // A device path instead of a stdio: address makes the writer hand the image to cdrdao.
    state->Drives = {TFakeDiscBurner::Writer(QStringLiteral("/dev/sr1"), true, false)};
    found();
    for (const Case& c :
         {Case{"burn", false, false}, Case{"test burn", true, false}, Case{"fails", false, true}}) {
        SCOPED_TRACE(c.name);
        lvtest::messages().Reset();
        state->Calls.clear();
        statuses.clear();
        bool burned = false;
        {
            lvtest::ScopedToolPath path;
            // The real vcdimager is linked in so the image is made as usual; only cdrdao is a
            // script.
            path.link("vcdimager");
            // The failing script prints its error and exits 1; the working one reports 1 of 4 MB
            // and then 4 of 4 MB, each line ended by a carriage return. printf's %% gives a single
            // percent sign.
            path.script("cdrdao", record + (c.fails ? "echo 'ERROR: Cannot open SCSI device' >&2\nexit 1"
                                                    : "printf 'Wrote 1 of 4 MB (Buffers 100%%).\\r' >&2\n"
                                                      "printf 'Wrote 4 of 4 MB (Buffers 100%%).\\r' >&2"));
            burned = writer.BurnVideoCD(vcd_, QStringLiteral("TRIP"), 1, c.test, 0);
        }
        EXPECT_EQ(burned, !c.fails);
        const QStringList args =
            QString::fromUtf8(lvtest::readFile(argsFile)).split('\n', Qt::SkipEmptyParts);
        ASSERT_GE(args.size(), 5);
        // cdrdao gets write, the device and -n first, --simulate only on a test burn, and the cue
        // sheet last.
        EXPECT_EQ(args.mid(0, 4), (QStringList{"write", "--device", "/dev/sr1", "-n"}));
        EXPECT_EQ(args.contains(QStringLiteral("--simulate")), c.test);
        EXPECT_TRUE(args.last().endsWith(QLatin1String("/videocd.cue"))) << args.last().toStdString();
        // Let go before cdrdao, taken again after it, whatever it did.
        const QStringList drive =
            state->Calls.filter(QRegularExpression(QStringLiteral("^(Release|Grab|Eject)")));
        // The drive is let go and taken back even when cdrdao fails.
        EXPECT_EQ(drive.mid(0, 2), (QStringList{"Release", "Grab /dev/sr1"}));
        if (c.fails) {
            ASSERT_EQ(boxes().size(), 1);
            EXPECT_TRUE(
                boxes()[0].endsWith(QLatin1String("text \"cdrdao failed (exit status 1): ERROR: Cannot open "
                                                  "SCSI device\"")))
                << boxes()[0].toStdString();
            // A failed write leaves the drive taken but not ejected.
            EXPECT_FALSE(drive.contains(QStringLiteral("Eject")));
            continue;
        }
        EXPECT_TRUE(boxes().isEmpty()) << boxes().join('\n').toStdString();
        EXPECT_EQ(drive.last(), QStringLiteral("Eject"));
        // The two progress lines give 1/4 = 25% and 4/4 = 100% as track statuses.
        EXPECT_TRUE(statuses.contains(QStringLiteral("Writing track... 25%")));
        EXPECT_TRUE(statuses.contains(QStringLiteral("Writing track... 100%")));
    }
}

TEST_F(VideoDisc, AVideoCdImageOnARealFileDriveIsReadByVcdInfo) {
    // A real burner over a file drive writes an actual image that outside tools can read.
    TCDWrite real(MakeLibDiscBurner(QStringLiteral("stdio:") + image()));
    ASSERT_TRUE(real.StartBurner());
    ASSERT_TRUE(real.FindBurnerDevice(false));
    ASSERT_TRUE(real.CheckDiscForBurn(false));
    ASSERT_TRUE(real.BurnVideoCD(vcd_, QStringLiteral("HOLIDAY"), 0, false, 0))
        << boxes().join('\n').toStdString();
    bool ok = false;
    // Here vcd-info reads the bin image itself rather than a cue sheet.
    const QByteArray info = lvtest::runProgram(QStringLiteral("vcd-info"), {"--bin-file", image()}, &ok);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(info.contains("VCD 2.0 detected")) << info.toStdString();
    EXPECT_TRUE(info.contains("volume id: `HOLIDAY'")) << info.toStdString();
}

// A Video CD's image on a file drive whose disc is full (a memory file system of 64 KiB, mounted
// for the test; elsewhere the test is skipped): the box gives the system's reason, and neither
// file of the image is left there.
TEST_F(VideoDisc, AFullDiscUnderAFileDriveIsToldWithTheSystemsReason) {
    QTemporaryDir small;
    const QByteArray folder = QFile::encodeName(small.path());
    // Mounting needs privileges the test may not have, so a refusal skips the test with the
    // system's reason.
    if (::mount("tmpfs", folder.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0700") != 0)
        GTEST_SKIP() << "cannot mount a small file system here: " << std::strerror(errno);
    // Declared after small, this is destroyed first, detaching the mount before the temporary
    // folder is removed.
    const struct Unmount {
        QByteArray folder;
        ~Unmount() { ::umount2(folder.constData(), MNT_DETACH); }
    } unmount{folder};
    const QString drive = small.filePath(QStringLiteral("disc.iso"));
    TCDWrite real(MakeLibDiscBurner(QStringLiteral("stdio:") + drive));
    ASSERT_TRUE(real.StartBurner());
    ASSERT_TRUE(real.FindBurnerDevice(false));
    // The disc check still passes, so the lack of space only shows when the image is written.
    ASSERT_TRUE(real.CheckDiscForBurn(false)) << boxes().join('\n').toStdString();
    lvtest::messages().Reset();
    // The 64 KiB file system cannot hold the Video CD image, so the write fails with ENOSPC.
    EXPECT_FALSE(real.BurnVideoCD(vcd_, QStringLiteral("HOLIDAY"), 0, false, 0));
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_TRUE(boxes()[0].startsWith(QLatin1String("Error: Unable to write the video CD")))
        << boxes()[0].toStdString();
    EXPECT_TRUE(boxes()[0].contains(QLatin1String("No space left on device"))) << boxes()[0].toStdString();
    // VideoCdImageFiles gives the track and cue paths a burn to this drive would use.
    const TCDWrite::TVideoCdImage image = TCDWrite::VideoCdImageFiles(drive);
    // A track that is missing or empty both pass this check; only a file with bytes in it fails
    // it.
    EXPECT_FALSE(QFileInfo(image.Track).size() > 0);
    EXPECT_FALSE(QFileInfo::exists(image.Cue));
}

// ---- DVD-Video ---------------------------------------------------------------------------------

TEST(DvdVideoFiles, TheVideoManagerFirstThenEachTitleSetAsIfoVobsBup) {
    struct Case {
        const char* name;
        QStringList files;
        QStringList expected;
        const char* missing;
    };
    // VIDEO_TS.IFO, .VOB and .BUP, in the order they must come first.
    const QStringList manager{"VIDEO_TS.IFO", "VIDEO_TS.VOB", "VIDEO_TS.BUP"};
    // Names are matched without regard to case but kept as they are; title sets are sorted by
    // number, each with its IFO, then its VOBs by number, then its BUP. A set without its IFO,
    // VTS_00, hidden files and other files are left out. missing names, in lower case, the first
    // manager file that is absent, with the list still returned.
    const std::vector<Case> cases{
        {"two title sets",
         manager + QStringList{"VTS_02_1.VOB", "VTS_01_0.BUP", "VTS_02_0.IFO", "VTS_01_2.VOB", "VTS_01_1.VOB",
                               "VTS_01_0.IFO", "VTS_02_0.BUP", "VTS_01_0.VOB"},
         manager + QStringList{"VTS_01_0.IFO", "VTS_01_0.VOB", "VTS_01_1.VOB", "VTS_01_2.VOB", "VTS_01_0.BUP",
                               "VTS_02_0.IFO", "VTS_02_1.VOB", "VTS_02_0.BUP"},
         ""},
        {"names in lower and mixed case",
         {"video_ts.bup", "Video_ts.Ifo", "video_ts.vob", "vts_01_1.vob", "VTS_01_0.IFO", "vts_01_0.bup"},
         {"Video_ts.Ifo", "video_ts.vob", "video_ts.bup", "VTS_01_0.IFO", "vts_01_1.vob", "vts_01_0.bup"},
         ""},
        {"files of a set without its IFO stay off the disc",
         manager + QStringList{"VTS_00_1.VOB", "VTS_01_0.IFO", "VTS_01_1.VOB", "VTS_03_1.VOB", "VTS_01_0.BUP",
                               ".hidden.vob", "notes.txt"},
         manager + QStringList{"VTS_01_0.IFO", "VTS_01_1.VOB", "VTS_01_0.BUP"}, ""},
        {"no video_ts.bup",
         {"VIDEO_TS.IFO", "VIDEO_TS.VOB"},
         {"VIDEO_TS.IFO", "VIDEO_TS.VOB"},
         "video_ts.bup"},
        {"nothing at all", {}, {}, "video_ts.ifo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        for (const QString& file : c.files)
            lvtest::writeFile(dir.filePath(file));
        // Starting with "not set" proves the function writes an empty name when nothing is
        // missing.
        QString missing = QStringLiteral("not set");
        EXPECT_EQ(TCDWrite::DvdVideoFiles(dir.path(), &missing), c.expected);
        EXPECT_EQ(missing, QLatin1String(c.missing));
    }
}

TEST_F(VideoDisc, AVideoTsFolderWithoutItsThreeFilesFailsBeforeTheWriterIsTouched) {
    found(true);
    for (const char* gone : {"VIDEO_TS.IFO", "VIDEO_TS.VOB", "VIDEO_TS.BUP"}) {
        SCOPED_TRACE(gone);
        lvtest::messages().Reset();
        state->Calls.clear();
        QTemporaryDir copy;
        // The copy holds every file of the authored folder except the one named gone.
        for (const QString& name : QDir(videoTs_).entryList(QDir::Files))
            if (name != QLatin1String(gone))
                QFile::copy(videoTs_ + QLatin1Char('/') + name, copy.filePath(name));
        EXPECT_FALSE(writer.BurnDVDVideo(copy.path(), QStringLiteral("TRIP"), false));
        // The box only says Error; the detail is in the progress text.
        EXPECT_EQ(boxes(), QStringList{QStringLiteral("Error: Error")});
        const QString lower = QString::fromLatin1(gone).toLower();
        EXPECT_TRUE(
            shown.text.startsWith(QLatin1String("EXITing with failure, StarBurn_UDF_FormatTreeItemAsFile(")))
            << shown.text.toStdString();
        // The failing path is quoted with the file's name in lower case: for VIDEO_TS.BUP the text
        // holds "<copy>/video_ts.bup".
        EXPECT_TRUE(
            shown.text.contains(QLatin1Char('"') + copy.path() + QLatin1Char('/') + lower + QLatin1Char('"')))
            << shown.text.toStdString();
        // The check fails before the writer calls the fake at all.
        EXPECT_TRUE(state->Calls.isEmpty()) << state->Calls.join(", ").toStdString();
    }
}

TEST_F(VideoDisc, ADvdIsWrittenAsOneTrackWithOrWithoutATrailingSeparatorAndATestBurnPretends) {
    struct Case {
        const char* name;
        QString folder;
        bool test;
    };
    const std::vector<Case> cases{
        {"no separator", videoTs_, false},
        {"a separator", videoTs_ + QLatin1Char('/'), false},
        {"test burn", videoTs_, true},
    };
    found(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state->Calls.clear();
        statuses.clear();
        ASSERT_TRUE(writer.BurnDVDVideo(c.folder, QStringLiteral("TRIP"), c.test))
            << shown.text.toStdString();
        // The whole folder goes out as one image write; a test burn skips the close but still
        // ejects.
        const QStringList expected = c.test ? QStringList{"StartWriteImage dvd.iso test", "Eject"}
                                            : QStringList{"StartWriteImage dvd.iso", "CloseSession", "Eject"};
        // Built once for all cases; only the write, close and eject calls are compared.
        static const QRegularExpression writes(QStringLiteral("^(StartWriteImage|CloseSession|Eject)"));
        EXPECT_EQ(state->Calls.filter(writes), expected);
        EXPECT_EQ(statuses.contains(
                      QStringLiteral("Skipping close session b/s of the user request or test mode... ")),
                  c.test);
        EXPECT_EQ(statuses.contains(QStringLiteral("Writing the stuff (simulating) to the CD/DVD disc >>>")),
                  c.test);
        EXPECT_EQ(statuses.contains(QStringLiteral("Sending OPC (Optimum Power Calibration)... ")), !c.test);
        EXPECT_EQ(statuses.last(), QStringLiteral("Ejecting the disc... "));
        EXPECT_TRUE(boxes().isEmpty());
    }
}

TEST_F(VideoDisc, WithoutTheImageMakerTheDvdBurnFailsWithItsName) {
    found(true);
    {
        lvtest::ScopedToolPath path;
        // An empty tool path leaves no genisoimage to make the image with.
        EXPECT_FALSE(writer.BurnDVDVideo(videoTs_, QStringLiteral("TRIP"), false));
    }
    EXPECT_EQ(boxes(), QStringList{QStringLiteral("Error: Error")});
    // The progress text names the missing program, while the box only says Error.
    EXPECT_TRUE(shown.text.startsWith(QLatin1String(
        "StarBurn_UDF_CreateEx() failed, exception 17, status 0, text \"The program genisoimage was "
        "not found.")))
        << shown.text.toStdString();
    // Without an image, nothing is sent to the writer.
    EXPECT_TRUE(state->Calls.filter(QStringLiteral("StartWriteImage")).isEmpty());
}

TEST_F(VideoDisc, ADvdImageHoldsTheMenuAndOneTitlePerVideoInPlayerOrder) {
    const QString disc = dir.filePath(QStringLiteral("dvd.iso"));
    TCDWrite real(MakeLibDiscBurner(QStringLiteral("stdio:") + disc));
    ASSERT_TRUE(real.StartBurner());
    ASSERT_TRUE(real.FindBurnerDevice(true));
    ASSERT_TRUE(real.CheckDiscForBurn(false));
    ASSERT_TRUE(real.BurnDVDVideo(videoTs_, QStringLiteral("HOLIDAY"), false))
        << real.LastStatus().toStdString();

    EXPECT_EQ(lvtest::isoVolumeId(disc), QStringLiteral("HOLIDAY"));
    // The image lists the manager files first, then each title set as IFO, VOB and BUP.
    EXPECT_EQ(lvtest::isoFilesInDiscOrder(disc),
              (QStringList{"/VIDEO_TS/VIDEO_TS.IFO", "/VIDEO_TS/VIDEO_TS.VOB", "/VIDEO_TS/VIDEO_TS.BUP",
                           "/VIDEO_TS/VTS_01_0.IFO", "/VIDEO_TS/VTS_01_1.VOB", "/VIDEO_TS/VTS_01_0.BUP",
                           "/VIDEO_TS/VTS_02_0.IFO", "/VIDEO_TS/VTS_02_1.VOB", "/VIDEO_TS/VTS_02_0.BUP"}));

    const QString ifo = dir.filePath(QStringLiteral("VIDEO_TS.IFO"));
    ASSERT_TRUE(lvtest::extractIsoFile(disc, QStringLiteral("/VIDEO_TS/VIDEO_TS.IFO"), ifo));
    // The titles are read from the title table in the extracted VIDEO_TS.IFO.
    const std::vector<lvtest::DvdTitle> titles = lvtest::dvdTitles(lvtest::readFile(ifo));
    ASSERT_EQ(titles.size(), 2u);
    // Each title's VOB holds its video alone: the same picture size and, within a frame or two,
    // the same length as the video it came from.
    const QStringList sources{dvdOne_, dvdTwo_};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        // Title k lies in title set k + 1 as that set's only title, in the order the videos were
        // given to the menu.
        EXPECT_EQ(titles[k].titleSet, k + 1);
        EXPECT_EQ(titles[k].titleInSet, 1);
        const QString vob = dir.filePath(QStringLiteral("title.vob"));
        // The %1 pattern gives VTS_01_1.VOB and VTS_02_1.VOB, the first VOB of each title set.
        ASSERT_TRUE(lvtest::extractIsoFile(disc, QStringLiteral("/VIDEO_TS/VTS_0%1_1.VOB").arg(k + 1), vob));
        const lvtest::ProbedVideo onDisc = lvtest::probeVideo(vob);
        const lvtest::ProbedVideo source = lvtest::probeVideo(sources[k]);
        ASSERT_TRUE(onDisc.ok) << onDisc.error.toStdString();
        ASSERT_TRUE(source.ok);
        const lvtest::ProbedStream* video = onDisc.first(QStringLiteral("video"));
        ASSERT_NE(video, nullptr);
        EXPECT_EQ(video->codec, QStringLiteral("mpeg2video"));
        // Both titles are NTSC DVD frames, 720×480, whatever size the slides were drawn at.
        EXPECT_EQ(QSize(video->width, video->height), QSize(720, 480));
        // The title's video lasts as long as its source within 0.1 s, about a frame or two.
        EXPECT_NEAR(video->spanSeconds, source.first(QStringLiteral("video"))->spanSeconds, 0.1);
    }
}

} // namespace
