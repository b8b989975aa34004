// The portable player's window in the test process: the folder scan, play lists (good and bad),
// Browse, the list's buttons, the queue played on a fake clock with and without Loop, and the
// sounds of removable media copied per show and removed after the run.

#include "FontFixtures.h"
#include "PlayerFixtures.h"
#include "SoundFixtures.h"
#include "TestSupport.h"

#include "model/ImageList.h"
#include "model/Slide.h"
#include "model/SlideList.h"
#include "model/StoredPath.h"
#include "platform/App_Common.h"
#include "players/PortablePlayer.h"
#include "widgets/DialogService.h"
#include "widgets/HelpAbout.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using namespace playertest;

// One show that came on screen: the show's file name and the slide.
struct Shown {
    // File name only, without its folder, taken from the current player form's show.
    QString show;
    // Index of the slide within its own show, as passed with the Showing state.
    int slide;
    // Defaulted equality lets whole sequences of shown slides be compared with one EXPECT_EQ.
    bool operator==(const Shown&) const = default;
};

// Lets gtest print mismatching entries as name:slide, for example first.bld:1.
std::ostream& operator<<(std::ostream& out, const Shown& shown) {
    return out << shown.show.toStdString() << ":" << shown.slide;
}

class PortablePlayer : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Several tests count the message boxes shown, so the record left by earlier tests is
        // cleared first.
        lvtest::messages().Reset();
    }
    QString path(const QString& name) const { return dir.filePath(name); }

    // Writes a show of the slides as file (its pictures beside it); change may alter it first.
    QString saveShow(const QString& file, const std::vector<SlideSetup>& slides,
                     const std::function<void(TSlideShow&)>& change = {}) {
        // The pictures that makeShow writes go into the show file's own folder, so the saved show
        // refers to files beside it.
        const QString folder = QFileInfo(file).absolutePath();
        QDir().mkpath(folder);
        auto show = makeShow(folder, slides);
        if (change)
            change(*show);
        show->FileName = file;
        // The first flag is whether the name ends in .bld, so a .sho name is saved with it false.
        EXPECT_TRUE(show->SaveToFile(file.endsWith(".bld"), false)) << file.toStdString();
        return file;
    }

    // The program's folder P: three shows in folders of their own.
    QString programFolder() {
        // Placeholder contents are enough, since the scan goes by file names; these three are
        // listed as Other, party, trip, the order the play-list cases start from.
        for (const char* name : {"P/trip/trip.bld", "P/party/party.bld", "P/extra/Other.bld"})
            lvtest::writeFile(path(name), "show");
        return path("P");
    }

    // Plays the form's checked shows on a fake clock; returns what came on screen. stopAt: the
    // time at which the player is closed (a looping queue never ends by itself), 0 for never.
    std::vector<Shown> play(TPortablePlayerForm& form, std::int64_t stopAt = 0) {
        // Replacing the form's services with the recorder's puts the run on the recorder's clock.
        PlayerRecorder recorder;
        form.Services = recorder.services;
        std::vector<Shown> shown;
        // The recorder's own handler is kept so the wrapper below forwards every state to it
        // before recording.
        auto record = recorder.services.OnStateChanged;
        TPlayerState last = TPlayerState::Created;
        // A slide counts only on a Changing-to-Showing step, so Changing, Showing(0), Showing(0)
        // adds one entry, not two.
        form.Services.OnStateChanged = [&](TPlayerState state, int index, std::int64_t tick) {
            record(state, index, tick);
            // The file name comes from the current player form's show, so an entry is made only
            // while such a form exists.
            if (last == TPlayerState::Changing && state == TPlayerState::Showing && currentForm())
                shown.push_back({QFileInfo(currentForm()->CurrentShow()->FileName).fileName(), index});
            last = state;
        };
        // The close is scheduled on the recorder's clock, so with stopAt 5000 the player closes at
        // that tick.
        if (stopAt > 0)
            recorder.at(stopAt, [] {
                if (TSlidePrepForm* player = currentForm())
                    player->close();
            });
        // The list is returned right after the click, so the whole queue has played by the time
        // click returns.
        form.btnStart->click();
        return shown;
    }

    QTemporaryDir dir;
};

TEST_F(PortablePlayer, TheScanListsTheShowsBelowTheProgramSortedWithoutHiddenNamesOrLinkedFolders) {
    for (const char* name : {"P/zeta.sho", "P/b/Party.SHO", "P/a/trip.bld", "P/a/deeper/inner.Bld",
                             "P/.hidden/x.bld", "P/.dot.bld", "P/notes.txt", "P/trip.bld.txt"})
        lvtest::writeFile(path(name), "show");
    // A link from P/a back to P: if it were followed, the scan would list the same shows again
    // through it.
    ASSERT_TRUE(QFile::link(path("P"), path("P/a/loop")));
    // A link to a file, unlike the link to a folder, is listed.
    ASSERT_TRUE(QFile::link(path("P/zeta.sho"), path("P/b/linked.sho")));

    TPortablePlayerForm form(path("P"));
    // The order follows the full paths compared without case: a/deeper/inner, a/trip, b/linked,
    // b/Party, zeta. Hidden names and names without .bld or .sho are left out, and the texts drop
    // the extension.
    EXPECT_EQ(form.EntryTexts(), (QStringList{"inner", "trip", "linked", "Party", "zeta"}));
    // With nothing checked and nothing selected, Start and both arrows stay off.
    EXPECT_EQ(form.CheckMarks(), (QList<bool>{false, false, false, false, false}));
    // Records follow the displayed order: entry 1 is trip, found at P/a/trip.bld.
    EXPECT_EQ(form.Records()[1].Path, path("P/a/trip.bld"));
    EXPECT_TRUE(form.FoundFiles().isEmpty());
    EXPECT_FALSE(form.btnStart->isEnabled());
    EXPECT_FALSE(form.BtnMoveUp->isEnabled());
    EXPECT_FALSE(form.btnMoveDown->isEnabled());
    EXPECT_EQ(form.windowTitle(), "Lumenvale - Portable Mini-Player");
}

TEST_F(PortablePlayer, TheWindowOpensInTheMiddleOfTheScreenAndComesBackWhereItWasLeft) {
    TPortablePlayerForm form(path("P"));
    form.show();
    const QRect screen = form.screen()->availableGeometry();
    const QPoint offset = form.frameGeometry().center() - screen.center();
    // One pixel either way allows for rounding when a size difference is odd.
    EXPECT_LE(std::abs(offset.x()), 1) << offset.x() << "," << offset.y();
    EXPECT_LE(std::abs(offset.y()), 1) << offset.x() << "," << offset.y();
    EXPECT_TRUE(screen.contains(form.frameGeometry()));

    // Hidden for a run and shown again, the window stays where the user put it.
    form.move(screen.topLeft() + QPoint(20, 30));
    const QPoint moved = form.pos();
    form.hide();
    form.show();
    EXPECT_EQ(form.pos(), moved);
}

// Each case loads one play list (written in the folder D) into a window whose scan found
// P/extra/Other.bld, P/party/party.bld and P/trip/trip.bld.
TEST_F(PortablePlayer, PlayListsPutTheirShowsFirstWithTheirMarksAndReplaceTheScannedOnes) {
    // Each play-list line starts with Y or N for the check mark, followed by a path taken from the
    // folder of the list, D. A first line *Y or *N sets the Loop box.
    lvtest::writeFile(path("D/trip/trip.bld"), "show");
    lvtest::writeFile(path("D/Party/PARTY.BLD"), "show");
    lvtest::writeFile(path("D/notes/readme.txt"), "text");
    lvtest::writeFile(path("outside.bld"), "show");
    // A linked folder on the disc that leads off it.
    lvtest::writeFile(path("away/short.sho"), "show");
    // D/outside leads out of D, so lines through it are refused although the file exists.
    ASSERT_TRUE(QFile::link(path("away"), path("D/outside")));
    struct TCase {
        const char* what;
        QByteArray list;
        // The Loop box before loading; loop below is the state expected after it.
        bool loopBefore;
        QStringList texts;
        QList<bool> marks;
        QStringList firstPaths; // the records of the play list's entries
        bool loop;
        // Also Start's expected state: in every case it is true exactly when a loaded entry is
        // checked.
        bool result;
    };
    const QStringList scanned{"Other", "party", "trip"};
    const QList<bool> none{false, false, false};
    // Case one traced: *Y checks Loop, trip is loaded checked and PARTY unchecked, and both
    // replace the scanned trip and party, leaving only Other after them. In case two the
    // lower-case party\party.bld still finds D/Party/PARTY.BLD.
    const std::vector<TCase> cases{
        {"disc-root paths, another folder and letter case",
         "*Y\r\nY\\trip\\trip.bld\r\nN\\Party\\PARTY.BLD\r\n",
         false,
         {"trip", "PARTY", "Other"},
         {true, false, false},
         {"D/trip/trip.bld", "D/Party/PARTY.BLD"},
         true,
         true},
        {"no loop line keeps the box",
         "Y\\party\\party.bld\r\n",
         true,
         {"PARTY", "Other", "trip"},
         {true, false, false},
         {"D/Party/PARTY.BLD"},
         true,
         true},
        {"a loop line clears the box",
         "*N\r\nN\\trip\\trip.bld\r\n",
         true,
         {"trip", "Other", "party"},
         none,
         {"D/trip/trip.bld"},
         false,
         false},
        {"names typed in another case, with / and without the root",
         "*Y\nYTRIP/Trip.Bld\nY/party/party.BLD\n",
         false,
         {"trip", "PARTY", "Other"},
         {true, true, false},
         {"D/trip/trip.bld", "D/Party/PARTY.BLD"},
         true,
         true},
        {"lines leaving the disc, naming other drives or nothing there",
         "Y\\..\\outside.bld\r\nYD:\\trip\\trip.bld\r\n"
         "Y\\missing\\gone.bld\r\nY\\notes\r\nY\\\r\nY\r\n",
         false,
         scanned,
         none,
         {},
         false,
         false},
        {"lines through a linked folder, as written and in another case",
         "*Y\r\nY\\outside\\short.sho\r\nY/OUTSIDE/Short.SHO\r\n",
         false,
         scanned,
         none,
         {},
         true,
         false},
        {"a line too long and binary lines",
         "Y\\" + QByteArray(5000, 'a') + ".bld\r\n" + QByteArray("Y\\trip\\tr\0ip.bld\r\n", 18) +
             QByteArray("\xff\xfe\x01\x02\x80\r\nY\x01\xff\r\n"),
         false,
         scanned,
         none,
         {},
         false,
         false},
        {"an empty file", "", false, scanned, none, {}, false, false},
    };
    // One scanned folder serves every case, and a new form per case starts again from the scanned
    // three.
    const QString folder = programFolder();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TPortablePlayerForm form(folder);
        ASSERT_EQ(form.EntryTexts(), scanned);
        form.cbxLoopQueue->setChecked(c.loopBefore);
        // The same list file is rewritten for each case.
        const QString list = lvtest::writeFile(path("D/playlist.lst"), c.list);
        EXPECT_EQ(form.LoadPlayList(list), c.result);
        EXPECT_EQ(form.EntryTexts(), c.texts);
        EXPECT_EQ(form.CheckMarks(), c.marks);
        EXPECT_EQ(form.cbxLoopQueue->isChecked(), c.loop);
        EXPECT_EQ(form.btnStart->isEnabled(), c.result);
        for (int i = 0; i < c.firstPaths.size(); ++i)
            EXPECT_EQ(form.Records()[i].Path, path(c.firstPaths[i]));
    }
    // Even the refused and empty lists raise no message box.
    EXPECT_TRUE(lvtest::messages().Shown().isEmpty());
}

TEST_F(PortablePlayer, AMissingPlayListLoadsNothing) {
    TPortablePlayerForm form(programFolder());
    form.cbxLoopQueue->setChecked(true);
    // A list that cannot be opened leaves the entries and the Loop box as they were.
    EXPECT_FALSE(form.LoadPlayList(path("none.lst")));
    EXPECT_EQ(form.EntryTexts(), (QStringList{"Other", "party", "trip"}));
    EXPECT_TRUE(form.cbxLoopQueue->isChecked());
}

TEST_F(PortablePlayer, BrowseAddsAShowCheckedEvenWhenItIsListedAndIgnoresOtherFiles) {
    TPortablePlayerForm form(programFolder());
    TScriptedDialogService dialogs;
    TDialogServiceScope scope(dialogs);
    // The four clicks take these answers in order: trip, a text file, a cancel, then trip again.
    dialogs.ExpectOpenFiles({path("P/trip/trip.bld")});
    dialogs.ExpectOpenFiles({path("P/notes.txt")});
    dialogs.ExpectCancel(TScriptedDialogService::TKind::OpenFiles);
    dialogs.ExpectOpenFiles({path("P/trip/trip.bld")});
    for (int i = 0; i < 4; ++i)
        form.bbBrowse->click();
    EXPECT_TRUE(dialogs.Done());
    EXPECT_TRUE(dialogs.Unexpected.isEmpty());
    // The first dialog is the one opened by the first click.
    EXPECT_EQ(dialogs.FileRequests[0].Title, "Select a Slide Show");
    // The text file and the cancel add nothing, and trip is added twice more although the scan
    // lists it: the scanned trip stays unchecked and both added ones come checked.
    EXPECT_EQ(form.EntryTexts(), (QStringList{"Other", "party", "trip", "trip", "trip"}));
    EXPECT_EQ(form.CheckMarks(), (QList<bool>{false, false, false, true, true}));
    EXPECT_TRUE(form.btnStart->isEnabled());
}

TEST_F(PortablePlayer, ReadPlayListRefusesOtherFilesAndLoadsAList) {
    lvtest::writeFile(path("P/list.txt"), "Y\\trip\\trip.bld\r\n");
    lvtest::writeFile(path("P/list.LST"), "*Y\r\nY\\trip\\trip.bld\r\n");
    TPortablePlayerForm form(programFolder());
    TScriptedDialogService dialogs;
    TDialogServiceScope scope(dialogs);
    dialogs.ExpectOpenFiles({path("P/list.txt")});
    dialogs.ExpectOpenFiles({path("P/list.LST")});
    // The first trigger picks list.txt: an error box and no change to the entries.
    form.ReadPlayList1->trigger();
    ASSERT_EQ(lvtest::messages().Shown().size(), 1);
    EXPECT_EQ(lvtest::messages().Shown()[0].Caption, "Error");
    EXPECT_EQ(lvtest::messages().Shown()[0].Text, "Selected file is not a Lumenvale play list.");
    EXPECT_EQ(form.EntryTexts(), (QStringList{"Other", "party", "trip"}));
    form.ReadPlayList1->trigger();
    // The second picks list.LST, accepted despite the upper-case extension; trip moves first and
    // *Y checks Loop, with no new message box.
    EXPECT_EQ(form.EntryTexts(), (QStringList{"trip", "Other", "party"}));
    EXPECT_TRUE(form.cbxLoopQueue->isChecked());
    EXPECT_EQ(lvtest::messages().Shown().size(), 1);
}

TEST_F(PortablePlayer, TheArrowsMoveTheSelectedShowAndStartFollowsTheMarks) {
    TPortablePlayerForm form(programFolder());
    struct TStep {
        const char* what;
        std::function<void()> action;
        QStringList texts;
        bool up, down;
    };
    // Up is off on the first row and down on the last, whichever way the row got there.
    const std::vector<TStep> steps{
        {"select the first",
         [&] { form.ListBox1->setCurrentRow(0); },
         {"Other", "party", "trip"},
         false,
         true},
        {"move it down", [&] { form.btnMoveDown->click(); }, {"party", "Other", "trip"}, true, true},
        {"and down again", [&] { form.btnMoveDown->click(); }, {"party", "trip", "Other"}, true, false},
        {"move it up", [&] { form.BtnMoveUp->click(); }, {"party", "Other", "trip"}, true, true},
        {"select the last",
         [&] { form.ListBox1->setCurrentRow(2); },
         {"party", "Other", "trip"},
         true,
         false},
    };
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.what);
        step.action();
        EXPECT_EQ(form.EntryTexts(), step.texts);
        EXPECT_EQ(form.BtnMoveUp->isEnabled(), step.up);
        EXPECT_EQ(form.btnMoveDown->isEnabled(), step.down);
    }
    // After the steps the order is party, Other, trip, so record 1 must be Other's path.
    EXPECT_EQ(form.Records()[1].Path, path("P/extra/Other.bld")) << "the record moves with its entry";

    // Start follows whether any entry is checked: on with row 1, still on after checking row 2 and
    // clearing row 1, off once none is checked.
    form.ListBox1->item(1)->setCheckState(Qt::Checked);
    EXPECT_TRUE(form.btnStart->isEnabled());
    form.ListBox1->item(2)->setCheckState(Qt::Checked);
    form.ListBox1->item(1)->setCheckState(Qt::Unchecked);
    EXPECT_TRUE(form.btnStart->isEnabled());
    form.ListBox1->item(2)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(form.btnStart->isEnabled());
}

TEST_F(PortablePlayer, AShowsOwnLoopPlaysOncePerPassAndTheLoopBoxRepeatsTheQueue) {
    // first.bld is saved with its own Loop on, so the run has to turn it off to get past it.
    saveShow(path("P/a/first.bld"), {{sdTimeElapsed, 1000, Qt::red}, {sdTimeElapsed, 1000, Qt::green}},
             [](TSlideShow& show) { show.Loop = true; });
    saveShow(path("P/b/second.bld"), {{sdTimeElapsed, 1000, Qt::blue}});
    saveShow(path("P/c/unchecked.bld"), {{sdTimeElapsed, 1000, Qt::white}});
    // The unchecked third show never plays; one pass is both slides of first and the one slide of
    // second.
    const std::vector<Shown> once{{"first.bld", 0}, {"first.bld", 1}, {"second.bld", 0}};
    for (const bool loop : {false, true}) {
        SCOPED_TRACE(loop ? "Loop checked" : "Loop not checked");
        TPortablePlayerForm form(path("P"));
        ASSERT_EQ(form.EntryTexts(), (QStringList{"first", "second", "unchecked"}));
        form.ListBox1->item(0)->setCheckState(Qt::Checked);
        form.ListBox1->item(1)->setCheckState(Qt::Checked);
        form.cbxLoopQueue->setChecked(loop);
        bool ownLoopCleared = false;
        form.BeforePlay = [&](const QList<TSlideShow*>& queue) {
            // The queue holds only the two checked shows, and neither keeps its own Loop by the
            // time it plays.
            ownLoopCleared = queue.size() == 2 && !queue[0]->Loop && !queue[1]->Loop;
        };
        form.show();
        // A pass takes about 3.5 s: stop in the middle of the second.
        const std::vector<Shown> shown = play(form, loop ? 5000 : 0);
        EXPECT_TRUE(ownLoopCleared);
        if (loop) {
            std::vector<Shown> twice = once;
            // Closing at 5000 ms comes after the first two slides of the second pass, so the
            // expected list is one pass followed by first.bld:0 and first.bld:1.
            twice.insert(twice.end(), once.begin(), once.begin() + 2);
            EXPECT_EQ(shown, twice);
        } else {
            EXPECT_EQ(shown, once);
        }
        // The window hidden for the run is shown again once it ends.
        EXPECT_TRUE(form.isVisible()) << "the window comes back after the run";
        form.close();
    }
}

TEST_F(PortablePlayer, AShowThatDoesNotLoadIsSkipped) {
    lvtest::writeFile(path("P/a/broken.bld"), "not a show");
    saveShow(path("P/b/good.bld"), {{sdTimeElapsed, 1000}});
    TPortablePlayerForm form(path("P"));
    // Row 0 is P/a/broken.bld and row 1 P/b/good.bld, so both shows are queued.
    for (int row = 0; row < 2; ++row)
        form.ListBox1->item(row)->setCheckState(Qt::Checked);
    // The broken show is dropped from the queue and only the good one's slide comes on screen.
    EXPECT_EQ(play(form), (std::vector<Shown>{{"good.bld", 0}}));
    ASSERT_FALSE(lvtest::messages().Shown().isEmpty()) << "the show reader tells why";
}

TEST_F(PortablePlayer, APlayListOnTheCommandLineLoadsAndStartsWhenTheWindowIsFirstShown) {
    saveShow(path("P/trip/trip.bld"), {{sdTimeElapsed, 1000}});
    saveShow(path("P/party/party.bld"), {{sdTimeElapsed, 1000}});
    const QString list =
        lvtest::writeFile(path("P/playlist.lst"), "*N\r\nN\\trip\\trip.bld\r\nY\\party\\party.bld\r\n");
    // The list given at construction is not loaded until the window is first shown.
    TPortablePlayerForm form(path("P"), list);
    PlayerRecorder recorder;
    form.Services = recorder.services;
    QStringList played;
    form.BeforePlay = [&](const QList<TSlideShow*>& queue) {
        for (const TSlideShow* show : queue)
            played << QFileInfo(show->FileName).fileName();
    };
    form.show();
    EXPECT_EQ(form.EntryTexts(), (QStringList{"trip", "party"}));
    ASSERT_TRUE(
        lvtest::waitFor([&] { return !played.isEmpty() && form.isVisible() && !currentForm(); }, 60000));
    EXPECT_EQ(played, QStringList{"party.bld"});
    // The memo holds some text after the run.
    EXPECT_FALSE(form.Memo1->toPlainText().isEmpty());
    // Shown again later: the list is not read again.
    form.hide();
    played.clear();
    form.show();
    // A short wait that must time out: showing the window again does not start the list a second
    // time.
    EXPECT_FALSE(lvtest::waitFor([&] { return !played.isEmpty(); }, 300)) << "the list starts once";
    form.close();
}

// Two shows on a "disc" (a folder the removable test says is one) each play a "music.mp3" of
// their own; a third sound lies on the hard disk and is played from where it is.
TEST_F(PortablePlayer, SoundsOnRemovableMediaAreCopiedPerShowAndRemovedAfterTheRun) {
    const QString disc = path("disc");
    // The files are WAV data whatever their names, each with its own sample level, so their
    // contents tell them apart.
    const auto sound = [&](const QString& name, std::int16_t level) {
        QDir().mkpath(QFileInfo(path(name)).absolutePath());
        return lvtest::writeWav(path(name), std::vector<std::int16_t>(4410, level));
    };
    const QString tripMusic = sound("disc/trip/music.mp3", 1000);
    const QString partyMusic = sound("disc/party/music.mp3", 2000);
    const QString otherMusic = sound("disc/party/sub/Music.mp3", 3000);
    const QString local = sound("local/song.wav", 4000);
    // Each pair gives a slide's tracks A and B; an empty name turns that track off. There must be
    // one pair per slide.
    const auto withTracks = [](std::vector<std::pair<QString, QString>> tracks) {
        return [tracks](TSlideShow& show) {
            for (int i = 0; i < show.Slides().Count(); ++i) {
                TSlide* slide = show.Slides().Slide(i);
                slide->TrackA.FileName = tracks[static_cast<size_t>(i)].first;
                slide->TrackA.Play_Sound = !tracks[static_cast<size_t>(i)].first.isEmpty();
                slide->TrackB.FileName = tracks[static_cast<size_t>(i)].second;
                slide->TrackB.Play_Sound = !tracks[static_cast<size_t>(i)].second.isEmpty();
            }
        };
    };
    const std::vector<SlideSetup> two{{sdTimeElapsed, 1000}, {sdTimeElapsed, 1000}};
    saveShow(path("disc/trip/show.sho"), two, withTracks({{tripMusic, ""}, {tripMusic, tripMusic}}));
    // The party show also uses sub/Music.mp3, a different file with the same name in another case,
    // and a song on the hard disk.
    saveShow(path("disc/party/show.sho"), two, withTracks({{partyMusic, local}, {otherMusic, ""}}));

    TPortablePlayerForm form(disc);
    // Only files under disc/ count as removable, so local/song.wav is played from where it is.
    form.IsRemovable = [&](const QString& file) { return file.startsWith(disc + '/'); };
    ASSERT_EQ(form.EntryTexts(), (QStringList{"show", "show"}));
    for (int row = 0; row < 2; ++row)
        form.ListBox1->item(row)->setCheckState(Qt::Checked);
    // What each show's tracks play, as contents (A and B of each slide).
    std::vector<std::vector<QByteArray>> playing;
    QStringList folders, copies;
    form.BeforePlay = [&](const QList<TSlideShow*>& queue) {
        for (const TSlideShow* show : queue) {
            std::vector<QByteArray> contents;
            for (int i = 0; i < show->Slides().Count(); ++i)
                for (const TSlideSound* track :
                     {&show->Slides().Slide(i)->TrackA, &show->Slides().Slide(i)->TrackB})
                    contents.push_back(track->Play_Sound ? lvtest::readFile(track->FileName) : QByteArray());
            playing.push_back(contents);
        }
        // Captured while the run is still going, because after it the folders are deleted and the
        // list is emptied.
        folders = form.CopyFolders();
        copies = form.CopiedFiles();
    };
    const std::vector<Shown> shown = play(form);
    EXPECT_EQ(shown.size(), 4u);

    // The scan lists disc/party before disc/trip.
    const QByteArray trip = lvtest::readFile(tripMusic), party = lvtest::readFile(partyMusic),
                     other = lvtest::readFile(otherMusic), song = lvtest::readFile(local);
    ASSERT_EQ(playing.size(), 2u);
    // The party show: slide 0 plays its copied music and the local song, slide 1 the sub folder's
    // music and nothing.
    EXPECT_EQ(playing[0], (std::vector<QByteArray>{party, song, other, {}}));
    // The trip show: its music on track A of slide 0 and on both tracks of slide 1.
    EXPECT_EQ(playing[1], (std::vector<QByteArray>{trip, {}, trip, trip}));
    ASSERT_EQ(folders.size(), 2) << "one folder per show";
    EXPECT_NE(folders[0], folders[1]);
    for (const QString& folder : folders)
        EXPECT_TRUE(folder.startsWith(GetTempFolder() + "show")) << folder.toStdString();
    // party's folder gets music.mp3, and Music.mp3 from sub, clashing with it apart from case,
    // becomes Music(2).mp3. The trip music used by three tracks is copied only once.
    EXPECT_EQ(copies, (QStringList{folders[0] + "/music.mp3", folders[0] + "/Music(2).mp3",
                                   folders[1] + "/music.mp3"}));
    for (const QString& folder : folders)
        EXPECT_FALSE(QFileInfo::exists(folder)) << folder.toStdString() << " remains after the run";
    EXPECT_TRUE(form.CopyFolders().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(tripMusic)) << "the originals stay";
    // With trip's single copy the maximum is 1 plus 1, and the bar ends full.
    EXPECT_EQ(form.pbCopyProgress->maximum(), 2) << "the last show's one copy, plus one";
    EXPECT_EQ(form.pbCopyProgress->value(), 2);
}

TEST_F(PortablePlayer, ReadOnlyCopiesAreRemovedAndAShowWithoutRemovableSoundsStillGetsItsPanel) {
    QDir().mkpath(path("disc"));
    const QString music = lvtest::writeWav(path("disc/music.mp3"), std::vector<std::int16_t>(100, 7));
    // The original is readable only by its owner; deleting the copy folder must not fail on that.
    ASSERT_TRUE(QFile::setPermissions(music, QFileDevice::ReadOwner));
    const std::vector<SlideSetup> one{{sdTimeElapsed, 1000}};
    saveShow(path("disc/show.sho"), one, [&](TSlideShow& show) {
        show.Slides().Slide(0)->TrackA.FileName = music;
        show.Slides().Slide(0)->TrackA.Play_Sound = true;
    });
    TPortablePlayerForm form(path("disc"));
    // The same form serves both passes; DeleteCopiedSounds at the end of each leaves CopyFolders
    // empty for the next.
    for (const bool removable : {true, false}) {
        SCOPED_TRACE(removable ? "on a disc" : "on the hard disk");
        form.IsRemovable = [removable](const QString&) { return removable; };
        TImageList thumbnails;
        // A fresh show each pass, since copying rewrites its track names.
        TSlideShow show(nullptr, &thumbnails);
        ASSERT_TRUE(show.LoadFromFile(path("disc/show.sho")));
        form.CopyRemovableSounds(show);
        EXPECT_FALSE(form.pnlCopying->isHidden());
        // The panel shows even with no copy to make, and the maximum is the copy count plus one: 2
        // on the disc, 1 on the hard disk.
        EXPECT_EQ(form.pbCopyProgress->maximum(), removable ? 2 : 1);
        const QString track = show.Slides().Slide(0)->TrackA.FileName;
        // Only a removable track is pointed at the copy; either way the bytes played are the
        // original's.
        EXPECT_EQ(track != music, removable);
        EXPECT_EQ(lvtest::readFile(track), lvtest::readFile(music));
        // A copy folder is made for the show even when nothing is copied into it.
        ASSERT_EQ(form.CopyFolders().size(), 1);
        const QString folder = form.CopyFolders()[0];
        form.DeleteCopiedSounds();
        EXPECT_FALSE(QFileInfo::exists(folder));
        EXPECT_TRUE(QFileInfo::exists(music));
    }
}

// Each show's folder carries a font: both are installed for the run and removed after it.
// Track paths from a damaged show that name no plain file: the copies stay inside the copy
// folder, and nothing is written elsewhere.
TEST_F(PortablePlayer, OddTrackPathsAreCopiedIntoTheCopyFolderOnly) {
    // Placeholder contents: the show is built in memory and only its FileName points here.
    lvtest::writeFile(path("disc/show.sho"), "placeholder");
    QDir().mkpath(path("disc/dir"));
    TPortablePlayerForm form(path("disc"));
    form.IsRemovable = [](const QString&) { return true; };
    TSlideShow show;
    show.FileName = path("disc/show.sho");
    addSlide(show, path("disc"), {});
    addSlide(show, path("disc"), {});
    // A folder with a trailing slash, a .. and a . after a folder, and a file that does not exist.
    const QStringList tracks{path("disc/dir/"), path("disc/dir/.."), path("disc/dir/."),
                             path("disc/missing.mp3")};
    show.Slides().Slide(0)->TrackA.FileName = tracks[0];
    show.Slides().Slide(0)->TrackB.FileName = tracks[1];
    show.Slides().Slide(1)->TrackA.FileName = tracks[2];
    show.Slides().Slide(1)->TrackB.FileName = tracks[3];
    for (int i = 0; i < 2; ++i) {
        show.Slides().Slide(i)->TrackA.Play_Sound = true;
        show.Slides().Slide(i)->TrackB.Play_Sound = true;
    }
    // The temporary folder's entries are listed before copying, so that anything left behind
    // afterwards shows up.
    const QStringList tempBefore = QDir(GetTempFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    form.CopyRemovableSounds(show);
    ASSERT_EQ(form.CopyFolders().size(), 1);
    const QString folder = form.CopyFolders()[0];
    // One entry per track, four in all, although each of these copies fails.
    EXPECT_EQ(form.CopiedFiles().size(), 4);
    for (const QString& copy : form.CopiedFiles())
        EXPECT_TRUE(QFileInfo(copy).absolutePath() == folder && IsBareFileName(QFileInfo(copy).fileName()))
            << copy.toStdString();
    EXPECT_EQ(lvtest::messages().Shown().size(), 4) << "each failed copy is told";
    form.DeleteCopiedSounds();
    EXPECT_EQ(QDir(GetTempFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), tempBefore);
    // The folder that the .. and . tracks pointed into is still there after the delete.
    EXPECT_TRUE(QFileInfo(path("disc/dir")).isDir());
}

TEST_F(PortablePlayer, TheFontsBesideEachShowAreInstalledForTheRun) {
    const QStringList families{"LvPortableOneFt", "LvPortableTwoFt"};
    for (int i = 0; i < 2; ++i) {
        const QString folder = path(QStringLiteral("P/show%1").arg(i));
        saveShow(folder + QStringLiteral("/show%1.bld").arg(i), {{sdTimeElapsed, 1000}});
        // Each show's folder gets a font of its own family, and neither family is installed before
        // the run.
        ASSERT_FALSE(lvtest::makeTrueTypeVariant(folder, families[i], 0).isEmpty());
        ASSERT_FALSE(QFontDatabase::families().contains(families[i]));
    }
    TPortablePlayerForm form(path("P"));
    for (int row = 0; row < 2; ++row)
        form.ListBox1->item(row)->setCheckState(Qt::Checked);
    QStringList during;
    form.BeforePlay = [&](const QList<TSlideShow*>&) {
        // BeforePlay runs during the run, so it records the families installed at that point.
        for (const QString& family : families)
            if (QFontDatabase::families().contains(family))
                during << family;
    };
    EXPECT_EQ(play(form).size(), 2u);
    EXPECT_EQ(during, families);
    for (const QString& family : families)
        EXPECT_FALSE(QFontDatabase::families().contains(family)) << family.toStdString();
}

TEST_F(PortablePlayer, TheAboutBoxNamesThePortablePlayer) {
    TPortablePlayerForm form(path("P"));
    QString release;
    // A zero-delay timer runs inside the about box's modal loop once the trigger below has opened
    // it; accepting the box lets the trigger return.
    QTimer::singleShot(0, [&] {
        auto* about = dynamic_cast<TAboutForm*>(QApplication::activeModalWidget());
        ASSERT_NE(about, nullptr);
        release = about->lblCurrent_Release()->text();
        EXPECT_TRUE(about->lblCurrent_Release()->alignment() & Qt::AlignHCenter);
        about->accept();
    });
    form.AboutthisProgram1->trigger();
    EXPECT_EQ(release, "Portable Mini-Player");
}

TEST(PortablePlayerCommandLine, DiscRootParametersAreTakenFromTheProgramsFolder) {
    QTemporaryDir dir;
    lvtest::writeFile(dir.filePath("PlayList.LST"), "*N\r\n");
    lvtest::writeFile(dir.filePath("Sub/Inner.lst"), "*N\r\n");
    QTemporaryDir away;
    lvtest::writeFile(away.filePath("x.lst"), "*N\r\n");
    ASSERT_TRUE(QFile::link(away.path(), dir.filePath("linked")));
    struct TCase {
        QString parameter, expected;
    };
    // A parameter starting with a backslash is looked up from the program's folder without case,
    // as \sub\inner.LST becomes Sub/Inner.lst. Parameters leaving the folder or going through the
    // link are returned as given, and so are absolute, plain and empty ones.
    const std::vector<TCase> cases{
        {"\\playlist.lst", dir.filePath("PlayList.LST")},
        {"/elsewhere/show.bld", "/elsewhere/show.bld"},
        {"show.bld", "show.bld"},
        {"\\..\\x.lst", "\\..\\x.lst"},
        {"\\sub\\inner.LST", dir.filePath("Sub/Inner.lst")},
        {"\\linked\\x.lst", "\\linked\\x.lst"},
        {"", ""},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(CommandLineFile(dir.path(), c.parameter), c.expected) << c.parameter.toStdString();
    // Only a .bld or .sho ending, in any case, makes a show name; a bare bld or a further
    // extension does not.
    for (const auto& [name, show] :
         {std::pair{"a.bld", true}, {"A.SHO", true}, {"a.lst", false}, {"bld", false}, {"a.bld.txt", false}})
        EXPECT_EQ(IsShowFileName(name), show) << name;
}

} // namespace
