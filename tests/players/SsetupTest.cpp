// The settings dialog: the boxes show the stored settings when it is first activated, OK stores
// both boxes (also unchanged ones) and the player reads what it stored, Cancel stores nothing.

#include "players/Ssetup.h"
#include "player/SlidePrep.h"

#include <QCheckBox>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class SsetupTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        userFile_ = folder_.filePath(QStringLiteral("user.ini"));
        settings_ = TSettings(userFile_, folder_.filePath(QStringLiteral("system.ini")));
    }

    // The dialog, shown and activated as the desktop activates it.
    std::unique_ptr<TSetup> openSetup() {
        auto setup = std::make_unique<TSetup>(settings_);
        setup->show();
        setup->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(setup.get(), 5000));
        return setup;
    }

    QByteArray storedFile() const {
        QFile file(userFile_);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir folder_;
    QString userFile_;
    TSettings settings_;
};

} // namespace

TEST_F(SsetupTest, TheDialogIsTheSaversSetup) {
    TSetup setup(settings_);
    EXPECT_EQ(setup.windowTitle(), QStringLiteral("Screen Saver Setup"));
    EXPECT_EQ(setup.size(), QSize(TSetup::kClientWidth, TSetup::kClientHeight));
    EXPECT_EQ(setup.cbxSilent->text(), QStringLiteral("Suppress Sound"));
    EXPECT_EQ(setup.cbxHideMouseCursor->text(), QStringLiteral("Hide Mouse Cursor"));
    EXPECT_EQ(setup.OKButton->text(), QStringLiteral("Ok"));
    EXPECT_TRUE(setup.OKButton->isDefault());
}

TEST_F(SsetupTest, OkStoresBothBoxesAndThePlayerReadsThem) {
    // Nothing stored: both boxes start ticked (the player's defaults).
    struct Case {
        bool silent, hideCursor;
    };
    bool firstRound = true;
    for (const Case c : {Case{false, true}, Case{true, false}, Case{false, false}, Case{true, true}}) {
        SCOPED_TRACE(testing::Message() << "silent " << c.silent << ", hide cursor " << c.hideCursor);
        const bool storedSilent =
            settings_.RegReadBool(QStringLiteral("Settings"), QStringLiteral("Silent"), true);
        const bool storedCursor =
            settings_.RegReadBool(QStringLiteral("Settings"), QStringLiteral("HideMouseCursor"), true);
        auto setup = openSetup();
        EXPECT_EQ(setup->cbxSilent->isChecked(), storedSilent);
        EXPECT_EQ(setup->cbxHideMouseCursor->isChecked(), storedCursor);
        if (firstRound) {
            EXPECT_TRUE(storedSilent && storedCursor);
        }
        firstRound = false;
        setup->cbxSilent->setChecked(c.silent);
        setup->cbxHideMouseCursor->setChecked(c.hideCursor);
        QTest::mouseClick(setup->OKButton, Qt::LeftButton);
        EXPECT_FALSE(setup->isVisible());
        EXPECT_EQ(setup->result(), QDialog::Accepted);

        // What the player reads when it plays as the screen saver.
        Silent = !c.silent;
        HideMouseCursor = !c.hideCursor;
        ReadScreenSaverSettings(settings_);
        EXPECT_EQ(Silent, c.silent);
        EXPECT_EQ(HideMouseCursor, c.hideCursor);
    }
    // Stored as text, "0" and "1", in the section the player reads.
    EXPECT_TRUE(storedFile().contains("[Settings]")) << storedFile().toStdString();
    EXPECT_TRUE(storedFile().contains("Silent=1")) << storedFile().toStdString();
    EXPECT_TRUE(storedFile().contains("HideMouseCursor=1")) << storedFile().toStdString();
}

TEST_F(SsetupTest, OkStoresUnchangedBoxesToo) {
    auto setup = openSetup();
    QTest::keyClick(setup.get(), Qt::Key_Return); // the default button
    EXPECT_EQ(setup->result(), QDialog::Accepted);
    const QByteArray stored = storedFile();
    EXPECT_TRUE(stored.contains("Silent=1")) << stored.toStdString();
    EXPECT_TRUE(stored.contains("HideMouseCursor=1")) << stored.toStdString();
}

TEST_F(SsetupTest, CancelStoresNothing) {
    ASSERT_TRUE(settings_.RegWriteBool(QStringLiteral("Settings"), QStringLiteral("Silent"), false));
    const QByteArray before = storedFile();
    for (bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "Esc" : "Cancel");
        auto setup = openSetup();
        EXPECT_FALSE(setup->cbxSilent->isChecked());
        setup->cbxSilent->setChecked(true);
        setup->cbxHideMouseCursor->setChecked(false);
        if (byKey)
            QTest::keyClick(setup.get(), Qt::Key_Escape);
        else
            QTest::mouseClick(setup->CancelButton, Qt::LeftButton);
        EXPECT_FALSE(setup->isVisible());
        EXPECT_EQ(setup->result(), QDialog::Rejected);
        EXPECT_EQ(storedFile(), before);
    }
}

// Only the first activation fills the boxes: coming back to the dialog keeps what was ticked.
TEST_F(SsetupTest, ALaterActivationKeepsTheBoxes) {
    auto setup = openSetup();
    setup->cbxSilent->setChecked(false);
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other, 5000));
    setup->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(setup.get(), 5000));
    EXPECT_FALSE(setup->cbxSilent->isChecked());
}

// lmvlss /c on a real X server (Xvfb): a click on "Suppress Sound" and one on "Ok" store the
// settings where the player reads them (the shared settings of this test's private home).
TEST(SsetupProgram, TheSaversDialogStoresWhatThePlayerReads) {
    for (const char* tool : {"xvfb-run", "xdotool"})
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed";
    TSettings shared;
    ASSERT_TRUE(shared.RegWriteBool(QStringLiteral("Settings"), QStringLiteral("HideMouseCursor"), false));
    // The boxes at their places in the dialog: "Suppress Sound" (ticked, as nothing is stored),
    // then "Ok".
    const QString script = QStringLiteral(R"sh(
QT_QPA_PLATFORM=xcb "$SAVER" /c & saver=$!
win=$(xdotool search --sync --name "Screen Saver Setup" | head -n 1)
sleep 0.5
xdotool mousemove --window "$win" 50 34 click 1
sleep 0.3
xdotool mousemove --window "$win" 77 124 click 1
for i in $(seq 100); do kill -0 "$saver" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$saver" 2>/dev/null; then echo "saver: still open"; kill "$saver"; fi
wait "$saver"; echo "saver: $?"
)sh");
    QProcess xvfb;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("SAVER"), QStringLiteral(LUMENVALE_BIN_DIR "/lmvlss"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    xvfb.setProcessEnvironment(environment);
    xvfb.start(QStringLiteral("xvfb-run"),
               {QStringLiteral("-a"), QStringLiteral("sh"), QStringLiteral("-c"), script});
    ASSERT_TRUE(xvfb.waitForStarted(10000));
    ASSERT_TRUE(xvfb.waitForFinished(60000)) << "the X session did not end";
    const QString out = QString::fromLocal8Bit(xvfb.readAllStandardOutput() + xvfb.readAllStandardError());
    EXPECT_TRUE(out.contains(QLatin1String("saver: 0"))) << out.toStdString();

    Silent = true;
    HideMouseCursor = true;
    ReadScreenSaverSettings(shared);
    EXPECT_FALSE(Silent);
    EXPECT_FALSE(HideMouseCursor);
}
