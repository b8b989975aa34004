// The export dialog: its options with their codes, the enabled states and help texts, and the
// folder and archive exports run through it, with the file dialogs and boxes scripted. Archives
// are checked with Info-ZIP's programs run as separate processes.

#include "distribution/ExportForm.h"

#include "model/ImageList.h"
#include "model/Slide.h"
#include "model/SlideList.h"
#include "model/SlideShow.h"
#include "platform/App_Common.h"
#include "support/ArchiveChecks.h"
#include "support/TestSupport.h"
#include "widgets/DialogService.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using namespace archive_checks;

// The stub is built alongside the tests, and SetUp copies it into the program folder. The
// self-extracting tests later run the program made from it, so it must be the working stub. Test
// 109 deletes the copy to see the zip option drop out.
const QString kStub = QStringLiteral(LUMENVALE_BIN_DIR "/zipsfx.bin");

// A show "My Trip.sho" with pictures in two folders and a played sound, a program folder with
// the files the dialog looks for beside the program (a stand-in player script and the real
// self-extractor stub), and a folder for the exports.
class ExportFormTest : public testing::Test {
protected:
    // Every test counts the boxes it caused, so the shared message log is emptied before anything
    // else runs.
    void SetUp() override {
        lvtest::messages().Reset();
        ASSERT_TRUE(root.isValid());
        programFolder = dir(QStringLiteral("program"));
        // The dialog offers the zip option only while this file lies in the program folder (see
        // test 109).
        ASSERT_TRUE(QFile::copy(kStub, programFolder + QStringLiteral("/zipsfx.bin")));
        player = lvtest::writeFile(programFolder + QStringLiteral("/lmvlpp"), "#!/bin/sh\nexit 0\n");
        // The owner's execute bit is added on top of whatever permissions the new file has. The
        // folder export test expects the copied player to be executable as well.
        QFile::setPermissions(player, QFile::permissions(player) | QFileDevice::ExeOwner);
        out = dir(QStringLiteral("out"));

        // Only the name is set here; the show file itself does not exist unless a test writes it,
        // as test 440 does.
        show.FileName = dir(QStringLiteral("shows")) + QStringLiteral("/My Trip.sho");
        show.CurrentSize = QSize(1024, 768);
        // The names mix upper and lower case across two folders. Archive entries are expected in
        // case-insensitive order (alpha, beta, Gamma, Zeta), while a plain name sort of the folder
        // export gives Gamma, My Trip.bld, Zeta, alpha.
        addSlide(picture(QStringLiteral("holiday/Zeta.jpg"), 1));
        addSlide(picture(QStringLiteral("holiday/alpha.jpg"), 2));
        TSlide* third = addSlide(picture(QStringLiteral("work/beta.png"), 3));
        // The sound is 4000 bytes of 's'. Test 340 compares the unpacked file against exactly that
        // content.
        third->TrackA.FileName =
            lvtest::writeFile(root.filePath(QStringLiteral("music/Gamma.wav")), QByteArray(4000, 's'));
        third->TrackA.Play_Sound = true;
    }

    // The folder is created with all its parents. Calling it for a folder that already exists just
    // returns the path, which tests 440 and 486 rely on. The result of mkpath is not checked.
    QString dir(const QString& relative) const {
        const QString path = root.filePath(relative);
        QDir().mkpath(path);
        return path;
    }

    // Different seeds give different bytes. Two pictures that share a name are therefore really
    // different files (test 354).
    QString picture(const QString& relative, int seed) const {
        return lvtest::writeFile(root.filePath(relative), noiseJpeg(40, 30, seed));
    }

    // The slide is appended at index Count(), so slides keep the order they were added in.
    // Ownership passes to the show, and the returned pointer stays valid only while the slide is
    // in it (test 512 removes it again).
    TSlide* addSlide(const QString& file) {
        auto slide = std::make_unique<TSlide>(&show);
        slide->FileName = file;
        slide->Placement = {30, 40, 0, 0};
        return TSlide::AddToShow(std::move(slide), show, show.Slides().Count());
    }

    // Each call builds a new dialog that looks at the program folder as it is at that moment.
    // Tests that add or delete files there must therefore call form() again afterwards.
    std::unique_ptr<TExportForm> form() {
        auto f = std::make_unique<TExportForm>(nullptr, show, programFolder);
        f->cbxTrueTypeFonts->setChecked(false); // no captions: no fonts to look for
        return f;
    }

    // The show as an export must leave it: its file name and the paths of its files.
    QStringList showState() const {
        // The show's file name comes first, then a picture and sound pair for each slide in order.
        // Comparing this list before and after an export catches any path the export changed and
        // did not restore.
        QStringList state{show.FileName};
        for (int i = 0; i < show.Slides().Count(); ++i)
            state << show.Slides().Slide(i)->FileName << show.Slides().Slide(i)->TrackA.FileName;
        return state;
    }

    // Each entry reads "Caption: Text", matching expected strings such as "Lumenvale: File … has
    // been built.".
    QStringList shownTexts() const {
        QStringList texts;
        for (const TMessageRequest& box : lvtest::messages().Shown())
            texts << box.Caption + QStringLiteral(": ") + box.Text;
        return texts;
    }

    // Hidden files and folders are included, sorted by name with case counted. An export that
    // leaves a dot-file or a work folder behind would show up here.
    QStringList outNames() const {
        return QDir(out).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                                   QDir::Name);
    }

    // The temporary folder and everything made under it are removed when the fixture ends.
    QTemporaryDir root;
    QString programFolder, player, out;
    // The thumbnail list is declared before the show because the show takes its address. Members
    // are built in declaration order and destroyed in reverse, so the show goes first.
    TImageList thumbnails;
    TSlideShow show{nullptr, &thumbnails};
};

TEST_F(ExportFormTest, ItemsKeepTheirCodesWhenOthersAreRemoved) {
    // Without the applet the Java item goes; without the stub the zip item and its two boxes.
    EXPECT_EQ(form()->ItemCodes(), (QList<int>{0, 1, 2, 3}));
    // The applet file, found whatever the case of its name, adds code 4 as the last item.
    lvtest::writeFile(programFolder + QStringLiteral("/Anfy.CLASS"), "applet"); // found without case
    EXPECT_EQ(form()->ItemCodes(), (QList<int>{0, 1, 2, 3, 4}));
    QFile::remove(programFolder + QStringLiteral("/zipsfx.bin"));
    const auto f = form();
    // With the stub gone, code 1 vanishes and the rest keep their numbers, giving {0, 2, 3, 4}
    // rather than being renumbered 0 to 3.
    EXPECT_EQ(f->ItemCodes(), (QList<int>{0, 2, 3, 4}));
    EXPECT_TRUE(f->cbxSelfExtracting->isHidden());
    EXPECT_TRUE(f->cbxSpanned->isHidden());
    // Selection is by code, not by position: code 3 now sits at index 2.
    f->SelectCode(3);
    EXPECT_EQ(f->SelectedCode(), 3);
    EXPECT_EQ(f->HelpLines().value(1), "CREATE A SCREEN SAVER");
}

TEST_F(ExportFormTest, EnabledStatesFollowTheOption) {
    // The applet is written in lower case here, so code 4 is on offer for the last row of the
    // table.
    lvtest::writeFile(programFolder + QStringLiteral("/anfy.class"), "applet");
    const auto f = form();
    // self-extracting, span, driver, autoplay, leave free, fonts, render; driver, spanning and
    // self-extracting off.
    const std::pair<int, std::array<bool, 7>> cases[] = {
        {0, {false, false, true, false, false, true, false}},
        {1, {true, true, true, false, false, true, true}},
        {2, {false, false, false, true, false, true, true}},
        {3, {false, false, false, false, false, true, true}},
        {4, {false, false, false, false, false, false, false}},
    };
    // SCOPED_TRACE tags each failure with the option code being checked.
    for (const auto& [code, states] : cases) {
        SCOPED_TRACE(code);
        f->SelectCode(code);
        // The order of this array must match the column order in the comment above the table.
        const std::array<bool, 7> actual{f->cbxSelfExtracting->isEnabled(), f->cbxSpanned->isEnabled(),
                                         f->cbxDriver->isEnabled(),         f->cbxAutoRun->isEnabled(),
                                         f->meLeaveFree->isEnabled(),       f->cbxTrueTypeFonts->isEnabled(),
                                         f->cbxRender->isEnabled()};
        EXPECT_EQ(actual, states);
        // The label beside the leave-free field follows that field's state, column 4.
        EXPECT_EQ(f->Label3->isEnabled(), states[4]);
    }
    // The folder option allows autoplay: the box follows the driver box.
    f->SelectCode(0);
    // The driver box starts unchecked. Each click toggles it, and autoplay becomes available only
    // while the driver is included.
    f->cbxDriver->click();
    EXPECT_TRUE(f->cbxAutoRun->isEnabled());
    f->cbxDriver->click();
    EXPECT_FALSE(f->cbxAutoRun->isEnabled());
    // The zip option does not.
    f->SelectCode(1);
    // Under the zip option the driver box is enabled (row 1), yet checking it leaves autoplay
    // disabled.
    f->cbxDriver->click();
    EXPECT_FALSE(f->cbxAutoRun->isEnabled());
    // Self-extracting and spanning exclude each other; the bytes to leave free on the first
    // diskette can be typed only while the archive spans diskettes.
    f->cbxSelfExtracting->click();
    EXPECT_FALSE(f->cbxSpanned->isEnabled());
    EXPECT_FALSE(f->meLeaveFree->isEnabled());
    // Self-extracting is unchecked first, because spanning can be clicked only while it is
    // enabled.
    f->cbxSelfExtracting->click();
    f->cbxSpanned->click();
    EXPECT_FALSE(f->cbxSelfExtracting->isEnabled());
    EXPECT_TRUE(f->meLeaveFree->isEnabled());
    EXPECT_TRUE(f->Label3->isEnabled());
    EXPECT_TRUE(f->Label4->isEnabled());
    // Moving to the program option disables the field while spanning is still checked.
    f->SelectCode(2);
    EXPECT_FALSE(f->meLeaveFree->isEnabled()) << "a program spans nothing";
    // Coming back to the zip option re-derives the state from the checked span box, so the field
    // is enabled again.
    f->SelectCode(1);
    EXPECT_TRUE(f->meLeaveFree->isEnabled()) << "spanning still on";
    f->cbxSpanned->click();
    EXPECT_FALSE(f->meLeaveFree->isEnabled());
    EXPECT_FALSE(f->Label4->isEnabled());
}

TEST_F(ExportFormTest, HelpTextsAreTheOptionsOwnWords) {
    const auto f = form();
    // The dialog is shown before its title and help lines are read.
    f->show();
    EXPECT_EQ(f->windowTitle(), "Lumenvale - Export a Slide Show");
    const QStringList folder = f->HelpLines();
    // The folder option's help has ten lines: a blank, the heading, another blank, and then the
    // text, whose last line points back to the design window.
    ASSERT_EQ(folder.size(), 10);
    EXPECT_EQ(folder[0], " ");
    EXPECT_EQ(folder[1], "GATHER ALL THE FILES INTO A SINGLE DIRECTORY");
    EXPECT_EQ(folder[2], " ");
    EXPECT_TRUE(folder[9].endsWith("from the slideshow design window."));
    f->SelectCode(1);
    EXPECT_EQ(f->HelpLines().value(7),
              "You may choose to include the Lumenvale Portable Player (lmvlpp) in the "
              "archive, which let you play the show on a machine where Lumenvale is not "
              "installed. ");
    f->SelectCode(2);
    // The substring is matched exactly as written, spacing included. The streamed message prints
    // the whole line when it does not match.
    EXPECT_TRUE(f->HelpLines().value(5).contains("packed into the  executable, and"))
        << f->HelpLines().value(5).toStdString();
    EXPECT_EQ(f->HelpLines().value(3),
              "This option lets you create an executable program that will run your show. ");
}

// Blank or space-only text counts as 0 bytes. Surrounding spaces are ignored (" 42 " gives 42),
// and a seven-digit number is taken whole.
TEST_F(ExportFormTest, ABlankLeaveFreeTextCountsAsZero) {
    const auto f = form();
    const std::pair<const char*, int> cases[] = {
        {"", 0}, {"   ", 0}, {"0", 0}, {" 42 ", 42}, {"1234567", 1234567}};
    for (const auto& [text, bytes] : cases) {
        f->meLeaveFree->setText(QString::fromLatin1(text));
        EXPECT_EQ(f->LeaveFreeBytes(), bytes) << '"' << text << '"';
    }
}

TEST_F(ExportFormTest, TheFolderExportWritesThePlayerAndAutorunInfByteForByte) {
    const QStringList before = showState();
    const auto f = form();
    // Both boxes are set directly rather than clicked, so their enabled states play no part in
    // this export.
    f->cbxDriver->setChecked(true);
    f->cbxAutoRun->setChecked(true);
    const QString bld = out + QStringLiteral("/My Trip.bld");
    // The target is the portable show's own path; its files are gathered beside it in the same
    // folder.
    ASSERT_TRUE(f->GatherToFolder(bld)) << shownTexts().join('\n').toStdString();

    // The lines end in CR LF. OPEN names the player followed by the show's name, quoted and rooted
    // at the disc with a backslash.
    EXPECT_EQ(lvtest::readFile(out + QStringLiteral("/autorun.inf")),
              "[autorun]\r\nOPEN=lmvlpp \"\\My Trip.bld\"\r\nICON=lmvlpp\r\n");
    EXPECT_EQ(lvtest::readFile(out + QStringLiteral("/lmvlpp")), lvtest::readFile(player));
    EXPECT_TRUE(QFileInfo(out + QStringLiteral("/lmvlpp")).isExecutable());
    // Seven entries: the four media files, the portable show, autorun.inf and the player. Nothing
    // else is left behind.
    EXPECT_EQ(outNames(), (QStringList{"Gamma.wav", "My Trip.bld", "Zeta.jpg", "alpha.jpg", "autorun.inf",
                                       "beta.png", "lmvlpp"}));
    // The success box names the full path of the portable show, not the folder.
    EXPECT_EQ(shownTexts().value(0),
              QStringLiteral("Lumenvale: File ") + bld + QStringLiteral(" has been built."));
    // After the export the show still names its original files and its original show file.
    EXPECT_EQ(showState(), before);
}

TEST_F(ExportFormTest, AutorunInfNamesThePortableShowTheSaveWrote) {
    const auto f = form();
    f->cbxDriver->setChecked(true);
    f->cbxAutoRun->setChecked(true);
    // A name typed with another extension: the portable show is saved as ".bld" all the same.
    ASSERT_TRUE(f->GatherToFolder(out + QStringLiteral("/Trip copy.show")));
    EXPECT_TRUE(QFileInfo::exists(out + QStringLiteral("/Trip copy.bld")));
    EXPECT_EQ(lvtest::readFile(out + QStringLiteral("/autorun.inf")),
              "[autorun]\r\nOPEN=lmvlpp \"\\Trip copy.bld\"\r\nICON=lmvlpp\r\n");
    EXPECT_EQ(shownTexts().value(0), "Lumenvale: File " + out + "/Trip copy.bld has been built.");
}

TEST_F(ExportFormTest, WithoutTheDriverNeitherPlayerNorAutorunInfIsWritten) {
    const auto f = form();
    // With the driver left unchecked, neither file is written even though autoplay is checked.
    f->cbxAutoRun->setChecked(true); // whatever the autoplay box says
    ASSERT_TRUE(f->GatherToFolder(out + QStringLiteral("/My Trip.bld")));
    EXPECT_EQ(outNames(), (QStringList{"Gamma.wav", "My Trip.bld", "Zeta.jpg", "alpha.jpg", "beta.png"}));
}

TEST_F(ExportFormTest, AMissingPlayerIsToldAndNothingIsWritten) {
    QFile::remove(player);
    // Both exports go through one check. Each pass empties the log and builds a new dialog so the
    // box count starts from zero.
    for (bool folder : {true, false}) {
        lvtest::messages().Reset();
        const auto f = form();
        f->cbxDriver->setChecked(true);
        // BuildZipArchive takes the target, then self-extracting, then spanning, matching its use
        // in test 440.
        EXPECT_FALSE(folder ? f->GatherToFolder(out + QStringLiteral("/My Trip.bld"))
                            : f->BuildZipArchive(out + QStringLiteral("/My Trip.zip"), false, false));
        ASSERT_EQ(lvtest::messages().Shown().size(), 1);
        EXPECT_TRUE(lvtest::messages().Shown()[0].Text.contains(QStringLiteral("player (lmvlpp)")));
        // The missing player is found before any file is written, so the output folder stays
        // empty.
        EXPECT_TRUE(outNames().isEmpty()) << outNames().join(',').toStdString();
    }
}

TEST_F(ExportFormTest, AProhibitedFolderBringsTheSaveDialogBack) {
    TScriptedDialogService dialogs;
    const TDialogServiceScope scope(dialogs);
    // The first scripted answer is the home folder itself; the dialog must refuse it and ask
    // again. The second answer cancels.
    dialogs.ExpectSaveFile(QDir::homePath() + QStringLiteral("/My Trip.bld")); // the home folder itself
    dialogs.ExpectCancel(TScriptedDialogService::TKind::SaveFile);
    const auto f = form();
    // A cancel on the repeated request makes the whole export return false.
    EXPECT_FALSE(f->ExportGatherToFolder());
    EXPECT_TRUE(dialogs.Done());
    EXPECT_TRUE(dialogs.Unexpected.isEmpty());
    // Exactly two requests show the dialog came back once. The first one shows the title, the
    // filter and a proposed name taken from the show.
    ASSERT_EQ(dialogs.FileRequests.size(), 2);
    EXPECT_EQ(dialogs.FileRequests[0].Title, "Save the Portable Show Control File");
    EXPECT_EQ(dialogs.FileRequests[0].Filter, "Portable Slide Shows (*.bld)");
    EXPECT_EQ(QFileInfo(dialogs.FileRequests[0].FileName).fileName(), "My Trip.bld");
    EXPECT_EQ(lvtest::messages().Shown().size(), 1); // the folder test's own message
    // The refused location is never written.
    EXPECT_FALSE(QFileInfo::exists(QDir::homePath() + QStringLiteral("/My Trip.bld")));
}

TEST_F(ExportFormTest, TheZipExportRunsFromOkAndOrdersEntriesByName) {
    TScriptedDialogService dialogs;
    const TDialogServiceScope scope(dialogs);
    const QString archive = out + QStringLiteral("/My Trip.zip");
    dialogs.ExpectSaveFile(archive);
    const QStringList before = showState();
    const auto f = form();
    f->show();
    // The option is chosen by its named code, so the test does not depend on where the item sits
    // in the list.
    f->SelectCode(TExportForm::ecZipArchive);
    f->cbxRender->setChecked(false);
    // Clicking OK alone asks for the archive name, builds it and accepts the dialog.
    f->BitBtn1->click();
    EXPECT_EQ(f->result(), QDialog::Accepted);
    ASSERT_EQ(dialogs.FileRequests.size(), 1);
    EXPECT_EQ(dialogs.FileRequests[0].Title, "Create a ZIP Archive");
    EXPECT_EQ(dialogs.FileRequests[0].Filter, "Zip Files (*.zip)");
    EXPECT_EQ(QFileInfo(dialogs.FileRequests[0].FileName).fileName(), "My Trip.zip");

    // The portable show comes first, then the other entries by name without regard to case: alpha,
    // beta, Gamma, Zeta.
    EXPECT_EQ(entryNames(archive),
              (QStringList{"My Trip.bld", "alpha.jpg", "beta.png", "Gamma.wav", "Zeta.jpg"}));
    // PNG entries are expected stored and all others deflated, as Info-ZIP reports each entry's
    // method.
    for (const TEntryFacts& entry : entryFacts(archive))
        EXPECT_EQ(entry.Method, entry.Name.endsWith(".png") ? "none (stored)" : "deflated")
            << entry.Name.toStdString();
    EXPECT_EQ(shownTexts(),
              QStringList{"Archive Created: Your archived slide show has been built in " + archive + "."});
    // The pictures as they are, the work folder gone, the show as it was.
    const TProgramRun unpack = runProgram(QStringLiteral("unzip"), {QStringLiteral("-q"), archive}, dir("x"));
    EXPECT_EQ(unpack.ExitCode, 0) << unpack.Output.toStdString();
    EXPECT_EQ(lvtest::readFile(root.filePath("x/Zeta.jpg")),
              lvtest::readFile(root.filePath("holiday/Zeta.jpg")));
    // GetTempFolder is joined directly to the name, so it ends with a separator. The work copy of
    // the show placed there must be gone afterwards.
    EXPECT_FALSE(QFileInfo::exists(GetTempFolder() + QStringLiteral("My Trip.sho")));
    EXPECT_EQ(showState(), before);
}

TEST_F(ExportFormTest, RenderedPicturesAreArchivedAndSoundsTakenWhereTheyLie) {
    const auto f = form();
    const QString archive = out + QStringLiteral("/My Trip.zip");
    // Rendering is left at the dialog's default here. Only the count, the order and the sound's
    // name are checked, not the picture names.
    ASSERT_TRUE(f->BuildZipArchive(archive, false, false)) << shownTexts().join('\n').toStdString();
    const QStringList names = entryNames(archive);
    ASSERT_EQ(names.size(), 5) << names.join(',').toStdString();
    EXPECT_EQ(names[0], "My Trip.bld");
    EXPECT_TRUE(names.contains("Gamma.wav"));
    // The four entries after the portable show must already be in case-insensitive order. Sorting
    // a copy and comparing it proves that.
    QStringList sorted = names.mid(1);
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    EXPECT_EQ(names.mid(1), sorted);
}

TEST_F(ExportFormTest, TheSelfExtractingArchiveIsProposedAsAProgramWithoutAnExtension) {
    TScriptedDialogService dialogs;
    const TDialogServiceScope scope(dialogs);
    // The only scripted answer cancels the request; the test checks only what was proposed.
    dialogs.ExpectCancel(TScriptedDialogService::TKind::SaveFile);
    const auto f = form();
    f->show();
    f->SelectCode(TExportForm::ecZipArchive);
    f->cbxSelfExtracting->setChecked(true);
    f->BitBtn1->click();
    ASSERT_EQ(dialogs.FileRequests.size(), 1);
    // The self-extracting choice changes the filter to "Programs (*)" and drops the extension from
    // the proposed name "My Trip".
    EXPECT_EQ(dialogs.FileRequests[0].Filter, "Programs (*)");
    EXPECT_EQ(QFileInfo(dialogs.FileRequests[0].FileName).fileName(), "My Trip");
    // After the click the help text describes the self-extracting form.
    EXPECT_TRUE(f->HelpLines().join(' ').contains("such as unzip or the file manager"));
}

TEST_F(ExportFormTest, ASelfExtractingExportLeavesOnlyTheProgram) {
    const auto f = form();
    f->cbxRender->setChecked(false);
    const QString program = out + QStringLiteral("/My Trip.exe");
    // Only the program should remain. An intermediate zip would show up in the folder listing.
    ASSERT_TRUE(f->BuildZipArchive(program, true, false)) << shownTexts().join('\n').toStdString();
    EXPECT_EQ(outNames(), QStringList{"My Trip.exe"});
    // unzip -t tests the archive inside the program. Its output must not warn about extra bytes,
    // which unzip prints when the stub in front of the archive throws its offsets off.
    const TProgramRun test = runProgram(QStringLiteral("unzip"), {QStringLiteral("-t"), program});
    EXPECT_EQ(test.ExitCode, 0) << test.Output.toStdString();
    EXPECT_FALSE(test.Output.contains("extra bytes"));
    // The program is run in "x" with no arguments and must unpack the show there.
    const TProgramRun unpack = runProgram(program, {}, dir("x"));
    EXPECT_EQ(unpack.ExitCode, 0) << unpack.Output.toStdString();
    EXPECT_EQ(lvtest::readFile(root.filePath("x/Gamma.wav")), QByteArray(4000, 's'));
}

TEST_F(ExportFormTest, TwoFilesOfOneNameFromDifferentFoldersAreRefused) {
    const QString first = root.filePath(QStringLiteral("holiday/alpha.jpg"));
    // Seed 9 makes this a different picture under the name "alpha.jpg", so the archive would hold
    // two entries of one name.
    const QString second = picture(QStringLiteral("work/alpha.jpg"), 9);
    addSlide(second);
    const auto f = form();
    f->cbxRender->setChecked(false); // the pictures go into the archive from where they lie
    EXPECT_FALSE(f->BuildZipArchive(out + QStringLiteral("/My Trip.zip"), false, false));
    ASSERT_EQ(lvtest::messages().Shown().size(), 1);
    const TMessageRequest& box = lvtest::messages().Shown()[0];
    EXPECT_EQ(box.Caption, "Error");
    // The message starts with a fixed text ending in a CR, followed by the clashing paths. Both
    // full paths must appear.
    EXPECT_TRUE(
        box.Text.startsWith("Your slide show could not be created because of this file creation error: \r"));
    EXPECT_TRUE(box.Text.contains(first) && box.Text.contains(second)) << box.Text.toStdString();
    EXPECT_TRUE(outNames().isEmpty());
}

TEST_F(ExportFormTest, BadTargetsAreRefusedAndNothingIsWritten) {
    const QString aFile = lvtest::writeFile(root.filePath(QStringLiteral("plain")), "a file");
    // This folder, named like an archive, lies inside "out". That is why each case expects
    // "folder.zip" as the only thing there.
    const QString aFolder = dir(QStringLiteral("out/folder.zip"));
    const QStringList before = showState();
    struct Case {
        const char* name;
        bool folderExport;
        QString target;
    };
    const Case cases[] = {
        {"folder export into a file", true, aFile + QStringLiteral("/My Trip.bld")},
        {"folder export into a missing folder", true, root.filePath(QStringLiteral("none/My Trip.bld"))},
        {"archive in a file", false, aFile + QStringLiteral("/My Trip.zip")},
        {"archive over a folder", false, aFolder},
    };
    // Every case gets a new dialog and an empty log, and must cause exactly one box. The plain
    // file, the output folder and the show must all stay as they were.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lvtest::messages().Reset();
        const auto f = form();
        f->cbxRender->setChecked(false);
        EXPECT_FALSE(c.folderExport ? f->GatherToFolder(c.target)
                                    : f->BuildZipArchive(c.target, false, false));
        EXPECT_EQ(lvtest::messages().Shown().size(), 1) << shownTexts().join('\n').toStdString();
        EXPECT_EQ(outNames(), QStringList{"folder.zip"});
        EXPECT_EQ(lvtest::readFile(aFile), "a file");
        EXPECT_EQ(showState(), before);
    }
}

TEST_F(ExportFormTest, AnArchiveOverAFileOfTheShowIsRefused) {
    const QString sound = show.Slides().Slide(2)->TrackA.FileName;
    const QByteArray bytes = lvtest::readFile(sound);
    const auto f = form();
    f->cbxRender->setChecked(false);
    // The target is the slide's sound file itself. The export must refuse it and leave its bytes
    // unchanged.
    EXPECT_FALSE(f->BuildZipArchive(sound, false, false));
    EXPECT_EQ(lvtest::readFile(sound), bytes);
    ASSERT_EQ(lvtest::messages().Shown().size(), 1);
    EXPECT_TRUE(lvtest::messages().Shown()[0].Text.contains(sound));
}

TEST_F(ExportFormTest, AReadOnlyFolderIsRefused) {
    // Permission bits do not stop the superuser, so the test cannot fail its writes and is
    // skipped.
    if (geteuid() == 0)
        GTEST_SKIP() << "the superuser writes into read-only folders";
    // The owner keeps read and search rights on "out" but loses write.
    QFile::setPermissions(out, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const auto f = form();
    EXPECT_FALSE(f->BuildZipArchive(out + QStringLiteral("/My Trip.zip"), false, false));
    EXPECT_FALSE(f->GatherToFolder(out + QStringLiteral("/My Trip.bld")));
    // Owner write is given back before the listing and the box count are checked.
    QFile::setPermissions(out, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_TRUE(outNames().isEmpty());
    // Two boxes: one for the archive and one for the folder export.
    EXPECT_EQ(lvtest::messages().Shown().size(), 2);
}

TEST_F(ExportFormTest, AShowWhoseFilesVanishedIsRefusedNamingThem) {
    const QString gone = show.Slides().Slide(0)->FileName;
    // The first slide's picture is deleted while the show still names it.
    QFile::remove(gone);
    for (bool folder : {true, false}) {
        lvtest::messages().Reset();
        const auto f = form();
        EXPECT_FALSE(folder ? f->GatherToFolder(out + QStringLiteral("/My Trip.bld"))
                            : f->BuildZipArchive(out + QStringLiteral("/My Trip.zip"), false, false));
        ASSERT_EQ(lvtest::messages().Shown().size(), 1);
        EXPECT_TRUE(lvtest::messages().Shown()[0].Text.contains(gone));
        EXPECT_TRUE(outNames().isEmpty());
    }
}

// The show file itself is a file of the show: no export may write over it, nor over one of its
// pictures when the archive holds re-rendered copies of them (the archive's own entries then
// lie in the work folder, and only the show names the originals).
TEST_F(ExportFormTest, TheShowsOwnFileAndItsPicturesAreRefusedAsTargets) {
    // The show file is written so that its bytes can be compared afterwards. A second, portable
    // show is written beside it for the folder case.
    const QString showFile = lvtest::writeFile(show.FileName, "the show file");
    const QString portable =
        lvtest::writeFile(dir(QStringLiteral("shows")) + QStringLiteral("/Other.bld"), "a portable show");
    const QString picture = show.Slides().Slide(0)->FileName;
    const QByteArray pictureBytes = lvtest::readFile(picture);
    enum class TKind { Folder, Zip, SelfExtracting, Span };
    const struct {
        const char* name;
        TKind kind;
        bool render;
        QString showFile;
        QString target;
    } cases[] = {
        {"zip over the show file", TKind::Zip, false, showFile, showFile},
        {"self-extractor over the show file", TKind::SelfExtracting, false, showFile, showFile},
        {"split archive over the show file", TKind::Span, false, showFile, showFile},
        {"re-rendered zip over the show file", TKind::Zip, true, showFile, showFile},
        {"re-rendered zip over a picture", TKind::Zip, true, showFile, picture},
        {"folder export over the portable show itself", TKind::Folder, false, portable, portable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lvtest::messages().Reset();
        // Each case sets the show's file name itself: either the ".sho" file or the portable
        // ".bld" file.
        show.FileName = c.showFile;
        const QStringList before = showState();
        const QByteArray bytes = lvtest::readFile(c.target);
        const auto f = form();
        // With rendering on, the archive's entries come from the work folder. The show's picture
        // paths are then the only link to the target in the fifth case.
        f->cbxRender->setChecked(c.render);
        bool built = true;
        switch (c.kind) {
        case TKind::Folder:
            built = f->GatherToFolder(c.target);
            break;
        case TKind::Zip:
        case TKind::SelfExtracting:
        case TKind::Span:
            built = f->BuildZipArchive(c.target, c.kind == TKind::SelfExtracting, c.kind == TKind::Span);
            break;
        }
        EXPECT_FALSE(built);
        ASSERT_EQ(lvtest::messages().Shown().size(), 1) << shownTexts().join('\n').toStdString();
        // The box must name the refused target followed by the words "is a file of the show".
        EXPECT_TRUE(lvtest::messages().Shown()[0].Text.contains(c.target + " is a file of the show"))
            << shownTexts().join('\n').toStdString();
        EXPECT_EQ(lvtest::readFile(c.target), bytes);
        EXPECT_EQ(lvtest::readFile(picture), pictureBytes);
        EXPECT_EQ(showState(), before);
        // No new file may appear beside the target. Both "shows" and "holiday" hold two files, so
        // the count matches whichever folder the target lies in.
        EXPECT_EQ(QDir(QFileInfo(c.target).absolutePath()).entryList(QDir::Files | QDir::Hidden).size(),
                  QDir(dir(QStringLiteral("shows"))).entryList(QDir::Files | QDir::Hidden).size());
    }
    // No case writes anything into the output folder.
    EXPECT_TRUE(outNames().isEmpty());
}

// The self-extractor is made from an archive of its own; a zip archive of the target's name that
// the user keeps beside it (read-only even) is no business of the export's.
TEST_F(ExportFormTest, ASelfExtractingExportLeavesAZipOfTheSameNameAlone) {
    const QString theirs = lvtest::writeFile(out + QStringLiteral("/My Trip.zip"), "the user's own archive");
    // All write bits are taken away, so any attempt to replace or remove the file through a plain
    // write would fail.
    QFile::setPermissions(theirs, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    const auto f = form();
    f->cbxRender->setChecked(false);
    const QString program = out + QStringLiteral("/My Trip.exe");
    ASSERT_TRUE(f->BuildZipArchive(program, true, false)) << shownTexts().join('\n').toStdString();
    EXPECT_EQ(lvtest::readFile(theirs), "the user's own archive");
    // The owner write bit is still clear after the export; the file's permissions were left
    // untouched.
    EXPECT_EQ(QFile::permissions(theirs) & QFileDevice::WriteOwner, QFileDevice::Permissions());
    // The program is written beside the user's archive, and the archive stays where it was.
    EXPECT_EQ(outNames(), (QStringList{"My Trip.exe", "My Trip.zip"}));
    const TProgramRun test = runProgram(QStringLiteral("unzip"), {QStringLiteral("-t"), program});
    EXPECT_EQ(test.ExitCode, 0) << test.Output.toStdString();
}

// A picture the export could not use is refused before anything is written, as a missing one
// is, naming the file: an empty or unreadable file would go into the export as a picture that
// shows nothing, and with re-rendering its slides would lose their picture in the exported show.
TEST_F(ExportFormTest, EmptyUnreadableOrDamagedPicturesAreRefusedNamingThem) {
    const QString empty = lvtest::writeFile(root.filePath(QStringLiteral("holiday/empty.jpg")), QByteArray());
    const QString damaged =
        lvtest::writeFile(root.filePath(QStringLiteral("holiday/damaged.jpg")), "these bytes are no picture");
    const QString locked = picture(QStringLiteral("holiday/locked.jpg"), 7);
    // Every permission bit is cleared, so the owner cannot read the file.
    QFile::setPermissions(locked, QFileDevice::Permissions());
    // Permission bits do not stop the superuser from reading, so the unreadable cases are skipped
    // when running as root.
    const bool rootReads = geteuid() == 0; // the superuser reads a file without permissions
    enum class TKind { Folder, Zip, RenderedZip };
    const struct {
        const char* name;
        QString file;
        TKind kind;
        const char* reason;
    } cases[] = {
        {"empty, folder", empty, TKind::Folder, "it is empty"},
        {"empty, zip", empty, TKind::Zip, "it is empty"},
        {"empty, re-rendered zip", empty, TKind::RenderedZip, "it is empty"},
        {"unreadable, folder", locked, TKind::Folder, "Permission denied"},
        {"unreadable, re-rendered zip", locked, TKind::RenderedZip, "Permission denied"},
        {"damaged, re-rendered zip", damaged, TKind::RenderedZip, "cannot be loaded"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the two cases using the locked file are skipped; the other four still run.
        if (c.file == locked && rootReads)
            continue;
        lvtest::messages().Reset();
        // The bad picture is added as a fourth slide and removed at the end of the pass. Each case
        // starts again from the fixture's three slides.
        TSlide* added = addSlide(c.file);
        const QStringList before = showState();
        const auto f = form();
        f->cbxRender->setChecked(c.kind == TKind::RenderedZip);
        EXPECT_FALSE(c.kind == TKind::Folder
                         ? f->GatherToFolder(out + QStringLiteral("/My Trip.bld"))
                         : f->BuildZipArchive(out + QStringLiteral("/My Trip.zip"), false, false));
        ASSERT_EQ(lvtest::messages().Shown().size(), 1) << shownTexts().join('\n').toStdString();
        const QString text = lvtest::messages().Shown()[0].Text;
        // The box must name both the file and the reason given in the table, for example "it is
        // empty".
        EXPECT_TRUE(text.contains(c.file) && text.contains(QLatin1String(c.reason))) << text.toStdString();
        EXPECT_TRUE(outNames().isEmpty()) << outNames().join(',').toStdString();
        EXPECT_EQ(showState(), before);
        added->RemoveFromShow(show);
    }
    // Owner read and write are given back to the locked file once all cases are done.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// A disc that takes no more bytes fails every copy alike: the folder export stops at the first
// failed write with one box, and the files it added are gone. The disc is played by a limit on
// the size of the files this process may write, which needs no file system of its own.
TEST_F(ExportFormTest, AFolderExportOntoAFullDiscStopsAtTheFirstFailedWrite) {
    // Four 400×300 noise pictures are added. They are far larger than the 40×30 ones the fixture
    // makes.
    for (int i = 0; i < 4; ++i)
        addSlide(
            lvtest::writeFile(root.filePath(QStringLiteral("large/%1.jpg").arg(i)), noiseJpeg(400, 300, i)));
    const QStringList before = showState();
    const auto f = form();
    bool built = true;
    {
        // The limit holds only inside this block. It is lifted before the checks, so reading and
        // cleanup are not limited.
        const TFileSizeLimit fullDisc(20000); // the small pictures fit, the large ones do not
        built = f->GatherToFolder(out + QStringLiteral("/My Trip.bld"));
    }
    EXPECT_FALSE(built);
    ASSERT_EQ(lvtest::messages().Shown().size(), 1) << shownTexts().join('\n').toStdString();
    // "File too large" is the system's message for a write past the file size limit; the box
    // passes it on.
    EXPECT_TRUE(lvtest::messages().Shown()[0].Text.contains(QStringLiteral("File too large")))
        << shownTexts().join('\n').toStdString();
    EXPECT_TRUE(outNames().isEmpty()) << outNames().join(',').toStdString();
    EXPECT_EQ(showState(), before);
}

// A program asked to end stops its export (Cancel, or the window closed as a program closes its
// windows when it is asked to end): whatever step the export is on, what it wrote goes, and no
// box is shown on the way out.
TEST_F(ExportFormTest, AStoppedExportLeavesNothingAndShowsNoBox) {
    // Six more pictures lengthen the export, so the progress bar has a second step to reach.
    for (int i = 0; i < 6; ++i)
        addSlide(picture(QStringLiteral("more/%1.jpg").arg(i), 10 + i));
    const QStringList before = showState();
    enum class TKind { Folder, Zip, RenderedZip, SelfExtracting };
    // Each of the four export kinds is stopped both ways, which makes eight runs.
    for (const bool byClosing : {false, true})
        for (const TKind kind : {TKind::Folder, TKind::Zip, TKind::RenderedZip, TKind::SelfExtracting}) {
            SCOPED_TRACE(QStringLiteral("kind %1%2")
                             .arg(static_cast<int>(kind))
                             .arg(byClosing ? ", window closed" : "")
                             .toStdString());
            lvtest::messages().Reset();
            const auto f = form();
            f->show();
            f->cbxRender->setChecked(kind == TKind::RenderedZip);
            // The bar's second step: files gathered, or the archive part-way written.
            QObject::connect(f->pbProgress, &QProgressBar::valueChanged, f.get(), [&f, byClosing](int value) {
                if (value < 2)
                    return;
                if (byClosing)
                    f->close();
                else
                    f->Cancel();
            });
            // The export runs inside the call, so the progress handler stops it part-way through.
            const bool built = kind == TKind::Folder
                                   ? f->GatherToFolder(out + QStringLiteral("/My Trip.bld"))
                                   : f->BuildZipArchive(out + QStringLiteral("/My Trip.zip"),
                                                        kind == TKind::SelfExtracting, false);
            EXPECT_FALSE(built);
            // Closing the window must mark the export as cancelled just as Cancel does.
            EXPECT_TRUE(f->Cancelled());
            EXPECT_TRUE(lvtest::messages().Shown().isEmpty()) << shownTexts().join('\n').toStdString();
            EXPECT_TRUE(outNames().isEmpty()) << outNames().join(',').toStdString();
            // The work copy of the show must be removed on the way out, just as after a finished
            // archive.
            EXPECT_FALSE(QFileInfo::exists(GetTempFolder() + QStringLiteral("My Trip.sho")));
            EXPECT_EQ(showState(), before);
        }
}

} // namespace
