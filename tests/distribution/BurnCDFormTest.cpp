// The burn dialog of compilations over a fake burner layer: the write mode it picks, "Burn
// another" and test-then-real burns without a second gathering, a cancelled gathering, the close
// refused while it gathers, and a dialog that finds no writer.

#include "distribution/BurnCDForm.h"

#include "FakeDiscBurner.h"
#include "distribution/CDWrite.h"
#include "model/ImageList.h"
#include "model/SlideShow.h"
#include "platform/Settings.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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

    void open(const QStringList& showList) {
        form = std::make_unique<TBurnCDForm>(nullptr, writer, settings);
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
    messages.Expect(QString(), mrOk);                  // load a blank disc
    messages.Expect(QStringLiteral("Repeat?"), mrYes); // burn another
    messages.Expect(QString(), mrOk);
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
    messages.Expect(QString(), mrOk);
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
    messages.Expect(QString(), mrOk);
    messages.Expect(QStringLiteral("Done"), mrYes);
    messages.Expect(QString(), mrOk);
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
    messages.Expect(QString(), mrOk);
    messages.Expect(QStringLiteral("Try again?"), mrYes);
    messages.Expect(QString(), mrCancel); // no disc after all
    form->btnOk->click();
    ASSERT_TRUE(ready());
    EXPECT_EQ(writes().size(), 1);
    EXPECT_TRUE(form->btnOk->isEnabled());
}

TEST_F(BurnCDForm, ACancelledGatheringBurnsNothingAndTheNextBurnGathersAgain) {
    // Shows that do not load stop the gathering thread at its first box until the GUI thread
    // answers it, so Cancel reaches it while it gathers.
    open({root.filePath(QStringLiteral("gone/one.sho")), root.filePath(QStringLiteral("gone/two.sho"))});
    lvtest::messages().Expect(QString(), mrOk);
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

    lvtest::messages().Expect(QString(), mrOk);
    lvtest::messages().Expect(QStringLiteral("Repeat?"), mrNo);
    form->btnOk->click();
    EXPECT_TRUE(form->Gathering());
    ASSERT_TRUE(ready());
    EXPECT_EQ(writes().size(), 1);
    EXPECT_TRUE(form->Gathered());
}

TEST_F(BurnCDForm, WithoutAWriterTheDialogSaysSoAndClosesItself) {
    state->Drives.clear();
    open(shows);
    ASSERT_TRUE(lvtest::waitFor([this] { return !form->isVisible(); }, 5000));
    ASSERT_EQ(lvtest::messages().Shown().size(), 1);
    EXPECT_EQ(lvtest::messages().Shown()[0].Caption, QStringLiteral("Error"));
    EXPECT_TRUE(lvtest::messages().Shown()[0].Text.startsWith(QStringLiteral(
        "Unable to find a suitable CD drive on this PC.\r\rIf you are not an Administrator, \r")));
}

TEST_F(BurnCDForm, ADiscThatIsRefusedIsAskedForAgain) {
    open(shows);
    state->Disc.Status = TDiscStatus::Full;
    auto& messages = lvtest::messages();
    messages.Expect(QString(), mrOk);
    messages.Expect(QString(), mrCancel);
    form->btnOk->click();
    EXPECT_FALSE(form->Gathering());
    EXPECT_TRUE(writes().isEmpty());
    EXPECT_EQ(messages.Shown().size(), 3); // the disc box, the refusal, the disc box again
    EXPECT_EQ(messages.Shown()[1].Caption, QStringLiteral("Disc Not Empty"));
}

} // namespace
