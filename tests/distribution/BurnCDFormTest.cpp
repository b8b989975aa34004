// The burn dialog of compilations over a fake burner layer: the write mode it picks, "Burn
// another" and test-then-real burns without a second gathering, a cancelled gathering, the close
// refused while it gathers, a write cancelled by a termination signal, a dialog that keeps its
// size, and a dialog that finds no writer and writes a disc image instead (through the real
// library).

#include "distribution/BurnCDForm.h"

#include "FakeDiscBurner.h"
#include "base/ProgramTitle.h"
#include "distribution/CDWrite.h"
#include "model/ImageList.h"
#include "model/SlideShow.h"
#include "platform/App_Common.h"
#include "platform/Settings.h"
#include "platform/TerminationSignals.h"
#include "support/DvdImage.h"
#include "support/TestSupport.h"
#include "widgets/DialogService.h"
#include "widgets/ProgressPanel.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

#include <unistd.h>

namespace {

using TState = TFakeDiscBurner::TState;

class BurnCDForm : public testing::Test {
protected:
    void SetUp() override {
        lvtest::messages().Reset();
        ASSERT_TRUE(root.isValid());
        staging = root.filePath(QStringLiteral("LMVL_C/"));
        QDir().mkpath(staging);
        state->Drives = {TFakeDiscBurner::Writer(QStringLiteral("/dev/sr0"), true, false)};
        state->Disc.Status = TDiscStatus::Blank;
        shows = {saveShow(QStringLiteral("a/trip.sho")), saveShow(QStringLiteral("b/party.bld"))};
    }
    void TearDown() override {
        form.reset();
        EXPECT_EQ(lvtest::messages().PendingAnswers(), 0);
    }

    QString saveShow(const QString& relative) {
        const QString path = root.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        TImageList thumbnails;
        TSlideShow show(nullptr, &thumbnails);
        show.FileName = path;
        EXPECT_TRUE(show.SaveToFile(path.endsWith(QLatin1String(".bld")), false));
        return path;
    }

    void open(const QStringList& showList) { open(showList, writer); }
    void open(const QStringList& showList, TCDWrite& discWriter) {
        form = std::make_unique<TBurnCDForm>(nullptr, discWriter, settings);
        form->StagingFolder = staging;
        form->ShowList = showList;
        form->SetDiscLabel(QStringLiteral("Holiday"));
        form->show();
    }
    // Waits until the dialog is ready again after a burn (the gathering and the burn loop ended).
    bool ready() {
        return lvtest::waitFor([this] { return !form->Gathering() && form->btnCancel->isEnabled(); }, 30000);
    }
    QStringList writes() const { return state->Calls.filter(QStringLiteral("StartWrite")); }
    QStringList writerItems() const {
        QStringList items;
        for (int i = 0; i < form->cbWriter->count(); ++i)
            items << form->cbWriter->itemText(i);
        return items;
    }
    QString storedDrive() const {
        return settings.RegReadString(QStringLiteral("PROCESS"), QStringLiteral("Burn Drive"),
                                      QStringLiteral("?"));
    }

    QTemporaryDir root;
    QString staging;
    QStringList shows;
    std::shared_ptr<TState> state = std::make_shared<TState>();
    TCDWrite writer{std::make_unique<TFakeDiscBurner>(state)};
    TSettings settings{root.filePath(QStringLiteral("user.ini")),
                       root.filePath(QStringLiteral("system.ini"))};
    std::unique_ptr<TBurnCDForm> form;
};

TEST_F(BurnCDForm, TheRememberedModeIsCheckedWhenOfferedElseTheNextOneInTurn) {
    struct Case {
        const char* name;
        unsigned modes;
        int remembered; // -1: none stored
        int checked;
    };
    const std::vector<Case> cases{
        {"disc at once by default", wmTrackAtOnce | wmSessionAtOnce | wmDiscAtOnce, -1, 2},
        {"no disc at once: track", wmTrackAtOnce | wmSessionAtOnce, 2, 0},
        {"no disc at once nor track: session", wmSessionAtOnce, 2, 1},
        {"remembered track", wmTrackAtOnce | wmSessionAtOnce | wmDiscAtOnce, 0, 0},
        {"remembered session", wmTrackAtOnce | wmSessionAtOnce | wmDiscAtOnce, 1, 1},
        {"remembered track, only disc", wmDiscAtOnce, 0, 2},
        {"a value out of range keeps the default", wmTrackAtOnce | wmSessionAtOnce | wmDiscAtOnce, 7, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state->Modes = c.modes;
        if (c.remembered >= 0)
            settings.RegWriteInteger(QStringLiteral("PROCESS"), QStringLiteral("Data Burn Mode"),
                                     c.remembered);
        open(shows);
        EXPECT_EQ(form->CheckedWriteMode(), c.checked);
        EXPECT_EQ(form->rbTrackAtOnce->isEnabled(), bool(c.modes & wmTrackAtOnce));
        EXPECT_EQ(form->rbDiscAtOnce->isEnabled(), bool(c.modes & wmDiscAtOnce));
        form.reset();
        EXPECT_EQ(settings.RegReadInteger(QStringLiteral("PROCESS"), QStringLiteral("Data Burn Mode"), -1),
                  c.checked);
    }
}

TEST_F(BurnCDForm, BurnAnotherBurnsTheGatheredFolderAgainWithoutGathering) {
    open(shows);
    auto& messages = lvtest::messages();
    messages.Expect(kProgramTitle, mrOk);              // load a blank disc
    messages.Expect(QStringLiteral("Repeat?"), mrYes); // burn another
    messages.Expect(kProgramTitle, mrOk);
    messages.Expect(QStringLiteral("Repeat?"), mrNo);
    form->btnOk->click();
    ASSERT_TRUE(ready());
    EXPECT_EQ(state->BurnCount, 2);
    EXPECT_TRUE(form->Gathered());
    // Each show was gathered into its folder as a portable show of the folder's name.
    EXPECT_TRUE(QFileInfo::exists(staging + QStringLiteral("trip/trip.bld")));
    EXPECT_TRUE(QFileInfo::exists(staging + QStringLiteral("party/party.bld")));

    // A further Burn finds the shows gathered: a removed file stays removed.
    QFile::remove(staging + QStringLiteral("trip/trip.bld"));
    messages.Expect(kProgramTitle, mrOk);
    messages.Expect(QStringLiteral("Repeat?"), mrNo);
    form->btnOk->click();
    ASSERT_TRUE(ready());
    EXPECT_EQ(state->BurnCount, 3);
    EXPECT_FALSE(QFileInfo::exists(staging + QStringLiteral("trip/trip.bld")));
    EXPECT_EQ(writes(), QStringList(3, QStringLiteral("StartWrite DAO")));
}

TEST_F(BurnCDForm, ASuccessfulTestBurnThenYesBurnsForRealOnce) {
    open(shows);
    auto& messages = lvtest::messages();
    messages.Expect(kProgramTitle, mrOk);
    messages.Expect(QStringLiteral("Done"), mrYes);
    messages.Expect(kProgramTitle, mrOk);
    messages.Expect(QStringLiteral("Repeat?"), mrNo);
    form->btnTestMode->click();
    ASSERT_TRUE(ready());
    EXPECT_EQ(writes(), (QStringList{"StartWrite DAO test", "StartWrite DAO"}));
    EXPECT_EQ(state->BurnCount, 1);
    EXPECT_FALSE(form->TestBurn());
}

TEST_F(BurnCDForm, AFailedBurnOffersToTryAgain) {
    open(shows);
    state->WriteFails = true;
    auto& messages = lvtest::messages();
    messages.Expect(kProgramTitle, mrOk);
    messages.Expect(QStringLiteral("Try again?"), mrYes);
    messages.Expect(kProgramTitle, mrCancel); // no disc after all
    form->btnOk->click();
    ASSERT_TRUE(ready());
    EXPECT_EQ(writes().size(), 1);
    EXPECT_TRUE(form->btnOk->isEnabled());
}

TEST_F(BurnCDForm, ACancelledGatheringBurnsNothingAndTheNextBurnGathersAgain) {
    // Shows that do not load stop the gathering thread at its first box until the GUI thread
    // answers it, so Cancel reaches it while it gathers.
    open({root.filePath(QStringLiteral("gone/one.sho")), root.filePath(QStringLiteral("gone/two.sho"))});
    lvtest::messages().Expect(kProgramTitle, mrOk);
    form->btnOk->click();
    ASSERT_TRUE(form->Gathering());
    EXPECT_TRUE(form->pnlProgress->isVisibleTo(form.get()));
    // The dialog cannot be closed meanwhile.
    EXPECT_FALSE(form->close());
    form->reject();
    EXPECT_TRUE(form->isVisible());
    form->btnCancelGather->click();
    ASSERT_TRUE(ready());
    EXPECT_TRUE(writes().isEmpty());
    EXPECT_FALSE(form->Gathered());
    EXPECT_TRUE(form->btnOk->isEnabled());
    EXPECT_FALSE(form->pnlProgress->isVisibleTo(form.get()));

    lvtest::messages().Expect(kProgramTitle, mrOk);
    lvtest::messages().Expect(QStringLiteral("Repeat?"), mrNo);
    form->btnOk->click();
    EXPECT_TRUE(form->Gathering());
    ASSERT_TRUE(ready());
    EXPECT_EQ(writes().size(), 1);
    EXPECT_TRUE(form->Gathered());
}

// A show that cannot be gathered into its folder (here a file is in the folder's way; a full
// disc does the same) leaves the disc without a show its play list names: the dialog says so and
// burns nothing, and the next burn gathers again.
TEST_F(BurnCDForm, AShowThatCannotBeGatheredBurnsNothingAndTheNextBurnGathersAgain) {
    const QString blocker = lvtest::writeFile(staging + QStringLiteral("trip"), "in the way");
    open(shows);
    lvtest::messages().Expect(kProgramTitle, mrOk); // load a blank disc
    form->btnOk->click();
    ASSERT_TRUE(ready());
    EXPECT_TRUE(writes().isEmpty());
    EXPECT_FALSE(form->Gathered());
    ASSERT_FALSE(lvtest::messages().Shown().isEmpty());
    EXPECT_TRUE(lvtest::messages().Shown().back().Text.startsWith(QStringLiteral("The disc was not burned")))
        << lvtest::messages().Shown().back().Text.toStdString();
    EXPECT_TRUE(form->btnOk->isEnabled());

    QFile::remove(blocker);
    lvtest::messages().Expect(kProgramTitle, mrOk);
    lvtest::messages().Expect(QStringLiteral("Repeat?"), mrNo);
    form->btnOk->click();
    ASSERT_TRUE(ready());
    EXPECT_EQ(writes().size(), 1);
    EXPECT_TRUE(QFileInfo::exists(staging + QStringLiteral("trip/trip.bld")));
}

// A termination signal while the disc is written cancels the write (the designer then ends, and
// the burner's cancel leaves no half-written image); before and after the write it cancels
// nothing.
TEST_F(BurnCDForm, ATerminationSignalDuringTheWriteCancelsIt) {
    open(shows);
    TTerminationSignals termination(false);
    bool raised = false;
    writer.OnStatus = [&](const QString&) {
        if (!raised && !writes().isEmpty()) {
            raised = true;
            ::raise(SIGTERM);
        }
    };
    lvtest::messages().Expect(kProgramTitle, mrOk);
    lvtest::messages().Expect(QStringLiteral("Repeat?"), mrNo); // the fake write ends all the same
    form->btnOk->click();
    ASSERT_TRUE(ready());
    ASSERT_TRUE(raised);
    EXPECT_EQ(termination.Received(), SIGTERM);
    const QStringList calls = state->Calls;
    const qsizetype write = calls.indexOf(writes().constFirst());
    EXPECT_EQ(calls.mid(write).count(QStringLiteral("Cancel")), 1) << calls.join(", ").toStdString();
    EXPECT_EQ(calls.mid(0, write).count(QStringLiteral("Cancel")), 0) << calls.join(", ").toStdString();
}

// Without a writer the dialog names the Linux reasons and stays open, with nothing to burn on
// but the writer choice, which offers a disc image file.
TEST_F(BurnCDForm, WithoutAWriterTheDialogSaysWhyAndStaysOpenForADiscImage) {
    state->Drives.clear();
    open(shows);
    QTest::qWait(50); // a close would have been queued
    EXPECT_TRUE(form->isVisible());
    ASSERT_EQ(lvtest::messages().Shown().size(), 1);
    EXPECT_EQ(lvtest::messages().Shown()[0].Caption, QStringLiteral("Error"));
    EXPECT_EQ(lvtest::messages().Shown()[0].Text,
              TBurnCDForm::NoWriterText(TBurnCDForm::RefusedDiscDevices()));
    EXPECT_FALSE(form->btnOk->isEnabled());
    EXPECT_FALSE(form->btnTestMode->isEnabled());
    EXPECT_TRUE(form->btnCancel->isEnabled());
    EXPECT_TRUE(form->cbWriter->isEnabled());
    EXPECT_EQ(writerItems(), (QStringList{"No disc writer found", TBurnCDForm::kImageFileItem}));

    // The library that does not start still closes the dialog: there is nothing to choose.
    form.reset();
    lvtest::messages().Reset();
    state->StartFails = true;
    TCDWrite noLibrary(std::make_unique<TFakeDiscBurner>(state));
    open(shows, noLibrary);
    ASSERT_TRUE(lvtest::waitFor([this] { return !form->isVisible(); }, 5000));
    ASSERT_EQ(lvtest::messages().Shown().size(), 1);
    EXPECT_EQ(lvtest::messages().Shown()[0].Text, QStringLiteral("Unable to initialize CD software"));
    form.reset(); // before its writer
}

TEST(BurnCDFormTexts, TheNoWriterMessageNamesTheLinuxReasonsAndTheDiscImage) {
    const QString none = TBurnCDForm::NoWriterText({});
    const QString refused =
        TBurnCDForm::NoWriterText({QStringLiteral("/dev/sr0"), QStringLiteral("/dev/sr1")});
    for (const QString& text : {none, refused}) {
        EXPECT_TRUE(
            text.startsWith(QStringLiteral("Unable to find a suitable CD drive on this computer.\r\r")));
        EXPECT_TRUE(text.contains(QStringLiteral("the group \"cdrom\""))) << text.toStdString();
        EXPECT_TRUE(text.endsWith(QStringLiteral("choose \"Disc image file\u2026\" as the writer.")));
        EXPECT_FALSE(text.contains(QStringLiteral("Administrator")));
        EXPECT_FALSE(text.contains(QStringLiteral("reboot")));
    }
    EXPECT_TRUE(none.contains(QStringLiteral("No disc writer was found")));
    EXPECT_TRUE(none.contains(QStringLiteral("/dev/sr0")));
    EXPECT_TRUE(refused.contains(QStringLiteral("You may not use /dev/sr0, /dev/sr1:")))
        << refused.toStdString();

    // Only the optical drives' devices count, and only those that cannot be opened for writing:
    // sr0 for anyone but root, sr2 (a device that is gone) for everyone.
    QTemporaryDir dev;
    ASSERT_TRUE(dev.isValid());
    const QString sr0 = lvtest::writeFile(dev.filePath(QStringLiteral("sr0")));
    QFile::setPermissions(sr0, {});
    lvtest::writeFile(dev.filePath(QStringLiteral("sr1")));
    ASSERT_TRUE(QFile::link(dev.filePath(QStringLiteral("gone")), dev.filePath(QStringLiteral("sr2"))));
    QFile::setPermissions(lvtest::writeFile(dev.filePath(QStringLiteral("sda"))), {});
    const QStringList expected = ::geteuid() == 0 ? QStringList{dev.filePath(QStringLiteral("sr2"))}
                                                  : QStringList{sr0, dev.filePath(QStringLiteral("sr2"))};
    EXPECT_EQ(TBurnCDForm::RefusedDiscDevices(dev.path()), expected);
}

// A user without a drive chooses "Disc image file...": the drive becomes the file (kept in the
// settings for the next burn), and the burn writes the disc's image there through the library.
// The first item goes back to the drive scan.
TEST_F(BurnCDForm, ADiscImageFileChosenAsTheWriterTakesTheBurn) {
    state->Drives.clear();
    TCDWrite imageWriter(
        [this](const QString& address) -> std::unique_ptr<TDiscBurner> {
            if (address.isEmpty())
                return std::make_unique<TFakeDiscBurner>(state); // the scan finds no drive
            return MakeLibDiscBurner(address);
        },
        QString());
    open(shows, imageWriter);
    ASSERT_EQ(lvtest::messages().Shown().size(), 1);
    lvtest::messages().Reset();

    TScriptedDialogService dialogs;
    const TDialogServiceScope scope(dialogs);
    // Cancelled, the choice goes back to what it was.
    dialogs.ExpectCancel(TScriptedDialogService::TKind::SaveFile);
    form->cbWriter->setFocus();
    QTest::keyClick(form->cbWriter, Qt::Key_End);
    EXPECT_EQ(form->cbWriter->currentIndex(), 0);
    EXPECT_EQ(storedDrive(), QStringLiteral("?"));
    ASSERT_EQ(dialogs.FileRequests.size(), 1);
    EXPECT_EQ(dialogs.FileRequests[0].FileName, GetMyDocumentsFolder() + QStringLiteral("/Holiday.iso"));
    EXPECT_EQ(dialogs.FileRequests[0].Filter, QStringLiteral("Disc Images (*.iso);;All Files (*)"));
    EXPECT_EQ(dialogs.FileRequests[0].DefaultSuffix, QStringLiteral("iso"));

    const QString image = root.filePath(QStringLiteral("out/Holiday.iso"));
    QDir().mkpath(QFileInfo(image).absolutePath());
    dialogs.ExpectSaveFile(image);
    QTest::keyClick(form->cbWriter, Qt::Key_End);
    EXPECT_EQ(storedDrive(), QStringLiteral("stdio:") + image);
    EXPECT_EQ(imageWriter.DriveAddress(), QStringLiteral("stdio:") + image);
    EXPECT_TRUE(lvtest::messages().Shown().isEmpty());
    EXPECT_EQ(writerItems(),
              (QStringList{"CD/DVD writer", "Disc image " + image, TBurnCDForm::kImageFileItem}));
    EXPECT_EQ(form->cbWriter->currentIndex(), 1);
    ASSERT_TRUE(form->btnOk->isEnabled());

    // No disc to load into a file: the burn asks only whether to burn another.
    auto& messages = lvtest::messages();
    messages.Expect(QStringLiteral("Repeat?"), mrNo);
    form->btnOk->click();
    ASSERT_TRUE(ready());
    EXPECT_EQ(messages.Shown().size(), 1);
    const QString listing =
        QString::fromUtf8(lvtest::runProgram(QStringLiteral("isoinfo"), {"-R", "-f", "-i", image}));
    EXPECT_TRUE(listing.contains(QStringLiteral("/trip/trip.bld"))) << listing.toStdString();
    EXPECT_TRUE(listing.contains(QStringLiteral("/party/party.bld"))) << listing.toStdString();
    EXPECT_TRUE(QString::fromUtf8(lvtest::runProgram(QStringLiteral("isoinfo"), {"-d", "-i", image}))
                    .contains(QStringLiteral("Volume id: HOLIDAY")));

    // Back to the drive scan: the setting is cleared, and the scan finds nothing again.
    messages.Reset();
    form->cbWriter->setCurrentIndex(0);
    emit form->cbWriter->activated(0);
    EXPECT_EQ(storedDrive(), QString());
    EXPECT_EQ(imageWriter.DriveAddress(), QString());
    ASSERT_EQ(messages.Shown().size(), 1);
    EXPECT_TRUE(messages.Shown()[0].Text.startsWith(QStringLiteral("Unable to find a suitable CD drive")));
    EXPECT_FALSE(form->btnOk->isEnabled());
    EXPECT_TRUE(dialogs.Done());
    form.reset(); // before its writer
}

// Gathering and burning, with status texts of several lines, leave the dialog at the size it
// opened with.
TEST_F(BurnCDForm, TheDialogKeepsItsSizeThroughGatheringAndBurning) {
    open(shows);
    QCoreApplication::processEvents();
    const QSize opened = form->size();
    QSize largest = opened;
    writer.OnStatus = [&](const QString&) { largest = largest.expandedTo(form->size()); };
    auto& messages = lvtest::messages();
    messages.Expect(kProgramTitle, mrOk);
    messages.Expect(QStringLiteral("Repeat?"), mrNo);
    form->btnOk->click();
    EXPECT_TRUE(form->pnlProgress->isVisibleTo(form.get()));
    ASSERT_TRUE(ready());
    QCoreApplication::processEvents();
    const auto text = [](QSize size) {
        return QStringLiteral("%1 x %2").arg(size.width()).arg(size.height());
    };
    EXPECT_EQ(text(largest), text(opened));
    EXPECT_EQ(text(form->size()), text(opened));
    EXPECT_EQ(state->BurnCount, 1);
}

TEST_F(BurnCDForm, ADiscThatIsRefusedIsAskedForAgain) {
    open(shows);
    state->Disc.Status = TDiscStatus::Full;
    auto& messages = lvtest::messages();
    messages.Expect(kProgramTitle, mrOk);
    messages.Expect(kProgramTitle, mrCancel);
    form->btnOk->click();
    EXPECT_FALSE(form->Gathering());
    EXPECT_TRUE(writes().isEmpty());
    EXPECT_EQ(messages.Shown().size(), 3); // the disc box, the refusal, the disc box again
    EXPECT_EQ(messages.Shown()[1].Caption, QStringLiteral("Disc Not Empty"));
}

} // namespace
