// The export dialog's free-standing program and screen saver: the player byte for byte, then
// the archive (the show file "LMVLFSS.BLD" first) and the trailer; the names the dialog proposes
// and takes; refusals that leave the player and an older program as they were; no work folder
// left behind and the current folder unchanged.

#include "distribution/ExportForm.h"

#include "model/ImageList.h"
#include "model/Slide.h"
#include "model/SlideList.h"
#include "model/SlideShow.h"
#include "platform/App_Common.h"
#include "platform/AttachedShow.h"
#include "support/ArchiveChecks.h"
#include "support/TestSupport.h"
#include "widgets/DialogService.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace archive_checks;

// A show "My Show.sho" of two pictures, one of them with a sound, and a program folder with two
// stand-in players of different content.
class ExportExecutable : public testing::Test {
protected:
    // The two players differ in size and fill byte (3000 'a' against 2000 's' after a 17-byte
    // shell header), so each program shows which player it copied. The pictures zeta and Alpha
    // test the case-blind name order in the archive.
    void SetUp() override {
        lvtest::messages().Reset();
        ASSERT_TRUE(root.isValid());
        programFolder = dir("program");
        saPlayer = lvtest::writeFile(programFolder + "/lmvlsa",
                                     QByteArray("#!/bin/sh\nexit 0\n") + QByteArray(3000, 'a'));
        ssPlayer = lvtest::writeFile(programFolder + "/lmvlss",
                                     QByteArray("#!/bin/sh\nexit 0\n") + QByteArray(2000, 's'));
        out = dir("out");
        // The show's name has a blank, which the program name proposals must replace.
        show.FileName = dir("shows") + "/My Show.sho";
        show.CurrentSize = QSize(1024, 768);
        addSlide(lvtest::writeFile(root.filePath("pics/zeta.jpg"), noiseJpeg(40, 30, 1)));
        addSlide(lvtest::writeFile(root.filePath("pics/Alpha.jpg"), noiseJpeg(40, 30, 2)));
    }
    // Creates the folder under the temporary root if needed and returns its path.
    QString dir(const QString& relative) const {
        const QString path = root.filePath(relative);
        QDir().mkpath(path);
        return path;
    }
    TSlide* addSlide(const QString& file) {
        auto slide = std::make_unique<TSlide>(&show);
        slide->FileName = file;
        slide->Placement = {30, 40, 0, 0};
        return TSlide::AddToShow(std::move(slide), show, show.Slides().Count());
    }
    // Each call builds a fresh dialog over the fixture's show and program folder. The archive
    // listings expected below hold for the TrueType fonts box left unchecked.
    std::unique_ptr<TExportForm> form() {
        auto f = std::make_unique<TExportForm>(nullptr, show, programFolder);
        f->cbxTrueTypeFonts->setChecked(false);
        return f;
    }
    // The temporary folder's entries, ignoring ".lock" files. Comparing them before and after
    // shows that the export left no work folder behind.
    static QStringList tempEntries() {
        QStringList entries =
            QDir(GetTempFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        entries.removeIf([](const QString& name) { return name.endsWith(".lock"); });
        return entries;
    }

    QTemporaryDir root;
    QString programFolder, saPlayer, ssPlayer, out;
    TImageList thumbnails;
    // The show is built over the fixture's thumbnail list, which is declared first so it is
    // constructed before the show.
    TSlideShow show{nullptr, &thumbnails};
};

// The current folder and the temporary folder are recorded first, so the end of the test can prove
// neither changed.
TEST_F(ExportExecutable, AProgramIsThePlayerThenTheArchiveThenTheTrailer) {
    const QString before = QDir::currentPath();
    const QStringList tempBefore = tempEntries();
    struct TCase {
        int Kind;
        QString Player;
        QString Output;
    };
    // One case builds a program named without an extension; the other builds a screen saver ending
    // in ".scr", each from its own player.
    for (const TCase& c : {TCase{TExportForm::akExecutable, saPlayer, out + "/Trip_2"},
                           TCase{TExportForm::akScreenSaver, ssPlayer, out + "/My Show.scr"}}) {
        SCOPED_TRACE(c.Output.toStdString());
        ASSERT_TRUE(form()->BuildExecutableShow(c.Output, c.Kind, false));
        const QByteArray program = lvtest::readFile(c.Output);
        const QByteArray player = lvtest::readFile(c.Player);
        // The program starts with the player, byte for byte.
        EXPECT_EQ(program.left(player.size()), player);
        const std::optional<TAttachedShowLayout> layout = ReadAttachedShow(c.Output);
        ASSERT_TRUE(layout.has_value());
        EXPECT_EQ(layout->PlayerSize, player.size());
        // Beyond the player and the archive, the program holds 48 more bytes (16 + 32). With the
        // 3017-byte lmvlsa, the program is 3065 bytes plus the archive size.
        EXPECT_EQ(program.size(), player.size() + 16 + layout->ArchiveSize + 32);
        EXPECT_TRUE(QFileInfo(c.Output).isExecutable());
        // The archive, cut out, is a zip archive in its own right.
        const QString archive = root.filePath("cut.zip");
        // The archive span is cut out with the offset and size from ReadAttachedShow and written
        // to a file of its own, so unzip can test it.
        lvtest::writeFile(archive, program.mid(layout->ArchiveOffset, layout->ArchiveSize));
        EXPECT_EQ(entryNames(archive), (QStringList{"LMVLFSS.BLD", "Alpha.jpg", "zeta.jpg"}))
            << "the show first, then the files by name without regard to case; no sound library without "
               "sound";
        EXPECT_EQ(runProgram("unzip", {"-t", archive}).ExitCode, 0);
    }
    // The export restored the current folder and removed its work folder.
    EXPECT_EQ(QDir::currentPath(), before);
    EXPECT_EQ(tempEntries(), tempBefore) << "no work folder is left";
    EXPECT_TRUE(lvtest::messages().Shown().isEmpty());
}

// The show's files go into the archive from where they lie, under the names the program's show
// gives them: two pictures of one name (in letter case) from two folders, and a texture of a
// picture's name, keep their own bytes, and the show unpacked from the program finds each
// slide's own files. Re-rendered pictures are JPEGs of their own; the texture is still taken
// from where it lies.
TEST_F(ExportExecutable, FilesOfOneNameKeepTheirOwnBytesUnderNamesOfTheirOwn) {
    // alpha.JPG matches Alpha.jpg when case is ignored, and the texture textures/zeta.jpg has the
    // same name as the picture pics/zeta.jpg. Both pairs must end up under distinct names in the
    // archive.
    addSlide(lvtest::writeFile(root.filePath("more/alpha.JPG"), noiseJpeg(40, 30, 3)));
    TSlide* textured = show.Slides().Slide(0);
    textured->Background.Texture = lvtest::writeFile(root.filePath("textures/zeta.jpg"), noiseJpeg(8, 8, 4));
    textured->Background.Use_Texture = true;
    // The same checks run with the pictures as they are and with them re-rendered.
    for (const bool render : {false, true}) {
        SCOPED_TRACE(render ? "re-rendered" : "as they are");
        auto f = form();
        f->cbxRender->setChecked(render);
        const QString program = out + "/Trip";
        ASSERT_TRUE(f->BuildExecutableShow(program, TExportForm::akExecutable, false));
        const std::optional<TAttachedShowLayout> layout = ReadAttachedShow(program);
        ASSERT_TRUE(layout.has_value());
        const QString archive = root.filePath("cut.zip");
        lvtest::writeFile(archive, lvtest::readFile(program).mid(layout->ArchiveOffset, layout->ArchiveSize));
        const QStringList names = entryNames(archive);
        // Five entries: the show, three pictures and the texture.
        ASSERT_EQ(names.size(), 5) << names.join(' ').toStdString();
        EXPECT_EQ(names[0], "LMVLFSS.BLD");

        const QString unpacked = dir(render ? "unpacked-r" : "unpacked");
        ASSERT_EQ(runProgram("unzip", {"-q", archive, "-d", unpacked}).ExitCode, 0);
        TImageList images;
        TSlideShow played(nullptr, &images);
        // The show is loaded from the unpacked archive to check that each slide's path points at
        // its own unpacked file.
        ASSERT_TRUE(played.LoadFromFile(unpacked + "/LMVLFSS.BLD"));
        ASSERT_EQ(played.Slides().Count(), 3);
        QStringList pictures;
        for (int i = 0; i < 3; ++i) {
            const QString picture = played.Slides().Slide(i)->FileName;
            SCOPED_TRACE(picture.toStdString());
            EXPECT_TRUE(picture.startsWith(unpacked + "/"));
            // No two slides share a file name, even when case is ignored.
            EXPECT_FALSE(pictures.contains(picture, Qt::CaseInsensitive));
            pictures << picture;
            if (!render) {
                // Byte equality is checked only without rendering, because re-rendered pictures
                // are re-encoded JPEGs.
                EXPECT_EQ(lvtest::readFile(picture), lvtest::readFile(show.Slides().Slide(i)->FileName));
            }
        }
        const QString texture = played.Slides().Slide(0)->Background.Texture;
        EXPECT_TRUE(texture.startsWith(unpacked + "/")) << texture.toStdString();
        // The texture keeps its own bytes in both modes.
        EXPECT_EQ(lvtest::readFile(texture), lvtest::readFile(textured->Background.Texture));
    }
    EXPECT_TRUE(lvtest::messages().Shown().isEmpty());
}

// Surrounding blanks are trimmed, and blanks in the file name become underscores. The folder "My
// Shows" keeps its blank.
TEST_F(ExportExecutable, ProgramNamesLoseTheirBlanksScreenSaverNamesKeepThem) {
    EXPECT_EQ(TExportForm::MakeExeFileName("  /home/ann/My Shows/My Show.exe "),
              "/home/ann/My Shows/My_Show.exe");
    EXPECT_EQ(TExportForm::MakeExeFileName("a b c.exe"), "a_b_c.exe");

    // The program is proposed without an extension, as programs here are named; the box says how
    // the screen saver is started.
    TScriptedDialogService dialogs;
    // The scope installs the scripted service, so the dialog's three save requests are answered in
    // the order queued.
    const TDialogServiceScope scope(dialogs);
    dialogs.ExpectSaveFile(out + "/Typed Name");
    dialogs.ExpectSaveFile(out + "/Saver Name.scr");
    dialogs.ExpectSaveFile(out + "/Plain.scr");
    auto f = form();
    // With AutoRun checked, the executable export also writes autorun.inf naming the program
    // (OPEN=Typed_Name).
    f->cbxAutoRun->setChecked(true);
    EXPECT_TRUE(f->ExportExecutableFile(TExportForm::akExecutable));
    EXPECT_TRUE(f->ExportExecutableFile(TExportForm::akScreenSaver));
    EXPECT_TRUE(f->ExportExecutableFile(TExportForm::akScreenSaver));
    ASSERT_EQ(dialogs.FileRequests.size(), 3);
    // The proposal is built from the show's folder and name, with blanks replaced and no
    // extension.
    EXPECT_EQ(dialogs.FileRequests[0].FileName, QFileInfo(show.FileName).path() + "/My_Show");
    EXPECT_EQ(dialogs.FileRequests[0].Title, "Create a Free-Standing Slide Show");
    EXPECT_EQ(dialogs.FileRequests[0].Filter, "Programs (*)");
    EXPECT_EQ(dialogs.FileRequests[0].DefaultSuffix, "");
    EXPECT_EQ(dialogs.FileRequests[1].FileName, QFileInfo(show.FileName).path() + "/My Show.scr");
    EXPECT_EQ(dialogs.FileRequests[1].Title, "Create a Screen Saver");
    EXPECT_EQ(dialogs.FileRequests[1].Filter, "Screen Savers (*.scr)");
    // "Typed Name" was saved as Typed_Name, while both screen saver names kept their blanks.
    EXPECT_EQ(QDir(out).entryList(QDir::Files, QDir::Name),
              (QStringList{"Plain.scr", "Saver Name.scr", "Typed_Name", "autorun.inf"}));
    const QByteArray autorun = lvtest::readFile(out + "/autorun.inf");
    EXPECT_TRUE(autorun.contains("OPEN=Typed_Name\r\n")) << autorun.toStdString();
    ASSERT_EQ(lvtest::messages().Shown().size(), 3);
    EXPECT_EQ(lvtest::messages().Shown()[0].Caption, "Done");
    EXPECT_EQ(lvtest::messages().Shown()[0].Text,
              "Your free-standing executable slide show has been built in " + out + "/Typed_Name.");
    // A path with a blank is quoted in the start and setup commands.
    EXPECT_EQ(lvtest::messages().Shown()[1].Text,
              "Your screen saver has been built in " + out +
                  "/Saver Name.scr.\rStart it as a screen saver with:\r'" + out +
                  "/Saver Name.scr' /s\rSet it up with:\r'" + out + "/Saver Name.scr' /c");
    // A path without blanks appears in the commands unquoted.
    EXPECT_EQ(lvtest::messages().Shown()[2].Text, "Your screen saver has been built in " + out +
                                                      "/Plain.scr.\rStart it as a screen saver with:\r" +
                                                      out + "/Plain.scr /s\rSet it up with:\r" + out +
                                                      "/Plain.scr /c");
}

// The typed "My Show.exe" becomes My_Show.exe, which already exists. Answering No returns to the
// file dialog, and cancelling it makes the export fail with the older file kept. The second
// attempt answers Yes and replaces it.
TEST_F(ExportExecutable, AnAdjustedNameThatExistsIsReplacedOnlyAfterAsking) {
    lvtest::writeFile(out + "/My_Show.exe", "older");
    TScriptedDialogService dialogs;
    const TDialogServiceScope scope(dialogs);
    dialogs.ExpectSaveFile(out + "/My Show.exe");
    lvtest::messages().Expect("Confirm", mrNo);
    dialogs.ExpectCancel(TScriptedDialogService::TKind::SaveFile);
    EXPECT_FALSE(form()->ExportExecutableFile(TExportForm::akExecutable));
    EXPECT_EQ(lvtest::readFile(out + "/My_Show.exe"), QByteArray("older"));

    dialogs.ExpectSaveFile(out + "/My Show.exe");
    lvtest::messages().Expect("Confirm", mrYes);
    EXPECT_TRUE(form()->ExportExecutableFile(TExportForm::akExecutable));
    EXPECT_TRUE(ReadAttachedShow(out + "/My_Show.exe").has_value());
    EXPECT_EQ(lvtest::messages().PendingAnswers(), 0);
}

// Each case is refused with a box; the player, the show and an older program stay as they were.
TEST_F(ExportExecutable, RefusedOutputsLeaveEverythingAsItWas) {
    // This older program must survive every refusal below.
    lvtest::writeFile(out + "/older.exe", "older");
    const QByteArray player = lvtest::readFile(saPlayer);
    const QStringList tempBefore = tempEntries();
    struct TCase {
        const char* What;
        QString Output;
        QString Text;
    };
    // Each case names an output the export must refuse, with a fragment of the text its one box
    // must hold.
    const std::vector<TCase> cases{
        {"the player itself", saPlayer, "is the player"},
        {"a picture of the show", root.filePath("pics/zeta.jpg"), "is a file of the show"},
        {"the show file", show.FileName, "is a file of the show"},
        {"a folder that does not exist", root.filePath("nowhere/x.exe"), "does not exist"},
        {"a name that makes no folder name", out + "/...exe", "cannot create the file ...exe"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        // The messages are reset for each case, so each refusal is checked to show exactly one
        // box.
        lvtest::messages().Reset();
        EXPECT_FALSE(form()->BuildExecutableShow(c.Output, TExportForm::akExecutable, false));
        ASSERT_EQ(lvtest::messages().Shown().size(), 1);
        EXPECT_TRUE(lvtest::messages().Shown()[0].Text.contains(c.Text))
            << lvtest::messages().Shown()[0].Text.toStdString();
    }
    EXPECT_EQ(lvtest::readFile(saPlayer), player);
    // No refused export left an output in the folder.
    EXPECT_EQ(QDir(out).entryList(QDir::Files), QStringList{"older.exe"});
    EXPECT_EQ(tempEntries(), tempBefore);

    // A player that cannot be read fails the export: no "built" box, the older file kept.
    lvtest::messages().Reset();
    // The refusal check runs only if removing read permission really makes the player unreadable,
    // which a superuser can still read.
    QFile::setPermissions(saPlayer, QFileDevice::WriteOwner);
    if (!QFileInfo(saPlayer).isReadable()) {
        EXPECT_FALSE(form()->BuildExecutableShow(out + "/older.exe", TExportForm::akExecutable, false));
        ASSERT_EQ(lvtest::messages().Shown().size(), 1);
        EXPECT_TRUE(lvtest::messages().Shown()[0].Text.startsWith(
            "Unable to create the output file for this reason: "));
        EXPECT_EQ(lvtest::readFile(out + "/older.exe"), QByteArray("older"));
    }
    // Read, write and execute rights for the owner are restored on the player.
    QFile::setPermissions(saPlayer, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Choosing the executable code and pressing OK runs the same export. "Via Ok.exe" is saved as
// Via_Ok.exe.
TEST_F(ExportExecutable, TheDialogsOkMakesTheProgram) {
    TScriptedDialogService dialogs;
    const TDialogServiceScope scope(dialogs);
    dialogs.ExpectSaveFile(out + "/Via Ok.exe");
    auto f = form();
    f->SelectCode(TExportForm::ecExecutable);
    f->BitBtn1->click();
    EXPECT_TRUE(ReadAttachedShow(out + "/Via_Ok.exe").has_value());
}

} // namespace
