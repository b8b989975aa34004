// The main window's file commands: the save question, Open and the Reopen list, Save and Save
// As as design and portable shows, Close and Exit; files that do not load, targets that cannot be
// written, and a save stopped halfway by the death of the writing process.

#include "designer/MRUFileList.h"
#include "designer/ShowRecovery.h"
#include "designer/SlideshowDesign.h"
#include "distribution/ExportForm.h"

#include "model/ImageList.h"
#include "model/SlideList.h"
#include "showfile/ShowFile.h"
#include "support/FileSizeLimit.h"
#include "support/TestSupport.h"
#include "widgets/DialogService.h"
#include "widgets/ListDrawGrid.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using TKind = TScriptedDialogService::TKind;

// Tests the slideshow design window's file commands on a fixture that builds each window on a
// private temporary folder, settings files of its own and a scripted file dialog service. Each
// test queues the answers for message boxes and file dialogs first, then fires an action, menu
// entry, button, key or form method, and checks the show's name, its Saved and Modified flags, the
// window title, the recent file list and the bytes on disc. The fixture's destructor fails any
// test that leaves a queued answer or file dialog unused or meets an unqueued file dialog, so
// every queue must match the questions a command asks, in kind and in number. Reference shows are
// written straight through the show-file writer without a window, and strayFiles finds temporary
// files a save leaves behind. A subclass adds a show whose first slide names a picture and a sound
// in a media folder, for portable saves.
const QString kConfirm = QStringLiteral("Confirm");
// Passed to messages().Expect like kConfirm; the portable save and the folder export raise it when
// their target folder already holds files, and an empty folder is not asked about.
const QString kEmptyQuestion = QStringLiteral("Empty the Target Directory?");

using lvtest::TFileSizeLimit;

// Names in folder other than the ones given: temporary files a save left behind.
QStringList strayFiles(const QString& folder, const QStringList& expected) {
    // Files, Hidden and System together also catch dot-files and special entries, while folders
    // are never listed. removeAll drops every copy of an expected name, so a folder holding
    // show.sho and a hidden .partial with {show.sho} expected gives {.partial}.
    QStringList stray = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : expected)
        stray.removeAll(name);
    return stray;
}

// A window started with "/s" on settings of its own, with scripted file dialogs.
class FileCommandsTest : public testing::Test {
protected:
    // The message log comes from a free function rather than a member, so it is cleared here
    // before every test; without it, answers or shown boxes from an earlier test would count in
    // this one.
    FileCommandsTest() { lvtest::messages().Reset(); }
    // The checks run after the body even when an ASSERT ended it early. Members are destroyed only
    // after this body, so dialogs is still alive here.
    ~FileCommandsTest() override {
        EXPECT_EQ(lvtest::messages().PendingAnswers(), 0);
        EXPECT_TRUE(dialogs.Done()) << "scripted file dialogs left unused";
        EXPECT_TRUE(dialogs.Unexpected.isEmpty()) << "a file dialog that was not scripted";
    }

    // Points the window at the fixture's settings files and at program and recovery folders inside
    // the temporary folder, with a fixed 1024 by 768 screen and a RunTip that does nothing and
    // leaves its flag as it is. A fresh set is built on every call.
    TDesignerServices services() {
        TDesignerServices s;
        s.Settings = settings;
        s.ScreenSize = QSize(1024, 768);
        s.ProgramFolder = dir.path();
        s.RunTip = [](QWidget*, bool&) {};
        s.RecoveryFolder = recoveryFolder();
        return s;
    }

    // make_unique builds the new window before the old one is destroyed on assignment, so tests
    // that call open() once per case start every case on a new window while the message log and
    // the dialog queue carry over.
    TSlideshowDesignForm& open() {
        form = std::make_unique<TSlideshowDesignForm>(QStringList{"/s"}, services());
        return *form;
    }

    // Appends blank slides lasting ms each to the open show.
    void addSlides(int count, int ms = 100) {
        // Needs open() first: form is null until then.
        TSlideShow& show = *form->Show;
        for (int i = 0; i < count; ++i) {
            auto slide = std::make_unique<TSlide>(&show);
            slide->Additional_Time = ms;
            // Inserting at index Count() appends, so earlier slides keep their places; each slide
            // is made with the show as its owner.
            TSlide::AddToShow(std::move(slide), show, show.Slides().Count());
        }
    }

    // Writes a show of count blank slides lasting ms each to path.
    static QString writeShow(const QString& path, int count, int ms = 100) {
        // A bare show without a window, so writing it touches neither the recent list nor the
        // message log.
        TSlideShow show;
        for (int i = 0; i < count; ++i) {
            auto slide = std::make_unique<TSlide>(&show);
            slide->Additional_Time = ms;
            TSlide::AddToShow(std::move(slide), show, i);
        }
        // mkpath makes every missing folder on the way, so a path like shows/Party.sho works in a
        // fresh temporary folder.
        QDir().mkpath(QFileInfo(path).absolutePath());
        // EXPECT rather than ASSERT because gtest's fatal assertions may only be used in functions
        // returning void; the path is returned either way so calls can chain.
        EXPECT_TRUE(WriteShowFile(show, path, false, TShowScreen::Current()).Ok()) << path.toStdString();
        return path;
    }

    // findChild looks the action up by object name and gives null if none has it, so a renamed
    // action makes action("X")->trigger() crash rather than fail a check.
    QAction* action(const char* name) const { return form->findChild<QAction*>(QLatin1String(name)); }
    // Only named here, never made; the recovery tests check that it stays absent until there is
    // work to keep.
    QString recoveryFolder() const { return dir.filePath(QStringLiteral("recovered")); }
    QString path(const QString& name) const { return dir.filePath(name); }
    QStringList recent() const { return form->dfsMRUFileList1->Items(); }

    // Declared before settings so the temporary folder exists when the settings' file names are
    // built from it: members are built in declaration order.
    QTemporaryDir dir;
    TSettings settings{dir.filePath(QStringLiteral("user.ini")), dir.filePath(QStringLiteral("system.ini"))};
    TScriptedDialogService dialogs;
    // Installs dialogs as the file dialog service for the fixture's lifetime. It is declared after
    // dialogs and before form, so the window is destroyed first, while the scripted service is
    // still in place.
    TDialogServiceScope dialogScope{dialogs};
    std::unique_ptr<TSlideshowDesignForm> form;
};

// ---- The save question ----

TEST_F(FileCommandsTest, SaveQuestionAsksOnlyForAChangedShowWithSlides) {
    const struct {
        int slides;
        bool modified;
        bool asks;
    } cases[] = {{0, false, false}, {0, true, false}, {2, false, false}, {2, true, true}};
    // Only the changed show with slides asks; in the other three cases QuerySaveChanges returns
    // mrNo without a box, and a queued answer there would be left over and fail the destructor's
    // check.
    for (const auto& c : cases) {
        open();
        addSlides(c.slides);
        // Set after addSlides, so the case's flag wins over whatever adding slides left in it.
        form->Show->Modified = c.modified;
        if (c.asks)
            lvtest::messages().Expect(kConfirm, mrNo);
        EXPECT_EQ(form->QuerySaveChanges(true), mrNo) << c.slides << " " << c.modified;
        EXPECT_EQ(lvtest::messages().Shown().size(), c.asks ? 1 : 0) << c.slides << " " << c.modified;
        // Cleared per case because open() replaces the window but not the message log.
        lvtest::messages().Reset();
    }
}

TEST_F(FileCommandsTest, SaveQuestionOffersCancelOnlyWhenAsked) {
    open();
    addSlides(1);
    lvtest::messages().Expect(kConfirm, mrNo);
    // Answered No, so nothing is written and the second call still finds the show changed and asks
    // again.
    form->QuerySaveChanges(false);
    lvtest::messages().Expect(kConfirm, mrCancel);
    EXPECT_EQ(form->QuerySaveChanges(true), mrCancel);
    const auto& shown = lvtest::messages().Shown();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].Text, QStringLiteral("Do you want to save your slideshow changes?"));
    EXPECT_EQ(shown[0].Buttons, QList<TMsgDlgBtn>({mbYes, mbNo}));
    // Only the call passed true gets a Cancel button.
    EXPECT_EQ(shown[1].Buttons, QList<TMsgDlgBtn>({mbYes, mbNo, mbCancel}));
}

TEST_F(FileCommandsTest, NewShowSavedFromTheQuestionGoesThroughSaveAsAndCancelKeepsIt) {
    open();
    addSlides(2);
    // The raw pointer only serves to compare identity afterwards: the same object proves the show
    // was neither replaced nor reloaded.
    const TSlideShow* show = form->Show.get();
    // The file dialog and the message answer go to separate queues, so the Save As cancel can be
    // queued before the Yes that leads into it.
    dialogs.ExpectCancel(TKind::SaveFile);
    lvtest::messages().Expect(kConfirm, mrYes);
    form->Close1Click();
    EXPECT_EQ(form->Show.get(), show) << "Cancel in Save As keeps the show open";
    EXPECT_EQ(form->Show->Slides().Count(), 2);
    EXPECT_TRUE(form->Show->Modified);
    EXPECT_FALSE(form->SaveSucceeded);
    ASSERT_EQ(dialogs.FileRequests.size(), 1);
    EXPECT_EQ(dialogs.FileRequests[0].Title, QStringLiteral("Save the Slide Show Control File"));
}

// ---- Save As ----

TEST_F(FileCommandsTest, SaveAsProposesTheNameAsADesignShowWithoutItsExtension) {
    open();
    addSlides(1);
    // A name ending in .bld: the dialog still proposes a design show, with the extension dropped
    // from the name and sho as the default suffix.
    form->Show->FileName = path(QStringLiteral("made/Trip.bld"));
    dialogs.ExpectCancel(TKind::SaveFile);
    form->SaveAs1Click();
    ASSERT_EQ(dialogs.FileRequests.size(), 1);
    const TFileDialogRequest& request = dialogs.FileRequests[0];
    EXPECT_EQ(request.Folder, path(QStringLiteral("made")));
    EXPECT_EQ(request.FileName, QStringLiteral("Trip"));
    EXPECT_EQ(request.DefaultSuffix, QStringLiteral("sho"));
    EXPECT_EQ(request.Filter, QStringLiteral("Local Slide Shows (*.sho);;Portable Slide Shows (*.bld)"));
    // made did not exist before; Save As creates the proposed folder before showing the dialog.
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("made"))).isDir()) << "the proposed folder is made";
    EXPECT_EQ(form->Show->FileName, path(QStringLiteral("made/Trip.bld"))) << "cancel keeps the name";
    EXPECT_FALSE(form->SaveSucceeded);
}

TEST_F(FileCommandsTest, SaveAsAsksAgainUntilAWriteSucceeds) {
    open();
    addSlides(3);
    const QString good = path(QStringLiteral("Holiday.sho"));
    // The first chosen file lies in gone, a folder that does not exist, so the writer refuses it
    // and the dialog opens again; the second choice succeeds and ends the loop.
    dialogs.ExpectSaveFile(path(QStringLiteral("gone/Holiday.sho")));
    dialogs.ExpectSaveFile(good);
    form->SaveAs1Click();
    // Exactly one box: a new show is not asked about, and the only message is the writer's error.
    ASSERT_EQ(lvtest::messages().Shown().size(), 1) << "the writer's error for the vanished folder";
    EXPECT_EQ(lvtest::messages().Shown()[0].Caption, QStringLiteral("Error"));
    // The second dialog proposes the name part of the last choice, not the full path.
    EXPECT_EQ(dialogs.FileRequests[1].FileName, QStringLiteral("Holiday.sho")) << "the last name chosen";
    EXPECT_TRUE(form->SaveSucceeded);
    EXPECT_EQ(form->Show->FileName, good);
    EXPECT_TRUE(form->Show->Saved);
    EXPECT_FALSE(form->Show->Modified);
    // [*] is Qt's placeholder for the window-modified mark.
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Holiday.sho[*] - Lumenvale"));
    EXPECT_EQ(recent(), QStringList{good});
    // A separate show loaded from disc proves the bytes were written, not just the window's flags.
    TSlideShow loaded;
    ASSERT_TRUE(loaded.LoadFromFile(good));
    EXPECT_EQ(loaded.Slides().Count(), 3);
}

// The system's own folders are never where the save dialog starts: listing /proc reads device
// files there and can block. After a save refused there the dialog goes back to the show's
// folder; a show named in such a folder starts it in the user's pictures folder.
TEST_F(FileCommandsTest, SaveAsNeverStartsTheDialogInASystemFolder) {
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    const struct {
        const char* what;
        QString showName;
        QString chosen; // refused by the writer; empty: the first dialog is cancelled
        QString firstFolder;
        QString againFolder;
    } cases[] = {
        {"a save refused in /proc", path(QStringLiteral("made/Trip.sho")), QStringLiteral("/proc/Trip.sho"),
         path(QStringLiteral("made")), path(QStringLiteral("made"))},
        {"a save refused below /sys", path(QStringLiteral("made/Trip.sho")),
         QStringLiteral("/sys/kernel/Trip.sho"), path(QStringLiteral("made")), path(QStringLiteral("made"))},
        {"a show named in /proc", QStringLiteral("/proc/Trip.sho"), QStringLiteral("/proc/Trip.sho"),
         pictures, pictures},
        {"a show named in /dev", QStringLiteral("/dev/Trip.sho"), QString(), pictures, QString()},
    };
    // Each case queues a refused choice followed by a cancel, or only a cancel when chosen is
    // empty. In the third case, for example, the show is named in /proc, so the first dialog
    // starts in the pictures folder, /proc/Trip.sho is refused, and the second dialog starts there
    // again.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        open();
        addSlides(1);
        form->Show->FileName = c.showName;
        // The fixture's dialog service outlives the windows made by open(), so its requests are
        // cleared for each case.
        dialogs.FileRequests.clear();
        lvtest::messages().Reset();
        if (c.chosen.isEmpty()) {
            dialogs.ExpectCancel(TKind::SaveFile);
        } else {
            dialogs.ExpectSaveFile(c.chosen);
            dialogs.ExpectCancel(TKind::SaveFile);
        }
        form->SaveAs1Click();
        ASSERT_EQ(dialogs.FileRequests.size(), c.chosen.isEmpty() ? 1 : 2);
        // Compared as std::string so a mismatch prints both folders as text.
        EXPECT_EQ(dialogs.FileRequests[0].Folder.toStdString(), c.firstFolder.toStdString());
        if (!c.chosen.isEmpty()) {
            EXPECT_EQ(dialogs.FileRequests[1].Folder.toStdString(), c.againFolder.toStdString());
            EXPECT_EQ(dialogs.FileRequests[1].FileName, QStringLiteral("Trip.sho")) << "the name stays";
            EXPECT_EQ(lvtest::messages().Shown().size(), 1) << "the writer's error";
        }
        EXPECT_FALSE(form->SaveSucceeded);
        EXPECT_EQ(form->Show->FileName, c.showName) << "cancel keeps the name";
    }
}

// ---- Save ----
// ---- Save ----

TEST_F(FileCommandsTest, SaveWritesASavedShowUnderItsNameWithoutAsking) {
    open();
    addSlides(2);
    // The file holds 5 slides and the window 2, so finding 2 on reload proves Save wrote over it.
    const QString file = writeShow(path(QStringLiteral("show.sho")), 5);
    form->Show->FileName = file;
    // Saved marks the name as chosen, so Save writes under it; the empty request list shows no
    // dialog was opened.
    form->Show->Saved = true;
    form->Show->Modified = true;
    action("Save1")->trigger();
    EXPECT_TRUE(form->SaveSucceeded);
    EXPECT_FALSE(form->Show->Modified);
    EXPECT_EQ(recent(), QStringList{file});
    EXPECT_TRUE(dialogs.FileRequests.isEmpty());
    TSlideShow loaded;
    ASSERT_TRUE(loaded.LoadFromFile(file));
    EXPECT_EQ(loaded.Slides().Count(), 2);
}

// Targets that cannot be written: a clear message, the file on disc as it was, no temporary
// file left, the show still marked as changed, and the save question answering Cancel.
TEST_F(FileCommandsTest, AFailedSaveLeavesTheFileAndTheChangedShow) {
    // A plain file, so the plain/show.sho case has a parent that is not a folder.
    lvtest::writeFile(path(QStringLiteral("plain")), "a file, not a folder");
    const struct {
        const char* name;
        const char* target;
        bool readOnlyFolder;
        bool fullDisc;
    } cases[] = {
        {"vanished folder", "vanished/show.sho", false, false},
        {"parent is a file", "plain/show.sho", false, false},
        {"read-only folder", "locked/show.sho", true, false},
        {"full disc", "full/show.sho", false, true},
    };
    for (const auto& c : cases) {
        if (c.readOnlyFolder && geteuid() == 0)
            continue; // permissions do not bind root; the other targets fail for root too
        open();
        // Forty slides make the new bytes more than 1 KiB larger than the one-slide file already
        // there (checked below), so a size limit of the old size plus 512 lets that file stand but
        // cuts the new write off partway.
        addSlides(40);
        const QString target = path(QLatin1String(c.target));
        const QString folder = QFileInfo(target).absolutePath();
        QByteArray before;
        // Only the read-only and full-disc cases have a file already there; elsewhere before stays
        // empty and the later comparison expects the target to read back the same empty bytes.
        if (c.readOnlyFolder || c.fullDisc) {
            before = lvtest::readFile(writeShow(target, 1));
            ASSERT_GT(ShowFileBytes(*form->Show, false, TShowScreen::Current()).size(), before.size() + 1024);
        }
        if (c.readOnlyFolder) {
            // Mode 0555 takes away write permission on the folder, so no file can be created or
            // replaced in it while the old show stays readable.
            ASSERT_EQ(chmod(folder.toLocal8Bit().constData(), 0555), 0);
        }
        form->Show->FileName = target;
        form->Show->Saved = true;
        form->Show->Modified = true;
        lvtest::messages().Expect(kConfirm, mrYes);
        TModalResult answer;
        {
            // The limit lives only inside this block, so the reads and checks after
            // QuerySaveChanges run without it.
            std::unique_ptr<TFileSizeLimit> limit;
            if (c.fullDisc)
                limit = std::make_unique<TFileSizeLimit>(before.size() + 512);
            answer = form->QuerySaveChanges(true);
        }
        // Restored before the checks, since removing files from the folder, as the temporary
        // folder's cleanup does, needs write permission on it.
        if (c.readOnlyFolder)
            chmod(folder.toLocal8Bit().constData(), 0755);

        EXPECT_EQ(answer, mrCancel) << c.name;
        EXPECT_FALSE(form->SaveSucceeded) << c.name;
        EXPECT_TRUE(form->Show->Modified) << c.name;
        // Two boxes: the Confirm question answered Yes, then the writer's error naming the target.
        ASSERT_EQ(lvtest::messages().Shown().size(), 2) << c.name;
        const TMessageRequest& error = lvtest::messages().Shown()[1];
        EXPECT_EQ(error.Caption, QStringLiteral("Error")) << c.name;
        EXPECT_TRUE(error.Text.contains(target)) << c.name << ": " << error.Text.toStdString();
        EXPECT_EQ(lvtest::readFile(target), before) << c.name;
        // The vanished and plain cases have no folder to list.
        if (QFileInfo(folder).isDir()) {
            EXPECT_EQ(strayFiles(folder, {QStringLiteral("show.sho")}), QStringList()) << c.name;
        }
        EXPECT_TRUE(recent().isEmpty()) << c.name;
        lvtest::messages().Reset();
    }
}

// The writing process is stopped in the middle of its write by the system's file size limit:
// the show file is the old one and no part of the new one is left in the folder.
TEST_F(FileCommandsTest, ASaveKilledHalfwayLeavesTheOldFile) {
    const QString big = path(QStringLiteral("big.sho"));
    {
        // Declared before the show so the thumbnail list outlives it.
        TImageList thumbnails;
        TSlideShow show(nullptr, &thumbnails);
        for (int i = 0; i < 60; ++i) {
            QImage picture(60, 60, QImage::Format_RGB32);
            // Each slide gets its own colour: red steps by 4 and green falls by 4, so slide 59 is
            // 236 red and 19 green, every value inside 0 to 255.
            picture.fill(qRgb(i * 4, 255 - i * 4, 128));
            auto slide = std::make_unique<TSlide>(&show);
            slide->ThumbnailIndex = static_cast<std::int16_t>(show.AddThumbnail(picture));
            TSlide::AddToShow(std::move(slide), show, i);
        }
        ASSERT_TRUE(WriteShowFile(show, big, false, TShowScreen::Current()).Ok());
    }
    // Checked so the limit of 64 blocks is surely passed partway through the write.
    ASSERT_GT(QFileInfo(big).size(), 128 * 1024);
    const QString folder = path(QStringLiteral("target"));
    // The target holds an older two-slide show, which both cases must leave as it was.
    const QString target = writeShow(folder + QStringLiteral("/show.sho"), 2);
    const QByteArray before = lvtest::readFile(target);

    // The limit of 64 blocks is 32 or 64 KiB by the shell's unit, well inside the big show's
    // bytes. With the signal left alone it kills the writer; ignored, the write fails as on a
    // full disc and the writer reports it. The shell stays to report how the writer ended.
    const struct {
        const char* name;
        const char* setup;
        int exitCode;
    } cases[] = {
        {"killed halfway", "", 128 + SIGXFSZ},
        {"refused halfway", "trap '' XFSZ; ", 1},
    };
    for (const auto& c : cases) {
        QProcess writer;
        // The offscreen platform lets the child tool run without a display; the config file gives
        // it a screen.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"),
                   QStringLiteral("offscreen:configfile=" LUMENVALE_TEST_DATA "/screen-1024x768.json"));
        writer.setProcessEnvironment(env);
        // With sh -c the words after the script become $0, $1 and $2: the tool, the big show and
        // the target. The tool runs as the shell's child, so the shell outlives it and exit $?
        // passes on its status; ulimit -c 0 keeps a killed tool from leaving a core file.
        const QString script =
            QLatin1String(c.setup) +
            QStringLiteral("ulimit -c 0; ulimit -f 64; \"$0\" show resave \"$1\" \"$2\"; exit $?");
        writer.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script,
                                                 QStringLiteral(LUMENVALE_BIN_DIR "/lvtool"), big, target});
        // A minute's wait; a writer that hangs fails this case instead of blocking the test run.
        ASSERT_TRUE(writer.waitForFinished(60000)) << c.name;
        // A shell reports a child killed by a signal as 128 plus the signal's number; the refused
        // case expects the tool's own failing code 1.
        EXPECT_EQ(writer.exitCode(), c.exitCode)
            << c.name << ": " << writer.readAllStandardError().toStdString();
        EXPECT_EQ(strayFiles(folder, {QStringLiteral("show.sho")}), QStringList()) << c.name;
        EXPECT_EQ(lvtest::readFile(target), before) << c.name;
    }

    // After both cases the window opens the target as the old two-slide show, with no message
    // about damage.
    open();
    form->OpenShowFile(target);
    EXPECT_EQ(form->Show->Slides().Count(), 2);
    EXPECT_TRUE(lvtest::messages().Shown().isEmpty());
}

// ---- Open ----

TEST_F(FileCommandsTest, OpenReplacesTheShowAndListsTheFile) {
    const QString file = writeShow(path(QStringLiteral("shows/Party.sho")), 4);
    open();
    addSlides(1);
    // Unchanged, so opening another show asks nothing and the message log stays empty.
    form->Show->Modified = false;
    dialogs.ExpectOpenFiles({file});
    // Through the toolbar button rather than the action, so the button's wiring is covered too.
    form->findChild<QToolButton*>(QStringLiteral("btnOpen"))->click();
    ASSERT_EQ(dialogs.FileRequests.size(), 1);
    EXPECT_EQ(dialogs.FileRequests[0].Title, QStringLiteral("Open a Slide Show Control File"));
    EXPECT_EQ(dialogs.FileRequests[0].Filter,
              QStringLiteral("All Slideshow Files (*.sho *.bld);;Local Slideshow Files (*.sho);;Portable "
                             "Slideshow Files (*.bld)"));
    EXPECT_EQ(form->Show->Slides().Count(), 4);
    EXPECT_EQ(form->ImageListBox->Items().Count(), 4) << "the grid shows the opened show";
    EXPECT_EQ(form->Show->FileName, file);
    EXPECT_TRUE(form->Show->Saved);
    EXPECT_FALSE(form->Show->Modified);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Party.sho[*] - Lumenvale"));
    EXPECT_EQ(recent(), QStringList{file});
    EXPECT_TRUE(lvtest::messages().Shown().isEmpty());
}

// A show named on the command line by a path relative to the folder the designer starts in:
// the whole path is what the window keeps, so saving, the recent list and the exports' proposed
// names all name the show's own folder, also once the current folder has changed.
TEST_F(FileCommandsTest, AShowNamedByARelativePathIsKeptByItsWholePath) {
    const QString show = writeShow(path(QStringLiteral("Shows/Holiday.sho")), 2);
    const QString startFolder = QDir::currentPath();
    // The relative name is resolved against this folder while the window is built; the old folder
    // is restored straight after, so the save and the exports below run with a current folder that
    // no longer matches.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    form = std::make_unique<TSlideshowDesignForm>(QStringList{"/s", "Shows/Holiday.sho"}, services());
    ASSERT_TRUE(QDir::setCurrent(startFolder));
    EXPECT_EQ(form->Show->FileName, show);
    ASSERT_EQ(form->Show->Slides().Count(), 2);

    form->show();
    // Ctrl+S only reaches the window's shortcut once the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->Show->Modified = true;
    QTest::keyClick(form.get(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(form->SaveSucceeded);
    EXPECT_FALSE(form->Show->Modified);
    EXPECT_EQ(recent(), QStringList{show}) << "one entry, by its whole path";

    // Each export proposes a name beside the show.
    const QString folder = path(QStringLiteral("Shows"));
    // The executable export proposes no suffix, the screen saver .scr and the folder export .bld,
    // all beside the design show.
    const struct {
        TExportForm::TExportCode code;
        QString proposed;
    } exports[] = {
        {TExportForm::ecExecutable, folder + QStringLiteral("/Holiday")},
        {TExportForm::ecScreenSaver, folder + QStringLiteral("/Holiday.scr")},
        {TExportForm::ecGatherToFolder, folder + QStringLiteral("/Holiday.bld")},
    };
    for (const auto& e : exports) {
        // A fresh export form per code; each dialog is cancelled, so nothing is built.
        TExportForm exporting(form.get(), *form->Show, dir.path());
        exporting.SelectCode(e.code);
        dialogs.FileRequests.clear();
        dialogs.ExpectCancel(TKind::SaveFile);
        QTest::mouseClick(exporting.BitBtn1, Qt::LeftButton);
        ASSERT_EQ(dialogs.FileRequests.size(), 1) << e.code;
        EXPECT_EQ(dialogs.FileRequests[0].FileName, e.proposed) << e.code;
        EXPECT_EQ(dialogs.FileRequests[0].Folder, folder) << e.code;
    }

    // The folder export takes its proposal: the portable show lands beside the design show.
    TExportForm exporting(form.get(), *form->Show, dir.path());
    exporting.SelectCode(TExportForm::ecGatherToFolder);
    dialogs.ExpectSaveFile(folder + QStringLiteral("/Holiday.bld"));
    // Shows already holds Holiday.sho, so the export asks about emptying the folder; No keeps its
    // files, which the check that the design show stays confirms.
    lvtest::messages().Expect(kEmptyQuestion, mrNo);
    QTest::mouseClick(exporting.BitBtn1, Qt::LeftButton);
    TSlideShow portable;
    ASSERT_TRUE(portable.LoadFromFile(folder + QStringLiteral("/Holiday.bld")));
    EXPECT_EQ(portable.Slides().Count(), 2);
    EXPECT_TRUE(QFileInfo::exists(show)) << "the design show stays";
    const QList<TMessageRequest> shown = lvtest::messages().Shown();
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.last().Text,
              QStringLiteral("File ") + folder + QStringLiteral("/Holiday.bld has been built."));
}

TEST_F(FileCommandsTest, OpeningUsesNoNumberOfTheNewShows) {
    const QString file = writeShow(path(QStringLiteral("a.sho")), 1);
    open();
    // The counter numbers new shows; opening a file must leave it alone, so Close then names its
    // new show one higher, e.g. SlideShow5.sho after a counter of 4.
    const int counter = TSlideShow::NewShowCounter();
    form->OpenShowFile(file);
    EXPECT_EQ(TSlideShow::NewShowCounter(), counter);
    form->Close1Click();
    EXPECT_EQ(form->Show->FileName.section(QLatin1Char('/'), -1),
              QStringLiteral("SlideShow%1.sho").arg(counter + 1));
}

// Files that do not load: the loader's message, and the open show with its name, its slides
// and its unsaved changes as they were.
TEST_F(FileCommandsTest, AFileThatDoesNotLoadKeepsTheOpenShow) {
    const QString good = writeShow(path(QStringLiteral("good.sho")), 6);
    const QByteArray bytes = lvtest::readFile(good);
    const QString truncated = path(QStringLiteral("truncated.sho"));
    // The first half of a valid show, so the loader meets its end early.
    lvtest::writeFile(truncated, bytes.left(bytes.size() / 2));
    const QString damaged = path(QStringLiteral("damaged.sho"));
    QByteArray garbled = bytes;
    // Overwrites every seventh byte from offset 40 on, leaving the first 40 bytes as they were.
    for (qsizetype i = 40; i < garbled.size(); i += 7)
        garbled[i] = static_cast<char>(0xFF);
    lvtest::writeFile(damaged, garbled);
    const QString foreign = lvtest::writeFile(path(QStringLiteral("notes.sho")), "Shopping list\nmilk\n");
    const QString empty = lvtest::writeFile(path(QStringLiteral("empty.sho")), "");
    const QString folder = path(QStringLiteral("folder.sho"));
    // A folder carrying a show's name, so only its kind tells it apart.
    QDir().mkpath(folder);
    const QString fifo = path(QStringLiteral("pipe.sho"));
    // Opening a named pipe for reading blocks until a writer opens it, so this case only finishes
    // if the loader reports the pipe instead of waiting on it.
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);

    const struct {
        const char* name;
        QString file;
        // Null where the message's caption is not checked, only that its text names the file.
        const char* caption;
    } cases[] = {
        {"missing", path(QStringLiteral("missing.sho")), "Missing File"},
        {"truncated", truncated, "Error"},
        {"damaged", damaged, nullptr},
        {"foreign", foreign, "Lumenvale"},
        {"empty", empty, nullptr},
        {"folder", folder, "Error"},
        {"named pipe", fifo, "Error"},
    };
    // The open show has a saved name, three slides and unsaved changes, and its caption is
    // refreshed, so every case can check that all four survive.
    open();
    addSlides(3);
    form->Show->FileName = path(QStringLiteral("mine.sho"));
    form->Show->Saved = true;
    form->Show->Modified = true;
    form->UpdateCaption();
    const TSlideShow* show = form->Show.get();
    for (const auto& c : cases) {
        // No to the save question lets the window go on to load the file, which is where each case
        // fails.
        lvtest::messages().Expect(kConfirm, mrNo);
        form->OpenShowFile(c.file);
        EXPECT_EQ(form->Show.get(), show) << c.name;
        EXPECT_EQ(form->Show->Slides().Count(), 3) << c.name;
        EXPECT_EQ(form->ImageListBox->Items().Count(), 3) << c.name;
        EXPECT_EQ(form->Show->FileName, path(QStringLiteral("mine.sho"))) << c.name;
        EXPECT_TRUE(form->Show->Modified) << c.name;
        EXPECT_EQ(form->windowTitle(), QStringLiteral("mine.sho[*] - Lumenvale")) << c.name;
        EXPECT_TRUE(recent().isEmpty()) << c.name;
        const auto& shown = lvtest::messages().Shown();
        ASSERT_EQ(shown.size(), 2) << c.name << ": the question, then the loader's message";
        if (c.caption) {
            EXPECT_EQ(shown[1].Caption, QLatin1String(c.caption)) << c.name;
        }
        EXPECT_TRUE(shown[1].Text.contains(c.file)) << c.name << ": " << shown[1].Text.toStdString();
        lvtest::messages().Reset();
    }
}

TEST_F(FileCommandsTest, CancelInTheQuestionBeforeOpeningKeepsTheShow) {
    const QString file = writeShow(path(QStringLiteral("other.sho")), 4);
    open();
    addSlides(2);
    lvtest::messages().Expect(kConfirm, mrCancel);
    form->OpenShowFile(file);
    EXPECT_EQ(form->Show->Slides().Count(), 2);
    EXPECT_TRUE(form->Show->Modified);
    EXPECT_TRUE(recent().isEmpty());
}

// ---- The Reopen list ----

TEST_F(FileCommandsTest, RecentListKeepsTheLatestEightFirstInTheSettings) {
    // At most eight entries, newest first. Adding a listed name moves it to the front, and at
    // eight, adding 8.sho drops the oldest, 2.sho. /S/3.SHO differs from /s/3.sho only in case and
    // still counts as a new entry, pushing out 1.sho.
    TMRUFileList list(settings);
    const struct {
        const char* add;
        const char* expected;
    } steps[] = {
        {"/s/1.sho", "/s/1.sho"},
        {"/s/2.sho", "/s/2.sho /s/1.sho"},
        {"/s/1.sho", "/s/1.sho /s/2.sho"},
        {"/s/Two Words, & more.bld", "/s/Two Words, & more.bld /s/1.sho /s/2.sho"},
        {"/s/3.sho", "/s/3.sho /s/Two Words, & more.bld /s/1.sho /s/2.sho"},
        {"/s/4.sho", "/s/4.sho /s/3.sho /s/Two Words, & more.bld /s/1.sho /s/2.sho"},
        {"/s/5.sho", "/s/5.sho /s/4.sho /s/3.sho /s/Two Words, & more.bld /s/1.sho /s/2.sho"},
        {"/s/6.sho", "/s/6.sho /s/5.sho /s/4.sho /s/3.sho /s/Two Words, & more.bld /s/1.sho /s/2.sho"},
        {"/s/7.sho",
         "/s/7.sho /s/6.sho /s/5.sho /s/4.sho /s/3.sho /s/Two Words, & more.bld /s/1.sho /s/2.sho"},
        {"/s/8.sho",
         "/s/8.sho /s/7.sho /s/6.sho /s/5.sho /s/4.sho /s/3.sho /s/Two Words, & more.bld /s/1.sho"},
        {"/s/3.sho",
         "/s/3.sho /s/8.sho /s/7.sho /s/6.sho /s/5.sho /s/4.sho /s/Two Words, & more.bld /s/1.sho"},
        {"/S/3.SHO",
         "/S/3.SHO /s/3.sho /s/8.sho /s/7.sho /s/6.sho /s/5.sho /s/4.sho /s/Two Words, & more.bld"},
    };
    // Split on " /" because names may hold spaces; only the first part keeps its slash, so
    // "/s/2.sho /s/1.sho" gives "/s/2.sho" and "s/1.sho", and the second gets its slash back.
    const auto split = [](const char* text) {
        QStringList names;
        for (const QString& part : QString::fromUtf8(text).split(QStringLiteral(" /")))
            names.append(part.startsWith(QLatin1Char('/')) ? part : QLatin1Char('/') + part);
        return names;
    };
    for (const auto& step : steps) {
        list.AddItem(QString::fromUtf8(step.add));
        EXPECT_EQ(list.Items(), split(step.expected)) << step.add;
        // A new list read from the same settings after every step proves each change is stored at
        // once.
        EXPECT_EQ(TMRUFileList(settings).Items(), list.Items())
            << step.add << ": read back from the settings";
    }
    // Stored as one value under the MRU key, with the names joined by newlines.
    QSettings stored(settings.FileName(TRegRoot::CurrentUser), QSettings::IniFormat);
    EXPECT_EQ(stored.value(QStringLiteral("Lumenvale/MRU/MRU Items")).toString().split(QLatin1Char('\n')),
              list.Items());
}

TEST_F(FileCommandsTest, RecentListIsTheReopenSubmenuAfterStyleSheet) {
    // Each name is added through its own list on the shared settings, so the window must read them
    // from there; b&c.sho, added last, is listed first.
    for (const char* name : {"/s/a.sho", "/s/b&c.sho"})
        TMRUFileList(settings).AddItem(QString::fromUtf8(name));
    open();
    const QList<QAction*> items = form->findChild<QMenu*>(QStringLiteral("File1"))->actions();
    const qsizetype anchor = items.indexOf(action("StyleSheet1"));
    ASSERT_GE(anchor, 0);
    // The entry right after StyleSheet1 must carry the Reopen submenu.
    ASSERT_NE(items[anchor + 1]->menu(), nullptr);
    QMenu* reopen = items[anchor + 1]->menu();
    EXPECT_EQ(reopen->title(), QStringLiteral("Reopen"));
    QStringList shown;
    for (QAction* item : reopen->actions()) {
        if (item->isVisible())
            shown.append(item->text());
    }
    // Entries are numbered &1, &2, and the ampersand in b&c is doubled so the menu shows it rather
    // than taking it as a shortcut mark.
    EXPECT_EQ(shown, QStringList({"&1 /s/b&&c.sho", "&2 /s/a.sho"}));
    EXPECT_TRUE(reopen->menuAction()->isEnabled());
}

TEST_F(FileCommandsTest, ReopenAsksFirstAndKeepsTheEntry) {
    const QString first = writeShow(path(QStringLiteral("first.sho")), 2);
    const QString second = writeShow(path(QStringLiteral("second.sho")), 5);
    open();
    form->dfsMRUFileList1->AddItem(second);
    // Added last, first is at index 0 and second at index 1.
    form->dfsMRUFileList1->AddItem(first);
    addSlides(1);
    QAction* entry = form->dfsMRUFileList1->Submenu()->actions().at(1);
    ASSERT_EQ(entry->data().toString(), second);

    lvtest::messages().Expect(kConfirm, mrCancel);
    entry->trigger();
    EXPECT_EQ(form->Show->Slides().Count(), 1) << "Cancel keeps the open show";
    EXPECT_EQ(recent(), QStringList({first, second}));

    lvtest::messages().Expect(kConfirm, mrNo);
    entry->trigger();
    EXPECT_EQ(form->Show->Slides().Count(), 5);
    EXPECT_EQ(form->Show->FileName, second);
    // Opening through the entry moves it to the front without a second copy.
    EXPECT_EQ(recent(), QStringList({second, first})) << "the clicked entry stays, now first";
}

// ---- Close and Exit ----

TEST_F(FileCommandsTest, CloseLeavesANewEmptyUnsavedShow) {
    const QString file = writeShow(path(QStringLiteral("x.sho")), 3);
    open();
    form->OpenShowFile(file);
    // Close is tried with a slide selected and clicked; afterwards the status text must be empty.
    form->ImageListBox->Items().SetSelected(1, true);
    form->ImageListBoxClick();
    action("Close1")->trigger();
    EXPECT_TRUE(lvtest::messages().Shown().isEmpty()) << "nothing changed: no question";
    EXPECT_EQ(form->Show->Slides().Count(), 0);
    EXPECT_EQ(form->ImageListBox->Items().Count(), 0);
    EXPECT_FALSE(form->Show->Saved);
    EXPECT_TRUE(form->Show->FileName.endsWith(QStringLiteral(".sho")));
    EXPECT_EQ(form->windowTitle(),
              QFileInfo(form->Show->FileName).fileName() + QStringLiteral("[*] - Lumenvale"));
    EXPECT_TRUE(form->StatusText().isEmpty());
    EXPECT_FALSE(action("Save1")->isEnabled()) << "nothing to save in an empty show";
    EXPECT_TRUE(action("Open1")->isEnabled());
}

TEST_F(FileCommandsTest, ExitOnAChangedShowAsksOnce) {
    const QString file = writeShow(path(QStringLiteral("keep.sho")), 2);
    const QByteArray before = lvtest::readFile(file);
    open();
    form->OpenShowFile(file);
    // The added slide makes the show changed, so Exit asks, and No must leave the opened file
    // untouched.
    addSlides(1);
    // Shown, so Exit has a visible window to close.
    form->show();
    lvtest::messages().Expect(kConfirm, mrNo);
    action("Exit1")->trigger();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(lvtest::messages().Shown().size(), 1);
    EXPECT_EQ(lvtest::readFile(file), before) << "No saves nothing";
}

// ---- Work kept when the program is ended from outside ----

const QString kRecovered = QStringLiteral("Recovered Slideshow");

TEST_F(FileCommandsTest, UnsavedWorkIsKeptAsARecoveredShowBesideEarlierOnes) {
    open();
    // True means there was nothing to fail at; the recovery folder is not even made.
    EXPECT_TRUE(form->KeepUnsavedWork()) << "an empty show has nothing to keep";
    addSlides(2);
    form->Show->Modified = false;
    EXPECT_TRUE(form->KeepUnsavedWork()) << "nor has an unchanged one";
    EXPECT_FALSE(QFileInfo::exists(recoveryFolder()));

    // The show's name ends in .bld, yet it is kept as a .sho named after its base, Trip.
    form->Show->FileName = path(QStringLiteral("shows/Trip.bld"));
    form->Show->Modified = true;
    const QString earlier =
        lvtest::writeFile(recoveryFolder() + QStringLiteral("/Trip.sho"), "an earlier recovered show");
    {
        QFile file(earlier);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Set an hour back so the newest-first order below is decided by modification times, not
        // by two files written in the same second.
        file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
    }
    ASSERT_TRUE(form->KeepUnsavedWork());
    EXPECT_EQ(lvtest::readFile(recoveryFolder() + QStringLiteral("/Trip.sho")), "an earlier recovered show")
        << "never written over";
    // Trip.sho is taken, so the kept show gets the next free name, Trip (2).sho.
    const QString kept = recoveryFolder() + QStringLiteral("/Trip (2).sho");
    TSlideShow loaded;
    ASSERT_TRUE(loaded.LoadFromFile(kept));
    EXPECT_EQ(loaded.Slides().Count(), 2);
    EXPECT_EQ(strayFiles(recoveryFolder(), {QStringLiteral("Trip.sho"), QStringLiteral("Trip (2).sho")}),
              QStringList())
        << "no temporary file left";
    EXPECT_EQ(RecoveredShowFiles(recoveryFolder()).constFirst(), kept) << "the newest first";
    EXPECT_TRUE(form->Show->Modified) << "the open show is not saved by it";
    EXPECT_TRUE(lvtest::messages().Shown().isEmpty()) << "no box: the program is ending";
}

TEST_F(FileCommandsTest, TheFirstShowingOffersTheRecoveredShow) {
    const QString file = writeShow(recoveryFolder() + QStringLiteral("/Trip.sho"), 3);
    // No first, then Yes; each round opens a new window on the same recovered file.
    for (const TModalResult answer : {mrNo, mrYes}) {
        SCOPED_TRACE(answer == mrYes ? "opened" : "left");
        lvtest::messages().Reset();
        open();
        lvtest::messages().Expect(kRecovered, answer);
        // Showing the window for the first time is what offers the file.
        form->show();
        ASSERT_EQ(lvtest::messages().Shown().size(), 1);
        EXPECT_TRUE(lvtest::messages().Shown()[0].Text.contains(file)) << "names the file";
        EXPECT_TRUE(QFileInfo::exists(file));
        if (answer == mrNo) {
            EXPECT_EQ(form->Show->Slides().Count(), 0);
            continue;
        }
        EXPECT_EQ(form->Show->Slides().Count(), 3);
        EXPECT_TRUE(form->Show->Modified) << "its changes are still unsaved";
        EXPECT_FALSE(form->Show->Saved) << "Save asks where it goes";
        EXPECT_EQ(QFileInfo(form->Show->FileName).fileName(), QStringLiteral("Trip.sho"));
        // Its name points outside the recovery folder, so Save asks where it goes instead of
        // writing over the recovered file.
        EXPECT_NE(QFileInfo(form->Show->FileName).absolutePath(), recoveryFolder());
        EXPECT_TRUE(recent().isEmpty()) << "the recovered file is no show to reopen";
        form->hide();
        // Shown a second time in the same run, the window does not ask again.
        form->show();
        EXPECT_EQ(lvtest::messages().Shown().size(), 1) << "offered once a run";

        const QString saved = path(QStringLiteral("Trip.sho"));
        // The show has no saved name, so Save opens a save dialog, which is queued here.
        dialogs.ExpectSaveFile(saved);
        action("Save1")->trigger();
        ASSERT_TRUE(form->SaveSucceeded);
        EXPECT_FALSE(QFileInfo::exists(file)) << "saved elsewhere, the recovered file goes";
    }
}

TEST_F(FileCommandsTest, DecliningToSaveARecoveredShowRemovesItsFile) {
    const QString file = writeShow(recoveryFolder() + QStringLiteral("/Trip.sho"), 2);
    const QString other = writeShow(path(QStringLiteral("other.sho")), 1);
    open();
    // Opened straight from the recovery folder, skipping the first-showing offer.
    form->OpenRecoveredShow(file);
    ASSERT_EQ(form->Show->Slides().Count(), 2);
    lvtest::messages().Expect(kConfirm, mrCancel);
    // Opening another show asks first; Cancel leaves the recovered file in place, No drops the
    // show and deletes the file.
    form->OpenShowFile(other);
    EXPECT_TRUE(QFileInfo::exists(file)) << "Cancel keeps everything";
    lvtest::messages().Expect(kConfirm, mrNo);
    form->OpenShowFile(other);
    EXPECT_EQ(form->Show->FileName, other);
    EXPECT_FALSE(QFileInfo::exists(file));
}

// ---- Portable shows ----

// A show with a picture and a sound in a folder of their own.
class PortableSaveTest : public FileCommandsTest {
protected:
    // The first slide names a picture and a sound outside any output folder; addSlides adds a
    // blank second slide. open() runs here, so every test starts with this two-slide show already
    // changed.
    void SetUp() override {
        picture = path(QStringLiteral("media/beach.png"));
        QDir().mkpath(path(QStringLiteral("media")));
        QImage image(32, 24, QImage::Format_RGB32);
        image.fill(qRgb(10, 120, 200));
        ASSERT_TRUE(image.save(picture));
        sound = lvtest::writeFile(path(QStringLiteral("media/waves.wav")), "RIFF sound bytes");
        open();
        TSlideShow& show = *form->Show;
        auto slide = std::make_unique<TSlide>(&show);
        slide->FileName = picture;
        slide->TrackA.FileName = sound;
        slide->TrackA.Play_Sound = true;
        TSlide::AddToShow(std::move(slide), show, 0);
        addSlides(1);
    }

    QString picture, sound;
};

// out is empty, so no question; the picture and sound are copied beside the .bld and the open
// show's slides switch to the copies.
TEST_F(PortableSaveTest, SaveAsBldGathersTheMediaAndOpensAfterTheFolderMoves) {
    const QString bld = path(QStringLiteral("out/trip.bld"));
    QDir().mkpath(path(QStringLiteral("out")));
    dialogs.ExpectSaveFile(bld);
    action("SaveAs1")->trigger();
    ASSERT_TRUE(form->SaveSucceeded);
    EXPECT_TRUE(lvtest::messages().Shown().isEmpty()) << "an empty folder is not asked about";
    EXPECT_EQ(form->Show->FileName, bld);
    EXPECT_EQ(form->Show->Slides().Slide(0)->FileName, path(QStringLiteral("out/beach.png")))
        << "the open show goes on with the copies";
    EXPECT_EQ(lvtest::readFile(path(QStringLiteral("out/beach.png"))), lvtest::readFile(picture));
    EXPECT_EQ(lvtest::readFile(path(QStringLiteral("out/waves.wav"))), lvtest::readFile(sound));

    // Renamed, the folder's media are found beside the .bld again, so the portable show keeps its
    // paths relative to its own file.
    ASSERT_TRUE(QDir().rename(path(QStringLiteral("out")), path(QStringLiteral("moved"))));
    form->OpenShowFile(path(QStringLiteral("moved/trip.bld")));
    ASSERT_EQ(form->Show->Slides().Count(), 2);
    EXPECT_EQ(form->Show->Slides().Slide(0)->FileName, path(QStringLiteral("moved/beach.png")));
    EXPECT_EQ(form->Show->Slides().Slide(0)->TrackA.FileName, path(QStringLiteral("moved/waves.wav")));
}

TEST_F(PortableSaveTest, ResavingABldIntoItsOwnFolderKeepsItsPicturesAndSounds) {
    const QString bld = path(QStringLiteral("out/trip.bld"));
    QDir().mkpath(path(QStringLiteral("out")));
    dialogs.ExpectSaveFile(bld);
    form->SaveAs1Click();
    ASSERT_TRUE(form->SaveSucceeded);
    // A file that is not the show's, put into the folder after the first save, so the next Save
    // finds it not empty.
    const QString stray = lvtest::writeFile(path(QStringLiteral("out/old-notes.txt")), "not the show's");

    form->Show->Modified = true;
    // Yes empties the folder, yet the show's own picture and sound come back, copied from their
    // originals.
    lvtest::messages().Expect(kEmptyQuestion, mrYes);
    form->Save1Click();
    ASSERT_TRUE(form->SaveSucceeded);
    EXPECT_FALSE(QFileInfo::exists(stray)) << "Yes empties the folder";
    for (const char* name : {"out/beach.png", "out/waves.wav"})
        EXPECT_TRUE(QFileInfo::exists(path(QLatin1String(name)))) << name << " is the show's own";
    EXPECT_EQ(lvtest::readFile(path(QStringLiteral("out/beach.png"))), lvtest::readFile(picture));

    form->Show->Modified = true;
    // The third save asks nothing more: the question is put once for the open show.
    form->Save1Click();
    EXPECT_EQ(lvtest::messages().Shown().size(), 1) << "asked once for the open show";
    form->OpenShowFile(bld);
    EXPECT_EQ(form->Show->Slides().Slide(0)->FileName, path(QStringLiteral("out/beach.png")));
    EXPECT_TRUE(QFileInfo::exists(form->Show->Slides().Slide(0)->FileName));
}

// A folder that is gone, and the home folder itself, which no show may be stored in: one
// message, the dialog again, nothing written, and the show as it was.
TEST_F(PortableSaveTest, APortableSaveIntoARefusedFolderAsksAgain) {
    // The name the show had before any of the refused saves, which each case must leave unchanged.
    const QString name = form->Show->FileName;
    const struct {
        const char* name;
        QString file;
    } cases[] = {
        {"vanished", path(QStringLiteral("vanished/trip.bld"))},
        {"home", QDir::homePath() + QStringLiteral("/trip.bld")},
    };
    // Each case queues the refused file and then a cancel for the dialog that opens again; exactly
    // one box is the refusal.
    for (const auto& c : cases) {
        dialogs.ExpectSaveFile(c.file);
        dialogs.ExpectCancel(TKind::SaveFile);
        form->SaveAs1Click();
        EXPECT_FALSE(form->SaveSucceeded) << c.name;
        EXPECT_EQ(lvtest::messages().Shown().size(), 1) << c.name;
        EXPECT_EQ(dialogs.FileRequests.size(), 2) << c.name << ": asked again";
        EXPECT_FALSE(QFileInfo::exists(c.file)) << c.name;
        EXPECT_EQ(form->Show->FileName, name) << c.name << ": saved nowhere, the name it had";
        EXPECT_EQ(form->Show->Slides().Slide(0)->FileName, picture) << c.name;
        EXPECT_TRUE(form->Show->Modified) << c.name;
        // Cleared per case, since this loop keeps one window and its logs throughout.
        lvtest::messages().Reset();
        dialogs.FileRequests.clear();
    }
}

// Made, saved as a design show and as a portable show, closed, and opened again from the list
// of recent files, all through the window's menus.
TEST_F(PortableSaveTest, MadeSavedTwiceClosedAndReopenedThroughTheMenus) {
    const QString sho = path(QStringLiteral("Trip.sho"));
    const QString bld = path(QStringLiteral("portable/Trip.bld"));
    QDir().mkpath(path(QStringLiteral("portable")));
    dialogs.ExpectSaveFile(sho);
    // Save on a show never saved opens the save dialog, which stores it as Trip.sho.
    action("Save1")->trigger();
    ASSERT_TRUE(form->SaveSucceeded);
    dialogs.ExpectSaveFile(bld);
    action("SaveAs1")->trigger();
    ASSERT_TRUE(form->SaveSucceeded);
    // Newest first: the portable save leads the list.
    EXPECT_EQ(recent(), QStringList({bld, sho}));
    action("Close1")->trigger();
    EXPECT_EQ(form->Show->Slides().Count(), 0);

    QMenu* reopen = form->dfsMRUFileList1->Submenu();
    // Index 1 is Trip.sho; opening it moves it to the front, so index 1 is then Trip.bld for the
    // second trigger.
    reopen->actions().at(1)->trigger();
    EXPECT_EQ(form->Show->FileName, sho);
    EXPECT_EQ(form->Show->Slides().Slide(0)->FileName, picture) << "the design show names the originals";
    reopen->actions().at(1)->trigger();
    EXPECT_EQ(form->Show->FileName, bld);
    EXPECT_EQ(form->Show->Slides().Slide(0)->FileName, path(QStringLiteral("portable/beach.png")));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Trip.bld[*] - Lumenvale"));
    EXPECT_TRUE(lvtest::messages().Shown().isEmpty());
}

} // namespace
