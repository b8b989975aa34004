// Disc writing over a fake burner layer: which writer is chosen, how a disc is checked (and
// erased), which write each mode makes, the failure and progress texts.

#include "distribution/CDWrite.h"

#include "FakeDiscBurner.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// What a window would show of a writer's report: the last status text (CRs as line feeds, as a
// label shows them) and the bar's position.
struct TShownProgress {
    // The last status the writer reported, with each CR turned into a line feed, as a label would
    // show it; it stays empty until a status arrives and is cleared whenever the writer sends an
    // empty status.
    QString text;
    int value = 0;
    // Installs both report callbacks into the writer, capturing this. It must therefore be built
    // after the writer, which the fixture's member order guarantees (the shown member follows the
    // writer member).
    explicit TShownProgress(TCDWrite& writer) {
        writer.Report = {[this](const QString& status) {
                             text = status;
                             text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
                         },
                         [this](int position) { value = position; }};
    }
};

using TState = TFakeDiscBurner::TState;

// Each test gets a fresh TState that the fake burner reads and records into. By default it holds
// one drive that can write both CD and DVD, with a blank disc in it.
class CDWrite : public testing::Test {
protected:
    void SetUp() override {
        lvtest::messages().Reset();
        ASSERT_TRUE(folder.isValid());
        state->Drives = {TFakeDiscBurner::Writer(QStringLiteral("/dev/sr0"), true, true)};
        state->Disc.Status = TDiscStatus::Blank;
    }
    // Every answer queued with Expect must have been taken by a question before the test ends.
    void TearDown() override { EXPECT_EQ(lvtest::messages().PendingAnswers(), 0); }

    // The writer unit over the fake, started, with a writer searched for.
    bool found(bool dvdWanted = false) {
        // StartBurner is expected to succeed; the helper returns only whether a writer was chosen,
        // limited to DVD writers when dvdWanted is set.
        EXPECT_TRUE(writer.StartBurner());
        return writer.FindBurnerDevice(dvdWanted);
    }
    // Formats each box shown so far as "Caption: text", which lets a whole sequence of boxes be
    // compared as one list.
    QStringList boxes() const {
        QStringList shown;
        for (const TMessageRequest& box : lvtest::messages().Shown())
            shown.append(box.Caption + QStringLiteral(": ") + box.Text);
        return shown;
    }
    // QStringList::filter matches the prefix anywhere in a call and is case-sensitive; for
    // example, "Grab" picks "Grab /dev/sr0" out of the recorded calls.
    QStringList calls(const QString& prefix) const { return state->Calls.filter(prefix); }

    // Declared before the writer, so the fake inside the writer shares this same state.
    std::shared_ptr<TState> state = std::make_shared<TState>();
    TCDWrite writer{std::make_unique<TFakeDiscBurner>(state)};
    TShownProgress shown{writer};
    QTemporaryDir folder;
};

// Drives are grabbed in list order until the first suitable one. A reader or a CD-only drive is
// still grabbed before it is passed over, and no drive after the chosen one is touched.
TEST_F(CDWrite, TheFirstSuitableWriterWinsAndLaterOnesAreNeverOpened) {
    struct Case {
        const char* name;
        std::vector<TDiscDriveInfo> drives;
        bool dvd;
        QStringList grabbed; // in order
        bool found;
    };
    const auto cdOnly = [](const char* a) { return TFakeDiscBurner::Writer(QLatin1String(a), true, false); };
    const auto both = [](const char* a) { return TFakeDiscBurner::Writer(QLatin1String(a), true, true); };
    const auto reader = [](const char* a) { return TFakeDiscBurner::Writer(QLatin1String(a), false, false); };
    const std::vector<Case> cases{
        {"two writers: the first", {both("/dev/sr0"), both("/dev/sr1")}, false, {"Grab /dev/sr0"}, true},
        {"a reader before a writer",
         {reader("/dev/sr0"), both("/dev/sr1")},
         false,
         {"Grab /dev/sr0", "Grab /dev/sr1"},
         true},
        {"a CD-only writer when a DVD is wanted", {cdOnly("/dev/sr0")}, true, {"Grab /dev/sr0"}, false},
        {"a DVD writer after a CD-only one",
         {cdOnly("/dev/sr0"), both("/dev/sr1")},
         true,
         {"Grab /dev/sr0", "Grab /dev/sr1"},
         true},
        {"no drive at all", {}, false, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state->Drives = c.drives;
        state->Calls.clear();
        // Each case starts from an unloaded writer, so found() starts the burner again and
        // searches the new drive list.
        writer.ShutdownBurner();
        EXPECT_EQ(found(c.dvd), c.found);
        EXPECT_EQ(calls(QStringLiteral("Grab")), c.grabbed);
        // The search ends by reporting either "Device Found" or "No CD Device Found" as its last
        // status.
        EXPECT_EQ(shown.text,
                  c.found ? QStringLiteral("Device Found") : QStringLiteral("No CD Device Found"));
    }
}

// The first drive fails to open and the search moves on to the second. The Grab list is checked
// after the burn and holds only the two search grabs.
TEST_F(CDWrite, ADriveThatCannotBeOpenedIsSkipped) {
    state->Drives = {TFakeDiscBurner::Writer(QStringLiteral("/dev/sr0"), true, true),
                     TFakeDiscBurner::Writer(QStringLiteral("/dev/sr1"), true, true)};
    state->UnopenableDrives = {QStringLiteral("/dev/sr0")};
    ASSERT_TRUE(found());
    writer.BurnDataDisc(folder.path(), QStringLiteral("L"), 2, false);
    EXPECT_EQ(calls(QStringLiteral("Grab")), (QStringList{"Grab /dev/sr0", "Grab /dev/sr1"}));
}

TEST_F(CDWrite, TheChosenWritersModesAndTestSupportAreReported) {
    // Before any writer has been found, there are no write modes and no test-write support.
    EXPECT_EQ(writer.GetWriteModes(), 0u);
    EXPECT_FALSE(writer.GetTestWriteSupport());
    // In this test, the fourth Writer argument controls test-write support: false here and true at
    // the second search.
    state->Drives = {TFakeDiscBurner::Writer(QStringLiteral("/dev/sr0"), true, false, false)};
    state->Modes = wmTrackAtOnce | wmSessionAtOnce;
    ASSERT_TRUE(found());
    EXPECT_FALSE(writer.GetTestWriteSupport());
    // The fake's wm flags come back as the matching wms flags. Track-at-once plus session-at-once
    // on the drive reads as wmsTrackAtOnce | wmsSessionAtOnce.
    EXPECT_EQ(writer.GetWriteModes(), unsigned(wmsTrackAtOnce | wmsSessionAtOnce));
    writer.ShutdownBurner();
    state->Drives = {TFakeDiscBurner::Writer(QStringLiteral("/dev/sr0"), true, false, true)};
    ASSERT_TRUE(found());
    EXPECT_TRUE(writer.GetTestWriteSupport());
}

// In the table, mrNone means no question is queued, and an empty box means no box may appear.
TEST_F(CDWrite, TheDiscCheckAcceptsBlankDiscsAndErasesOnlyWhenAsked) {
    struct Case {
        const char* name;
        TDiscStatus status;
        bool erasable;
        int profile;
        bool test;
        TModalResult answer; // mrNone: no question
        bool accepted;
        const char* box; // the caption of the box shown, or ""
        bool erased;
    };
    const std::vector<Case> cases{
        {"blank", TDiscStatus::Blank, false, 0x09, false, mrNone, true, "", false},
        {"data, erasable, Yes", TDiscStatus::Full, true, 0x0A, false, mrYes, true, "Disc Not Empty", true},
        {"data, erasable, No", TDiscStatus::Appendable, true, 0x0A, false, mrNo, false, "Disc Not Empty",
         false},
        {"data, not erasable: refused without a question", TDiscStatus::Full, false, 0x09, false, mrNone,
         false, "Disc Not Empty", false},
        {"DVD+R for a test burn", TDiscStatus::Blank, false, 0x1B, true, mrNone, false,
         "Disc Does Not Support Test Burn", false},
        {"DVD+RW for a test burn", TDiscStatus::Blank, true, 0x1A, true, mrNone, false,
         "Disc Does Not Support Test Burn", false},
        {"DVD+R for a real burn", TDiscStatus::Blank, false, 0x1B, false, mrNone, true, "", false},
        {"no disc", TDiscStatus::Missing, false, 0, false, mrNone, false, "Error", false},
    };
    // The writer is found once; each case changes only the disc state in the shared fake.
    ASSERT_TRUE(found());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resetting here means Shown holds only the boxes of the current case.
        lvtest::messages().Reset();
        state->Calls.clear();
        state->Disc.Status = c.status;
        state->Disc.Erasable = c.erasable;
        state->Disc.ProfileNumber = c.profile;
        // An answer is queued only for a disc that has data and can be erased. A disc with data
        // that cannot be erased gets a notice instead of a question.
        if (c.answer != mrNone)
            lvtest::messages().Expect(QStringLiteral("Disc Not Empty"), c.answer);
        EXPECT_EQ(writer.CheckDiscForBurn(c.test), c.accepted);
        const QList<TMessageRequest>& shown = lvtest::messages().Shown();
        ASSERT_EQ(shown.size(), QString::fromLatin1(c.box).isEmpty() ? 0 : 1)
            << boxes().join('\n').toStdString();
        if (!shown.isEmpty()) {
            EXPECT_EQ(shown[0].Caption, QLatin1String(c.box));
        }
        // The disc is erased only in the case answered Yes.
        EXPECT_EQ(calls(QStringLiteral("Erase")).size(), c.erased ? 1 : 0);
    }
    // Because each case resets first, only the last case's box is left: the "Error" from the
    // missing disc.
    EXPECT_EQ(lvtest::messages().Shown().size(), 1);
}

// Three refusals in a row: a test burn on the 0x1B profile, a full disc, and a failed disc read.
// The read failure's box appends the library's reason after a CR.
TEST_F(CDWrite, TheRefusalTextsNameTheDisc) {
    ASSERT_TRUE(found());
    state->Disc.ProfileNumber = 0x1B;
    EXPECT_FALSE(writer.CheckDiscForBurn(true));
    state->Disc.ProfileNumber = 0x09;
    state->Disc.Status = TDiscStatus::Full;
    EXPECT_FALSE(writer.CheckDiscForBurn(false));
    state->ReadDiscFails = true;
    EXPECT_FALSE(writer.CheckDiscForBurn(false));
    EXPECT_EQ(
        boxes(),
        (QStringList{
            "Disc Does Not Support Test Burn: Test burn is not supported for DVD+R.\rChange discs or cancel.",
            "Disc Not Empty: The disc has data on it.\rPlease use an empty or eraseable disc, or cancel.",
            "Error: An error occurred when trying to find the status of the disc:\rMedium not present",
        }));
}

// Mode 0 writes TAO, 1 writes SAO, and 2 writes DAO; out-of-range values such as 7 and -1 fall
// back to SAO. A test burn adds " test", and only mode 0 without test closes the session.
TEST_F(CDWrite, EachModeWritesItsWayAndOnlyARealTrackAtOnceBurnClosesTheSession) {
    struct Case {
        int mode;
        bool test;
        const char* write;
        bool closes;
    };
    const std::vector<Case> cases{
        {0, false, "StartWrite TAO", true},      {0, true, "StartWrite TAO test", false},
        {1, false, "StartWrite SAO", false},     {2, false, "StartWrite DAO", false},
        {2, true, "StartWrite DAO test", false}, {7, false, "StartWrite SAO", false},
        {-1, false, "StartWrite SAO", false},
    };
    ASSERT_TRUE(found());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        SCOPED_TRACE(c.test);
        state->Calls.clear();
        EXPECT_TRUE(
            writer.BurnDataDisc(folder.path() + QLatin1Char('/'), QStringLiteral("Holiday"), c.mode, c.test));
        EXPECT_EQ(calls(QStringLiteral("StartWrite")), QStringList{QLatin1String(c.write)});
        EXPECT_EQ(calls(QStringLiteral("CloseSession")).size(), c.closes ? 1 : 0);
        // The image carries the label and the program's ids; the disc is ejected; the tree goes.
        EXPECT_EQ(calls(QStringLiteral("BuildImage")),
                  QStringList{QStringLiteral("BuildImage 0 Holiday Greyfennel Software Lumenvale")});
        EXPECT_EQ(calls(QStringLiteral("Eject")).size(), 1);
        // Destroying the file tree is the last call, after the eject.
        EXPECT_EQ(state->Calls.last(), QStringLiteral("DestroyTree"));
        // A finished burn clears the status line and returns the bar to 0.
        EXPECT_TRUE(shown.text.isEmpty());
        EXPECT_EQ(shown.value, 0);
    }
    EXPECT_TRUE(lvtest::messages().Shown().isEmpty()) << boxes().join('\n').toStdString();
}

// The failure box is built by FailureText from the fake's failure: code 5, status 28 and the
// library's text. A failed burn does not eject, but the tree is still destroyed.
TEST_F(CDWrite, AFailedBurnIsToldWithTheLibrarysTextAndStillDropsTheTree) {
    ASSERT_TRUE(found());
    state->WriteFails = true;
    EXPECT_FALSE(writer.BurnDataDisc(folder.path(), QStringLiteral("L"), 2, false));
    EXPECT_EQ(boxes(),
              QStringList{"Error: Burn failed, exception 5 System call failed, status 28, text \"No space "
                          "left on device\""});
    EXPECT_TRUE(calls(QStringLiteral("Eject")).isEmpty());
    EXPECT_EQ(state->Calls.last(), QStringLiteral("DestroyTree"));
    EXPECT_TRUE(shown.text.isEmpty());
}

// The first burn runs before any writer is started; the second uses a folder that does not exist.
// Both fail while building the Joliet tree, so no write ever starts.
TEST_F(CDWrite, BurningWithoutAWriterOrFolderFailsWithABox) {
    EXPECT_FALSE(writer.BurnDataDisc(folder.path(), QStringLiteral("L"), 2, false));
    ASSERT_TRUE(found());
    EXPECT_FALSE(writer.BurnDataDisc(folder.path() + QStringLiteral("/missing"), QString(), 2, false));
    const QStringList shown = boxes();
    ASSERT_EQ(shown.size(), 2);
    for (const QString& box : shown)
        EXPECT_TRUE(box.startsWith(QStringLiteral("Error: Failed to create Joliet file tree, exception ")))
            << box.toStdString();
    EXPECT_TRUE(calls(QStringLiteral("StartWrite")).isEmpty());
}

// Codes 0 to 22 index the table, and 21 and any unknown code read "Undefined error". A code of 128
// + 4 is shown as 4, so 128 is taken off first.
TEST_F(CDWrite, ErrorTextsFollowTheTable) {
    const std::vector<std::pair<int, const char*>> cases{
        {0, "0 Successful operation"},
        {5, "5 System call failed"},
        {21, "21 Undefined error"},
        {22, "22 Unsupported audio format used as either input or output"},
        {128 + 4, "4 Memory allocation failed"},
        {100, "100 Undefined error"},
    };
    for (const auto& [code, text] : cases)
        EXPECT_EQ(TCDWrite::BurnErrorText(code), QLatin1String(text));
    // FailureText joins the caption, the exception number with its table text, the status, and the
    // library's text in quotes. NotPerformed maps to 17.
    EXPECT_EQ(
        TCDWrite::FailureText(QStringLiteral("Burn failed"),
                              TBurnFailure{TBurnCode::NotPerformed, 0, QStringLiteral("x")}),
        QStringLiteral("Burn failed, exception 17 Operation could not be performed, status 0, text \"x\""));
}

// A bar of -1 means the step leaves the bar unchanged. Event 12 turns b of a into a percentage:
// 250 of 1000 gives 25%. 259 of 1000 is still 25%, so the label is cleared and the bar stays put.
// Event 13 reports fullness as (200 - 50) / 200 = 75%. Totals of 0 give an empty label.
TEST_F(CDWrite, ProgressEventsSetTheLabelAndAnUnchangedPercentageClearsIt) {
    ASSERT_TRUE(found());
    struct Step {
        int event;
        std::int64_t a, b;
        const char* text;
        int bar; // -1: unchanged
    };
    const std::vector<Step> steps{
        {12, 1000, 250, "Writing track... 25%", 25},
        {12, 1000, 259, "", -1},
        {12, 1000, 500, "Writing track... 50%", 50},
        {13, 200, 50, "[ Buffer full: 75%, 50 free from 200 ] ", 75},
        {13, 0, 0, "", -1},
        {11, 4, 1, "25%", -1},
        {11, 4, 1, "", -1},
        {12, 0, 10, "", -1},
        {5, 4096, 2, "Target file size in UCHARs 4096, LBs 2 End target file analysis", -1},
        {14, 1, 1, "Processing track 1 from 1, completed: ", -1},
        {15, 0, 0, "Ok!", -1},
        {10, 0, 0, "", -1},
        {23, 0, 0, "", -1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.event);
        // The bar's earlier value is kept so unchanged steps can be checked against it.
        const int before = shown.value;
        writer.BurnProgressCallback(s.event, s.a, s.b);
        EXPECT_EQ(shown.text, QLatin1String(s.text));
        EXPECT_EQ(shown.value, s.bar < 0 ? before : s.bar);
    }
    // Each name event counts one more node: the first name reports 0, the next reports 1.
    writer.BurnProgressCallback(0, 0, 0, QStringLiteral("TRIP"));
    EXPECT_EQ(shown.text, QStringLiteral("Adding name \"TRIP\", tree node(s) 0"));
    writer.BurnProgressCallback(0, 0, 0, QStringLiteral("PARTY"));
    EXPECT_EQ(shown.text, QStringLiteral("Adding name \"PARTY\", tree node(s) 1"));
}

// A second shutdown returns 0 and records no calls. After shutdown the writer is no longer loaded,
// and a start that fails returns false.
TEST_F(CDWrite, ShutdownReleasesTheWriterOnce) {
    ASSERT_TRUE(found());
    state->Calls.clear();
    EXPECT_EQ(writer.ShutdownBurner(), 0);
    EXPECT_EQ(writer.ShutdownBurner(), 0);
    EXPECT_EQ(state->Calls, (QStringList{"Release", "Shutdown"}));
    EXPECT_FALSE(writer.Loaded());
    state->StartFails = true;
    EXPECT_FALSE(writer.StartBurner());
}

} // namespace

namespace {

// A burn asked to stop while it writes (a termination signal's handler does so) fails with the
// usual box, and an image file leaves nothing behind: no new image, an old one untouched, no
// temporary file. The next burn on the same writer runs to its end.
TEST(CDWriteCancel, ACancelledBurnFailsAndLeavesTheImageFolderAsItWas) {
    // This test uses the real library, not the fake, so the burn writes an actual image file.
    lvtest::messages().Reset();
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString disc = root.filePath(QStringLiteral("disc"));
    lvtest::writeFile(disc + QStringLiteral("/small.txt"), "small");
    const QString holes = lvtest::writeFile(disc + QStringLiteral("/holes.bin"), QByteArray());
    // 512 << 20 is 536,870,912 bytes, set by resizing rather than writing. The large file gives
    // the write many steps, so a "Writing track..." status arrives before the write ends.
    ASSERT_TRUE(QFile::resize(holes, qint64(512) << 20));
    const QString out = root.filePath(QStringLiteral("out"));
    for (const bool oldImage : {false, true}) {
        SCOPED_TRACE(oldImage ? "over an old image" : "no image before");
        // The output folder is emptied and recreated on each pass, so the listing below sees only
        // what that pass left.
        QDir(out).removeRecursively();
        QDir().mkpath(out);
        const QByteArray old(4096, 'o');
        if (oldImage)
            lvtest::writeFile(out + QStringLiteral("/disc.iso"), old);
        // A "stdio:" target makes the drive a plain file at out/disc.iso.
        TCDWrite writer(MakeLibDiscBurner(QStringLiteral("stdio:") + out + QStringLiteral("/disc.iso")));
        ASSERT_TRUE(writer.StartBurner() && writer.FindBurnerDevice(false));
        // The cancel is issued from inside the writer's own status callback, at the first "Writing
        // track..." status.
        writer.OnStatus = [&writer](const QString& text) {
            if (text.startsWith(QLatin1String("Writing track...")))
                writer.CancelBurn();
        };
        EXPECT_FALSE(writer.BurnDataDisc(disc, QStringLiteral("X"), 2, false));
        ASSERT_EQ(lvtest::messages().Shown().size(), 1);
        EXPECT_TRUE(lvtest::messages().Shown()[0].Text.startsWith(QStringLiteral("Burn failed, exception ")))
            << lvtest::messages().Shown()[0].Text.toStdString();
        const QStringList left =
            QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        EXPECT_EQ(left, oldImage ? QStringList{"disc.iso"} : QStringList()) << left.join(' ').toStdString();
        if (oldImage) {
            EXPECT_TRUE(lvtest::readFile(out + QStringLiteral("/disc.iso")) == old);
        }
        // The hook is removed and the failure box cleared so that the second burn runs to its end
        // on the same writer.
        writer.OnStatus = nullptr;
        lvtest::messages().Reset();
        EXPECT_TRUE(writer.BurnDataDisc(disc, QStringLiteral("X"), 2, false));
        writer.ShutdownBurner();
    }
}

} // namespace
