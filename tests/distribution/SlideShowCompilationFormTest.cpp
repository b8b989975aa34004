// The compilation dialog: the compilation file it saves, what it stages for the disc (player,
// play list, autorun.inf), the list rules (marking the last show, refused names, drops), and a
// compilation read from a damaged file.

#include "distribution/SlideShowCompilationForm.h"

#include "platform/App_Common.h"
#include "support/TestSupport.h"
#include "widgets/DialogService.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Each test starts from an empty message log, a fresh temporary program folder holding a stub
// player named lmvlpp, and no shows folder; the shows folder is the form's own fixed location, so
// it is cleared around every test.
class CompilationForm : public testing::Test {
protected:
    void SetUp() override {
        lvtest::messages().Reset();
        ASSERT_TRUE(programFolder.isValid());
        shows = TSlideShowCompilationForm::ShowsFolder();
        // Left-over compilations would change the combo box counts and the first compilation
        // loaded on open.
        QDir(shows).removeRecursively();
        player = lvtest::writeFile(programFolder.filePath(QStringLiteral("lmvlpp")), "#!/bin/sh\n");
    }
    void TearDown() override {
        form.reset();
        QDir(shows).removeRecursively();
        // Every answer a test queued for a message box must have been taken by the end of the
        // test.
        EXPECT_EQ(lvtest::messages().PendingAnswers(), 0);
    }

    void open() {
        // The temporary folder is passed as the program folder, so the stub player written in
        // SetUp is the one staged.
        form = std::make_unique<TSlideShowCompilationForm>(nullptr, programFolder.path());
        // The burn dialog is replaced by this hook, which snapshots the staging folder at once,
        // because the folder is gone after the burn returns. Names are joined to staging without a
        // separator, so staging is expected to end with one.
        form->RunBurnForm = [this](const QString& staging, const QString& label, const QStringList& paths) {
            stagedLabel = label;
            stagedShows = paths;
            staged.clear();
            for (const QString& name :
                 QDir(staging).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name))
                staged[name] = lvtest::readFile(staging + name);
            stagedFolder = staging;
            // The permissions are kept so a test can check that the staged player is executable.
            playerMode = QFileInfo(staging + QStringLiteral("lmvlpp")).permissions();
        };
    }
    // A new compilation named name (the input box answered with it).
    void newCompilation(const QString& name) {
        // Stands in for the input box: it always answers name and reports OK, so btnNew needs no
        // user.
        form->AskCompilationName = [name](QString& answer) {
            answer = name;
            return true;
        };
        form->btnNew->click();
    }
    void include(const QString& path, bool marked) {
        // The dropped path is assumed to be accepted and added last; the item at count - 1 is then
        // marked or unmarked.
        form->DragDropFiles1ProcessDropped({path});
        form->lbIncluded->item(form->lbIncluded->count() - 1)
            ->setCheckState(marked ? Qt::Checked : Qt::Unchecked);
    }

    QTemporaryDir programFolder;
    QString shows;
    QString player;
    std::unique_ptr<TSlideShowCompilationForm> form;
    QString stagedLabel, stagedFolder;
    QStringList stagedShows;
    std::map<QString, QByteArray> staged;
    QFileDevice::Permissions playerMode;
};

// Only .sho and .bld files are taken (notes.txt is dropped and ignored), each item showing its
// base name with the full path as tooltip. The file holds a loop line, *Y or *N, then one line per
// show, 1 or 0 for marked followed by the path, each ended by CRLF.
TEST_F(CompilationForm, SavesTheLoopLineAndEachShowMarkedOrNot) {
    open();
    newCompilation(QStringLiteral("Holiday"));
    include(QStringLiteral("/a/trip.sho"), true);
    include(QStringLiteral("/b/party.bld"), false);
    form->DragDropFiles1ProcessDropped({QStringLiteral("/c/notes.txt")});
    form->cbxLoop->setChecked(true);
    EXPECT_EQ(form->lbIncluded->count(), 2);
    EXPECT_EQ(form->lbIncluded->item(0)->text(), QStringLiteral("trip"));
    EXPECT_EQ(form->lbIncluded->item(0)->toolTip(), QStringLiteral("/a/trip.sho"));
    ASSERT_TRUE(form->btnSave->isEnabled());
    form->btnSave->click();
    EXPECT_EQ(lvtest::readFile(shows + QStringLiteral("/Holiday.ssc")),
              QByteArray("*Y\r\n1/a/trip.sho\r\n0/b/party.bld\r\n"));

    // Opened again, the dialog lists and loads the compilation.
    form.reset();
    // The compilation lies in a subfolder and is still listed, ahead of Holiday by name. The first
    // listed compilation is the one loaded on open.
    lvtest::writeFile(shows + QStringLiteral("/older/Autumn.ssc"), "*N\r\n1/x/leaves.sho\r\n");
    open();
    ASSERT_EQ(form->cbCompilations->count(), 2);
    EXPECT_EQ(form->cbCompilations->itemText(0), QStringLiteral("Autumn"));
    EXPECT_EQ(form->cbCompilations->itemText(1), QStringLiteral("Holiday"));
    EXPECT_EQ(form->IncludedPaths(), QStringList{"/x/leaves.sho"});
    form->cbCompilations->setCurrentIndex(1);
    form->cbCompilationsChange();
    EXPECT_EQ(form->CurrentCompilation(), ReadCompilationText("*Y\r\n1/a/trip.sho\r\n0/b/party.bld\r\n"));
}

TEST_F(CompilationForm, BurningStagesThePlayerThePlayListAndAutorun) {
    struct Case {
        const char* name;
        bool player;
        bool tripMarked;
        QStringList files;
        const char* open; // the autorun.inf's OPEN line; "" without autorun.inf
        const char* playList;
    };
    // In the play list each show is named by its base name twice, as folder and as file, with a
    // .bld extension. A show line begins with Y or N for marked. Unmarked shows are still listed
    // after a marked one.
    const std::vector<Case> cases{
        {"a marked show",
         true,
         true,
         {"autorun.inf", "lmvlpp", "playlist.lst"},
         "OPEN=lmvlpp \"\\playlist.lst\"",
         "*Y\r\nY\\trip\\trip.bld\r\nN\\party\\party.bld\r\n"},
        {"nothing marked", true, false, {"autorun.inf", "lmvlpp"}, "OPEN=lmvlpp", ""},
        {"no player", false, true, {}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        newCompilation(QStringLiteral("Holiday"));
        include(QStringLiteral("/a/trip.sho"), c.tripMarked);
        include(QStringLiteral("/b/party.bld"), false);
        form->cbxLoop->setChecked(true);
        form->cbxIncludePlayer->setChecked(c.player);
        form->btnBurn->click();
        QStringList names;
        // staged is a std::map, so names come out sorted by name, matching the order of files in
        // the table.
        for (const auto& [name, content] : staged)
            names.append(name);
        EXPECT_EQ(names, c.files);
        EXPECT_EQ(stagedLabel, QStringLiteral("Holiday"));
        EXPECT_EQ(stagedShows, (QStringList{"/a/trip.sho", "/b/party.bld"}));
        if (*c.open) {
            EXPECT_EQ(staged["autorun.inf"], "[autorun]\r\n" + QByteArray(c.open) + "\r\nICON=lmvlpp\r\n");
            // The player copied into the staging folder must keep an execute bit for others.
            EXPECT_TRUE(playerMode & QFileDevice::ExeOther);
        }
        if (*c.playList) {
            EXPECT_EQ(staged["playlist.lst"], QByteArray(c.playList));
        }
        // The staging folder lives only while the disc is made.
        EXPECT_FALSE(QFileInfo::exists(stagedFolder));
        // The dialog is disabled while burning and must be enabled again once the hook returns.
        EXPECT_TRUE(form->isEnabled());
        form.reset();
        QDir(shows).removeRecursively();
    }
    EXPECT_TRUE(lvtest::messages().Shown().isEmpty());
}

// A disc without the player its autorun.inf and play list name is no disc: the missing player is
// told, the burn dialog does not open, and the staging folder goes.
TEST_F(CompilationForm, AMissingPlayerIsToldAndNothingIsBurned) {
    // With the stub gone, copying the player into the staging folder fails.
    QFile::remove(player);
    open();
    newCompilation(QStringLiteral("Holiday"));
    include(QStringLiteral("/a/trip.sho"), true);
    form->btnBurn->click();
    EXPECT_TRUE(stagedShows.isEmpty()) << "the burn dialog opened";
    ASSERT_EQ(lvtest::messages().Shown().size(), 1);
    EXPECT_TRUE(lvtest::messages().Shown()[0].Text.startsWith(QStringLiteral("Failed to copy file: ")));
    const QString temp = GetTempFolder();
    // Staging folders are looked for in the temp folder by their LMVL_C prefix, hidden ones
    // included; none may remain after the failed copy.
    EXPECT_TRUE(QDir(temp).entryList({QStringLiteral("LMVL_C*")}, QDir::AllEntries | QDir::Hidden).isEmpty());
    EXPECT_TRUE(form->isEnabled());
}

// Three shows in "My Slide Shows"; a compilation that holds two of them, reopened or chosen,
// offers only the third; a show dropped on the compilation leaves the available list too.
TEST_F(CompilationForm, AShowIsEitherIncludedOrAvailableNeverBoth) {
    const QString trip = lvtest::writeFile(shows + QStringLiteral("/trip.sho"), "show");
    const QString party = lvtest::writeFile(shows + QStringLiteral("/party/party.bld"), "show");
    const QString walk = lvtest::writeFile(shows + QStringLiteral("/walk.sho"), "show");
    lvtest::writeFile(shows + QStringLiteral("/Holiday.ssc"),
                      ("*N\r\n1" + trip + "\r\n0" + party + "\r\n").toUtf8());
    lvtest::writeFile(shows + QStringLiteral("/Other.ssc"), ("*N\r\n1" + walk + "\r\n").toUtf8());
    open();
    // Holiday sorts before Other, so it is the compilation loaded on open.
    ASSERT_EQ(form->CompilationFileName(), shows + QStringLiteral("/Holiday.ssc"));
    EXPECT_EQ(form->IncludedPaths(), (QStringList{trip, party}));
    EXPECT_EQ(form->AvailablePaths(), QStringList{walk});

    form->cbCompilations->setCurrentIndex(1);
    form->cbCompilationsChange();
    EXPECT_EQ(form->IncludedPaths(), QStringList{walk});
    EXPECT_EQ(form->AvailablePaths(), (QStringList{trip, party}));

    // party was on the available list; dropping it appends it to the included list and takes it
    // off the available one.
    form->DragDropFiles1ProcessDropped({party});
    EXPECT_EQ(form->IncludedPaths(), (QStringList{walk, party}));
    EXPECT_EQ(form->AvailablePaths(), QStringList{trip});
}

TEST_F(CompilationForm, RemovingShowsUntilOneIsLeftMarksIt) {
    open();
    newCompilation(QStringLiteral("Holiday"));
    for (const char* path : {"/a/one.sho", "/a/two.sho", "/a/three.sho"})
        include(QLatin1String(path), false);
    // Two items are selected at once, so btnDelete removes several in one click.
    form->lbIncluded->item(0)->setSelected(true);
    form->lbIncluded->item(2)->setSelected(true);
    form->btnDelete->click();
    ASSERT_EQ(form->lbIncluded->count(), 1);
    EXPECT_EQ(form->lbIncluded->item(0)->checkState(), Qt::Checked);
    // The removed shows go back to the available list with the later one first.
    EXPECT_EQ(form->AvailablePaths(), (QStringList{"/a/three.sho", "/a/one.sho"}));
    form->lbIncluded->item(0)->setSelected(true);
    form->btnDelete->click();
    // With the list empty, neither Save nor Burn has anything to act on.
    EXPECT_FALSE(form->btnSave->isEnabled());
    EXPECT_FALSE(form->btnBurn->isEnabled());
}

TEST_F(CompilationForm, NamesInUseOrNotBareAreRefused) {
    open();
    newCompilation(QStringLiteral("Holiday"));
    struct Case {
        const char* name;
        const char* caption; // "" when accepted
    };
    // Names are compared with the existing ones regardless of case. Any name with a path part is
    // refused under Error. An empty answer is neither refused nor added. Autumn is a new name and
    // adds one entry.
    for (const Case& c :
         {Case{"holiday", "Duplicate name"}, Case{"HOLIDAY", "Duplicate name"}, Case{"../outside", "Error"},
          Case{"a/b", "Error"}, Case{"..", "Error"}, Case{"", ""}, Case{"Autumn", ""}}) {
        SCOPED_TRACE(c.name);
        lvtest::messages().Reset();
        const int before = form->cbCompilations->count();
        newCompilation(QLatin1String(c.name));
        const bool refused = *c.caption;
        ASSERT_EQ(lvtest::messages().Shown().size(), refused ? 1 : 0);
        if (refused) {
            EXPECT_EQ(lvtest::messages().Shown()[0].Caption, QLatin1String(c.caption));
            if (QLatin1String(c.caption) == QLatin1String("Duplicate name")) {
                EXPECT_EQ(lvtest::messages().Shown()[0].Text, QStringLiteral("That name is in use."));
            }
        }
        // The count rises only for an accepted, non-empty name.
        EXPECT_EQ(form->cbCompilations->count(), before + (!refused && *c.name ? 1 : 0));
    }
    // The refused ../outside must not have written a compilation next to the shows folder.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(shows).absolutePath() + QStringLiteral("/outside.ssc")));
}

TEST_F(CompilationForm, WithoutACompilationDropsAreIgnoredAndNothingIsSaved) {
    open();
    form->DragDropFiles1ProcessDropped({QStringLiteral("/a/trip.sho")});
    EXPECT_EQ(form->lbIncluded->count(), 0);
    // Browse adds shows without a compilation; Save then has no file to write and says so.
    TScriptedDialogService dialogs;
    const TDialogServiceScope scope(dialogs);
    // The scripted open dialog returns one show and one text file; only the show is added.
    dialogs.ExpectOpenFiles({QStringLiteral("/a/trip.sho"), QStringLiteral("/a/readme.txt")});
    form->Button1->click();
    EXPECT_EQ(form->IncludedPaths(), QStringList{"/a/trip.sho"});
    form->btnSave->click();
    // Exactly one message tells that there is no compilation file to write.
    ASSERT_EQ(lvtest::messages().Shown().size(), 1);
    // Either the shows folder was never made or it holds no file.
    EXPECT_TRUE(!QFileInfo::exists(shows) || QDir(shows).entryList(QDir::Files).isEmpty());
}

TEST_F(CompilationForm, ADamagedCompilationLoadsWhatItCanAndAnUnreadableOneNothing) {
    // The explicit length 24 keeps the embedded NUL byte: 4 bytes of loop line, 14 of the trip
    // line, and 6 of control bytes with their CRLF. After them comes a 9000-character line.
    lvtest::writeFile(shows + QStringLiteral("/A.ssc"),
                      QByteArray("*Y\r\n1/a/trip.sho\r\n\x01\x02\x00\x03\r\n", 24) + QByteArray(9000, 'x') +
                          "\r\n");
    // A folder whose name ends in .ssc must not be offered as a compilation.
    QDir().mkpath(shows + QStringLiteral("/B.ssc"));
    open();
    ASSERT_EQ(form->cbCompilations->count(), 1); // a folder named like a compilation is none
    EXPECT_EQ(form->IncludedPaths(), QStringList{"/a/trip.sho"});
    // The readable loop line and first show survive. The control-byte line and the long line add
    // no shows.
    EXPECT_TRUE(form->cbxLoop->isChecked());
}

} // namespace
