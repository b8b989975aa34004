// The export and web page jobs with no widget made: each export kind (folder with player and
// autorun.inf, zip, self-extracting and split archives, program, screen saver) and the web page
// build their targets and tell their progress, notices and questions through the report alone;
// refusals and a cancel or stop from the report leave nothing behind and reach no message box.

#include "distribution/ExportJob.h"
#include "distribution/WebPageJob.h"

#include "ArchiveChecks.h"
#include "model/ImageList.h"
#include "model/Slide.h"
#include "model/SlideList.h"
#include "model/SlideShow.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace archive_checks;

// The stub path is fixed at build time from LUMENVALE_BIN_DIR; SetUp copies it into the program
// folder and stops the test if it was not built there.
const QString kStub = QStringLiteral(LUMENVALE_BIN_DIR "/zipsfx.bin");

// What the report heard, in order.
struct THeard {
    // Texts in the order the job sent them; most checks only look for one text, while the web page
    // test compares the whole list of activities.
    QStringList Activities, Statuses;
    // Each (position, maximum) pair Progress received; the web page report's int pairs are widened
    // into the same list so both jobs share one check.
    QList<std::pair<std::int64_t, std::int64_t>> Progress;
    // Every show/hide and busy/idle flip in order, so a test can compare the first and last
    // entries or count trues against falses.
    QList<bool> Shown, Busy;
    // Notices come from Message and Questions from Ask; these are the only ways the job may reach
    // the user here.
    QList<TMessageRequest> Notices, Questions;
    // Counts of the Built and Working calls; Built is expected exactly once, and only for a folder
    // export.
    int Built = 0, Working = 0;
};

// A show "Trip.sho" of three pictures (one slide plays a sound) and a program folder with the
// real self-extractor stub and stand-in players.
class ExportJobTest : public testing::Test {
protected:
    void SetUp() override {
        // The message service is shared, so it is reset first; every later check that Shown() is
        // empty then counts only boxes raised by this test.
        lvtest::messages().Reset();
        ASSERT_TRUE(root.isValid());
        programFolder = dir("program");
        // The export kinds that build programs, screen savers or self-extracting archives read the
        // stub from the program folder given in the options.
        ASSERT_TRUE(QFile::copy(kStub, programFolder + "/zipsfx.bin"));
        // Each player file is a tiny shell script ending in its own name, so the files differ; the
        // refusal test deletes lmvlpp to make the folder export refuse.
        for (const char* player : {"lmvlpp", "lmvlsa", "lmvlss"})
            lvtest::writeFile(programFolder + "/" + player, QByteArray("#!/bin/sh\nexit 0\n") + player);
        out = dir("out");
        show.FileName = dir("shows") + "/Trip.sho";
        show.CurrentSize = QSize(1024, 768);
        // Three pictures p0.jpg to p2.jpg, each from its own seed, so their bytes differ.
        for (int i = 0; i < 3; ++i)
            addSlide(lvtest::writeFile(root.filePath(QStringLiteral("pics/p%1.jpg").arg(i)),
                                       noiseJpeg(300, 200, i)));
        // Only the last slide plays a sound, which is why tune.wav appears among the folder
        // export's files.
        TSlide* last = show.Slides().Slide(2);
        last->TrackA.FileName = lvtest::writeFile(root.filePath("music/tune.wav"), QByteArray(4000, 's'));
        last->TrackA.Play_Sound = true;
    }

    QString dir(const QString& relative) const {
        // The path has no trailing separator, so callers join names with "/".
        const QString path = root.filePath(relative);
        QDir().mkpath(path);
        return path;
    }

    void addSlide(const QString& file) {
        auto slide = std::make_unique<TSlide>(&show);
        slide->FileName = file;
        slide->Placement = {30, 40, 0, 0};
        // Inserting at Count() appends, so slide indexes follow the order of the calls.
        TSlide::AddToShow(std::move(slide), show, show.Slides().Count());
    }

    TExportOptions options(TExportKind kind, const QString& target) const {
        TExportOptions o;
        o.Kind = kind;
        o.Target = target;
        o.Fonts = false; // no captions: no fonts to look for
        // The job looks here for the stub, the players and, in the web page tests, the applet
        // files.
        o.ProgramFolder = programFolder;
        return o;
    }

    // A report that records everything into heard; askAnswer answers the questions.
    TExportJobReport report(TModalResult askAnswer = mrNo) {
        TExportJobReport r;
        r.Activity = [this](const QString& text) { heard.Activities << text; };
        r.Status = [this](const QString& text) { heard.Statuses << text; };
        r.Progress = [this](std::int64_t position, std::int64_t maximum) {
            heard.Progress.append({position, maximum});
        };
        r.ProgressShown = [this](bool shown) { heard.Shown << shown; };
        r.Busy = [this](bool busy) { heard.Busy << busy; };
        r.Working = [this] { ++heard.Working; };
        r.Built = [this] { ++heard.Built; };
        r.Message = [this](const TMessageRequest& notice) { heard.Notices << notice; };
        // The answer is captured by value, so every question in one run gets the same reply.
        r.Ask = [this, askAnswer](const TMessageRequest& box) {
            heard.Questions << box;
            return askAnswer;
        };
        return r;
    }

    // Notices are rendered as "Caption: Text", the form the cases compare against and the form
    // printed when Run fails.
    QStringList noticeTexts() const {
        QStringList texts;
        for (const TMessageRequest& notice : heard.Notices)
            texts << notice.Caption + ": " + notice.Text;
        return texts;
    }

    QStringList outNames() const {
        // Hidden entries are included so that a leftover dot-file would also fail the check; the
        // Made lists are written in name order to match.
        return QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    QTemporaryDir root;
    QString programFolder, out;
    TImageList thumbnails;
    // thumbnails is declared before show, so it is built before the show that points to it and
    // destroyed after it.
    TSlideShow show{nullptr, &thumbnails};
    THeard heard;
};

TEST_F(ExportJobTest, EveryKindIsBuiltWithNoWidgetAndToldThroughTheReport) {
    struct Case {
        const char* Name;
        TExportKind Kind;
        QString Target;
        bool Player;
        // Exact listing in name order; the folder case holds the control file, autorun.inf, the
        // player, the pictures and the sound side by side.
        QStringList Made; // what the out folder holds afterwards
        QString Notice;   // the notice that tells it was built ("" for none)
        bool Archives;    // an archive is built: its entries are told as they go in
    };
    const Case cases[] = {
        {"folder",
         TExportKind::Folder,
         out + "/Trip.bld",
         true,
         {"Trip.bld", "autorun.inf", "lmvlpp", "p0.jpg", "p1.jpg", "p2.jpg", "tune.wav"},
         "Lumenvale: File " + out + "/Trip.bld has been built.",
         false},
        {"zip",
         TExportKind::Zip,
         out + "/Trip.zip",
         true,
         {"Trip.zip"},
         "Archive Created: Your archived slide show has been built in " + out + "/Trip.zip.",
         true},
        {"self-extracting",
         TExportKind::SelfExtracting,
         out + "/Trip",
         false,
         {"Trip"},
         "Archive Created: Your archived slide show has been built in " + out + "/Trip.",
         true},
        {"program", TExportKind::Program, out + "/Trip", false, {"Trip"}, "", true},
        {"screen saver", TExportKind::ScreenSaver, out + "/Trip.scr", false, {"Trip.scr"}, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Out is emptied and recreated for each case, so one kind's files never show up in the
        // next kind's listing.
        QDir(out).removeRecursively();
        QDir().mkpath(out);
        // The record is cleared so each case's checks see only its own run.
        heard = {};
        ASSERT_TRUE(QApplication::allWidgets().isEmpty());
        TExportOptions o = options(c.Kind, c.Target);
        // Only the folder case asks for the player and autorun.inf, which is why its listing holds
        // lmvlpp and autorun.inf.
        o.Player = c.Player;
        o.AutoRun = c.Player;
        TExportJob job(show, o, report());
        // On failure the notices are printed, since they hold the job's reason.
        EXPECT_TRUE(job.Run()) << noticeTexts().join("\n").toStdString();
        EXPECT_TRUE(QApplication::allWidgets().isEmpty());
        EXPECT_EQ(outNames(), c.Made);
        // The notices came through the report, none through the message service.
        EXPECT_EQ(noticeTexts(), c.Notice.isEmpty() ? QStringList() : QStringList{c.Notice});
        EXPECT_TRUE(lvtest::messages().Shown().isEmpty());
        EXPECT_TRUE(heard.Questions.isEmpty());
        // The Built signal fires once for the folder export; the archive, program and screen-saver
        // kinds never send it.
        EXPECT_EQ(heard.Built, c.Kind == TExportKind::Folder ? 1 : 0);
        // Progress: shown, moved, and hidden at the end; the busy state ends as it began.
        ASSERT_FALSE(heard.Shown.isEmpty());
        EXPECT_TRUE(heard.Shown.front());
        EXPECT_FALSE(heard.Shown.back());
        EXPECT_FALSE(heard.Progress.isEmpty());
        for (const auto& [position, maximum] : heard.Progress)
            EXPECT_TRUE(position >= 0 && position <= maximum) << position << " of " << maximum;
        // Every busy state the job entered was left again. Equal counts do not by themselves prove
        // the order.
        EXPECT_EQ(heard.Busy.count(true), heard.Busy.count(false));
        // The archive kinds report each entry as it goes in and finish at 100 of 100; the folder
        // kind reports copy steps instead.
        if (c.Archives) {
            EXPECT_TRUE(heard.Activities.contains("Archiving p0.jpg"))
                << heard.Activities.join(", ").toStdString();
            EXPECT_EQ(heard.Progress.back(), (std::pair<std::int64_t, std::int64_t>{100, 100}));
        } else {
            EXPECT_TRUE(heard.Activities.contains("Writing slide show control file..."));
            EXPECT_TRUE(heard.Activities.contains("Adding Portable Player..."));
            EXPECT_TRUE(heard.Statuses.contains("Copying files..."));
            EXPECT_TRUE(heard.Statuses.contains("Creating autorun.inf ..."));
            // The gathering's steps: one per file copied, ending full.
            EXPECT_EQ(heard.Progress.back().first, heard.Progress.back().second);
        }
    }
}

TEST_F(ExportJobTest, ASplitArchiveKeepsTheBytesAskedForFreeOnTheFirstDiskette) {
    // Pictures large enough to need a second part.
    for (int i = 0; i < 3; ++i)
        lvtest::writeFile(show.Slides().Slide(i)->FileName, noiseJpeg(1400, 1000, 10 + i));
    TExportOptions o = options(TExportKind::Span, out + "/Trip.zip");
    // Render is off, so the pictures go into the archive as written.
    o.Render = false;
    o.LeaveFree = 1000000;
    TExportJob job(show, o, report());
    ASSERT_TRUE(job.Run()) << noticeTexts().join("\n").toStdString();
    EXPECT_TRUE(QApplication::allWidgets().isEmpty());
    const QStringList names = outNames();
    ASSERT_GE(names.size(), 2) << names.join(", ").toStdString();
    EXPECT_TRUE(names.contains("Trip.z01"));
    EXPECT_TRUE(names.contains("Trip.zip"));
    // The first part must stay within 1457664 less the 1000000 asked free, which allows at most
    // 457664 bytes.
    EXPECT_LE(QFileInfo(out + "/Trip.z01").size(), 1457664 - 1000000);
    EXPECT_TRUE(lvtest::messages().Shown().isEmpty());
}

TEST_F(ExportJobTest, RefusalsAreToldThroughTheReportAndWriteNothing) {
    const QString picture = show.Slides().Slide(0)->FileName;
    // The first picture's bytes are read before any refusal, so the end of the test can show that
    // exports aimed at it left it untouched.
    const QByteArray before = [&] {
        QFile f(picture);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    struct Case {
        const char* Name;
        TExportKind Kind;
        QString Target;
        bool Player;
        QString Caption;
        QString Says;
    };
    // Removing lmvlpp only affects the folder case; every other case sets Player to false and
    // never looks for it.
    QFile::remove(programFolder + "/lmvlpp");
    // The first two cases aim their output at the show's own first picture; the last names a
    // folder under root that was never made.
    const Case cases[] = {
        {"archive over a picture", TExportKind::Zip, picture, false, "Error", "could not be created"},
        {"program over a picture", TExportKind::Program, picture, false, "Error", "file of the show"},
        {"folder without the player", TExportKind::Folder, out + "/Trip.bld", true, "Error",
         "The portable slide show player (lmvlpp) is not installed"},
        {"no such folder", TExportKind::Zip, root.filePath("none/Trip.zip"), false, "Error",
         "does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        heard = {};
        TExportOptions o = options(c.Kind, c.Target);
        o.Player = c.Player;
        TExportJob job(show, o, report());
        // Each case must fail with exactly one error notice whose text holds the expected part,
        // and out must stay empty.
        EXPECT_FALSE(job.Run());
        ASSERT_EQ(heard.Notices.size(), 1) << noticeTexts().join("\n").toStdString();
        EXPECT_EQ(heard.Notices[0].Caption, c.Caption);
        EXPECT_EQ(heard.Notices[0].Type, mtError);
        EXPECT_TRUE(heard.Notices[0].Text.contains(c.Says)) << heard.Notices[0].Text.toStdString();
        EXPECT_TRUE(outNames().isEmpty());
        EXPECT_TRUE(lvtest::messages().Shown().isEmpty());
    }
    // After both refusals that targeted it, the picture still has its original bytes.
    QFile f(picture);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    EXPECT_TRUE(QApplication::allWidgets().isEmpty());
}

TEST_F(ExportJobTest, TheQuestionWhetherToEmptyTheFolderComesThroughTheReport) {
    // A folder export into a folder that holds a file of the user's: the show asks whether to
    // empty it. No keeps the file; the export goes on.
    lvtest::writeFile(out + "/mine.txt", "mine");
    // The report answers No, so the question is asked once, mine.txt stays, and the export still
    // writes Trip.bld.
    TExportJob job(show, options(TExportKind::Folder, out + "/Trip.bld"), report(mrNo));
    ASSERT_TRUE(job.Run()) << noticeTexts().join("\n").toStdString();
    ASSERT_EQ(heard.Questions.size(), 1);
    EXPECT_EQ(heard.Questions[0].Caption, "Empty the Target Directory?");
    EXPECT_TRUE(QFileInfo::exists(out + "/mine.txt"));
    EXPECT_TRUE(QFileInfo::exists(out + "/Trip.bld"));
    EXPECT_TRUE(lvtest::messages().Shown().isEmpty());
}

TEST_F(ExportJobTest, ACancelFromTheReportLeavesNothingAndTellsNothing) {
    // The cancel comes while the work is under way: as the first file is archived, or as the
    // gathering tells its first step.
    struct Case {
        const char* Name;
        TExportKind Kind;
        QString Target;
    };
    const Case cases[] = {
        {"zip", TExportKind::Zip, out + "/Trip.zip"},
        {"program", TExportKind::Program, out + "/Trip"},
        {"folder", TExportKind::Folder, out + "/Trip.bld"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        heard = {};
        TExportJobReport r = report();
        // The pointer is filled in after construction and before Run, so the callback below
        // depends on Activity being reported only once Run has begun.
        TExportJob* running = nullptr;
        // Every activity calls Cancel, so the first one reported stops the job while its work is
        // under way.
        r.Activity = [&](const QString& text) {
            heard.Activities << text;
            running->Cancel();
        };
        TExportJob job(show, options(c.Kind, c.Target), r);
        running = &job;
        // A cancelled run returns false, sends no notice, leaves out empty and is no longer
        // running once Run returns.
        EXPECT_FALSE(job.Run());
        EXPECT_TRUE(job.Cancelled());
        EXPECT_FALSE(heard.Activities.isEmpty());
        EXPECT_TRUE(heard.Notices.isEmpty()) << noticeTexts().join("\n").toStdString();
        EXPECT_TRUE(outNames().isEmpty()) << outNames().join(", ").toStdString();
        EXPECT_FALSE(job.Running());
        EXPECT_TRUE(lvtest::messages().Shown().isEmpty());
    }
}

} // namespace

namespace {

// The web page job on the same show: the applet's files beside the program, the page in out.
class WebPageJobTest : public ExportJobTest {
protected:
    void SetUp() override {
        // The base SetUp builds the show and the program folder; the applet files are then written
        // beside them.
        ExportJobTest::SetUp();
        // Each applet file gets distinct bytes; the page test expects every one of them copied
        // into out.
        for (const QString& name : AnfyAppletFiles(TAnfyApplet::CrossFade))
            lvtest::writeFile(programFolder + "/" + name, "applet " + name.toUtf8());
    }

    TWebPageOptions webOptions() const {
        TWebPageOptions o;
        o.Target = out + "/Trip.htm";
        o.Page.Applet = TAnfyApplet::CrossFade;
        o.Page.AppletSize = AppletSizeFor(120, QSize(800, 600));
        o.Page.Title = "Trip.sho";
        o.ProgramFolder = programFolder;
        return o;
    }

    // A report that records into heard (as ExportJobTest's) and the running states.
    TWebPageJobReport webReport(TModalResult askAnswer = mrYes) {
        TWebPageJobReport r;
        r.Running = [this](bool running) { running_ << running; };
        // The first argument is recorded with the export flips; the second, the number of pictures
        // to make, is kept in pictures_.
        r.ProgressShown = [this](bool shown, int pictures) {
            heard.Shown << shown;
            pictures_ = pictures;
        };
        r.Activity = [this](const QString& text) { heard.Activities << text; };
        r.Progress = [this](int made, int pictures) { heard.Progress.append({made, pictures}); };
        r.Busy = [this](bool busy) { heard.Busy << busy; };
        r.Working = [this] { ++heard.Working; };
        r.Message = [this](const TMessageRequest& notice) { heard.Notices << notice; };
        r.Ask = [this, askAnswer](const TMessageRequest& box) {
            heard.Questions << box;
            return askAnswer;
        };
        return r;
    }

    // Running flips, in order; pictures_ stays -1 until ProgressShown reports a count.
    QList<bool> running_;
    int pictures_ = -1;
};

TEST_F(WebPageJobTest, APageIsBuiltWithNoWidgetAndToldThroughTheReport) {
    ASSERT_TRUE(QApplication::allWidgets().isEmpty());
    TWebPageJob job(show, webOptions(), webReport());
    ASSERT_EQ(job.CreatePage(), TWebPageResult::Built) << noticeTexts().join("\n").toStdString();
    EXPECT_TRUE(QApplication::allWidgets().isEmpty());
    // One SLD picture per slide, numbered from 0000, beside the page and the applet files; the
    // list is sorted to compare with outNames.
    QStringList made{"SLD0000.jpg", "SLD0001.jpg", "SLD0002.jpg", "Trip.htm"};
    made << AnfyAppletFiles(TAnfyApplet::CrossFade);
    made.sort();
    EXPECT_EQ(outNames(), made);
    // Exactly one activity per slide, numbered from 1, with nothing else in between.
    EXPECT_EQ(heard.Activities,
              (QStringList{"Processing Slide #1", "Processing Slide #2", "Processing Slide #3"}));
    EXPECT_EQ(heard.Progress.back(), (std::pair<std::int64_t, std::int64_t>{3, 3}));
    EXPECT_EQ(pictures_, 3);
    EXPECT_EQ(heard.Shown, (QList<bool>{true, false}));
    EXPECT_EQ(running_, (QList<bool>{true, false}));
    EXPECT_EQ(heard.Busy, (QList<bool>{true, false}));
    ASSERT_EQ(heard.Notices.size(), 1);
    EXPECT_EQ(heard.Notices[0].Caption, "HTML Generated");
    EXPECT_TRUE(heard.Questions.isEmpty());
    EXPECT_TRUE(job.PageWritten());
    EXPECT_FALSE(job.MustRender());
    // LastFolder keeps a trailing separator.
    EXPECT_EQ(job.LastFolder(), out + "/");
    EXPECT_TRUE(lvtest::messages().Shown().isEmpty());

    // A second run into the same folder keeps the pictures and asks, through the report, whether
    // the other old files may go to the trash.
    heard = {};
    TWebPageOptions again = webOptions();
    // Carrying MustRender and LastFolder over from the first run is what lets the second run reuse
    // the pictures; it must report no "Processing Slide" activity.
    again.MustRender = job.MustRender();
    again.LastFolder = job.LastFolder();
    // With No as the answer, the old files are not recycled, RecycleConfirmed stays false and out
    // still holds exactly the first run's files.
    TWebPageJob second(show, again, webReport(mrNo));
    ASSERT_EQ(second.CreatePage(), TWebPageResult::Built) << noticeTexts().join("\n").toStdString();
    ASSERT_EQ(heard.Questions.size(), 1);
    EXPECT_EQ(heard.Questions[0].Caption, "Delete Files?");
    EXPECT_TRUE(heard.Activities.isEmpty()); // no picture was made again
    EXPECT_FALSE(second.RecycleConfirmed());
    EXPECT_EQ(outNames(), made);
    EXPECT_TRUE(lvtest::messages().Shown().isEmpty());
}

TEST_F(WebPageJobTest, MissingAppletFilesAndRefusalsAreToldThroughTheReport) {
    for (const QString& name : AnfyAppletFiles(TAnfyApplet::CrossFade))
        QFile::remove(programFolder + "/" + name);
    {
        TWebPageJob job(show, webOptions(), webReport());
        // Missing applet files do not stop the page: a Warning notice comes first, then "HTML
        // Generated".
        ASSERT_EQ(job.CreatePage(), TWebPageResult::Built);
        ASSERT_EQ(heard.Notices.size(), 2) << noticeTexts().join("\n").toStdString();
        EXPECT_EQ(heard.Notices[0].Caption, "Warning");
        EXPECT_TRUE(heard.Notices[0].Text.contains("not installed"));
        EXPECT_EQ(heard.Notices[1].Caption, "HTML Generated");
    }
    // A page over a picture of the show is refused before anything is written.
    heard = {};
    // running_ is cleared because the first job's flips are already in it, and this part must show
    // that no flip was sent.
    running_.clear();
    QDir(out).removeRecursively();
    TWebPageOptions o = webOptions();
    // The target is the show's first picture, so the job refuses; running_ staying empty shows the
    // refusal came before Running(true).
    o.Target = show.Slides().Slide(0)->FileName;
    TWebPageJob refused(show, o, webReport());
    EXPECT_EQ(refused.CreatePage(), TWebPageResult::Failed);
    ASSERT_EQ(heard.Notices.size(), 1);
    EXPECT_EQ(heard.Notices[0].Caption, "Error");
    EXPECT_TRUE(running_.isEmpty());
    EXPECT_TRUE(lvtest::messages().Shown().isEmpty());
    EXPECT_TRUE(QApplication::allWidgets().isEmpty());
}

TEST_F(WebPageJobTest, AStopFromTheReportLeavesTheFolderAsItWas) {
    lvtest::writeFile(out + "/SLD0000.jpg", "an older picture");
    TWebPageJobReport r = webReport(mrNo);
    TWebPageJob* running = nullptr;
    // The first progress report calls Stop, so exactly one progress entry is recorded.
    r.Progress = [&](int made, int pictures) {
        heard.Progress.append({made, pictures});
        running->Stop();
    };
    TWebPageJob job(show, webOptions(), r);
    running = &job;
    EXPECT_EQ(job.CreatePage(), TWebPageResult::Stopped);
    EXPECT_EQ(heard.Progress.size(), 1);
    EXPECT_TRUE(heard.Notices.isEmpty()) << noticeTexts().join("\n").toStdString();
    // The stopped run leaves out exactly as it found it: only the older SLD0000.jpg, still with
    // its own bytes.
    EXPECT_EQ(outNames(), QStringList{"SLD0000.jpg"});
    QFile older(out + "/SLD0000.jpg");
    ASSERT_TRUE(older.open(QIODevice::ReadOnly));
    EXPECT_EQ(older.readAll(), "an older picture");
    EXPECT_EQ(running_, (QList<bool>{true, false}));
    EXPECT_FALSE(job.PageWritten());
    // After a stop nothing is written and MustRender stays true, so a later run makes the pictures
    // again.
    EXPECT_TRUE(job.MustRender());
}

} // namespace
